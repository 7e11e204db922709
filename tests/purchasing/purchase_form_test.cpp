/*
 * Drives the purchase window for both kinds through PurchaseForm and checks its boxes, grids and
 * messages against the database. Each test runs with a logged-in session and scripted dialogs, and
 * hooks replace the supplier finder and the goods chooser. The fixture builds the AppContext on a
 * temporary database, logs in as 管理 and stores one supplier, whose telephone and fax the print
 * test reads back. Each test opens a new form per kind and resets it at the end of the loop, so
 * only one window exists at a time. Printing is checked by exporting a PDF and reading its text
 * back with pdftotext.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include "data/app_context.h"
#include "platform/datagrid.h"
#include "platform/header_panel.h"
#include "platform/report/prepared_report.h"
#include "platform/report/report_output.h"
#include "purchasing/purchase_form.h"
#include "purchasing/purchase_printing.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

using namespace purchasing;

namespace {

const PurchaseKind* const kKinds[] = {&GoodsPurchase(), &MaterialReceipt()};

class PurchaseFormTest : public ::testing::Test {
protected:
    // Settings are loaded from the database before any form opens; the price test reloads them
    // after changing 不显示单价.
    void SetUp() override {
        ctx = std::make_unique<AppContext>(t.db(), t.folder());
        ctx->settings.load(t.db());
        logIn(QStringLiteral("管理"));
        t.db().exec(QStringLiteral(
            "INSERT INTO gys (编号, 名称, 电话, 传真) VALUES ('G01', '华南五金', '020-88886666', "
            "'020-88887777')"));
    }

    // Stores a user named U plus the right and makes that user the session user, so each call
    // switches the right for the next form opened.
    void logIn(const QString& right) {
        t.db().exec(QStringLiteral("INSERT INTO usertable (用户, 权限) VALUES (:u, :r)"),
                    {{QStringLiteral("u"), QStringLiteral("U") + right}, {QStringLiteral("r"), right}});
        ctx->session.user = t.db().first(QStringLiteral("SELECT * FROM usertable WHERE 用户 = :u"),
                                         {{QStringLiteral("u"), QStringLiteral("U") + right}});
    }

    // The findSupplier hook records the mode it is asked in and always answers G01. Any previous
    // form is replaced, and processEvents lets the shown window settle before the checks.
    PurchaseForm& open(const PurchaseKind& kind) {
        PurchaseFormHooks hooks;
        hooks.findSupplier = [this](const QString& mode,
                                    const QPoint&) -> std::optional<PurchaseFormHooks::Supplier> {
            askedModes << mode;
            return PurchaseFormHooks::Supplier{QStringLiteral("G01"), QStringLiteral("华南五金")};
        };
        form = std::make_unique<PurchaseForm>(*ctx, kind, hooks);
        form->show();
        QApplication::processEvents();
        return *form;
    }

    // Finds a header box by its field name on the form's header panel.
    QLineEdit* box(const char* name) { return form->headerPanel()->lineEdit(QString::fromUtf8(name)); }

    TempDb t;
    ScriptedDialogs dialogs;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<PurchaseForm> form;
    // The modes passed to the finder, in order; EntersAndSavesADocument checks the last one.
    QStringList askedModes;
};

} // namespace

// A document entered in the window: supplier through the finder in the window's mode, lines,
// saved with the message; the finder alone saves nothing.
TEST_F(PurchaseFormTest, EntersAndSavesADocument) {
    for (const PurchaseKind* k : kKinds) {
        PurchaseForm& f = open(*k);
        // addDocument draws the number but stores nothing. Choosing a supplier fills gys and
        // gysno, still with no header row.
        f.addDocument();
        EXPECT_EQ(box("cgno")->text(), QStringLiteral("000001"));
        f.chooseSupplier(QPoint(300, 300));
        EXPECT_EQ(askedModes.last(), k->supplierMode);
        EXPECT_EQ(box("gys")->text(), QStringLiteral("华南五金"));
        EXPECT_EQ(box("gysno")->text(), QStringLiteral("G01"));
        EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + k->header).toInt(), 0);

        // Entered through the grid and model: 3 × 2.5 at discount 90 gives 6.75, which the saved
        // header then shows in ddje.
        const int row = f.lineGrid()->appendRow();
        f.lines()->setValue(row, k->code, QStringLiteral("A1"));
        f.lines()->setValue(row, QStringLiteral("产品名称"), QStringLiteral("铜线"));
        f.lines()->setValue(row, QStringLiteral("数量"), 3);
        f.lines()->setValue(row, QStringLiteral("单价"), 2.5);
        f.lines()->setValue(row, QStringLiteral("折扣"), 90);
        ASSERT_TRUE(f.saveDocument()) << dialogs.lastText().toStdString();
        EXPECT_EQ(dialogs.lastText(), kSaved);
        EXPECT_EQ(box("ddje")->text(), QStringLiteral("6.75"));
        EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT 供应商名称 FROM ") + k->header).toString(),
                  QStringLiteral("华南五金"));

        // A date box that is not a date: a message, nothing written.
        box("ddrq")->setText(QStringLiteral("明天"));
        // The 备注 change in the same failed save must not reach the table; afterwards a valid date
        // is put back for the steps that follow.
        box("bz")->setText(QStringLiteral("改过"));
        EXPECT_FALSE(f.saveDocument());
        EXPECT_EQ(dialogs.lastText(), kBadDate);
        EXPECT_TRUE(t.db().scalar(QStringLiteral("SELECT 备注 FROM ") + k->header).toString().isEmpty());
        box("ddrq")->setText(QStringLiteral("2026-12-13"));

        // The quick entry with a quantity that is not a number: a message, no line.
        t.db().exec(QStringLiteral("INSERT INTO %1 (商品编号, 名称, 进价) VALUES ('Q1', '铝线', 4)")
                        .arg(k->catalogue));
        // cisp takes the code and tempedit the quantity. The non-number is refused without a row;
        // "2" then adds a second row and clears cisp.
        f.findChild<QLineEdit*>(QStringLiteral("cisp"))->setText(QStringLiteral("Q1"));
        f.findChild<QLineEdit*>(QStringLiteral("tempedit"))->setText(QStringLiteral("两"));
        f.quickEntry();
        EXPECT_EQ(dialogs.lastText(), kBadQuantity);
        EXPECT_EQ(f.lines()->rowCount(), 1);
        f.findChild<QLineEdit*>(QStringLiteral("tempedit"))->setText(QStringLiteral("2"));
        f.quickEntry();
        EXPECT_EQ(f.lines()->rowCount(), 2);
        EXPECT_TRUE(f.findChild<QLineEdit*>(QStringLiteral("cisp"))->text().isEmpty());

        // Approved: the header locks, 修改 and the line menu refuse.
        f.approve();
        EXPECT_EQ(box("zt")->text(), kApproved);
        EXPECT_TRUE(box("gys")->isReadOnly());
        EXPECT_TRUE(f.lineGrid()->isReadOnly());
        // Each refused action shows the kind's own message for an approved document.
        f.editDocument();
        EXPECT_EQ(dialogs.lastText(), k->editApproved);
        f.addLine();
        EXPECT_EQ(dialogs.lastText(), k->addApproved);
        f.deleteDocument();
        EXPECT_EQ(dialogs.lastText(), k->deleteApproved);
        // The form is destroyed before the next kind opens its own.
        form.reset();
    }
}

// With 不显示单价 set, only "管理" sees prices and amounts: the line columns, the header's and the
// list's amount. Without the setting the columns stay as they are.
TEST_F(PurchaseFormTest, PriceColumnsFollowTheRight) {
    struct Case {
        bool hide;
        const char* right;
        bool shown;
    };
    // Prices are hidden only when the setting is on and the right is not 管理; without the setting
    // even 操作 sees them.
    const Case cases[] = {
        {false, "操作", true}, {true, "操作", false}, {true, "财务", false}, {true, "管理", true}};
    for (const PurchaseKind* k : kKinds) {
        for (const Case& c : cases) {
            // The setting is read only by settings.load, so it is reloaded before each open.
            t.db().exec(QStringLiteral("UPDATE 销货单位 SET 不显示单价 = :h"),
                        {{QStringLiteral("h"), c.hide}});
            ctx->settings.load(t.db());
            logIn(QString::fromUtf8(c.right));
            PurchaseForm& f = open(*k);
            const std::string what = k->window.toStdString() + " " + c.right;
            EXPECT_EQ(f.lineGrid()->isColumnVisible(QStringLiteral("单价")), c.shown) << what;
            EXPECT_EQ(f.lineGrid()->isColumnVisible(QStringLiteral("金额")), c.shown) << what;
            EXPECT_EQ(f.listGrid()->isColumnVisible(QStringLiteral("订单金额")), c.shown) << what;
            EXPECT_EQ(box("ddje")->isVisible(), c.shown) << what;
            EXPECT_EQ(PurchasePricesShown(ctx->settings, ctx->session.right()), c.shown) << what;
            form.reset();
        }
    }
}

// Both windows, their list (浏览) and header (编辑), as the operator sees them.
TEST_F(PurchaseFormTest, GrabsBothWindows) {
    // Screenshots are saved only when the folder can be created; the checks run either way.
    const QString shots = QStringLiteral("/work/shots/cg");
    const bool keep = QDir().mkpath(shots);
    for (const PurchaseKind* k : kKinds) {
        t.db().exec(
            QStringLiteral(
                "INSERT INTO %1 (%2, 状态, 供应商名称, 订单金额, 订单日期) VALUES ('000001', '已审核', "
                "'华南五金', 12.5, :d)")
                .arg(k->header, k->number),
            {{QStringLiteral("d"), QDate(2026, 12, 1)}});
        t.db().exec(
            QStringLiteral(
                "INSERT INTO %1 (%2, 供应商名称, 订单金额, 订单日期) VALUES ('000002', '东莞塑胶', 30, :d)")
                .arg(k->header, k->number),
            {{QStringLiteral("d"), QDate(2026, 12, 12)}});
        t.db().exec(QStringLiteral("INSERT INTO %1 (%2, %3, 产品名称, 规格, 单位, 数量, 单价, 金额) VALUES "
                                   "('000002', 'A1', '不锈钢六角螺栓', 'M6×30', '个', 12, 2.5, 30)")
                        .arg(k->lines, k->number, k->code));
        PurchaseForm& f = open(*k);
        f.resize(1000, 640);
        // List row 0 is 000002, since the list puts the newest first; opening it loads its one
        // line.
        f.openListRow(0);
        QApplication::processEvents();
        EXPECT_EQ(box("cgno")->text(), QStringLiteral("000002"));
        EXPECT_EQ(f.lines()->rowCount(), 1);
        if (keep)
            f.grab().save(shots + QLatin1Char('/') + k->window + QStringLiteral("_edit.png"));
        // After switching to the list, button ll offers 编辑 to switch back.
        f.toggleBrowse();
        QApplication::processEvents();
        EXPECT_EQ(f.findChild<QPushButton*>(QStringLiteral("ll"))->text(), QStringLiteral("编辑"));
        if (keep)
            f.grab().save(shots + QLatin1Char('/') + k->window + QStringLiteral("_browse.png"));
        form.reset();
    }
}

namespace {

// Runs pdftotext in layout mode with output to stdout and waits up to 30 seconds. Returns whatever
// was read, which is empty if the tool is absent or printed nothing.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// A stored purchase printed to PDF reads back with its supplier's telephone and fax, its lines and
// amounts; without the right to prices, none of them. A missing format says so.
TEST_F(PurchaseFormTest, PrintsAPurchaseToPdf) {
    for (const PurchaseKind* k : kKinds) {
        Db& db = t.db();
        db.exec(QStringLiteral("INSERT INTO %1 (%2, 供应商名称, 订单日期) VALUES ('000007', '华南五金', :d)")
                    .arg(k->header, k->number),
                {{QStringLiteral("d"), QDate(2026, 12, 13)}});
        // Price 2685.57 and amount 32226.84; the printout is expected to show the amount with a
        // thousands separator, 32,226.84.
        db.exec(QStringLiteral("INSERT INTO %1 (%2, %3, 产品名称, 规格, 单位, 数量, 单价, 金额) VALUES "
                               "('000007', 'A1', '不锈钢六角螺栓', 'M6', '个', 12, 2685.57, 32226.84)")
                    .arg(k->lines, k->number, k->code));
        // Supplier details, goods, number and date print either way; price and amount print only
        // when prices is true.
        for (bool prices : {true, false}) {
            report::PreparedReport pages;
            ASSERT_EQ(
                PreparePurchasePrintout(db, ctx->settings, *k, QStringLiteral("000007"), prices, &pages),
                QString());
            QTemporaryDir dir;
            const QString pdf = dir.filePath(QStringLiteral("purchase.pdf"));
            ASSERT_EQ(report::exportPdf(pages, pdf), QString());
            const QString text = pdfText(pdf);
            ASSERT_FALSE(text.isEmpty()) << "pdftotext gave nothing";
            EXPECT_TRUE(text.contains(QStringLiteral("020-88886666")));
            EXPECT_TRUE(text.contains(QStringLiteral("020-88887777")));
            EXPECT_TRUE(text.contains(QStringLiteral("不锈钢六角螺栓")));
            EXPECT_TRUE(text.contains(QStringLiteral("000007")));
            EXPECT_TRUE(text.contains(QStringLiteral("2026-12-13")));
            EXPECT_EQ(text.contains(QStringLiteral("2685.57")), prices);
            EXPECT_EQ(text.contains(QStringLiteral("32,226.84")), prices);
            if (prices && QDir().mkpath(QStringLiteral("/work/shots/cg")))
                QFile::copy(pdf, QStringLiteral("/work/shots/cg/") + k->window + QStringLiteral(".pdf"));
        }
        // Clearing bc for the kind's format name leaves no format, so preparing returns
        // MissingFormatMessage.
        db.exec(QStringLiteral("UPDATE bbmc SET bc = NULL WHERE 报表名称 = :n"),
                {{QStringLiteral("n"), k->formatName}});
        report::PreparedReport pages;
        EXPECT_EQ(PreparePurchasePrintout(db, ctx->settings, *k, QStringLiteral("000007"), true, &pages),
                  MissingFormatMessage(*k));
    }
}

// A double click in the lines opens the goods window of the kind in mode "jhxz" for the shown
// number; the chosen goods fill the current line (a new one in an empty grid) with its price.
TEST_F(PurchaseFormTest, GoodsChosenInTheGoodsWindowFillTheLine) {
    for (const PurchaseKind* k : kKinds) {
        t.db().exec(
            QStringLiteral("INSERT INTO %1 (商品编号, 名称, 规格型号, 单位, 进价, 折扣, 类别, 产地) VALUES "
                           "('P9', '铜排', '10mm', '米', 8, 90, '五金', '佛山')")
                .arg(k->catalogue));
        const Row goods =
            t.db().first(QStringLiteral("SELECT * FROM %1 WHERE 商品编号 = 'P9'").arg(k->catalogue));
        PurchaseFormHooks hooks;
        QString asked;
        // The hook answers at once with goods row P9 in mode jhxz, and take must accept it; asked
        // records the number the chooser was opened for.
        hooks.chooseGoods = [&](GoodsKind kind, const ChooserTarget& target,
                                std::function<bool(const GoodsChoice&)> take) {
            EXPECT_EQ(kind, k->goods);
            asked = target.documentNumber;
            GoodsChoice c;
            c.kind = kind;
            c.mode = QStringLiteral("jhxz");
            c.rows = {goods};
            c.target = target;
            EXPECT_TRUE(take(c));
        };
        form = std::make_unique<PurchaseForm>(*ctx, *k, hooks);
        form->show();
        form->addDocument();
        // The grid is empty, so the choice creates a line with the catalogue's name, code and 进价
        // 8, stamped with the shown number.
        form->chooseGoodsForLine();
        EXPECT_EQ(asked, QStringLiteral("000001"));
        ASSERT_EQ(form->lines()->rowCount(), 1);
        const auto v = [&](const char* field) { return form->lines()->value(0, QString::fromUtf8(field)); };
        EXPECT_EQ(v("产品名称").toString(), QStringLiteral("铜排"));
        EXPECT_EQ(form->lines()->value(0, k->code).toString(), QStringLiteral("P9"));
        EXPECT_EQ(form->lines()->value(0, k->number).toString(), QStringLiteral("000001"));
        EXPECT_DOUBLE_EQ(v("单价").toDouble(), 8);
        // The catalogue's 折扣 90 is carried over too: 2 × 8 × 0.9 = 14.4.
        form->lines()->setValue(0, QStringLiteral("数量"), 2);
        EXPECT_DOUBLE_EQ(v("金额").toDouble(), 14.4);
        form.reset();
    }
}
