/*
 * Provides a gtest fixture that opens the note editor ShdxgForm over a temporary database seeded
 * with two customers and one unprinted note. It also offers helpers to add more rows, drive the
 * editor and read stored figures back. SetUp writes the seed rows first, then builds the
 * AppContext over the same Db, loads its settings and sets the user name, and only then builds the
 * form. Tests edit through type() and addTaxedLine(), which go through the lines model as the grid
 * would. They check results with num(), customerDebt(), noteColumn(), noteText() and snapshot().
 */
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

#include <memory>

#include "data/app_context.h"
#include "data/db.h"
#include "delivery/xzcp_form.h"
#include "platform/clock.h"
#include "printing/note_editing.h"
#include "printing/shdxg_form.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

// Two customers and an unprinted note of 甲公司 with one line of 25:
//   甲公司 owed 100 before the note; the note adds 25, so the customer owes 125.
//   乙公司 owes 40.
// Adding the line 3 × 10 at 90 % plus 17 % tax (31.59) and taking 36.59 with the note makes
// its total 56.59 and leaves 甲公司 owing 100 + 56.59 − 36.59 = 120.
class EditorFixture : public ::testing::Test {
protected:
    // Number of the seeded unprinted note; loadNote, addTaxedLine and the checks all refer to it.
    static inline const QString kNote = QStringLiteral("2026030001");

    void SetUp() override {
        // Fixes the clock on the same day as the date fields addNote writes, so anything the
        // editor stamps with the current time is reproducible; TearDown releases it.
        Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
        Db& d = db();
        // Sets 金额公式 to 0 on every 销货单位 row before the context loads settings, so every amount the
        // tests trace is computed under that one setting.
        d.exec(QStringLiteral("UPDATE 销货单位 SET 金额公式 = 0"));
        // 甲公司's 上欠金额 of 125 already includes the seeded note's 25; the codes K1 and K2 are what a
        // save copies into 客户编号 when a note changes customer.
        d.exec(QStringLiteral(
            "INSERT INTO cust (客户名称, 客户编号, 送货地址, 联系电话, 手机, 联系人, 上欠金额) VALUES"
            " ('甲公司', 'K1', '深圳宝安区一路1号', '0755-1111', '13800000001', '张三', 125),"
            " ('乙公司', 'K2', '广州天河区二路2号', '020-2222', '13900000002', '李四', 40)"));
        // No received amount (NULL), and the state 未打印, which a save requires of the stored note.
        addNote(kNote, QStringLiteral("甲公司"), QStringLiteral("未打印"), 100, 25, std::nullopt, 125);
        // One line of 10 × 2.5 = 25, equal to the note's 总金额, so stored lines and header agree
        // before any edit.
        addLine(kNote, QStringLiteral("甲公司"), QStringLiteral("A1"), 10, 2.5, 25);
        ctx = std::make_unique<AppContext>(d, t.folder());
        ctx->settings.load(d);
        ctx->session.userName = QStringLiteral("Admin");
        form = std::make_unique<ShdxgForm>(*ctx);
        // Gives the form the product chooser from the delivery module, built over the same
        // database.
        form->setProductChooserMaker(xzcpChooserMaker(d));
    }
    void TearDown() override {
        // Destroys the form while the clock is still fixed; the remaining members then go in
        // reverse declaration order, ctx before t.
        form.reset();
        Clock::clearFixed();
    }

    Db& db() { return t.db(); }
    // 客户编号 is always written as 'K1' whatever customer is passed; an empty received amount is
    // bound as a typed double null, so the column stores NULL rather than 0.
    void addNote(const QString& number, const QString& customer, const QString& state, double before,
                 double total, std::optional<double> received, double after) {
        db().exec(
            QStringLiteral(
                "INSERT INTO shd (送货单号, 客户名称, 客户编号, 送货地址, 联系电话, 状态, 日期, 日期2,"
                " 上欠金额, 总金额, 本次收款, 累计欠款, 大写金额, 送货车牌) VALUES (:no, :c, 'K1', '旧地址',"
                " '旧电话', :s, '2026年03月05日', :d2, :b, :t, :r, :a, '人民币贰拾伍圆整', '粤B·12345')"),
            {{QStringLiteral("no"), number},
             {QStringLiteral("c"), customer},
             {QStringLiteral("s"), state},
             {QStringLiteral("d2"), QDate(2026, 3, 5)},
             {QStringLiteral("b"), before},
             {QStringLiteral("t"), total},
             {QStringLiteral("r"), received ? QVariant(*received) : QVariant(QMetaType(QMetaType::Double))},
             {QStringLiteral("a"), after}});
    }
    // The line's 名称 is 货品 followed by the code, for example 货品A1 for code A1.
    void addLine(const QString& number, const QString& customer, const QString& code, double qty,
                 double price, double amount) {
        db().exec(
            QStringLiteral("INSERT INTO shdsp (送货单号, 客户名称, 商品编号, 名称, 数量, 售价, 金额) VALUES"
                           " (:no, :c, :code, :name, :q, :p, :a)"),
            {{QStringLiteral("no"), number},
             {QStringLiteral("c"), customer},
             {QStringLiteral("code"), code},
             {QStringLiteral("name"), QStringLiteral("货品") + code},
             {QStringLiteral("q"), qty},
             {QStringLiteral("p"), price},
             {QStringLiteral("a"), amount}});
    }

    // Uses EXPECT_NE, not ASSERT, so a missing widget records a non-fatal failure tagged with its
    // object name and the pointer, possibly null, is still returned.
    template <typename T> T* child(const char* name) {
        T* w = form->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* box(const char* name) { return child<QLineEdit>(name); }
    QComboBox* combo(const char* name) { return child<QComboBox>(name); }

    // Types one value into a line of the editor, as the grid's editor would.
    void type(int row, const char* field, const QString& text) {
        editing::NoteLinesModel* m = form->lines();
        // The column comes from fieldColumn by field name; ASSERT_TRUE here returns only from this
        // helper on a refused value, and the calling test goes on.
        ASSERT_TRUE(m->setData(m->index(row, m->fieldColumn(QString::fromUtf8(field))), text));
    }
    // The line 3 × 10 at 90 % plus 17 % tax, appended to the note.
    void addTaxedLine() {
        // appendLine returns the new row's index; after the seeded line at row 0 this is row 1,
        // which the saving tests read back.
        const int row = form->lines()->appendLine(kNote, QStringLiteral("甲公司"));
        type(row, "商品编号", QStringLiteral("B2"));
        type(row, "数量", QStringLiteral("3"));
        type(row, "售价", QStringLiteral("10"));
        type(row, "折扣", QStringLiteral("90"));
        type(row, "税率", QStringLiteral("17"));
    }

    double num(const QString& sql, const Params& p = {}) { return db().scalar(sql, p).toDouble(); }
    double customerDebt(const char* name) {
        return num(QStringLiteral("SELECT 上欠金额 FROM cust WHERE 客户名称 = :c"),
                   {{QStringLiteral("c"), QString::fromUtf8(name)}});
    }
    double noteColumn(const QString& number, const char* column) {
        // The column name is spliced into the SQL text, so callers pass only fixed column names;
        // the note number is bound.
        return num(QStringLiteral("SELECT %1 FROM shd WHERE 送货单号 = :no").arg(QString::fromUtf8(column)),
                   {{QStringLiteral("no"), number}});
    }
    QString noteText(const QString& number, const char* column) {
        return db()
            .scalar(QStringLiteral("SELECT %1 FROM shd WHERE 送货单号 = :no").arg(QString::fromUtf8(column)),
                    {{QStringLiteral("no"), number}})
            .toString();
    }
    // Everything a save may touch, to compare before and after a refused or failed save.
    QString snapshot() {
        // Joins every column of every shd and shdsp row plus each customer's name and debt with
        // '|', ordered by psid or spid so equal data gives an equal string; any changed, added or
        // removed value changes it.
        QStringList parts;
        for (const Row& r : db().rows(QStringLiteral("SELECT * FROM shd ORDER BY psid")))
            for (int i = 0; i < r.record().count(); ++i)
                parts << r.record().value(i).toString();
        for (const Row& r : db().rows(QStringLiteral("SELECT * FROM shdsp ORDER BY spid")))
            for (int i = 0; i < r.record().count(); ++i)
                parts << r.record().value(i).toString();
        for (const Row& r : db().rows(QStringLiteral("SELECT 客户名称, 上欠金额 FROM cust ORDER BY psid")))
            parts << r.text(QStringLiteral("客户名称")) << r.text(QStringLiteral("上欠金额"));
        return parts.join(QLatin1Char('|'));
    }

    // Declared first so it is destroyed last, after ctx and form, which both work on its Db.
    TempDb t;
    // Tests read the shown messages through it (lastText, texts, messages) and script answers with
    // answerNext and onModal.
    ScriptedDialogs dialogs;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<ShdxgForm> form;
};
