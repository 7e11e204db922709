/*
 * Drives DeliveryEntryPage through its widgets against a temporary database. SetUp fixes the clock
 * and stores customer 甲公司 with debt 100 and two working-list lines: A1 is 10 × 2.5 = 25, and A2
 * has price 3 and no quantity. It also stores an empty 乙公司, then builds the page and selects 甲公司.
 * Tests type into grid cells through the view's editor, set header boxes, trigger line-menu
 * actions and click the save button. They then read box texts, grid values and the cust, cust_sp
 * and shd rows. ScriptedDialogs collects the messages shown and supplies the answer to the next
 * question, so confirmations run without a person.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "data/app_context.h"
#include "delivery/entry_page.h"
#include "delivery/working_list_model.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

namespace {

class EntryPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is fixed before the page exists, so the date picker starts on 2026-03-05,
        // which DateTextFollowsThePicker expects.
        Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
        Db& db = t.db();
        // The opening debt of 100 is what sqje shows; with A1's 25 and no payment, ljqk starts at
        // 125.
        db.exec(QStringLiteral(
            "INSERT INTO cust (客户名称, 客户编号, 联系人, 上欠金额) VALUES ('甲公司', 'K1', '张三', 100)"));
        // psid is read back after the insert rather than chosen here; the working-list rows and
        // setCurrentCustomer both refer to it.
        psid = db.scalar(QStringLiteral("SELECT psid FROM cust WHERE 客户名称 = '甲公司'")).toLongLong();
        // A2 has a price but empty quantity and amount, so the footer starts at 25 and typing 4
        // into its quantity gives 4 × 3 = 12.
        db.exec(
            QStringLiteral(
                "INSERT INTO cust_sp (客户名称, psid, 商品编号, 名称, 数量, 售价, 金额) VALUES"
                " ('甲公司', :p, 'A1', '螺丝', 10, 2.5, 25), ('甲公司', :p, 'A2', '螺母', NULL, 3, NULL)"),
            {{QStringLiteral("p"), psid}});
        // The second customer has only a name and no lines; switching to it must leave an empty
        // grid.
        db.exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('乙公司')"));
        ctx = std::make_unique<AppContext>(db, t.folder());
        ctx->settings.load(db);
        page = std::make_unique<DeliveryEntryPage>(*ctx);
        page->resize(1200, 600);
        page->show();
        // QApplication::focusWidget only follows focus inside the active window, and typeInto and
        // the Enter-flow checks read it, so the window must be active first.
        QApplication::setActiveWindow(page.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
        ASSERT_TRUE(page->setCurrentCustomer(psid));
    }
    void TearDown() override {
        // The page is destroyed while the clock is still fixed and before the context and database
        // it was built on.
        page.reset();
        Clock::clearFixed();
    }

    // This finds a child by objectName and returns null if none matches; the tests dereference the
    // result directly.
    template <typename T> T* child(const char* name) { return page->findChild<T*>(QString::fromUtf8(name)); }
    QString text(const char* name) { return child<QLineEdit>(name)->text(); }
    // Sets the current cell, opens the view's editor on it and treats whatever then holds focus as
    // the editor. Return commits the value. A failed ASSERT here ends only this helper, not the
    // test.
    void typeInto(int row, const QString& field, const QString& value) {
        DataGrid* g = page->grid();
        g->setCurrentCell(row, field);
        QTableView* v = g->view();
        v->setFocus();
        v->edit(v->currentIndex());
        QWidget* editor = QApplication::focusWidget();
        ASSERT_TRUE(editor);
        if (auto* e = qobject_cast<QLineEdit*>(editor))
            e->selectAll();
        QTest::keyClicks(editor, value);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // This is declared first, so the database outlives the context and the page built on it.
    TempDb t;
    ScriptedDialogs dialogs;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<DeliveryEntryPage> page;
    qint64 psid = 0;
};

} // namespace

TEST_F(EntryPageTest, ShowsTheCustomerAndFollowsTheLines) {
    EXPECT_EQ(text("custname"), QStringLiteral("甲公司"));
    EXPECT_EQ(text("khno"), QStringLiteral("K1"));
    EXPECT_EQ(text("lxr"), QStringLiteral("张三"));
    EXPECT_EQ(text("sqje"), QStringLiteral("100"));
    EXPECT_EQ(text("bcje"), QStringLiteral("25"));
    // 100 opening debt + 25 this note − no payment = 125.
    EXPECT_EQ(text("ljqk"), QStringLiteral("125"));
    EXPECT_EQ(text("jedx"), QStringLiteral("人民币贰拾伍圆整"));

    // Typing a quantity into the second line computes its amount, the footer and the boxes.
    typeInto(1, QStringLiteral("数量"), QStringLiteral("4"));
    // Quantity 4 × price 3 = 12. The amount footer becomes 25 + 12 = 37, and the quantity footer
    // 10 + 4 = 14.
    EXPECT_DOUBLE_EQ(page->grid()->value(1, QStringLiteral("金额")).toDouble(), 12.0);
    EXPECT_DOUBLE_EQ(page->grid()->footerValue(QStringLiteral("金额")), 37.0);
    EXPECT_DOUBLE_EQ(page->grid()->footerValue(QStringLiteral("数量")), 14.0);
    EXPECT_EQ(text("bcje"), QStringLiteral("37"));
    EXPECT_EQ(text("jedx"), QStringLiteral("人民币叁拾柒圆整"));
    child<QLineEdit>("bcsk")->setText(QStringLiteral("30"));
    // 100 + 37 − 30 paid = 107; ljqk follows bcsk as it is typed.
    EXPECT_EQ(text("ljqk"), QStringLiteral("107"));

    // Discount and tax on the first line: 10 × 2.5 at 90% is 22.5, plus 17% tax 3.825 (halves go to even).
    typeInto(0, QStringLiteral("折扣"), QStringLiteral("90"));
    typeInto(0, QStringLiteral("税率"), QStringLiteral("17"));
    EXPECT_DOUBLE_EQ(page->grid()->value(0, QStringLiteral("税额")).toDouble(), 3.82);
    // The amount is the discounted net plus the rounded tax: 22.5 + 3.82 = 26.32.
    EXPECT_DOUBLE_EQ(page->grid()->value(0, QStringLiteral("金额")).toDouble(), 26.32);

    // Leaving for another customer writes the list back first.
    EXPECT_TRUE(page->setCurrentCustomerByName(QStringLiteral("乙公司")));
    // A2's amount of 12 reaches cust_sp only through the write-back that the customer switch
    // triggers.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT 金额 FROM cust_sp WHERE 商品编号 = 'A2'")).toDouble(),
              12.0);
    // 乙公司 has no lines, so the grid is emptied and this-note amount drops to 0.
    EXPECT_EQ(page->grid()->rowCount(), 0);
    EXPECT_EQ(text("bcje"), QStringLiteral("0"));
}

TEST_F(EntryPageTest, ADebtBoxThatIsNoNumberComputesNothing) {
    child<QLineEdit>("bcsk")->setText(QStringLiteral("三十"));
    // A non-numeric payment is left out of the debt, so ljqk keeps 125 and refreshDebt reports
    // failure.
    EXPECT_EQ(text("ljqk"), QStringLiteral("125"));
    EXPECT_FALSE(page->refreshDebt());
    // The complaint appears only when editing finishes; emitting the signal directly stands in for
    // leaving the box.
    QMetaObject::invokeMethod(child<QLineEdit>("bcsk"), "editingFinished");
    // ASSERT first, so lastText is never read from an empty message list.
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("“本次收款”必须是数字，请重新输入。"));
}

TEST_F(EntryPageTest, HeaderBoxesWriteTheCustomerBackAndEnterMovesOn) {
    QLineEdit* lxr = child<QLineEdit>("lxr");
    lxr->setFocus();
    lxr->selectAll();
    lxr->insert(QStringLiteral("李四")); // key clicks carry latin text only
    // Return both moves focus to the next header box (shdz) and writes 联系人 back to the customer
    // row.
    QTest::keyClick(lxr, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>("shdz"));
    EXPECT_EQ(
        t.db()
            .scalar(QStringLiteral("SELECT 联系人 FROM cust WHERE psid = :p"), {{QStringLiteral("p"), psid}})
            .toString(),
        QStringLiteral("李四"));

    QComboBox* plate = child<QComboBox>("shcp");
    plate->setFocus();
    plate->setEditText(QStringLiteral("粤B·12345"));
    // The plate is written to cust only when focus leaves the combo box, so moving focus to ddno
    // is the step being tested.
    child<QLineEdit>("ddno")->setFocus();
    EXPECT_EQ(t.db()
                  .scalar(QStringLiteral("SELECT 送货车牌 FROM cust WHERE psid = :p"),
                          {{QStringLiteral("p"), psid}})
                  .toString(),
              QStringLiteral("粤B·12345"));

    // 传真 goes back to 手机; 其它 is the end of the flow.
    QLineEdit* cz = child<QLineEdit>("cz");
    cz->setFocus();
    QTest::keyClick(cz, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>("sjedit"));
    QLineEdit* ddno = child<QLineEdit>("ddno");
    ddno->setFocus();
    QTest::keyClick(ddno, Qt::Key_Return);
    // Return in the last box of the flow keeps focus where it is.
    EXPECT_EQ(QApplication::focusWidget(), ddno);
}

TEST_F(EntryPageTest, DateTextFollowsThePicker) {
    EXPECT_EQ(page->deliveryDateText(), QStringLiteral("2026年03月05日"));
    child<QDateEdit>("kp")->setDate(QDate(2026, 11, 9));
    // Month and day are zero-padded: 9 November reads 11月09日.
    EXPECT_EQ(page->deliveryDateText(), QStringLiteral("2026年11月09日"));
}

TEST_F(EntryPageTest, LinesAreAddedAndDeletedThroughTheMenu) {
    QMenu* menu = page->lineMenu();
    // This returns null when no action has that text, and the callers use the result without
    // checking.
    auto action = [&](const char* text) {
        for (QAction* a : menu->actions())
            if (a->text() == QString::fromUtf8(text))
                return a;
        return static_cast<QAction*>(nullptr);
    };
    // The order and purchase choosers come with their subsystems, which enable them.
    EXPECT_TRUE(action("选择产品资料")->isEnabled());
    for (const char* later : {"选择订单商品", "选择采购商品"})
        EXPECT_FALSE(action(later)->isEnabled()) << later;
    int opened = 0;
    // Installing a chooser enables only the named action; triggering it calls the callback once.
    page->setMenuChooser(QStringLiteral("选择采购商品"), [&opened] { ++opened; });
    EXPECT_TRUE(action("选择采购商品")->isEnabled());
    EXPECT_FALSE(action("选择订单商品")->isEnabled());
    action("选择采购商品")->trigger();
    EXPECT_EQ(opened, 1);

    // 增加 adds a third grid row and inserts a cust_sp row for the current customer. The newest row,
    // by highest id, carries its name and psid.
    action("增加")->trigger();
    EXPECT_EQ(page->grid()->rowCount(), 3);
    const Row added = t.db().first(QStringLiteral("SELECT * FROM cust_sp ORDER BY id DESC"));
    EXPECT_EQ(added.text(QStringLiteral("客户名称")), QStringLiteral("甲公司"));
    EXPECT_EQ(added.integer(QStringLiteral("psid")), psid);

    page->grid()->setCurrentCell(0, QStringLiteral("名称"));
    dialogs.answerNext(false);
    // The confirmation is declined, so the row count stays at 3.
    action("删除")->trigger();
    EXPECT_EQ(page->grid()->rowCount(), 3);
    dialogs.answerNext(true);
    action("删除")->trigger();
    // Confirmed, the first line (A1) is removed from the grid and from cust_sp, and a 提示信息 message
    // follows.
    EXPECT_EQ(page->grid()->rowCount(), 2);
    EXPECT_EQ(dialogs.messages().last().caption, QStringLiteral("提示信息"));
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM cust_sp WHERE 商品编号 = 'A1'")).toInt(), 0);

    dialogs.answerNext(true);
    action("全部删除")->trigger();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("您是否确定要删除这客户的所有送货清单记录吗?"));
    EXPECT_EQ(page->grid()->rowCount(), 0);
    // Only 甲公司 had lines, so an all-table count of 0 shows they are all gone.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM cust_sp")).toInt(), 0);
}

TEST_F(EntryPageTest, AreaModeComputesTheArea) {
    // The setting is written, and the formula is also set on the working list directly.
    ctx->settings.setValue(QStringLiteral("金额公式"), 1);
    page->workingList()->setFormula(AmountFormula::Area);
    typeInto(1, QStringLiteral("长"), QStringLiteral("1200"));
    typeInto(1, QStringLiteral("宽"), QStringLiteral("800"));
    typeInto(1, QStringLiteral("数量"), QStringLiteral("2"));
    typeInto(1, QStringLiteral("售价"), QStringLiteral("50"));
    // 1200 mm × 800 mm = 960000 mm² = 0.96 m², and 0.96 × quantity 2 × price 50 = 96.
    EXPECT_DOUBLE_EQ(page->grid()->value(1, QStringLiteral("面积")).toDouble(), 0.96);
    EXPECT_DOUBLE_EQ(page->grid()->value(1, QStringLiteral("金额")).toDouble(), 96.0);
}

TEST_F(EntryPageTest, Screenshot) {
    const QByteArray out = qgetenv("TRFP_SHOTS");
    // Without a folder the test is skipped, and GTEST_SKIP returns at once.
    if (out.isEmpty())
        GTEST_SKIP() << "set TRFP_SHOTS to a folder to write screenshots";
    typeInto(1, QStringLiteral("数量"), QStringLiteral("4"));
    child<QLineEdit>("bcsk")->setText(QStringLiteral("20"));
    page->grab().save(QDir(QString::fromLocal8Bit(out)).filePath(QStringLiteral("entry_page.png")));
}

TEST_F(EntryPageTest, SavingStoresTheNoteAndPreparesTheNext) {
    // The shown number is set by hand, so the fixed clock's numbering state does not matter here.
    page->setShownNumber(QStringLiteral("2026030001"));
    child<QLineEdit>("bcsk")->setText(QStringLiteral("5"));
    child<QPushButton>("BitBtn17")->click();
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("送货单已经保存!"));
    const Row note = t.db().first(QStringLiteral("SELECT * FROM shd"));
    EXPECT_EQ(note.text(QStringLiteral("送货单号")), QStringLiteral("2026030001"));
    EXPECT_EQ(note.num(QStringLiteral("总金额")), 25); // only the line with a quantity
    // 100 opening debt + 25 − 5 paid = 120, which becomes the next note's opening debt in sqje.
    EXPECT_EQ(note.num(QStringLiteral("累计欠款")), 120);
    EXPECT_EQ(note.text(QStringLiteral("状态")), QStringLiteral("未打印"));
    EXPECT_EQ(page->shownNumber(), QStringLiteral("2026030002"));
    EXPECT_EQ(text("sqje"), QStringLiteral("120"));
    EXPECT_EQ(text("bcsk"), QString());
    EXPECT_EQ(text("bcje"), QStringLiteral("0"));
    // After saving, quantities are emptied, so no line qualifies for the second save below.
    EXPECT_TRUE(page->grid()->value(0, QStringLiteral("数量")).isNull());

    // Nothing left with a quantity: the save is refused.
    child<QPushButton>("BitBtn17")->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("送货产品或数量不能为空!"));
    // The refused save stores nothing, leaving the first note as the only row.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM shd")).toInt(), 1);
}

TEST_F(EntryPageTest, TypingIntoACellReplacesItsValue) {
    // The clerk moves onto the quantity 10 of the first line, by mouse or by keyboard, and types 3.
    const struct {
        const char* how;
        bool click;
    } ways[] = {{"clicked, then typed", true}, {"reached by keyboard, then typed", false}};
    // Both passes use the same cell; the second pass starts from quantity 10, which the end of the
    // first pass restores.
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        DataGrid* g = page->grid();
        QTableView* v = g->view();
        // The selection first moves to another cell, so reaching the quantity is a real move onto
        // it.
        g->setCurrentCell(1, QStringLiteral("名称"));
        v->setFocus();
        g->setCurrentCell(0, QStringLiteral("数量"));
        if (way.click) {
            const QRect cell = v->visualRect(v->currentIndex());
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cell.center());
        }
        // Keys go to whatever holds focus, either the view or an editor the click opened. Typing 3
        // must replace 10, not append to it, giving 3 × 2.5 = 7.5.
        QTest::keyClick(QApplication::focusWidget(), '3');
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_DOUBLE_EQ(g->value(0, QStringLiteral("数量")).toDouble(), 3);
        EXPECT_DOUBLE_EQ(g->value(0, QStringLiteral("金额")).toDouble(), 7.5);
        g->setCurrentCell(0, QStringLiteral("数量"));
        QTest::keyClick(QApplication::focusWidget(), '1');
        QTest::keyClick(QApplication::focusWidget(), '0');
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_DOUBLE_EQ(g->value(0, QStringLiteral("数量")).toDouble(), 10);
    }
}
