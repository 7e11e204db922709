/*
 * Drives the customer form end to end through its widgets and then checks both the grid and the
 * database. A fixture seeds a temporary database with a small customer hierarchy and shows the
 * form. Tests find the search box, grid and buttons by object name and type, click and press keys
 * as a user would, while ScriptedDialogs records every message and hands out answers queued
 * beforehand. The tests cover search, cell editing with pinyin codes, key navigation, deletion
 * refusals and pending deletes, close and save prompts, rollback of a failed save, workbook import
 * and export. A second fixture starts the whole application so the form is reached through the
 * main window's launcher and customer tree.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "app/app_info.h"
#include "app/application.h"
#include "app/main_window.h"
#include "customer_fixture.h"
#include "data/app_context.h"
#include "masterdata/cust_form.h"
#include "masterdata/customer_list.h"
#include "masterdata/customer_tree.h"
#include "masterdata/customer_tree_panel.h"
#include "masterdata/customer_tree_widget.h"
#include "masterdata/customer_windows.h"
#include "masterdata/pinyin.h"
#include "masterdata/workbook_import.h"
#include "platform/datagrid.h"
#include "platform/grid_export.h"
#include "platform/sheets.h"
#include "support/refuse_writes.h"
#include "support/scripted_dialogs.h"

using namespace custtest;

namespace {

// Prompt text expected whenever the form finds unsaved edits before closing or searching; tests
// compare the recorded dialog texts against it.
const QString kAsk = QStringLiteral("您修改了这笔记录,要保存吗?");

// Inserts one cust row from a column-to-value map and returns the new psid. It makes two passes:
// the first collects column names in the map's iteration order with numbered placeholders, and the
// second binds p1..pN to the values of the same columns. With two keys the SQL reads "(a,b) VALUES
// (:p1,:p2)", and p1 gets a's value.
qint64 addFull(Db& db, const Params& values) {
    QStringList columns;
    QStringList params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns << it.key();
        // The size is read after the append, so numbering starts at :p1 and matches the i + 1 used
        // when binding below.
        params << QStringLiteral(":p%1").arg(columns.size());
    }
    Params bound;
    for (int i = 0; i < columns.size(); ++i)
        bound.insert(QStringLiteral("p%1").arg(i + 1), values.value(columns.at(i)));
    // The psid key column is returned by the insert itself, so callers can use the new id as a
    // fatherid or in later queries.
    return db
        .insertReturningKey(QStringLiteral("INSERT INTO cust (") + columns.join(QLatin1Char(',')) +
                                QStringLiteral(") VALUES (") + params.join(QLatin1Char(',')) +
                                QLatin1Char(')'),
                            bound, QStringLiteral("psid"))
        .toLongLong();
}

// Returns the first value of the query as text; a NULL result comes back as an empty QString, so
// NULL and '' cannot be told apart here.
QString text(Db& db, const QString& sql, const Params& params = {}) {
    return db.scalar(sql, params).toString();
}

// Writes a workbook whose one worksheet carries the customer columns (and one the import
// ignores) into the folder; returns its path.
QString writeCustomerBook(const QString& folder, const QString& fileName, const QString& sheetName,
                          const QList<QStringList>& rows) {
    // The header lists the ten customer columns plus one extra column the import must ignore; each
    // row from bookRow has exactly these eleven values in the same order.
    Sheets::Output out;
    out.sheetName = sheetName;
    out.header =
        QStringList{QStringLiteral("客户编号"), QStringLiteral("客户名称"), QStringLiteral("送货地址"),
                    QStringLiteral("联系人"),   QStringLiteral("联系电话"), QStringLiteral("手机"),
                    QStringLiteral("传真"),     QStringLiteral("QQ"),       QStringLiteral("EMAIL"),
                    QStringLiteral("备注"),     QStringLiteral("无关列")};
    out.rows = rows;
    const QString path = QDir(folder).filePath(fileName);
    // The file format is chosen from the path's extension, which is why callers can pass either a
    // .xlsx or a .csv name. A write error fails the current test, but the path is still returned.
    const QString error = Sheets::write(path, Sheets::formatForPath(path), out);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return path;
}

// Builds one workbook row in header order. Only code, name and mobile vary; mobile sits sixth,
// under 手机, and fax is left empty.
QStringList bookRow(const char* code, const char* name, const char* mobile = "") {
    return {QString::fromUtf8(code),
            QString::fromUtf8(name),
            QStringLiteral("某路1号"),
            QStringLiteral("张三"),
            QStringLiteral("0571-1234"),
            QString::fromUtf8(mobile),
            QString(),
            QStringLiteral("10001"),
            QStringLiteral("a@b.cn"),
            QStringLiteral("导入"),
            QStringLiteral("x")};
}

// Each test gets a fresh temporary database seeded with four customers and a form shown and
// activated on it, so keyboard input reaches the form's widgets.
class CustFormTest : public ::testing::Test {
protected:
    // Seeds four rows. east is top level, with a value in every searched column, including the
    // hidden MSN and an EMAIL in mixed case. hangzhou hangs below east through fatherid. beijing
    // is top level with only a code and a name. blank has neither code nor name. fatherid 0 marks
    // a top-level customer.
    void SetUp() override {
        east = addFull(db(), {{QStringLiteral("客户编号"), QStringLiteral("K001")},
                              {QStringLiteral("客户名称"), QStringLiteral("华东商贸")},
                              {QStringLiteral("送货地址"), QStringLiteral("上海市浦东新区")},
                              {QStringLiteral("联系电话"), QStringLiteral("021-5555")},
                              {QStringLiteral("手机"), QStringLiteral("13900001111")},
                              {QStringLiteral("QQ"), QStringLiteral("12345")},
                              {QStringLiteral("MSN"), QStringLiteral("east@msn")},
                              {QStringLiteral("EMAIL"), QStringLiteral("East@Mail.com")},
                              {QStringLiteral("fatherid"), 0}});
        hangzhou = addFull(db(), {{QStringLiteral("客户编号"), QStringLiteral("K002")},
                                  {QStringLiteral("客户名称"), QStringLiteral("杭州乙")},
                                  {QStringLiteral("送货地址"), QStringLiteral("杭州市西湖区")},
                                  {QStringLiteral("联系电话"), QStringLiteral("0571-8888")},
                                  {QStringLiteral("fatherid"), east}});
        beijing = addFull(db(), {{QStringLiteral("客户编号"), QStringLiteral("K003")},
                                 {QStringLiteral("客户名称"), QStringLiteral("北京丙")},
                                 {QStringLiteral("fatherid"), 0}});
        // A row without any searched value, as a blank row saved once leaves behind.
        blank = addFull(db(),
                        {{QStringLiteral("传真"), QStringLiteral("8888")}, {QStringLiteral("fatherid"), 0}});

        // The window must be shown and active before any test sends keys; the assertion stops
        // SetUp if activation never happens.
        form.resize(1200, 500);
        form.show();
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    Db& db() { return temp.db(); }
    // The grid and search box are looked up by object name on each call, so tests break if those
    // names change in the form.
    DataGrid* grid() { return form.findChild<DataGrid*>(QStringLiteral("custgrid")); }
    QTableView* view() { return grid()->view(); }
    QLineEdit* khloc() { return form.findChild<QLineEdit*>(QStringLiteral("khloc")); }
    // Fails the test when no push button has that object name, otherwise clicks it with the left
    // mouse button.
    void click(const char* name) {
        auto* b = form.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Returns the first grid row whose name matches, or -1. An empty QString matches the blank row
    // because its NULL name reads back as empty text.
    int rowOf(const QString& name) {
        for (int r = 0; r < grid()->rowCount(); ++r)
            if (grid()->value(r, QStringLiteral("客户名称")).toString() == name)
                return r;
        return -1;
    }
    // Names in grid order. Tests compare this whole list to check both which rows the filter keeps
    // and the order they are shown in.
    QStringList shownNames() {
        QStringList out;
        for (int r = 0; r < grid()->rowCount(); ++r)
            out << grid()->value(r, QStringLiteral("客户名称")).toString();
        return out;
    }
    // Types into a cell through its editor and leaves it with Enter.
    void typeIntoCell(int row, const QString& field, const QString& value) {
        // Selects the cell, opens its editor, replaces the whole text and commits with Return. If
        // no line editor opens, the ASSERT ends only this helper and the failure is recorded.
        grid()->setCurrentCell(row, field);
        view()->setFocus();
        view()->edit(view()->currentIndex());
        auto* editor = qobject_cast<QLineEdit*>(view()->indexWidget(view()->currentIndex()));
        ASSERT_NE(editor, nullptr) << field.toStdString();
        editor->selectAll();
        editor->insert(value);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // Clears the search box and types the text: Latin key by key, other text in one go.
    void searchFor(const QString& t) {
        // Text where every character is below 0x80 is sent as single key clicks, so each keystroke
        // reaches the search box; any other text goes in through one insert call.
        khloc()->clear();
        bool latin = true;
        for (QChar ch : t)
            latin = latin && ch.unicode() < 0x80;
        if (latin)
            QTest::keyClicks(khloc(), t);
        else
            khloc()->insert(t);
    }

    // Members are built in declaration order. temp must come before ctx, which takes its db and
    // folder, and ctx must come before form, so reordering these lines would hand unbuilt objects
    // on.
    TempDb temp;
    ScriptedDialogs dialogs;
    AppContext ctx{temp.db(), temp.folder()};
    CustForm form{ctx};
    // Set in SetUp to the psids of the four seeded rows; tests use them to query the database
    // directly.
    qint64 east = 0, hangzhou = 0, beijing = 0, blank = 0;
};

} // namespace

TEST_F(CustFormTest, ShowsTheWholeTableByCodeWithTheDesignedColumns) {
    // The Fatal tester aborts the test as soon as the form's model breaks an item-model rule while
    // rows are read.
    QAbstractItemModelTester tester(form.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Rows come sorted by code: the blank row has no code and comes first, then K001, K002 and
    // K003.
    EXPECT_EQ(shownNames(), (QStringList{QString(), QStringLiteral("华东商贸"), QStringLiteral("杭州乙"),
                                         QStringLiteral("北京丙")}));
    // MSN is stored but not shown, and 拼音 is the last visible column. The two titles checked below
    // show that a column's title can differ from its field name.
    EXPECT_EQ(grid()->visibleColumnFields(),
              (QStringList{QStringLiteral("客户编号"), QStringLiteral("客户名称"), QStringLiteral("送货地址"),
                           QStringLiteral("联系人"), QStringLiteral("联系电话"), QStringLiteral("手机"),
                           QStringLiteral("传真"), QStringLiteral("QQ"), QStringLiteral("EMAIL"),
                           QStringLiteral("备注"), QStringLiteral("拼音")}));
    EXPECT_EQ(grid()->titleOf(QStringLiteral("送货地址")), QStringLiteral("地址"));
    EXPECT_EQ(grid()->titleOf(QStringLiteral("拼音")), QStringLiteral("拼音码"));
    EXPECT_FALSE(grid()->isColumnVisible(QStringLiteral("MSN")));
}

TEST_F(CustFormTest, SearchRunsOnEveryKeystrokeOverEightColumns) {
    struct Case {
        const char* typed;
        QStringList names;
    };
    const QString e = QStringLiteral("华东商贸"), h = QStringLiteral("杭州乙"), b = QStringLiteral("北京丙");
    // Each case clears the box before typing. K00 matches the three coded rows but not the blank
    // one, MSN is searched though hidden, and a trailing blank makes K002 match nothing.
    const Case cases[] = {
        {"K00", {e, h, b}}, // code
        {"杭州", {h}},      // name
        {"浦东", {e}},      // address
        {"0571", {h}},      // telephone
        {"1390", {e}},      // mobile
        {"12345", {e}},     // QQ
        {"east@msn", {e}},  // MSN, searched though hidden
        {"east@mail", {e}}, // EMAIL, letter case ignored
        {"K002 ", {}},      // the text is taken as typed, blanks included
        {"zz", {}},
        {"", {QString(), e, h, b}}, // an empty box lists every row, also one without searched values
    };
    for (const Case& c : cases) {
        searchFor(QString::fromUtf8(c.typed));
        EXPECT_EQ(shownNames(), c.names) << c.typed;
    }
    // Each keystroke narrows the list at once.
    khloc()->clear();
    QTest::keyClicks(khloc(), QStringLiteral("K00"));
    EXPECT_EQ(grid()->rowCount(), 3);
    QTest::keyClick(khloc(), Qt::Key_3);
    EXPECT_EQ(shownNames(), QStringList{b});
    // No prompt appears during the whole test, since nothing was edited before searching.
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(CustFormTest, SaveWritesEditsAndThePinyinCodeOfEveryRowPosted) {
    QAbstractItemModelTester tester(form.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A new name shows its code at once and is written with it.
    typeIntoCell(rowOf(QStringLiteral("北京丙")), QStringLiteral("客户名称"), QStringLiteral("客户A1"));
    EXPECT_EQ(grid()->value(rowOf(QStringLiteral("客户A1")), QStringLiteral("拼音")).toString(),
              QStringLiteral("khA1"));
    // A row saved without a change of name gets its code too (rows added from the tree have none).
    typeIntoCell(rowOf(QStringLiteral("杭州乙")), QStringLiteral("联系电话"), QStringLiteral("0571-9999"));
    // A row without a name gets no code.
    typeIntoCell(rowOf(QString()), QStringLiteral("备注"), QStringLiteral("无名"));
    // Before the click on bcbtn the database still holds the old name: cell edits stay pending in
    // the model until the list is saved.
    EXPECT_EQ(text(db(), QStringLiteral("SELECT 客户名称 FROM cust WHERE psid = :id"),
                   {{QStringLiteral("id"), beijing}}),
              QStringLiteral("北京丙"));

    click("bcbtn");
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("资料已保存!"));
    EXPECT_EQ(dialogs.messages().last().caption, QStringLiteral("信息"));
    // Concatenating name, code and phone lets one query check all three; COALESCE turns a NULL
    // code into the visible marker and a NULL phone into an empty text.
    const QString byId =
        QStringLiteral("SELECT 客户名称 || '|' || COALESCE(拼音, '<null>') || '|' || COALESCE(联系电话, '') "
                       "FROM cust WHERE psid = :id");
    EXPECT_EQ(text(db(), byId, {{QStringLiteral("id"), beijing}}), QStringLiteral("客户A1|khA1|"));
    EXPECT_EQ(text(db(), byId, {{QStringLiteral("id"), hangzhou}}), QStringLiteral("杭州乙|") +
                                                                        PinyinCode(QStringLiteral("杭州乙")) +
                                                                        QStringLiteral("|0571-9999"));
    // The blank row was posted with a new remark but has no name, so its code stays NULL while the
    // remark is written.
    EXPECT_TRUE(
        db().scalar(QStringLiteral("SELECT 拼音 FROM cust WHERE psid = :id"), {{QStringLiteral("id"), blank}})
            .isNull());
    EXPECT_EQ(
        text(db(), QStringLiteral("SELECT 备注 FROM cust WHERE psid = :id"), {{QStringLiteral("id"), blank}}),
        QStringLiteral("无名"));
    // Untouched rows keep what they had.
    EXPECT_TRUE(
        db().scalar(QStringLiteral("SELECT 拼音 FROM cust WHERE psid = :id"), {{QStringLiteral("id"), east}})
            .isNull());
    EXPECT_FALSE(form.model()->isDirty());
}

TEST_F(CustFormTest, EnterTabAndParenMoveThroughTheCellsAndAppendAtTheEnd) {
    // Starts on the code column of east and checks after each key that the column advanced by one
    // while the row stayed the same.
    const int row = rowOf(QStringLiteral("华东商贸"));
    grid()->setCurrentCell(row, QStringLiteral("客户编号"));
    view()->setFocus();
    struct Step {
        int key; // a Qt key, or 0 for "("
        const char* field;
    };
    const Step steps[] = {
        {Qt::Key_Return, "客户名称"},
        {0, "送货地址"},
        {Qt::Key_Tab, "联系人"},
        {Qt::Key_Enter, "联系电话"},
        {0, "手机"},
        {Qt::Key_Return, "传真"},
        {Qt::Key_Return, "QQ"},
        {Qt::Key_Return, "EMAIL"}, // MSN is hidden
        {Qt::Key_Return, "备注"},
        {Qt::Key_Return, "拼音"},
    };
    // Return, Enter, Tab and "(" each move one column to the right, and the hidden MSN column is
    // skipped between QQ and EMAIL.
    for (const Step& s : steps) {
        if (s.key == 0)
            QTest::keyClick(view(), '(');
        else
            QTest::keyClick(view(), Qt::Key(s.key));
        EXPECT_EQ(grid()->currentField(), QString::fromUtf8(s.field));
        EXPECT_EQ(grid()->currentSourceRow(), row);
    }
    // The last column leads to the next row; on the last row a new row is appended.
    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_EQ(grid()->currentSourceRow(), row + 1);
    EXPECT_EQ(grid()->currentField(), QStringLiteral("客户编号"));
    // Pressing "(" on the last column of the last row appends a row, so the row count grows by one
    // and the cursor lands on the new row's code column.
    const int rows = grid()->rowCount();
    grid()->setCurrentCell(rows - 1, QStringLiteral("拼音"));
    QTest::keyClick(view(), '(');
    EXPECT_EQ(grid()->rowCount(), rows + 1);
    EXPECT_EQ(grid()->currentSourceRow(), rows);
    EXPECT_EQ(grid()->currentField(), QStringLiteral("客户编号"));
    // "(" inside an editor ends the edit instead of typing itself.
    view()->edit(view()->currentIndex());
    auto* editor = qobject_cast<QLineEdit*>(view()->indexWidget(view()->currentIndex()));
    ASSERT_NE(editor, nullptr);
    // The "(" typed after K9 commits K9 to the cell and moves on to the name column, and the
    // bracket itself is never stored.
    QTest::keyClicks(editor, QStringLiteral("K9("));
    EXPECT_EQ(grid()->value(rows, QStringLiteral("客户编号")).toString(), QStringLiteral("K9"));
    EXPECT_EQ(grid()->currentField(), QStringLiteral("客户名称"));
}

TEST_F(CustFormTest, AddedRowIsWrittenAtTheTopLevelWithItsCode) {
    // The spy counts customersChanged from now on; the close below must emit it exactly once.
    QSignalSpy changed(&form, &CustForm::customersChanged);
    // Adding a row puts it at the end of the grid, makes it current and gives the view the focus,
    // so typing can start at once.
    click("zjbtn");
    const int row = grid()->currentSourceRow();
    EXPECT_EQ(row, grid()->rowCount() - 1);
    EXPECT_TRUE(view()->hasFocus());
    typeIntoCell(row, QStringLiteral("客户编号"), QStringLiteral("K010"));
    typeIntoCell(row, QStringLiteral("客户名称"), QStringLiteral("新客户"));
    click("bcbtn");
    // The new row is looked up by name; without a psid the save wrote nothing and the remaining
    // checks would be meaningless.
    const Row r = db().first(QStringLiteral("SELECT * FROM cust WHERE 客户名称 = '新客户'"));
    ASSERT_TRUE(r.has(QStringLiteral("psid")));
    EXPECT_EQ(r.text(QStringLiteral("客户编号")), QStringLiteral("K010"));
    // A row added in this form is written at the top level with fatherid 0, with its pinyin code
    // set and 选择 false.
    EXPECT_EQ(r.integer(QStringLiteral("fatherid")), 0);
    EXPECT_EQ(r.text(QStringLiteral("拼音")), PinyinCode(QStringLiteral("新客户")));
    EXPECT_FALSE(r.boolean(QStringLiteral("选择")));
    // Closing tells the main window to rebuild its tree, where the customer stands at the top.
    EXPECT_TRUE(form.close());
    EXPECT_EQ(changed.count(), 1);
    // The tree is loaded afresh from the database, and the new customer must be among its roots.
    const CustomerTree tree = CustomerTree::load(db());
    bool atTop = false;
    for (int i : tree.roots())
        atTop = atTop || tree.node(i).name == QStringLiteral("新客户");
    EXPECT_TRUE(atTop);
}

TEST_F(CustFormTest, DeleteMakesTheTreesRefusalsAndKeepsThePrices) {
    // Two extra customers are inserted straight into the table, so the form is reopened to bring
    // them into the grid.
    addFull(db(), {{QStringLiteral("客户名称"), QStringLiteral("老客户")}, {QStringLiteral("fatherid"), 0}});
    // A negative balance is still not zero, so deletion must be refused for this row too.
    addFull(db(), {{QStringLiteral("客户名称"), QStringLiteral("欠款客户")},
                   {QStringLiteral("上欠金额"), -20.0}, // paid in advance
                   {QStringLiteral("fatherid"), 0}});
    form.reopen();
    struct Case {
        const char* name;
        std::function<void(Db&, qint64 psid)> arrange;
        const char* refusal;
    };
    // Each case sets up one reason for refusal. The ones without an arrange step rely on the
    // seeded data, such as east having hangzhou below it, or on the balance set above.
    const Case cases[] = {
        {"华东商贸", [](Db&, qint64) {}, "该客户下有下级客户,不能删除该客户"}, // 杭州乙 hangs below
        {"北京丙",
         [](Db& d, qint64 id) { addWorkingLine(d, QStringLiteral("北京丙"), id, QStringLiteral("P1")); },
         "该客户下有商品资料,不能删除该客户"},
        // Working-list rows written before rows carried their customer's psid count by name.
        {"杭州乙",
         [](Db& d, qint64) { addWorkingLine(d, QStringLiteral("杭州乙"), QVariant(), QStringLiteral("P2")); },
         "该客户下有商品资料,不能删除该客户"},
        {"老客户",
         [](Db& d, qint64) {
             d.exec(QStringLiteral("INSERT INTO shd (送货单号, 客户名称) VALUES ('1', '老客户')"));
         },
         "该客户已有送货单记录,不能删除该客户"},
        {"欠款客户", [](Db&, qint64) {}, "该客户的上欠金额不为0,不能删除该客户"},
    };
    // For every case a price row is added, the question is answered Yes and the delete button is
    // clicked. The expected result is two messages, the question and then a warning naming the
    // reason, with the row left unmarked and its one price row kept.
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const qint64 psid = db().scalar(QStringLiteral("SELECT psid FROM cust WHERE 客户名称 = :mc"),
                                        {{QStringLiteral("mc"), name}})
                                .toLongLong();
        c.arrange(db(), psid);
        addPrice(db(), name, QStringLiteral("P9"));
        dialogs.clear();
        grid()->setCurrentCell(rowOf(name), QStringLiteral("客户名称"));
        dialogs.answerNext(true);
        click("scbtn");
        ASSERT_EQ(dialogs.messages().size(), 2) << c.name;
        EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("您是否真的要删除这笔客户记录吗?"));
        EXPECT_TRUE(dialogs.messages().at(0).question);
        EXPECT_EQ(dialogs.messages().at(1).text, QString::fromUtf8(c.refusal));
        EXPECT_EQ(dialogs.messages().at(1).caption, QStringLiteral("提示信息"));
        EXPECT_EQ(dialogs.messages().at(1).icon, Dialogs::Icon::Warning);
        EXPECT_FALSE(form.model()->isMarkedDeleted(rowOf(name))) << c.name;
        EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM khdj WHERE 客户名称 = :mc"),
                        {{QStringLiteral("mc"), name}}),
                  1);
    }
    // After five refused deletes nothing is pending, so a refusal never leaves a deletion mark or
    // any other edit behind.
    EXPECT_FALSE(form.model()->isDirty());
}

TEST_F(CustFormTest, TextLongerThanItsColumnIsRefusedInTheCellWithTheLimit) {
    struct Case {
        const char* field;
        int length;
        const char* warning; // empty: taken
    };
    // A case with an empty warning must be accepted. The limits are 250 characters for the name
    // and 50 each for mobile and QQ.
    const Case cases[] = {
        {"客户名称", 251, "客户名称不能超过250个字符（现有251个），请改短一些。"},
        {"客户名称", 250, ""},
        {"手机", 51, "手机不能超过50个字符（现有51个），请改短一些。"},
        {"QQ", 51, "QQ不能超过50个字符（现有51个），请改短一些。"}, // the server lists it as qq
    };
    // The row index is taken once. It stays valid after the name changes, since rows are ordered
    // by code, which no case edits.
    const int row = rowOf(QStringLiteral("北京丙"));
    for (const Case& c : cases) {
        dialogs.clear();
        const QString field = QString::fromUtf8(c.field);
        // Kept so a refused entry can be checked to leave the cell exactly as it was before the
        // typing.
        const QVariant before = grid()->value(row, field);
        // Builds a string of exactly c.length copies of one character, so the length in the
        // warning matches the count typed.
        const QString typed(c.length, QChar(0x5317));
        typeIntoCell(row, field, typed);
        QCoreApplication::processEvents(); // the warning waits for the editor to close
        if (*c.warning) {
            ASSERT_EQ(dialogs.messages().size(), 1) << c.field;
            EXPECT_EQ(dialogs.messages().at(0).icon, Dialogs::Icon::Warning);
            EXPECT_EQ(dialogs.lastText(), QString::fromUtf8(c.warning));
            // The refused text never reaches the model, and the cell keeps its earlier value, for
            // instance the previous name.
            EXPECT_EQ(grid()->value(row, field), before) << c.field;
        } else {
            EXPECT_TRUE(dialogs.messages().isEmpty()) << c.field;
            EXPECT_EQ(grid()->value(row, field).toString(), typed);
        }
    }
    // Only the 250-character name was accepted, so the save writes exactly that into the database.
    click("bcbtn");
    EXPECT_EQ(text(db(), QStringLiteral("SELECT 客户名称 FROM cust WHERE psid = :id"),
                   {{QStringLiteral("id"), beijing}}),
              QString(250, QChar(0x5317)));
}

TEST_F(CustFormTest, DeletedRowAndItsPricesGoOnlyWhenTheListIsSaved) {
    addPrice(db(), QStringLiteral("北京丙"), QStringLiteral("P1"));
    addPrice(db(), QStringLiteral("北京丙"), QStringLiteral("P2"));
    addPrice(db(), QStringLiteral("华东商贸"), QStringLiteral("P1"));
    // Only beijing's two price rows are counted; east's price must survive the delete.
    const QString prices = QStringLiteral("SELECT COUNT(*) FROM khdj WHERE 客户名称 = '北京丙'");
    const int row = rowOf(QStringLiteral("北京丙"));

    grid()->setCurrentCell(row, QStringLiteral("客户名称"));
    // Answering No to the delete question leaves the row unmarked.
    dialogs.answerNext(false);
    click("scbtn");
    EXPECT_FALSE(form.model()->isMarkedDeleted(row));

    // Yes marks the row for deletion, but the customer and its prices stay in the database until
    // the list is saved.
    dialogs.answerNext(true);
    click("scbtn");
    EXPECT_TRUE(form.model()->isMarkedDeleted(row));
    EXPECT_EQ(count(db(), prices), 2); // marked only: nothing gone yet
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM cust WHERE psid = :id"),
                    {{QStringLiteral("id"), beijing}}),
              1);

    // The save deletes the marked customer and its prices together, keeps east's single price, and
    // drops the row from the grid.
    click("bcbtn");
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("资料已保存!"));
    EXPECT_EQ(count(db(), prices), 0);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM khdj")), 1);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM cust WHERE psid = :id"),
                    {{QStringLiteral("id"), beijing}}),
              0);
    EXPECT_EQ(rowOf(QStringLiteral("北京丙")), -1);
}

TEST_F(CustFormTest, DeletionDiscardedOnCloseKeepsCustomerAndPrices) {
    addPrice(db(), QStringLiteral("北京丙"), QStringLiteral("P1"));
    grid()->setCurrentCell(rowOf(QStringLiteral("北京丙")), QStringLiteral("客户名称"));
    dialogs.answerNext(true);
    click("scbtn");
    // The pending deletion counts as an unsaved edit, so closing asks first; the queued No throws
    // the mark away.
    dialogs.answerNext(false); // do not save on closing
    EXPECT_TRUE(form.close());
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM khdj WHERE 客户名称 = '北京丙'")), 1);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM cust WHERE psid = :id"),
                    {{QStringLiteral("id"), beijing}}),
              1);
}

TEST_F(CustFormTest, ClosingWithUnsavedEditsAsksWhetherToSaveThem) {
    struct Case {
        bool edit;
        bool answer;
        const char* stored;
    };
    // Cases run in order on the same form. Each one resets the name in the database and shows the
    // form again, because the previous case closed it.
    const Case cases[] = {
        {true, true, "新名"},     // Yes saves
        {true, false, "北京丙"},  // No discards
        {false, false, "北京丙"}, // nothing changed: no question
    };
    for (const Case& c : cases) {
        db().exec(QStringLiteral("UPDATE cust SET 客户名称 = '北京丙' WHERE psid = :id"),
                  {{QStringLiteral("id"), beijing}});
        form.show();
        dialogs.clear();
        // A new spy each time shows that every close emits customersChanged exactly once, whether
        // or not anything was saved.
        QSignalSpy changed(&form, &CustForm::customersChanged);
        if (c.edit) {
            // Left in the open editor: what is typed there counts as an edit too.
            grid()->setCurrentCell(rowOf(QStringLiteral("北京丙")), QStringLiteral("客户名称"));
            view()->edit(view()->currentIndex());
            auto* editor = qobject_cast<QLineEdit*>(view()->indexWidget(view()->currentIndex()));
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            editor->insert(QStringLiteral("新名"));
        }
        dialogs.answerNext(c.answer);
        // The close button hides the form. The question appears only when there was an edit, and
        // after either answer the model has nothing left pending.
        click("gbbtn");
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(dialogs.texts(), c.edit ? QStringList{kAsk} : QStringList{}) << c.stored;
        if (c.edit) {
            EXPECT_EQ(dialogs.messages().at(0).caption, QStringLiteral("信息"));
            EXPECT_TRUE(dialogs.messages().at(0).question);
        }
        EXPECT_EQ(text(db(), QStringLiteral("SELECT 客户名称 FROM cust WHERE psid = :id"),
                       {{QStringLiteral("id"), beijing}}),
                  QString::fromUtf8(c.stored));
        EXPECT_FALSE(form.model()->isDirty());
        EXPECT_EQ(changed.count(), 1);
    }
}

TEST_F(CustFormTest, SearchingWithUnsavedEditsAsksFirst) {
    // Leaves a committed but unsaved remark, so the first keystroke in the search box meets a
    // dirty model.
    typeIntoCell(rowOf(QStringLiteral("北京丙")), QStringLiteral("备注"), QStringLiteral("要留"));
    dialogs.answerNext(true);
    // Yes saves the remark before filtering, and the question is not asked again for the second
    // and third keystrokes.
    QTest::keyClicks(khloc(), QStringLiteral("K00"));
    EXPECT_EQ(dialogs.texts(), QStringList{kAsk}); // asked once, at the first keystroke
    EXPECT_EQ(text(db(), QStringLiteral("SELECT 备注 FROM cust WHERE psid = :id"),
                   {{QStringLiteral("id"), beijing}}),
              QStringLiteral("要留"));
    EXPECT_EQ(grid()->rowCount(), 3);
}

TEST_F(CustFormTest, FailedSaveRollsBackKeepsTheRowsAndASecondSaveWritesThemAll) {
    // The second row written fails; the first one was already written inside the transaction.
    refuseWrites(db(), QStringLiteral("refuse"), QStringLiteral("BEFORE UPDATE ON cust"),
                 QStringLiteral("NEW.备注 = '坏'"), QStringLiteral("不接受"));
    typeIntoCell(rowOf(QStringLiteral("华东商贸")), QStringLiteral("备注"), QStringLiteral("好"));
    typeIntoCell(rowOf(QStringLiteral("北京丙")), QStringLiteral("备注"), QStringLiteral("坏"));
    click("zjbtn");
    typeIntoCell(grid()->rowCount() - 1, QStringLiteral("客户名称"), QStringLiteral("新增甲"));

    // The failed save reports an error and rolls back. No remark and no new row reach the
    // database, yet all three changes stay pending in the grid.
    click("bcbtn");
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("数据保存不成功！")))
        << dialogs.lastText().toStdString();
    const QString remarks = QStringLiteral("SELECT COUNT(*) FROM cust WHERE 备注 IS NOT NULL");
    EXPECT_EQ(count(db(), remarks), 0);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM cust WHERE 客户名称 = '新增甲'")), 0);
    // Every change is still in the list, pending.
    EXPECT_TRUE(form.model()->isDirty());
    EXPECT_EQ(grid()->value(rowOf(QStringLiteral("华东商贸")), QStringLiteral("备注")).toString(),
              QStringLiteral("好"));
    EXPECT_EQ(grid()->value(rowOf(QStringLiteral("北京丙")), QStringLiteral("备注")).toString(),
              QStringLiteral("坏"));
    EXPECT_NE(rowOf(QStringLiteral("新增甲")), -1);

    // Once the trigger is removed, a second save writes east's and beijing's remarks and the new
    // row. The blank row's remark is NULL, so exactly two rows have one.
    allowWrites(db(), QStringLiteral("refuse"), QStringLiteral("cust"));
    click("bcbtn");
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("资料已保存!"));
    EXPECT_EQ(count(db(), remarks), 2);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM cust WHERE 客户名称 = '新增甲'")), 1);
}

TEST_F(CustFormTest, DeletionRefusedAtSaveWhenAWorkingListWasStartedMeanwhile) {
    // The price is added so that a refused delete can be seen to keep it.
    addPrice(db(), QStringLiteral("北京丙"), QStringLiteral("P1"));
    grid()->setCurrentCell(rowOf(QStringLiteral("北京丙")), QStringLiteral("客户名称"));
    dialogs.answerNext(true);
    click("scbtn");
    // Another workstation starts a delivery for the customer before the list is saved.
    addWorkingLine(db(), QStringLiteral("北京丙"), beijing, QStringLiteral("P1"));
    // The save refuses with the same reason as the check made when the row is marked. Customer and
    // price stay, and the row is still marked for deletion.
    click("bcbtn");
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("该客户下有商品资料,不能删除该客户")));
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM cust WHERE psid = :id"),
                    {{QStringLiteral("id"), beijing}}),
              1);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM khdj")), 1);
    EXPECT_TRUE(form.model()->isMarkedDeleted(rowOf(QStringLiteral("北京丙"))));
}

TEST_F(CustFormTest, ImportAddsNewCustomersOnceAndReopensTheList) {
    QTemporaryDir books;
    const QString path =
        writeCustomerBook(books.path(), QStringLiteral("客户.xlsx"), QStringLiteral("客户"),
                          {bookRow("K101", "导入甲", "13800000001"), bookRow("K102", "北京丙"),
                           bookRow("K103", ""), bookRow("K104", ""), bookRow("K105", "导入乙")});
    // An empty name in the sheet matches a stored row without a name: none here.
    db().exec(QStringLiteral("DELETE FROM cust WHERE psid = :id"), {{QStringLiteral("id"), blank}});
    // Narrowing the list first shows that the import reopens the whole list: the box is cleared
    // and all six rows come back.
    searchFor(QStringLiteral("K003")); // the import shows the whole list again
    dialogs.clear();
    // chooseNext queues the path the file dialog will return when the import asks for a file.
    dialogs.chooseNext(path);
    click("drbtn");
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("导入客户操作成功！"));
    EXPECT_EQ(dialogs.messages().last().caption, QStringLiteral("操作提示"));
    EXPECT_EQ(dialogs.messages().last().icon, Dialogs::Icon::Information);

    const Row a = db().first(QStringLiteral("SELECT * FROM cust WHERE 客户名称 = '导入甲'"));
    ASSERT_TRUE(a.has(QStringLiteral("psid")));
    EXPECT_EQ(a.text(QStringLiteral("客户编号")), QStringLiteral("K101"));
    EXPECT_EQ(a.text(QStringLiteral("手机")), QStringLiteral("13800000001"));
    EXPECT_EQ(a.text(QStringLiteral("EMAIL")), QStringLiteral("a@b.cn"));
    EXPECT_EQ(a.text(QStringLiteral("拼音")), PinyinCode(QStringLiteral("导入甲")));
    EXPECT_EQ(a.integer(QStringLiteral("fatherid")), 0);
    // An existing name is skipped; of the two empty names only the first is added.
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM cust WHERE 客户名称 = '北京丙'")), 1);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM cust WHERE COALESCE(客户名称, '') = ''")), 1);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM cust")), 6);
    EXPECT_TRUE(khloc()->text().isEmpty());
    EXPECT_EQ(grid()->rowCount(), 6);

    // The same workbook again adds nothing.
    dialogs.chooseNext(path);
    click("drbtn");
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("导入客户操作成功！"));
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM cust")), 6);
}

TEST_F(CustFormTest, ImportFailuresAndCancel) {
    QTemporaryDir books;
    struct Case {
        const char* what;
        QString path;
        const char* reason; // named in the message
    };
    // Two bad files: a valid workbook whose sheet name differs from the file's base name, and a
    // file that is not a workbook at all.
    const Case cases[] = {
        {"worksheet named unlike the file",
         writeCustomerBook(books.path(), QStringLiteral("客户2.xlsx"), QStringLiteral("客户"),
                           {bookRow("K1", "甲")}),
         "没有名为“客户2”的工作表"},
        {"not a workbook",
         [&] {
             // Immediately invoked lambda that writes bytes which are not a zip archive under a
             // .xlsx name and yields the path for the case.
             const QString p = QDir(books.path()).filePath(QStringLiteral("坏.xlsx"));
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             f.write("not a zip");
             return p;
         }(),
         "不是工作簿文件"},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        // The list is narrowed to one row before each import, so a row count of four afterwards
        // shows that the form reopened the full list even after a failure.
        searchFor(QStringLiteral("K003"));
        dialogs.chooseNext(c.path);
        click("drbtn");
        EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("无效的数据文件,\r"))) << c.what;
        EXPECT_TRUE(dialogs.lastText().contains(QString::fromUtf8(c.reason)))
            << dialogs.lastText().toStdString();
        EXPECT_EQ(dialogs.messages().last().caption, QStringLiteral("错误提示"));
        EXPECT_EQ(dialogs.messages().last().icon, Dialogs::Icon::Critical);
        EXPECT_EQ(grid()->rowCount(), 4) << c.what; // reopened in every case
    }
    // Cancel ends it without a word.
    searchFor(QStringLiteral("K003"));
    dialogs.clear();
    // An empty path stands for Cancel. Only the file dialog is recorded, the grid keeps its one
    // filtered row, and the table is untouched.
    dialogs.chooseNext(QString());
    click("drbtn");
    EXPECT_EQ(dialogs.messages().size(), 1); // the file dialog only
    EXPECT_EQ(grid()->rowCount(), 1);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM cust")), 4);
}

TEST_F(CustFormTest, ExportsWriteTheGridAsShown) {
    QStringList opened;
    // Replaces the opener with one that records the path instead of opening the file. It is reset
    // with an empty opener right after the click.
    GridExport::setOpener([&opened](const QString& p) {
        opened << p;
        return true;
    });
    click("excelbtn");
    GridExport::setOpener({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(QFileInfo(opened.first()).fileName().startsWith(QStringLiteral("客户资料")));
    const Sheets::ReadResult r = Sheets::readSheet(opened.first(), QString());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The exported header uses the grid's titles, such as 地址 and 拼音码, and leaves out the hidden
    // MSN column. It holds one row per shown row.
    EXPECT_EQ(r.table.columns,
              (QStringList{QStringLiteral("客户编号"), QStringLiteral("客户名称"), QStringLiteral("地址"),
                           QStringLiteral("联系人"), QStringLiteral("联系电话"), QStringLiteral("手机"),
                           QStringLiteral("传真"), QStringLiteral("QQ"), QStringLiteral("EMAIL"),
                           QStringLiteral("备注"), QStringLiteral("拼音码")}));
    EXPECT_EQ(r.table.rows.size(), 4);

    // "导出Excel2" proposes the name 客户资料.
    QTemporaryDir out;
    const QString file = QDir(out.path()).filePath(QStringLiteral("客户资料.csv"));
    dialogs.clear();
    dialogs.chooseNext(file);
    // This export asks for a file name through the dialog and writes to the path that was queued
    // for it.
    click("excel2btn");
    EXPECT_TRUE(QFileInfo::exists(file));

    // "导出&WPS" of an empty list does nothing.
    searchFor(QStringLiteral("zz"));
    dialogs.clear();
    click("wpsbtn");
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// The window as the user meets it, through the main window's launcher and customer tree.
class CustomerWindowsTest : public ::testing::Test {
protected:
    // Starts the whole application on a temporary data folder and logs in, so the main window and
    // its customer tree exist before each test.
    void SetUp() override {
        ASSERT_TRUE(app.start({QStringLiteral("trfp"), QStringLiteral("--data-dir"), dir.path()}, QString()));
        ASSERT_TRUE(app.loginAs(QStringLiteral("Admin"), QString(), AppInfo::modePro()));
    }
    MainWindow* main() { return app.mainWindow(); }
    Db& db() { return app.context()->db; }
    QList<CustForm*> windows() { return main()->findChildren<CustForm*>(); }
    QStringList treeTop() {
        QStringList out;
        QTreeWidget* trv = main()->customerTree()->tree();
        for (int i = 0; i < trv->topLevelItemCount(); ++i)
            out << trv->topLevelItem(i)->text(0);
        return out;
    }

    // dir is declared before app, so the data folder exists when the application starts and is
    // removed only after the application is destroyed.
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    Application app;
};

TEST_F(CustomerWindowsTest, LauncherOpensOneMaximisedWindowAndClosingRebuildsTheTree) {
    // Two launch codes reach the same single customer window: the second launch reuses it, opens
    // no second window and shows no message.
    main()->launch(QStringLiteral("B7"));
    ASSERT_EQ(windows().size(), 1);
    CustForm* form = windows().first();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("客户资料"));
    main()->launch(QStringLiteral("kh"));
    EXPECT_EQ(windows().size(), 1);
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // The tree's top level is read before the edit, so the test can show that the close, and not
    // anything earlier, put the new name into the tree.
    const QStringList before = treeTop();
    form->addRow();
    const int row = form->grid()->currentSourceRow();
    form->grid()->setValue(row, QStringLiteral("客户名称"), QStringLiteral("窗口新增"));
    dialogs.answerNext(true); // save on closing
    form->close();
    EXPECT_FALSE(before.contains(QStringLiteral("窗口新增")));
    EXPECT_TRUE(treeTop().contains(QStringLiteral("窗口新增")));

    // The window is kept and shows the list anew.
    main()->launch(QStringLiteral("B7"));
    EXPECT_EQ(windows().size(), 1);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(CustomerWindowsTest, TreeImportRunsTheImportAndRebuildsTheTree) {
    // The tree panel has its own import button, found by the same object name as the form's. Here
    // it reads a .csv workbook and rebuilds the tree.
    auto* button = main()->customerTree()->findChild<QPushButton*>(QStringLiteral("drbtn"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    QTemporaryDir books;
    const QString path = writeCustomerBook(books.path(), QStringLiteral("客户.csv"), QStringLiteral("客户"),
                                           {bookRow("K201", "树导入甲"), bookRow("K202", "树导入乙")});
    dialogs.chooseNext(path);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("导入客户操作成功！"));
    EXPECT_TRUE(treeTop().contains(QStringLiteral("树导入甲")));
    EXPECT_TRUE(treeTop().contains(QStringLiteral("树导入乙")));
}

TEST_F(CustFormTest, Screenshot) {
    // Runs only when TRFP_SHOTS names a folder; otherwise the test is skipped.
    const QByteArray out = qgetenv("TRFP_SHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "set TRFP_SHOTS to a folder to write screenshots";
    addFull(db(), {{QStringLiteral("客户编号"), QStringLiteral("K004")},
                   {QStringLiteral("客户名称"), QStringLiteral("广州丁贸易有限公司")},
                   {QStringLiteral("送货地址"), QStringLiteral("广州市天河区体育西路103号维多利广场")},
                   {QStringLiteral("联系人"), QStringLiteral("欧阳娜娜")},
                   {QStringLiteral("联系电话"), QStringLiteral("020-38881234")},
                   {QStringLiteral("手机"), QStringLiteral("13912345678")},
                   {QStringLiteral("EMAIL"), QStringLiteral("ding@example.com")},
                   {QStringLiteral("备注"), QStringLiteral("月结，每周二送货")},
                   {QStringLiteral("拼音"), QStringLiteral("gzdmyyxgs")}});
    form.reopen();
    form.resize(1366, 420);
    grid()->setCurrentCell(rowOf(QStringLiteral("北京丙")), QStringLiteral("客户名称"));
    dialogs.answerNext(true);
    // Marks beijing as deleted so the picture shows a row pending deletion next to a selected
    // cell.
    click("scbtn"); // shown greyed until saved
    grid()->setCurrentCell(rowOf(QStringLiteral("杭州乙")), QStringLiteral("联系电话"));
    QApplication::processEvents();
    // processEvents above lets the grid repaint before grab renders the form into the PNG file in
    // the chosen folder.
    form.grab().save(QDir(QString::fromLocal8Bit(out)).filePath(QStringLiteral("cust_form.png")));
}

TEST_F(CustomerWindowsTest, ClosingTheProgramAsksAboutTheCustomerWindowsEdits) {
    main()->launch(QStringLiteral("B7"));
    CustForm* form = main()->findChild<CustForm*>(QStringLiteral("custForm"));
    ASSERT_NE(form, nullptr);
    form->addRow();
    form->grid()->setValue(form->grid()->currentSourceRow(), QStringLiteral("客户名称"),
                           QStringLiteral("关闭前新增"));
    dialogs.answerNext(true); // save the edits
    // Closing the main window raises the customer form's save question. The queued Yes writes the
    // new row before the program closes.
    main()->close();
    EXPECT_EQ(dialogs.messages().first().text, QStringLiteral("您修改了这笔记录,要保存吗?"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM cust WHERE 客户名称 = '关闭前新增'")).toInt(),
              1);
}
