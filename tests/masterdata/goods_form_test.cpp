/*
 * Drives the goods window through its own widgets against a temporary database seeded with three
 * products, and checks what reaches the tables, the grid and the recorded dialogs. Each test opens
 * a fresh window with open(), clicks buttons found by object name, and types into grid cells
 * through the real cell editor. ScriptedDialogs records every message box and file dialog, answers
 * questions with the values queued by answerNext, and supplies the paths queued by chooseNext.
 * Grid cells are addressed by field name, and rows by goods code through rowOf. The database, the
 * AppContext built on it, and the single open form are shared by the helpers of one test.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "data/app_context.h"
#include "delivery/entry_page.h"
#include "delivery/working_list_model.h"
#include "goods_fixture.h"
#include "masterdata/goods_catalogue.h"
#include "masterdata/goods_detail_tabs.h"
#include "masterdata/goods_form.h"
#include "masterdata/goods_list_model.h"
#include "masterdata/workbook_import.h"
#include "masterdata/xzgys_form.h"
#include "masterdata/xzkh_form.h"
#include "platform/datagrid.h"
#include "platform/sheets.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

using namespace goodstest;

namespace {

// A typed but null double. SetUp passes it as perUnit, so the seeded rows get no unit quantity.
QVariant none() {
    return QVariant(QMetaType(QMetaType::Double));
}

class GoodsFormTest : public ::testing::Test {
protected:
    // Seeds A01 and B02 in category 五金 and C03 in 化工. Only the first two get a pinyin code. The
    // search test relies on 'tl' matching tlm but not bxgls, and the saving test checks that B02
    // keeps tlm. The context is built only after the rows exist and loads its settings from the
    // same database.
    void SetUp() override {
        addGoods(db(), QStringLiteral("cp"),
                 {QStringLiteral("A01"), QStringLiteral("不锈钢螺丝"), 1.5, none(), QStringLiteral("五金"),
                  QStringLiteral("M6")});
        addGoods(db(), QStringLiteral("cp"),
                 {QStringLiteral("B02"), QStringLiteral("铜螺母"), 0.8, none(), QStringLiteral("五金"),
                  QStringLiteral("M8")});
        addGoods(db(), QStringLiteral("cp"),
                 {QStringLiteral("C03"), QStringLiteral("胶水"), 12.0, none(), QStringLiteral("化工"),
                  QStringLiteral("500ml")});
        // addGoods takes no pinyin code, so it is set afterwards with a plain UPDATE.
        db().exec(QStringLiteral("UPDATE cp SET 拼音码 = 'bxgls' WHERE 商品编号 = 'A01'"));
        db().exec(QStringLiteral("UPDATE cp SET 拼音码 = 'tlm' WHERE 商品编号 = 'B02'"));
        ctx = std::make_unique<AppContext>(db(), t.folder());
        ctx->settings.load(db());
    }

    // Opens a window for management the way its launcher does, shown and active.
    GoodsForm& open(GoodsKind kind) {
        // Replacing the pointer destroys the window of any earlier open() in the same test, so the
        // loops over kinds and the repeated opens always work on a new form.
        form = std::make_unique<GoodsForm>(*ctx, kind);
        form->prepareManagement();
        form->show();
        QApplication::setActiveWindow(form.get());
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void, and this one returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return *form;
    }

    Db& db() { return t.db(); }
    DataGrid* grid() { return form->grid(); }
    GoodsListModel* list() { return form->list(); }
    // Looks the button up by object name and returns null when no child has that name; click()
    // guards against that.
    QPushButton* button(const char* name) { return form->findChild<QPushButton*>(QString::fromLatin1(name)); }
    void click(const char* name) {
        QPushButton* b = button(name);
        // A fatal failure here returns from click() only, not from the calling test, which then
        // carries on with its later checks.
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Reads the codes the grid presents row by row, so the result reflects the current search
    // filter and pending edits rather than the table.
    QStringList shownCodes() {
        QStringList out;
        for (int r = 0; r < grid()->rowCount(); ++r)
            out << grid()->value(r, QStringLiteral("商品编号")).toString();
        return out;
    }
    // Gives -1 when the code is not among the shown rows.
    int rowOf(const QString& code) { return shownCodes().indexOf(code); }
    // Types into a cell the way the user does; Chinese goes in through the editor's insert().
    void typeInto(int row, const QString& field, const QString& text) {
        grid()->setCurrentCell(row, field);
        QTableView* v = grid()->view();
        v->setFocus();
        v->edit(v->currentIndex());
        // Opening the editor is expected to give it focus. If no line edit has focus, the
        // assertion ends the helper before anything is typed.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << field.toStdString();
        // Selecting first makes insert() replace the cell's old text instead of adding to it.
        editor->selectAll();
        editor->insert(text);
        // Return commits the editor, so the value reaches the model before the caller checks it.
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // Searches every recorded message, not only the last, so it still finds a success text that is
    // followed by others.
    bool said(const QString& text) { return dialogs.texts().contains(text); }

    // Declared before ctx and form, so the temporary database outlives the context and the window
    // built on it; members are destroyed in reverse order of declaration.
    TempDb t;
    ScriptedDialogs dialogs;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<GoodsForm> form;
};

} // namespace

// A chooser for a return or for a user who may not see prices hides the purchase price; the
// same window opened to manage goods shows it again.
TEST_F(GoodsFormTest, ManagingGoodsShowsThePurchasePriceAChooserHid) {
    // Run for both kinds, because both share one window class.
    for (GoodsKind kind : {GoodsKind::Products, GoodsKind::Materials}) {
        GoodsForm& f = open(kind);
        f.prepareChooser(QStringLiteral("thxz"));
        // Hides the column directly, as a chooser may do. prepareManagement must then make it
        // visible again.
        grid()->setColumnVisible(QStringLiteral("进价"), false);
        f.prepareManagement();
        EXPECT_TRUE(grid()->isColumnVisible(QStringLiteral("进价"))) << int(kind);
    }
}

// One case per kind: the object name, the title, the code column's caption, the import button's
// caption, whether the lower tabs show, and a column the launcher makes visible.
TEST_F(GoodsFormTest, WindowsAreTwinsWithTheirOwnNamesAndTexts) {
    struct Case {
        GoodsKind kind;
        const char* object;
        const char* title;
        const char* codeTitle;
        const char* importCaption;
        bool tabs;
        const char* shown; // made visible by the launcher
    };
    const Case cases[] = {
        {GoodsKind::Products, "cpForm", "商品资料----导入Excel资料格式请参考标准导入格式或者请看帮助",
         "商品编号/条码", "&I导入产品", true, "进价"},
        {GoodsKind::Materials, "SpForm", "原材料----导入Excel资料格式请参考标准导入格式或者请看帮助",
         "材料编号/条码", "&I导入材料", false, "单位数量"},
    };
    for (const Case& c : cases) {
        GoodsForm& f = open(c.kind);
        EXPECT_EQ(f.objectName(), QString::fromUtf8(c.object));
        EXPECT_EQ(f.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(grid()->titleOf(QStringLiteral("商品编号")), QString::fromUtf8(c.codeTitle));
        EXPECT_EQ(button("drbtn")->text(), QString::fromUtf8(c.importCaption));
        EXPECT_EQ(f.details()->isVisible(), c.tabs);
        EXPECT_TRUE(grid()->isColumnVisible(QString::fromUtf8(c.shown)));
        // The checks from here on hold for both kinds: the 选择 column and the szsp button stay
        // hidden, tmbtn is usable, the mode is empty, and the grid is read-only until editing is
        // turned on.
        EXPECT_FALSE(grid()->isColumnVisible(QStringLiteral("选择")));
        EXPECT_FALSE(button("szsp")->isVisible());
        EXPECT_TRUE(button("tmbtn")->isEnabled());
        EXPECT_TRUE(f.mode().isEmpty());
        EXPECT_TRUE(grid()->isReadOnly());
    }
}

TEST_F(GoodsFormTest, SearchRunsAsOneTypes) {
    open(GoodsKind::Products);
    // Checks the model's invariants on every change signal the list emits while it filters, and
    // fails the test at once on a breach.
    QAbstractItemModelTester tester(list(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(shownCodes(),
              (QStringList{QStringLiteral("A01"), QStringLiteral("B02"), QStringLiteral("C03")}));
    QLineEdit* locedit = form->searchEdit();
    // insert() filters without a Return. "螺" occurs in the names of A01 (不锈钢螺丝) and B02 (铜螺母) but
    // not in C03's.
    locedit->insert(QStringLiteral("螺"));
    EXPECT_EQ(shownCodes(), (QStringList{QStringLiteral("A01"), QStringLiteral("B02")}));
    locedit->clear();
    // Typed keys filter too. "tl" is part of B02's pinyin code tlm but not of A01's bxgls, so one
    // row is left.
    QTest::keyClicks(locedit, QStringLiteral("tl"));
    EXPECT_EQ(shownCodes(), QStringList{QStringLiteral("B02")});
    // The lower tabs follow the goods item shown first.
    EXPECT_EQ(form->details()->currentCode(), QStringLiteral("B02"));
    // "tlx" matches nothing, and the lower tabs then show no code at all.
    QTest::keyClicks(locedit, QStringLiteral("x"));
    EXPECT_TRUE(shownCodes().isEmpty());
    EXPECT_TRUE(form->details()->currentCode().isEmpty());
    locedit->clear();
    EXPECT_EQ(shownCodes().size(), 3);
}

TEST_F(GoodsFormTest, SavingWritesThePinyinCodeOfEveryPostedRow) {
    // D04 is inserted straight into the table with a pinyin code and no name. It becomes the
    // fourth row the window reads.
    db().exec(QStringLiteral("INSERT INTO cp (商品编号, 拼音码) VALUES ('D04', 'keep')"));
    open(GoodsKind::Products);
    click("zjbtn");
    // zjbtn appends the new row at the end and makes the grid editable.
    const int added = grid()->rowCount() - 1;
    EXPECT_FALSE(grid()->isReadOnly());
    typeInto(added, QStringLiteral("商品编号"), QStringLiteral("E05"));
    typeInto(added, QStringLiteral("名称"), QStringLiteral("塑料桶"));
    typeInto(rowOf(QStringLiteral("B02")), QStringLiteral("名称"), QStringLiteral("铁螺母"));
    typeInto(rowOf(QStringLiteral("D04")), QStringLiteral("售价"), QStringLiteral("4"));
    click("bcbtn");
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("资料已保存!"));
    EXPECT_TRUE(grid()->isReadOnly());
    const auto pinyinOf = [this](const char* code) {
        return db()
            .scalar(QStringLiteral("SELECT 拼音码 FROM cp WHERE 商品编号 = :bh"),
                    {{QStringLiteral("bh"), QString::fromLatin1(code)}})
            .toString();
    };
    // E05 gets slt from the initials of 塑料桶. B02, renamed to 铁螺母, also gets tlm, because its
    // initials are the same as before.
    EXPECT_EQ(pinyinOf("E05"), QStringLiteral("slt"));
    EXPECT_EQ(pinyinOf("B02"), QStringLiteral("tlm"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 名称 FROM cp WHERE 商品编号 = 'B02'")).toString(),
              QStringLiteral("铁螺母"));
    // A row without a name keeps what it had.
    EXPECT_EQ(pinyinOf("D04"), QStringLiteral("keep"));
    // Three seeded rows, plus D04, plus the new E05.
    EXPECT_EQ(rowsOf(db(), QStringLiteral("cp")), 5);
}

// The server would refuse the whole save for a text longer than its column, the data file would
// keep it: the cell refuses it at once on both, with the limit.
TEST_F(GoodsFormTest, TextLongerThanItsColumnIsRefusedInTheCellWithTheLimit) {
    // Each case types c.length copies of one character into B02's cell. 名称 takes at most 100 and
    // 其它1 at most 50; one more is refused.
    open(GoodsKind::Products);
    struct Case {
        const char* field;
        int length;
        const char* warning; // empty: taken
    };
    const Case cases[] = {
        {"名称", 101, "名称不能超过100个字符（现有101个），请改短一些。"},
        {"名称", 100, ""},
        {"其它1", 51, "其它1不能超过50个字符（现有51个），请改短一些。"},
    };
    const int row = rowOf(QStringLiteral("B02"));
    for (const Case& c : cases) {
        // Cleared for each case, so the size check counts only this case's messages.
        dialogs.clear();
        const QString field = QString::fromUtf8(c.field);
        const QVariant before = grid()->value(row, field);
        const QString typed(c.length, QChar(0x5317));
        typeInto(row, field, typed);
        QCoreApplication::processEvents(); // the warning waits for the editor to close
        // An empty warning text marks a length that must be taken without any message.
        if (*c.warning) {
            ASSERT_EQ(dialogs.messages().size(), 1) << c.field;
            EXPECT_EQ(dialogs.messages().at(0).icon, Dialogs::Icon::Warning);
            EXPECT_EQ(dialogs.lastText(), QString::fromUtf8(c.warning));
            // A refused text leaves the cell with the value it had before the edit.
            EXPECT_EQ(grid()->value(row, field), before) << c.field;
        } else {
            EXPECT_TRUE(dialogs.messages().isEmpty()) << c.field;
            EXPECT_EQ(grid()->value(row, field).toString(), typed);
        }
    }
    // The save then writes the 100-character name that was taken.
    click("bcbtn");
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("资料已保存!"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 名称 FROM cp WHERE 商品编号 = 'B02'")).toString(),
              QString(100, QChar(0x5317)));
}

TEST_F(GoodsFormTest, FailedSaveRollsBackKeepsTheRowsAndSavesThemNextTime) {
    open(GoodsKind::Products);
    // Installs a trigger that refuses inserting a row coded BAD into cp; the other writes go
    // through.
    refuseCode(db(), QStringLiteral("cp"), QStringLiteral("BAD"));
    // Set on the model directly rather than typed; it still counts as a pending change for the
    // save.
    list()->setValue(rowOf(QStringLiteral("A01")), QStringLiteral("售价"), 2.0);
    click("zjbtn");
    typeInto(grid()->rowCount() - 1, QStringLiteral("商品编号"), QStringLiteral("GOOD"));
    click("zjbtn");
    typeInto(grid()->rowCount() - 1, QStringLiteral("商品编号"), QStringLiteral("BAD"));
    click("bcbtn");
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("数据保存不成功！")));
    EXPECT_FALSE(said(QStringLiteral("资料已保存!")));
    // The failed save leaves the table as it was: still three rows, and A01 still at 1.5. So
    // neither GOOD nor the price change was kept, and the whole save was rolled back.
    EXPECT_EQ(rowsOf(db(), QStringLiteral("cp")), 3);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 售价 FROM cp WHERE 商品编号 = 'A01'")).toDouble(), 1.5);
    // Three seeded rows plus GOOD and BAD, all still pending in the grid.
    EXPECT_EQ(shownCodes().size(), 5);
    EXPECT_TRUE(shownCodes().contains(QStringLiteral("GOOD")));
    EXPECT_TRUE(form->hasUnsavedChanges());
    EXPECT_FALSE(grid()->isReadOnly()); // still editable, so the value can be mended

    // With the trigger gone, the same pending rows are saved: 3 + 2 = 5, and A01's price becomes
    // 2.0.
    allowAll(db(), QStringLiteral("cp"));
    dialogs.clear();
    click("bcbtn");
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("资料已保存!"));
    EXPECT_EQ(rowsOf(db(), QStringLiteral("cp")), 5);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 售价 FROM cp WHERE 商品编号 = 'A01'")).toDouble(), 2.0);
}

TEST_F(GoodsFormTest, DeleteAllEmptiesOnlyTheWindowsOwnCatalogue) {
    struct Case {
        GoodsKind kind;
        const char* own;
        const char* other;
    };
    const Case cases[] = {{GoodsKind::Products, "cp", "sp"}, {GoodsKind::Materials, "sp", "cp"}};
    for (const Case& c : cases) {
        // Both tables are emptied, and X1 and X2 are then added to each. Both catalogues thus hold
        // the same codes, and the counts show that the delete goes by table.
        db().exec(QStringLiteral("DELETE FROM cp"));
        db().exec(QStringLiteral("DELETE FROM sp"));
        for (const char* table : {"cp", "sp"})
            for (const char* code : {"X1", "X2"})
                addGoods(db(), QString::fromLatin1(table), {QString::fromLatin1(code), QStringLiteral("货")});
        open(c.kind);
        dialogs.clear();
        // The first answer is No, so the confirmation is shown but both of the window's own rows
        // stay.
        dialogs.answerNext(false);
        click("qbscbtn");
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("您是否真的要删除全部商品记录吗?"));
        EXPECT_EQ(rowsOf(db(), QString::fromLatin1(c.own)), 2);
        dialogs.answerNext(true);
        click("qbscbtn");
        // Deleting all takes effect at once, with no save, and leaves the other kind's table
        // untouched.
        EXPECT_EQ(rowsOf(db(), QString::fromLatin1(c.own)), 0) << c.own;
        EXPECT_EQ(rowsOf(db(), QString::fromLatin1(c.other)), 2) << c.own;
        EXPECT_EQ(grid()->rowCount(), 0);
    }
}

TEST_F(GoodsFormTest, DeletingAProductKeepsItsPriceRows) {
    // A customer price row and a supplier price row for B02, so that the effect of the delete on
    // them can be counted.
    db().exec(
        QStringLiteral("INSERT INTO khdj (商品编号, 客户名称, 客户价格) VALUES ('B02', '甲公司', 0.7)"));
    db().exec(
        QStringLiteral("INSERT INTO gysdj (商品编号, 供应商名称, 供应商价格) VALUES ('B02', '丙厂', 0.5)"));
    open(GoodsKind::Products);
    // Selecting B02 makes the lower tabs load its price rows, one of each.
    grid()->setCurrentSourceRow(rowOf(QStringLiteral("B02")));
    EXPECT_EQ(form->details()->customerPrices()->rowCount(), 1);
    EXPECT_EQ(form->details()->supplierPrices()->rowCount(), 1);
    dialogs.answerNext(true);
    click("scbtn");
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("您是否真的要删除这笔商品记录吗?"));
    EXPECT_FALSE(shownCodes().contains(QStringLiteral("B02")));
    // A single delete only marks the row: it leaves the grid at once, but the table keeps it until
    // bcbtn.
    EXPECT_EQ(rowsOf(db(), QStringLiteral("cp")), 3); // marked only, until the save
    click("bcbtn");
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM cp WHERE 商品编号 = 'B02'")), 0);
    EXPECT_EQ(rowsOf(db(), QStringLiteral("khdj")), 1);
    EXPECT_EQ(rowsOf(db(), QStringLiteral("gysdj")), 1);
}

TEST_F(GoodsFormTest, ClosingWithUnsavedEditsAsks) {
    open(GoodsKind::Products);
    // No: the edits are dropped and the window closes.
    typeInto(rowOf(QStringLiteral("C03")), QStringLiteral("售价"), QStringLiteral("13"));
    // Answering No drops the pending price and still closes the window, so C03 keeps 12.0 in the
    // table.
    dialogs.answerNext(false);
    click("gbbtn");
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("您修改了这笔记录,要保存吗?"));
    EXPECT_EQ(dialogs.messages().last().caption, QStringLiteral("信息"));
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 售价 FROM cp WHERE 商品编号 = 'C03'")).toDouble(), 12.0);
    // Yes: they are written.
    open(GoodsKind::Products);
    // The remark goes to the current row, which after opening is A01, as the later check on A01
    // shows.
    form->details()->remark()->setPlainText(QStringLiteral("易燃，避光保存"));
    dialogs.answerNext(true);
    // reject() asks the same question as gbbtn; answering Yes writes the remark before the window
    // closes.
    form->reject();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 备注 FROM cp WHERE 商品编号 = 'A01'")).toString(),
              QStringLiteral("易燃，避光保存"));
    // Nothing pending: no question.
    open(GoodsKind::Products);
    // Cleared so that any message from the close would be counted.
    dialogs.clear();
    click("gbbtn");
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(GoodsFormTest, EnterMovesAlongTheRowAndBackToItsFirstColumn) {
    open(GoodsKind::Products);
    QTableView* v = grid()->view();
    const QStringList shown = grid()->visibleColumnFields();
    // Starts on the second-to-last visible column of row 1.
    grid()->setCurrentCell(1, shown.at(shown.size() - 2));
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Return);
    EXPECT_EQ(grid()->currentField(), shown.last());
    // Return on the last column wraps to the first column of the same row; it does not move to the
    // next row.
    QTest::keyClick(v, Qt::Key_Return);
    EXPECT_EQ(grid()->currentField(), shown.first());
    EXPECT_EQ(grid()->currentSourceRow(), 1);
    // Likewise while a cell is edited.
    click("xgbtn");
    grid()->setCurrentCell(1, shown.last());
    v->edit(v->currentIndex());
    // Return in the open editor commits it and wraps the same way.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(grid()->currentField(), shown.first());
    EXPECT_EQ(grid()->currentSourceRow(), 1);
    // Elsewhere Enter moves the focus on.
    form->searchEdit()->setFocus();
    QTest::keyClick(form->searchEdit(), Qt::Key_Return);
    // In the search field Return only moves the focus, and the window stays open.
    EXPECT_NE(QApplication::focusWidget(), form->searchEdit());
    EXPECT_TRUE(form->isVisible());
}

// --------------------------------------------------------------------------- lower tabs

TEST_F(GoodsFormTest, CustomerPricesFollowTheProductAndAreWrittenAtOnce) {
    // Two customers and three price rows: one for A01, and two for B02 from K1 and K2.
    db().exec(
        QStringLiteral("INSERT INTO cust (客户编号, 客户名称) VALUES ('K1', '甲公司'), ('K2', '乙公司')"));
    db().exec(QStringLiteral(
        "INSERT INTO khdj (商品编号, 客户编号, 客户名称, 客户价格) VALUES "
        "('A01', 'K1', '甲公司', 1.2), ('B02', 'K1', '甲公司', 0.7), ('B02', 'K2', '乙公司', 0.75)"));
    open(GoodsKind::Products);
    GoodsDetailTabs* tabs = form->details();
    grid()->setCurrentSourceRow(rowOf(QStringLiteral("B02")));
    EXPECT_EQ(tabs->customerPrices()->rowCount(), 2);
    grid()->setCurrentSourceRow(rowOf(QStringLiteral("A01")));
    EXPECT_EQ(tabs->customerPrices()->rowCount(), 1);

    // 增加&A: the new row belongs to the current product; leaving a column writes it.
    tabs->addCustomerPrice();
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr);
    QTest::keyClicks(editor, QStringLiteral("K2"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets the work that follows the closed editor run before the table is counted.
    QApplication::processEvents();
    EXPECT_EQ(
        count(db(), QStringLiteral("SELECT COUNT(*) FROM khdj WHERE 商品编号 = 'A01' AND 客户编号 = 'K2'")),
        1);
    // Not dirty, because the row was written to khdj as soon as it was entered.
    EXPECT_FALSE(tabs->customerPrices()->isDirty());

    // 选择客户&S: the multi-chooser gives every ticked customer a price row; the grid follows.
    tabs->chooseCustomers();
    ASSERT_NE(tabs->customerChooser(), nullptr);
    EXPECT_EQ(tabs->customerChooser()->goodsCode(), QStringLiteral("A01"));
    // Ticks both customers. A01 already has rows for K1 and K2, and two more rows are added
    // anyway, so the total is 2 + 2 = 4.
    tabs->customerChooser()->toggleAll();
    tabs->customerChooser()->confirm();
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM khdj WHERE 商品编号 = 'A01'")), 4);
    EXPECT_EQ(tabs->customerPrices()->rowCount(), 4);

    // 全部删除&L: this product's prices only.
    dialogs.answerNext(true);
    // Removes A01's price rows only; B02's two rows stay.
    tabs->deleteAllCustomerPrices();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("您是否确定要删除该商品全部客户单价记录吗?"));
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM khdj WHERE 商品编号 = 'A01'")), 0);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM khdj WHERE 商品编号 = 'B02'")), 2);
    EXPECT_EQ(tabs->customerPrices()->rowCount(), 0);
    form->reject();
}

TEST_F(GoodsFormTest, TheSupplierChooserGivesPriceRowsOnlyToSuppliersWithoutOne) {
    // G1 already has a price for A01 and G2 has none.
    db().exec(QStringLiteral("INSERT INTO gys (编号, 名称) VALUES ('G1', '甲厂'), ('G2', '乙厂')"));
    db().exec(QStringLiteral("INSERT INTO gysdj (商品编号, 供应商编号, 供应商名称, 供应商价格) VALUES "
                             "('A01', 'G1', '甲厂', 3.5)"));
    open(GoodsKind::Products);
    GoodsDetailTabs* tabs = form->details();
    grid()->setCurrentSourceRow(rowOf(QStringLiteral("A01")));
    QAction* choose = tabs->supplierMenu()->findChild<QAction*>(QStringLiteral("xzgys"));
    ASSERT_NE(choose, nullptr);
    EXPECT_TRUE(choose->isEnabled());
    choose->trigger();
    ASSERT_NE(tabs->supplierChooser(), nullptr);
    EXPECT_EQ(tabs->supplierChooser()->goodsCode(), QStringLiteral("A01"));
    // Both suppliers are ticked, but only G2 gets a new row, so A01 ends with two supplier prices.
    tabs->supplierChooser()->toggleAll();
    tabs->supplierChooser()->confirm();
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM gysdj WHERE 商品编号 = 'A01'")), 2);
    EXPECT_EQ(tabs->supplierPrices()->rowCount(), 2); // the grid follows
    // Closing the goods window hides the chooser with it.
    form->reject();
    EXPECT_FALSE(tabs->supplierChooser()->isVisible());
}

TEST_F(GoodsFormTest, PictureIsStoredWithTheSaveAndShownAgain) {
    open(GoodsKind::Products);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = QDir(t.folder()).filePath(QStringLiteral("杯子.jpg"));
    // QImage::save returns false when no JPEG writer is available, which would make the later
    // steps meaningless.
    ASSERT_TRUE(image.save(path, "JPG"));
    grid()->setCurrentSourceRow(rowOf(QStringLiteral("C03")));
    // The next file dialog answers with this path, so tpbtn loads the picture into the tabs before
    // anything is saved.
    dialogs.chooseNext(path);
    click("tpbtn");
    EXPECT_FALSE(form->details()->shownPicture().isEmpty());
    EXPECT_TRUE(form->details()->picture()->pixmap().toImage().width() > 0);
    // The picture reaches 商品图标 only with the save.
    click("bcbtn");
    const QByteArray stored =
        db().scalar(QStringLiteral("SELECT 商品图标 FROM cp WHERE 商品编号 = 'C03'")).toByteArray();
    EXPECT_FALSE(stored.isEmpty());
    // Back on the row after another one: read from the table again.
    grid()->setCurrentSourceRow(rowOf(QStringLiteral("A01")));
    EXPECT_TRUE(form->details()->shownPicture().isEmpty());
    grid()->setCurrentSourceRow(rowOf(QStringLiteral("C03")));
    EXPECT_EQ(form->details()->shownPicture(), stored);
    // A file that is no picture is refused.
    const QString text = QDir(t.folder()).filePath(QStringLiteral("说明.jpg"));
    // A file named .jpg that holds plain text.
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    dialogs.chooseNext(text);
    click("tpbtn");
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("无法读取这个图片文件！"));
    // Nothing is left pending: the refused file changed nothing, and the earlier save had cleared
    // the pending changes.
    EXPECT_FALSE(form->hasUnsavedChanges());
    // 删除图片 takes effect with the save.
    click("sctpbtn");
    EXPECT_TRUE(form->details()->shownPicture().isEmpty());
    click("bcbtn");
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT 商品图标 FROM cp WHERE 商品编号 = 'C03'")).isNull());
}

// --------------------------------------------------------------------------- import

TEST_F(GoodsFormTest, ImportingTheSameWorkbookTwiceAddsNothingTheSecondTime) {
    const QStringList columns{
        QStringLiteral("产品编号"), QStringLiteral("产品名称"), QStringLiteral("规格型号"),
        QStringLiteral("单位"),     QStringLiteral("单位数量"), QStringLiteral("折扣(%)"),
        QStringLiteral("进价"),     QStringLiteral("售价"),     QStringLiteral("类别"),
        QStringLiteral("产地"),     QStringLiteral("含税单价"), QStringLiteral("库存"),
        QStringLiteral("库存下限"), QStringLiteral("库存上限"), QStringLiteral("拼音码"),
        QStringLiteral("五笔码"),   QStringLiteral("其它1"),    QStringLiteral("其它2"),
        QStringLiteral("其它3"),    QStringLiteral("供货单位"), QStringLiteral("生产厂家")};
    // Guards the positions the row lambda writes to: 4 is 单位数量, 7 is 售价 and 14 is 拼音码.
    ASSERT_EQ(columns.size(), 21);
    Sheets::Output out;
    out.sheetName = QStringLiteral("原材料");
    out.header = columns;
    const auto row = [](const char* code, const char* name, const char* pinyin) {
        QStringList r(21);
        r[0] = QString::fromUtf8(code);
        r[1] = QString::fromUtf8(name);
        r[4] = QStringLiteral("3");
        r[7] = QStringLiteral("10");
        r[14] = QString::fromUtf8(pinyin);
        return r;
    };
    // M01's pinyin code is not made of Latin letters, so a computed code could never equal it.
    out.rows = {row("M01", "塑料粒", "自定义"), row("M02", "色母", "sm")};
    const QString path = QDir(t.folder()).filePath(QStringLiteral("原材料.xlsx"));
    // write() returns an error text, and the assertion expects none.
    ASSERT_EQ(Sheets::write(path, Sheets::Format::Xlsx, out), QString());

    open(GoodsKind::Materials);
    // Imports the same file twice. Both rounds end with two rows in sp and two in the grid, so the
    // second round adds nothing.
    for (int round = 0; round < 2; ++round) {
        dialogs.clear();
        dialogs.chooseNext(path);
        click("drbtn");
        ASSERT_FALSE(dialogs.messages().isEmpty());
        EXPECT_EQ(dialogs.messages().last().caption, QStringLiteral("操作提示"));
        EXPECT_EQ(dialogs.messages().last().icon, Dialogs::Icon::Information);
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("导入操作成功！"));
        EXPECT_EQ(rowsOf(db(), QStringLiteral("sp")), 2) << round;
        EXPECT_EQ(grid()->rowCount(), 2) << round; // the list is read again
    }
    // The sheet's pinyin code is kept, not computed.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 拼音码 FROM sp WHERE 商品编号 = 'M01'")).toString(),
              QStringLiteral("自定义"));
    // Importing materials leaves the three seeded products untouched.
    EXPECT_EQ(rowsOf(db(), QStringLiteral("cp")), 3);

    // A workbook without the columns: the import error, and the list is read again all the same.
    Sheets::Output wrong;
    wrong.sheetName = QStringLiteral("错误");
    // The only header is 编号, so the import's expected columns are missing.
    wrong.header = {QStringLiteral("编号")};
    wrong.rows = {{QStringLiteral("Z9")}};
    const QString bad = QDir(t.folder()).filePath(QStringLiteral("错误.xlsx"));
    ASSERT_EQ(Sheets::write(bad, Sheets::Format::Xlsx, wrong), QString());
    // Inserted straight into the table. It shows in the grid only if the list is read again after
    // the failed import, which makes the count 3.
    db().exec(QStringLiteral("INSERT INTO sp (商品编号) VALUES ('M03')")); // by another workstation
    dialogs.chooseNext(bad);
    click("drbtn");
    EXPECT_EQ(dialogs.messages().last().caption, QStringLiteral("错误提示"));
    EXPECT_EQ(dialogs.messages().last().icon, Dialogs::Icon::Critical);
    // The message names what is wrong with the file.
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("无效的数据文件,\r")))
        << dialogs.lastText().toStdString();
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("缺少列"))) << dialogs.lastText().toStdString();
    EXPECT_EQ(grid()->rowCount(), 3);
    // Cancelling the file dialog does nothing.
    dialogs.clear();
    // A null path answers the file dialog as cancelled.
    dialogs.chooseNext(QString());
    click("drbtn");
    EXPECT_EQ(dialogs.messages().size(), 1); // the file dialog only
}
