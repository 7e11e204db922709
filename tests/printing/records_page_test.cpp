/*
 * Drives a RecordsPage directly on the fixture's database, with no main window, and checks what
 * its menus and buttons do to the stored notes. The state menu is checked user by user for which
 * changes are refused and with what message. It is also checked for side effects: sign-back
 * stamps, stock returned on voiding, and stock reissued with a receipt booked when a note is paid.
 * Further tests cover deleting only unprinted notes after a question, correcting the lines of
 * unprinted notes with the header recomputed on save, and adding goods through the product
 * chooser. The rest cover copying a note to the entry page's customer, printing, and the buttons
 * that open the editor and the batch window.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>

#include "delivery/entry_page.h"
#include "delivery/xzcp_form.h"
#include "platform/datagrid.h"
#include "printing/note_states.h"
#include "printing/records_lines.h"
#include "records_fixture.h"

namespace {

class RecordsPageTest : public ::testing::Test, public RecordsFixture {
protected:
    // Gives the page the product chooser that 增加 opens in the line tests.
    RecordsPageTest() { page.setProductChooserMaker(xzcpChooserMaker(t.db())); }
    // Matches the caption exactly, accelerator included, as in 已签回 &Q; a missing entry is recorded
    // as a test failure and null is returned.
    QAction* entry(QMenu* menu, const QString& caption) {
        for (QAction* a : menu->actions())
            if (a->text() == caption)
                return a;
        ADD_FAILURE() << "no menu entry " << caption.toStdString();
        return nullptr;
    }
    double stock(const char* code) {
        return t.db()
            .scalar(QStringLiteral("SELECT 库存 FROM cp WHERE 商品编号 = :c"),
                    {{QStringLiteral("c"), QString::fromLatin1(code)}})
            .toDouble();
    }
    double debt(const QString& customer) {
        return t.db()
            .scalar(QStringLiteral("SELECT 上欠金额 FROM cust WHERE 客户名称 = :c"),
                    {{QStringLiteral("c"), customer}})
            .toDouble();
    }
    // showAll comes first so the note is in the list whatever its state or day, and selectNumber
    // can find it.
    void show(const QString& number) {
        page.showAll();
        ASSERT_TRUE(page.selectNumber(number)) << number.toStdString();
        ASSERT_EQ(page.currentNumber(), number);
    }

    // Built after both base classes, so the fixture's ctx already holds the seeded database when
    // the page is created.
    RecordsPage page{ctx};
};

TEST_F(RecordsPageTest, StateMenuRightsAndEffects) {
    const QString none;
    const QString r1 = QStringLiteral("管理权限才能将送货单改为未打印状态,!");
    const QString r2 = QStringLiteral("管理权限才能将送货单改为已打印状态,!");
    const QString r3 = QStringLiteral("管理或财务权限才能将送货单改为已收款状态,!");
    const QString r4 = QStringLiteral("管理权限才能将送货单改为已作废状态,!");
    const QStringList captions = {QStringLiteral("未打印 &W"), QStringLiteral("已打印 &Y"),
                                  QStringLiteral("已签回 &Q"), QStringLiteral("已收款 &S"),
                                  QStringLiteral("已作废 &F"), QStringLiteral("外发单 &E")};
    const QStringList states = {QStringLiteral("未打印"), QStringLiteral("已打印"), QStringLiteral("已签回"),
                                QStringLiteral("已收款"), QStringLiteral("已作废"), QStringLiteral("外发单")};
    struct Row {
        const char* user;
        QStringList refusals; // per entry, empty = admitted
    };
    // Admin may make every change; 财务甲 may sign back, mark paid and mark sent out; 操作乙 and 无权丙,
    // whose right is NULL, may only sign back and mark sent out. A refused change shows exactly
    // one 信息 message with that text and leaves the note 已签回.
    const Row table[] = {
        {"Admin", {none, none, none, none, none, none}},
        {"财务甲", {r1, r2, none, none, r4, none}},
        {"操作乙", {r1, r2, none, r3, r4, none}},
        {"无权丙", {r1, r2, none, r3, r4, none}},
    };
    // The menu's entries in their order.
    QStringList shown;
    for (QAction* a : page.stateMenu()->actions())
        shown << a->text();
    // The six state entries come in menu order, then delete, whose caption has three spaces before
    // the accelerator.
    EXPECT_EQ(shown, captions + QStringList{QStringLiteral("删除   &D")});

    int n = 0;
    for (const Row& row : table) {
        login(QString::fromUtf8(row.user));
        for (int i = 0; i < captions.size(); ++i) {
            // Each case on a fresh printed note; the paid one starts elsewhere so it books.
            const QString number = QStringLiteral("S%1").arg(++n, 3, 10, QLatin1Char('0'));
            note(number, QStringLiteral("乙商行"), QStringLiteral("已签回"), QStringLiteral("2026-03-09"),
                 10);
            show(number);
            // Cleared so the message count below covers only this trigger.
            dialogs.clear();
            entry(page.stateMenu(), captions[i])->trigger();
            const QString why = QString::fromUtf8(row.user) + QLatin1Char(' ') + captions[i];
            if (row.refusals[i].isEmpty()) {
                EXPECT_TRUE(dialogs.messages().isEmpty()) << why.toStdString();
                EXPECT_EQ(state(number), states[i]) << why.toStdString();
            } else {
                ASSERT_EQ(dialogs.messages().size(), 1) << why.toStdString();
                EXPECT_EQ(dialogs.messages().first().caption, QStringLiteral("信息"));
                EXPECT_EQ(dialogs.lastText(), row.refusals[i]) << why.toStdString();
                EXPECT_EQ(state(number), QStringLiteral("已签回")) << why.toStdString();
            }
        }
    }
}

// One note E1 with a single A1 line of 2 is taken through sign-back as 操作乙, voiding twice as
// Admin, and payment as 财务甲.
TEST_F(RecordsPageTest, StateChangesReachTheNoteStates) {
    note(QStringLiteral("E1"), QStringLiteral("甲公司"), QStringLiteral("已打印"),
         QStringLiteral("2026-03-09"), 20);
    line(QStringLiteral("E1"), QStringLiteral("A1"), 2, 20);
    login(QStringLiteral("操作乙"));
    show(QStringLiteral("E1"));
    entry(page.stateMenu(), QStringLiteral("已签回 &Q"))->trigger();
    // Signing back stamps the logged-in user and the fixed clock's time.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT 签回人员 FROM shd WHERE 送货单号 = 'E1'")).toString(),
              QStringLiteral("操作乙"));
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT 签回时间 FROM shd WHERE 送货单号 = 'E1'")).toString(),
              QStringLiteral("2026-03-10 09:00:00"));

    login(QStringLiteral("Admin"));
    // Voiding puts the goods back once; voiding again changes nothing.
    entry(page.stateMenu(), QStringLiteral("已作废 &F"))->trigger();
    // The note's line takes 2 of A1, so voiding brings the stock from 100 to 102.
    EXPECT_DOUBLE_EQ(stock("A1"), 102);
    entry(page.stateMenu(), QStringLiteral("已作废 &F"))->trigger();
    EXPECT_DOUBLE_EQ(stock("A1"), 102);
    // Paid from void: the goods go out again and a receipt is booked.
    login(QStringLiteral("财务甲"));
    entry(page.stateMenu(), QStringLiteral("已收款 &S"))->trigger();
    // Paying from void takes those 2 out again, back to 100, and books one receipt whose 备注 is the
    // note number.
    EXPECT_DOUBLE_EQ(stock("A1"), 100);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM sk WHERE 备注 = 'E1'")).toInt(), 1);
    // The list shows the new state on the same note.
    EXPECT_EQ(page.currentNumber(), QStringLiteral("E1"));
    EXPECT_EQ(
        page.notesGrid()->value(page.notesGrid()->currentSourceRow(), QStringLiteral("状态")).toString(),
        QStringLiteral("已收款"));
}

TEST_F(RecordsPageTest, DeletingOnlyUnprintedNotesAfterTheQuestion) {
    note(QStringLiteral("D1"), QStringLiteral("甲公司"), QStringLiteral("已打印"),
         QStringLiteral("2026-03-09"), 20);
    note(QStringLiteral("D2"), QStringLiteral("甲公司"), QStringLiteral("未打印"),
         QStringLiteral("2026-03-09"), 30);
    line(QStringLiteral("D2"), QStringLiteral("A1"), 3, 30);
    QAction* del = entry(page.stateMenu(), QStringLiteral("删除   &D"));

    show(QStringLiteral("D1"));
    del->trigger();
    // A printed note is refused with a single message and no question.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first().caption, QStringLiteral("信息"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("送货单不是未打印状态，不能删除送货单!"));
    EXPECT_EQ(state(QStringLiteral("D1")), QStringLiteral("已打印"));

    show(QStringLiteral("D2"));
    dialogs.clear();
    // No to the question leaves the unprinted note in place.
    dialogs.answerNext(false);
    del->trigger();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().question);
    EXPECT_EQ(dialogs.messages().first().caption, QStringLiteral("提示信息"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("您是否真的要删除这笔送货单记录吗?"));
    EXPECT_EQ(state(QStringLiteral("D2")), QStringLiteral("未打印"));

    const double before = debt(QStringLiteral("甲公司"));
    dialogs.answerNext(true);
    del->trigger();
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM shd WHERE 送货单号 = 'D2'")).toInt(), 0);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM shdsp WHERE 送货单号 = 'D2'")).toInt(), 0);
    EXPECT_DOUBLE_EQ(debt(QStringLiteral("甲公司")),
                     before - 30); // the unprinted note's amount leaves the debt
    // The deleted note can no longer be selected in the list.
    EXPECT_FALSE(page.selectNumber(QStringLiteral("D2")));
}

TEST_F(RecordsPageTest, CorrectingLinesOfAnUnprintedNote) {
    note(QStringLiteral("L1"), QStringLiteral("甲公司"), QStringLiteral("已打印"),
         QStringLiteral("2026-03-09"), 20);
    line(QStringLiteral("L1"), QStringLiteral("A1"), 2, 20);
    note(QStringLiteral("L2"), QStringLiteral("甲公司"), QStringLiteral("未打印"),
         QStringLiteral("2026-03-09"), 50);
    // Sets the header so the save's arithmetic can be seen: 100 owed before, 30 received now, and
    // 120 = 100 + 50 - 30 as total debt.
    t.db().exec(
        QStringLiteral("UPDATE shd SET 上欠金额 = 100, 本次收款 = 30, 累计欠款 = 120 WHERE 送货单号 = 'L2'"));
    line(QStringLiteral("L2"), QStringLiteral("A1"), 1, 25);
    line(QStringLiteral("L2"), QStringLiteral("B2"), 1, 25);
    QMenu* menu = page.lineMenu();
    QStringList shown;
    for (QAction* a : menu->actions())
        shown << a->text();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("增加"), QStringLiteral("修改"), QStringLiteral("删除"),
                                  QStringLiteral("保存")}));

    // A printed note's lines stay read-only.
    show(QStringLiteral("L1"));
    // 修改 on a printed note is refused and the grid stays read-only; 删除 below is refused too, and
    // the line stays stored.
    entry(menu, QStringLiteral("修改"))->trigger();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("送货单不是未打印状态，不能再修改!"));
    EXPECT_TRUE(page.linesGrid()->isReadOnly());
    entry(menu, QStringLiteral("删除"))->trigger();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("送货单不是未打印状态，不能删除商品!"));
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM shdsp WHERE 送货单号 = 'L1'")).toInt(), 1);

    // An unprinted one: edit, save, and the header follows the lines.
    show(QStringLiteral("L2"));
    // Checks that the lines model stays consistent during the edits below, reporting problems as
    // warnings rather than failing the test.
    QAbstractItemModelTester tester(page.linesModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    const double before = debt(QStringLiteral("甲公司"));
    entry(menu, QStringLiteral("修改"))->trigger();
    EXPECT_FALSE(page.linesGrid()->isReadOnly());
    ASSERT_TRUE(page.linesGrid()->setValue(1, QStringLiteral("金额"), 31.59));
    entry(menu, QStringLiteral("保存"))->trigger();
    const Row h = t.db().first(QStringLiteral("SELECT * FROM shd WHERE 送货单号 = 'L2'"));
    // The total becomes 25 + 31.59 = 56.59 and the debt 100 + 56.59 - 30 = 126.59, the amount is
    // written out in words in 大写金额, and the customer's debt rises by the change of 6.59.
    EXPECT_DOUBLE_EQ(h.num(QStringLiteral("总金额")), 56.59);
    EXPECT_DOUBLE_EQ(h.num(QStringLiteral("累计欠款")), 126.59);
    EXPECT_EQ(h.text(QStringLiteral("大写金额")), QStringLiteral("人民币伍拾陆圆伍角玖分"));
    EXPECT_NEAR(debt(QStringLiteral("甲公司")), before + 6.59, 1e-9);

    // Deleting a line asks, then saves the lines.
    page.linesGrid()->setCurrentSourceRow(0);
    // Row 0 is the A1 line of 25, so after deleting it the total is the remaining 31.59.
    dialogs.clear();
    dialogs.answerNext(true);
    entry(menu, QStringLiteral("删除"))->trigger();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("您真的要删除这个商品吗?"));
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM shdsp WHERE 送货单号 = 'L2'")).toInt(), 1);
    EXPECT_DOUBLE_EQ(t.db().scalar(QStringLiteral("SELECT 总金额 FROM shd WHERE 送货单号 = 'L2'")).toDouble(),
                     31.59);

    // Leaving the grid with unsaved edits asks; yes saves.
    entry(menu, QStringLiteral("修改"))->trigger();
    ASSERT_TRUE(page.linesGrid()->setValue(0, QStringLiteral("金额"), 40.0));
    dialogs.clear();
    dialogs.answerNext(true);
    // leaveLines asks because the grid holds an unsaved edit; yes stores the 40 and returns the
    // grid to read-only.
    page.leaveLines();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("您修改了这笔记录,要保存吗?"));
    EXPECT_DOUBLE_EQ(t.db().scalar(QStringLiteral("SELECT 金额 FROM shdsp WHERE 送货单号 = 'L2'")).toDouble(),
                     40.0);
    EXPECT_TRUE(page.linesGrid()->isReadOnly());

    // No drops the edit.
    entry(menu, QStringLiteral("修改"))->trigger();
    ASSERT_TRUE(page.linesGrid()->setValue(0, QStringLiteral("金额"), 70.0));
    dialogs.answerNext(false);
    // No discards the edit, so both the stored line and the grid show 40 again.
    page.leaveLines();
    EXPECT_DOUBLE_EQ(t.db().scalar(QStringLiteral("SELECT 金额 FROM shdsp WHERE 送货单号 = 'L2'")).toDouble(),
                     40.0);
    EXPECT_DOUBLE_EQ(page.linesGrid()->value(0, QStringLiteral("金额")).toDouble(), 40.0);
}

// Correcting a line goes through the entry page's line rule, so the stored total follows the
// typed figures; 增加 brings goods through the product chooser at the customer's prices, and a
// typed code of a product fills the line from the goods.
TEST_F(RecordsPageTest, CorrectedLinesAreComputedAndAddedGoodsComeFromTheChooser) {
    // Every product now sells at 10 per 盒, and 甲公司 has its own price of 8.5 for B2, so the tests
    // can see which price an added line takes.
    t.db().exec(QStringLiteral("UPDATE cp SET 售价 = 10, 单位 = '盒'"));
    t.db().exec(
        QStringLiteral("INSERT INTO khdj (客户名称, 商品编号, 客户价格) VALUES ('甲公司', 'B2', 8.5)"));
    note(QStringLiteral("L1"), QStringLiteral("甲公司"), QStringLiteral("已打印"),
         QStringLiteral("2026-03-09"), 20);
    line(QStringLiteral("L1"), QStringLiteral("A1"), 2, 20);
    note(QStringLiteral("L2"), QStringLiteral("甲公司"), QStringLiteral("未打印"),
         QStringLiteral("2026-03-09"), 50);
    line(QStringLiteral("L2"), QStringLiteral("A1"), 1, 25);
    line(QStringLiteral("L2"), QStringLiteral("B2"), 1, 25);
    QMenu* menu = page.lineMenu();
    QStringList modals;
    std::function<void(XzcpForm*)> inChooser;
    dialogs.onModal([&](QDialog* d) {
        modals << d->objectName();
        if (auto* c = qobject_cast<XzcpForm*>(d); c && inChooser)
            inChooser(c);
        // Returns the chooser's own result after inChooser has acted, so its confirm button
        // decides what the modal call returns.
        return d->result();
    });

    // A printed note opens no chooser.
    show(QStringLiteral("L1"));
    entry(menu, QStringLiteral("增加"))->trigger();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("送货单不是未打印状态，不能再修改!"));
    EXPECT_TRUE(modals.isEmpty());

    show(QStringLiteral("L2"));
    entry(menu, QStringLiteral("修改"))->trigger();
    // Traced on the A1 line of 25: quantity 3 gives 75; discount 90 gives 75 × 0.9 = 67.5; price
    // 10 gives 3 × 10 × 0.9 = 27; tax rate 10 adds 2.7 for 29.7; clearing the rate drops the tax
    // and gives 27, and clearing the discount gives 30.
    const struct {
        const char* field;
        const char* text;
        double tax; // -1: empty
        double amount;
    } steps[] = {
        {"数量", "3", -1, 75},     {"折扣", "90", -1, 67.5}, {"售价", "10", -1, 27},
        {"税率", "10", 2.7, 29.7}, {"散数", "2", 2.7, 29.7}, // no loose price yet
        {"税率", "", -1, 27},      {"折扣", "", -1, 30},
    };
    DataGrid* grid = page.linesGrid();
    for (const auto& st : steps) {
        ASSERT_TRUE(grid->setValue(0, QString::fromUtf8(st.field), QString::fromUtf8(st.text))) << st.field;
        const QVariant tax = grid->value(0, QStringLiteral("税额"));
        EXPECT_EQ(tax.isNull(), st.tax < 0) << st.field << "=" << st.text;
        if (st.tax >= 0) {
            EXPECT_DOUBLE_EQ(tax.toDouble(), st.tax) << st.field << "=" << st.text;
        }
        EXPECT_DOUBLE_EQ(grid->value(0, QStringLiteral("金额")).toDouble(), st.amount)
            << st.field << "=" << st.text;
    }
    // A quantity that is not a number is refused.
    EXPECT_FALSE(grid->setValue(0, QStringLiteral("数量"), QStringLiteral("三")));
    entry(menu, QStringLiteral("保存"))->trigger();
    // The saved total is the corrected 30 plus the B2 line's 25.
    EXPECT_DOUBLE_EQ(t.db().scalar(QStringLiteral("SELECT 总金额 FROM shd WHERE 送货单号 = 'L2'")).toDouble(),
                     55);

    // 增加: the ticked product becomes a line at the customer's price; nothing is stored before 保存.
    auto chooserRow = [](XzcpForm* c, const char* code) {
        auto* m = static_cast<PendingRowsModel*>(c->grid()->sourceModel());
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->record(r).value(QStringLiteral("商品编号")).toString() == QString::fromUtf8(code))
                return r;
        return -1;
    };
    inChooser = [&](XzcpForm* c) {
        QAbstractItemModel* m = c->grid()->sourceModel();
        // Ticks B2 in the chooser's 选择 column and confirms with qdbtn.
        const int tick = static_cast<PendingRowsModel*>(m)->fieldIndex(QStringLiteral("选择"));
        m->setData(m->index(chooserRow(c, "B2"), tick), Qt::Checked, Qt::CheckStateRole);
        c->findChild<QPushButton*>(QStringLiteral("qdbtn"))->click();
    };
    dialogs.clear();
    entry(menu, QStringLiteral("增加"))->trigger();
    EXPECT_EQ(modals, QStringList{QStringLiteral("xzcpForm")});
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("产品已加入!"));
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->value(2, QStringLiteral("商品编号")).toString(), QStringLiteral("B2"));
    EXPECT_EQ(grid->value(2, QStringLiteral("名称")).toString(), QStringLiteral("支架"));
    records::NoteLineTable* lines = page.linesModel();
    EXPECT_EQ(lines->index(2, lines->fieldIndex(QStringLiteral("送货单号"))).data().toString(),
              QStringLiteral("L2"));
    // The added line takes 甲公司's own 8.5 for B2, not the list price of 10.
    EXPECT_DOUBLE_EQ(grid->value(2, QStringLiteral("售价")).toDouble(), 8.5);
    EXPECT_FALSE(grid->isReadOnly());
    // Nothing is stored yet: there are still two stored lines and no row in cust_sp.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM shdsp WHERE 送货单号 = 'L2'")).toInt(), 2);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM cust_sp")).toInt(), 0);
    ASSERT_TRUE(grid->setValue(2, QStringLiteral("数量"), QStringLiteral("2")));
    // 2 × 8.5 = 17.
    EXPECT_DOUBLE_EQ(grid->value(2, QStringLiteral("金额")).toDouble(), 17);

    // A double click adds the product too; a typed code of another product brings that one.
    // The note has A1 already: the chooser asks first.
    inChooser = [&](XzcpForm* c) {
        // Double-clicking A1's row adds it; since A1 is already on the note, the duplicate
        // question comes first and is answered yes.
        Q_EMIT c->grid()->doubleClicked(chooserRow(c, "A1"), QStringLiteral("名称"));
    };
    dialogs.clear();
    dialogs.answerNext(true);
    entry(menu, QStringLiteral("增加"))->trigger();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("送货清单已存在此商品,是否确定输入重复商品?"));
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->value(3, QStringLiteral("名称")).toString(), QStringLiteral("螺丝"));
    // 甲公司 has no own price for A1, so the list price of 10 is used.
    EXPECT_DOUBLE_EQ(grid->value(3, QStringLiteral("售价")).toDouble(), 10);
    ASSERT_TRUE(grid->setValue(3, QStringLiteral("数量"), QStringLiteral("3")));
    // Typing B2's code refills the line from that product, so 3 at 甲公司's 8.5 gives 25.5.
    ASSERT_TRUE(grid->setValue(3, QStringLiteral("商品编号"), QStringLiteral("B2")));
    EXPECT_EQ(grid->value(3, QStringLiteral("名称")).toString(), QStringLiteral("支架"));
    EXPECT_DOUBLE_EQ(grid->value(3, QStringLiteral("金额")).toDouble(), 25.5);
    // A code no product has stays as typed.
    ASSERT_TRUE(grid->setValue(3, QStringLiteral("商品编号"), QStringLiteral("NEW-1")));
    EXPECT_EQ(grid->value(3, QStringLiteral("名称")).toString(), QStringLiteral("支架"));

    entry(menu, QStringLiteral("保存"))->trigger();
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM shdsp WHERE 送货单号 = 'L2'")).toInt(), 4);
    EXPECT_EQ(t.db()
                  .scalar(QStringLiteral(
                      "SELECT COUNT(*) FROM shdsp WHERE 客户名称 = '甲公司' AND 送货单号 = 'L2'"))
                  .toInt(),
              2); // the fixture's own lines carry no customer
    // 30 + 25 + 17 + 25.5 = 97.5.
    EXPECT_DOUBLE_EQ(t.db().scalar(QStringLiteral("SELECT 总金额 FROM shd WHERE 送货单号 = 'L2'")).toDouble(),
                     97.5);
}

TEST_F(RecordsPageTest, CopyGoesToTheEntryPagesCustomer) {
    note(QStringLiteral("C1"), QStringLiteral("甲公司"), QStringLiteral("已打印"),
         QStringLiteral("2026-03-09"), 50);
    line(QStringLiteral("C1"), QStringLiteral("A1"), 2, 20);
    line(QStringLiteral("C1"), QStringLiteral("B2"), 3, 30);
    // cust_sp starts with an old line for 乙商行 and one for 甲公司, to show that the copy replaces the
    // target customer's lines and leaves the others alone.
    const qint64 other =
        t.db().scalar(QStringLiteral("SELECT psid FROM cust WHERE 客户名称 = '乙商行'")).toLongLong();
    t.db().exec(QStringLiteral("INSERT INTO cust_sp (客户名称, psid, 商品编号, 名称, 数量) VALUES ('乙商行', "
                               ":p, 'OLD', '旧行', 9),"
                               " ('甲公司', 1, 'KEEP', '甲的行', 1)"),
                {{QStringLiteral("p"), other}});
    // A real entry page standing on 乙商行 is the copy's target.
    DeliveryEntryPage entryPage(ctx);
    ASSERT_TRUE(entryPage.setCurrentCustomer(other));
    page.setEntryPage(&entryPage);
    bool switched = false;
    page.setShowEntryPage([&] { switched = true; });
    show(QStringLiteral("C1"));

    // No to the question copies nothing and leaves the entry page where it was.
    dialogs.answerNext(false);
    page.findChild<QPushButton*>(QStringLiteral("BitBtn12"))->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("您是否确定要复制当前送货单记录吗?"));
    EXPECT_FALSE(switched);

    dialogs.answerNext(true);
    page.findChild<QPushButton*>(QStringLiteral("BitBtn12"))->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("送货单记录已复制"));
    EXPECT_TRUE(switched);
    const QList<Row> rows =
        t.db().rows(QStringLiteral("SELECT * FROM cust_sp WHERE 客户名称 = '乙商行' ORDER BY id"));
    // The OLD line is gone: only C1's two lines remain, in order, each carrying 乙商行's psid.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].text(QStringLiteral("商品编号")), QStringLiteral("A1"));
    EXPECT_EQ(rows[1].text(QStringLiteral("商品编号")), QStringLiteral("B2"));
    EXPECT_DOUBLE_EQ(rows[1].num(QStringLiteral("数量")), 3);
    EXPECT_EQ(rows[1].integer(QStringLiteral("psid")), other);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM cust_sp WHERE 客户名称 = '甲公司'")).toInt(),
              1);
    EXPECT_EQ(entryPage.grid()->rowCount(), 2); // the entry page shows the copied lines
}

TEST_F(RecordsPageTest, PrintingMarksAnUnprintedNotePrinted) {
    note(QStringLiteral("P1"), QStringLiteral("甲公司"), QStringLiteral("未打印"),
         QStringLiteral("2026-03-09"), 20);
    line(QStringLiteral("P1"), QStringLiteral("A1"), 2, 20);
    QStringList printed;
    page.setPrintHandler([&](const QString& number) {
        // The format window opens on a note already marked printed.
        printed << number + QLatin1Char(':') + state(number);
    });
    show(QStringLiteral("P1"));
    auto* print = page.findChild<QPushButton*>(QStringLiteral("BitBtn7"));
    print->click();
    // The handler runs once the state is already 已打印, and the list row shows the new state as
    // well.
    EXPECT_EQ(printed, QStringList{QStringLiteral("P1:已打印")});
    EXPECT_EQ(
        page.notesGrid()->value(page.notesGrid()->currentSourceRow(), QStringLiteral("状态")).toString(),
        QStringLiteral("已打印"));
    const double afterFirst = stock("A1");
    print->click(); // printing again changes nothing
    EXPECT_EQ(printed.size(), 2);
    // The handler still runs on the second click; only the stock stays as it was.
    EXPECT_DOUBLE_EQ(stock("A1"), afterFirst);
}

TEST_F(RecordsPageTest, ButtonsOpenEditorAndBatch) {
    note(QStringLiteral("B1"), QStringLiteral("甲公司"), QStringLiteral("未打印"),
         QStringLiteral("2026-03-09"), 20);
    QStringList opened;
    page.setEditorOpener([&](const QString& n) { opened << n; });
    page.setBatchOpener([&] { opened << QStringLiteral("batch"); });
    show(QStringLiteral("B1"));
    // BitBtn13 opens the editor on the current note, BitBtn6 opens the batch window, and a double
    // click in the notes list opens the editor too.
    page.findChild<QPushButton*>(QStringLiteral("BitBtn13"))->click();
    page.findChild<QPushButton*>(QStringLiteral("BitBtn6"))->click();
    page.notesGrid()->doubleClicked(page.notesGrid()->currentSourceRow(), QStringLiteral("客户名称"));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("B1"), QStringLiteral("batch"), QStringLiteral("B1")}));
}

} // namespace
