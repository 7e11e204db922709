/*
 * Exercises a customer chooser form that lists customers for one goods item, narrows the list
 * through a search box, lets the user tick rows and, on confirm, writes price rows for the ticked
 * customers. The fixture seeds four customers into a temporary database, opens the form for goods
 * code SP001 and waits until it is the active window. Helpers find child widgets by object name
 * and read ticks both from the grid model and from the cust table's 选择 column, so each test can
 * check that the two agree. Message boxes are read back through dialogs.messages() and lastText().
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "customer_fixture.h"
#include "masterdata/customer_chooser_model.h"
#include "masterdata/xzkh_form.h"
#include "platform/datagrid.h"
#include "support/scripted_dialogs.h"

using namespace custtest;

namespace {

class XzkhTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A100 sorts before the K codes, so 丁超市 heads the list even though its name would not.
        for (const auto& [code, name] : {std::pair{"K001", "甲商行"}, std::pair{"K002", "乙商行"},
                                         std::pair{"K003", "丙超市"}, std::pair{"A100", "丁超市"}})
            addCustomer(db(), QString::fromUtf8(name), 0, QStringLiteral("客户编号"),
                        QString::fromUtf8(code));
        form.openFor(QStringLiteral("SP001"));
        // The form must be the active window because several tests drive it with key clicks.
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    Db& db() { return temp.db(); }
    // All widget lookups go by object name, so renaming a widget's objectName breaks these
    // helpers.
    DataGrid* grid() { return form.findChild<DataGrid*>(QStringLiteral("xzkhgrid")); }
    QLineEdit* lockh() { return form.findChild<QLineEdit*>(QStringLiteral("lockh")); }
    QPushButton* button(const char* name) { return form.findChild<QPushButton*>(QString::fromLatin1(name)); }
    void click(const char* name) {
        ASSERT_NE(button(name), nullptr) << name;
        QTest::mouseClick(button(name), Qt::LeftButton);
    }
    void searchFor(const QString& text) {
        // Clearing first makes the new text replace the previous search rather than append to it.
        lockh()->clear();
        lockh()->insert(text);
    }
    int rowOf(const QString& name) {
        for (int r = 0; r < grid()->rowCount(); ++r)
            if (grid()->value(r, QStringLiteral("客户名称")).toString() == name)
                return r;
        // -1 means the name is not among the rows shown under the current search.
        return -1;
    }
    // Ticks a customer the way the user does: Space on its tick box.
    void tick(const QString& name) {
        const int row = rowOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        // The current cell must be the 选择 column so that Space toggles the tick box and not
        // another cell.
        grid()->setCurrentCell(row, QStringLiteral("选择"));
        grid()->view()->setFocus();
        QTest::keyClick(grid()->view(), Qt::Key_Space);
        // Checking the model confirms that the key press really toggled the tick.
        ASSERT_TRUE(form.model()->isTicked(row)) << name.toStdString();
    }
    QStringList tickedInTable() {
        QStringList out;
        // Reads the database rather than the grid, so ticks on rows hidden by the current search
        // still count; the result is ordered by code.
        for (const Row& r :
             db().rows(QStringLiteral("SELECT 客户名称 FROM cust WHERE 选择 = TRUE ORDER BY 客户编号")))
            out << r.text(QStringLiteral("客户名称"));
        return out;
    }
    QStringList tickedInList() {
        QStringList out;
        // Only the rows currently shown are visited, unlike tickedInTable.
        for (int r = 0; r < grid()->rowCount(); ++r)
            if (form.model()->isTicked(r))
                out << grid()->value(r, QStringLiteral("客户名称")).toString();
        return out;
    }
    QStringList shown() {
        QStringList out;
        for (int r = 0; r < grid()->rowCount(); ++r)
            out << grid()->value(r, QStringLiteral("客户名称")).toString();
        return out;
    }
    // Price rows of the goods item as "name:price" (price "-" when empty), by code.
    QStringList prices() {
        QStringList out;
        // NULLS FIRST puts a customer's empty-price rows before its priced rows, so 甲商行 yields
        // "甲商行:-" before "甲商行:1.5".
        for (const Row& r :
             db().rows(QStringLiteral("SELECT 客户编号, 客户名称, 客户价格 FROM khdj "
                                      "WHERE 商品编号 = 'SP001' ORDER BY 客户编号, 客户价格 NULLS FIRST")))
            out << r.text(QStringLiteral("客户名称")) + QLatin1Char(':') +
                       (r.isNull(QStringLiteral("客户价格"))
                            ? QStringLiteral("-")
                            : QString::number(r.num(QStringLiteral("客户价格"))));
        return out;
    }

    TempDb temp;
    ScriptedDialogs dialogs;
    // Members are built in declaration order, so temp and its database exist before the form is
    // given temp.db().
    XzkhForm form{temp.db()};
};

} // namespace

TEST_F(XzkhTest, ListsCustomersByCodeAndSearchesCodeAndName) {
    // Fatal mode aborts on any model inconsistency, including those raised while the search
    // refilters the rows.
    QAbstractItemModelTester tester(form.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("选择客户"));
    EXPECT_EQ(grid()->visibleColumnFields(),
              (QStringList{QStringLiteral("选择"), QStringLiteral("客户编号"), QStringLiteral("客户名称")}));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("丁超市"), QStringLiteral("甲商行"),
                                    QStringLiteral("乙商行"), QStringLiteral("丙超市")}));
    searchFor(QStringLiteral("超市"));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("丁超市"), QStringLiteral("丙超市")}));
    // After trimming, K00 matches K001 to K003 but not A100, so 丁超市 drops out.
    searchFor(QStringLiteral(" K00 ")); // trimmed
    EXPECT_EQ(shown(),
              (QStringList{QStringLiteral("甲商行"), QStringLiteral("乙商行"), QStringLiteral("丙超市")}));
    tick(QStringLiteral("乙商行"));
    EXPECT_EQ(grid()->value(rowOf(QStringLiteral("乙商行")), QStringLiteral("选择")).toBool(), true);
}

TEST_F(XzkhTest, TickAllTicksWhatTheListShowsAndTheSecondPressClearsEveryTick) {
    struct Case {
        const char* search;
        QStringList ticked; // by code
    };
    const QString a = QStringLiteral("甲商行"), b = QStringLiteral("乙商行"), c = QStringLiteral("丙超市"),
                  d = QStringLiteral("丁超市");
    // Each case lists, in code order, the customers the search shows; a blank-only search shows
    // everyone and an unmatched search shows no one.
    const Case cases[] = {
        {"", {d, a, b, c}}, {"超市", {d, c}},      {"  超市 ", {d, c}}, // as the list shows it, blanks aside
        {"K00", {a, b, c}}, {"   ", {d, a, b, c}}, {"无此客户", {}},
    };
    for (const Case& k : cases) {
        searchFor(QString::fromUtf8(k.search));
        EXPECT_EQ(button("qxbtn")->text(), QStringLiteral("全选"));
        click("qxbtn");
        // The label switches after the first press, and the second press is what clears the ticks.
        EXPECT_EQ(button("qxbtn")->text(), QStringLiteral("反选"));
        EXPECT_EQ(tickedInTable(), k.ticked) << k.search;
        // Compares against shown() so that exactly the visible rows, and no others, are ticked.
        EXPECT_EQ(tickedInList(), shown()) << k.search; // every row shown is ticked
        click("qxbtn");
        EXPECT_EQ(button("qxbtn")->text(), QStringLiteral("全选"));
        EXPECT_TRUE(tickedInTable().isEmpty()) << k.search;
        EXPECT_TRUE(tickedInList().isEmpty()) << k.search;
    }
    // Neither press raises a message, even when the list is empty.
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(XzkhTest, ConfirmTwiceGivesTickedCustomersASecondEmptyPriceRow) {
    addPrice(db(), QStringLiteral("甲商行"), QStringLiteral("SP001")); // a remembered price of 1.5
    // Gives the remembered price row the code K001 so prices() sorts it with 甲商行.
    db().exec(QStringLiteral("UPDATE khdj SET 客户编号 = 'K001'"));
    QSignalSpy added(&form, &XzkhForm::pricesAdded);

    tick(QStringLiteral("甲商行"));
    tick(QStringLiteral("丙超市"));
    click("qdbtn");
    // Confirming adds one row with an empty price per ticked customer and leaves the existing 1.5
    // row untouched.
    EXPECT_EQ(prices(), (QStringList{QStringLiteral("甲商行:-"), QStringLiteral("甲商行:1.5"),
                                     QStringLiteral("丙超市:-")}));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("资料已加入!"));
    EXPECT_EQ(dialogs.messages().last().caption, QStringLiteral("信息"));
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0).at(0).toString(), QStringLiteral("SP001"));
    // After confirming, the ticks are cleared both in the table and in the list.
    EXPECT_TRUE(tickedInTable().isEmpty());
    EXPECT_TRUE(tickedInList().isEmpty());
    EXPECT_TRUE(form.isVisible()); // stays open for more

    tick(QStringLiteral("甲商行"));
    tick(QStringLiteral("丙超市"));
    click("qdbtn");
    // A second confirm adds another empty row per customer instead of reusing the first one.
    EXPECT_EQ(prices(), (QStringList{QStringLiteral("甲商行:-"), QStringLiteral("甲商行:-"),
                                     QStringLiteral("甲商行:1.5"), QStringLiteral("丙超市:-"),
                                     QStringLiteral("丙超市:-")}));
    // Both the code and the name of the customer are written to the price row.
    EXPECT_EQ(count(db(), QStringLiteral(
                              "SELECT COUNT(*) FROM khdj WHERE 客户编号 = 'K003' AND 客户名称 = '丙超市'")),
              2);
    EXPECT_EQ(added.count(), 2);
    EXPECT_TRUE(tickedInTable().isEmpty());
}

TEST_F(XzkhTest, EnterConfirmsInTheSearchBoxAndInTheList) {
    QSignalSpy added(&form, &XzkhForm::pricesAdded);
    searchFor(QStringLiteral("超市"));
    tick(QStringLiteral("丙超市"));
    lockh()->setFocus();
    // Return in the search box confirms just as the button does.
    QTest::keyClick(lockh(), Qt::Key_Return);
    EXPECT_EQ(prices(), (QStringList{QStringLiteral("丙超市:-")}));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("资料已加入!"));

    tick(QStringLiteral("丁超市")); // leaves the focus in the list
    // Keypad Enter carries KeypadModifier; it must confirm from the grid as well.
    QTest::keyClick(grid()->view(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(prices(), (QStringList{QStringLiteral("丁超市:-"), QStringLiteral("丙超市:-")}));
    EXPECT_EQ(added.count(), 2);
    EXPECT_TRUE(form.isVisible());

    // Nothing ticked: nothing is added, and the chooser does not claim it was.
    dialogs.clear();
    QTest::keyClick(lockh(), Qt::Key_Return);
    EXPECT_EQ(prices().size(), 2);
    // With nothing ticked, the form shows a prompt, writes no rows and emits no signal.
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("请先勾选要加入的客户！"));
    EXPECT_EQ(added.count(), 2);
}

TEST_F(XzkhTest, TicksSetBeforeASearchStillCount) {
    tick(QStringLiteral("甲商行"));
    // 甲商行 is hidden by this search, but its tick stays in the table and is still used on confirm.
    searchFor(QStringLiteral("丁"));
    tick(QStringLiteral("丁超市"));
    click("qdbtn");
    EXPECT_EQ(prices(), (QStringList{QStringLiteral("丁超市:-"), QStringLiteral("甲商行:-")}));
}

TEST_F(XzkhTest, CloseClearsEveryTickAndHidesTheChooser) {
    searchFor(QStringLiteral("K00"));
    click("qxbtn");
    // Three customers match K00, so three ticks are written.
    ASSERT_EQ(tickedInTable().size(), 3);
    searchFor(QString());
    tick(QStringLiteral("丁超市")); // not written yet
    click("gbbtn");
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(tickedInTable().isEmpty());
    EXPECT_EQ(button("qxbtn")->text(), QStringLiteral("全选"));
    // Closing discards all ticks and writes no price rows.
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM khdj")), 0);

    // Opened again for another item, with its search kept.
    searchFor(QStringLiteral("超市"));
    form.openFor(QStringLiteral("SP002"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.goodsCode(), QStringLiteral("SP002"));
    // The kept search 超市 still applies, showing two customers.
    EXPECT_EQ(shown().size(), 2);
    EXPECT_TRUE(tickedInList().isEmpty());
}

TEST_F(XzkhTest, Screenshot) {
    const QByteArray out = qgetenv("TRFP_SHOTS");
    // Skipped unless the variable names a folder to write the image into.
    if (out.isEmpty())
        GTEST_SKIP() << "set TRFP_SHOTS to a folder to write screenshots";
    tick(QStringLiteral("乙商行"));
    tick(QStringLiteral("丁超市"));
    // Processes pending events so that the grab shows the ticks just made.
    QApplication::processEvents();
    form.grab().save(QDir(QString::fromLocal8Bit(out)).filePath(QStringLiteral("xzkh_form.png")));
}
