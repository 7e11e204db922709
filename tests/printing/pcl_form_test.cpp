/*
 * Drives the batch window PclForm through its real widgets, over the seven notes N(1) to N(7) that
 * BatchFixture provides. A test ticks notes in the grid, chooses one of eight actions by radio
 * index and presses the confirm button. It then checks note states, stock, receipts, the messages
 * captured by the fixture's dialogs, and that the ticks were spent. Other tests cover the layout,
 * row colours by state, sorting by header, filtering by search text, refusals by right, the
 * tick-all toggle, batch printing to PDF, and a failed write rolling back.
 */
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

#include "batch_fixture.h"
#include "platform/datagrid.h"
#include "printing/batch_actions.h"
#include "printing/pcl_form.h"
#include "support/refuse_writes.h"

namespace {

class PclFormTest : public BatchFixture {
protected:
    void SetUp() override {
        BatchFixture::SetUp();
        // Each test gets a fresh window on the fixture's context; it is shown because the tests
        // depend on what showing does, such as resetting the chosen action.
        form = std::make_unique<PclForm>(*ctx);
        form->show();
    }
    void TearDown() override {
        // The window is destroyed before the fixture tears down, so it never outlives the context
        // it was built on.
        form.reset();
        BatchFixture::TearDown();
    }
    // Finds a widget by object name; the result is null if none matches, which the layout test
    // checks for the radio buttons.
    template <typename T> T* child(const char* name) { return form->findChild<T*>(QString::fromUtf8(name)); }

    // Ticks a listed note by clicking its box.
    void clickTick(const QString& number) {
        QTableView* view = form->grid()->view();
        // Sorting and search reorder the view, so the note's number is mapped to its source row
        // and then to its view row; -1 means the note is not shown, which fails the ASSERT.
        const int viewRow = form->grid()->viewRowOfSourceRow(form->model()->rowOfNumber(number));
        ASSERT_GE(viewRow, 0) << number.toStdString();
        const QRect cell = view->visualRect(view->model()->index(viewRow, 0));
        // A real click on the centre of the tick cell in column 0 exercises the same path a user
        // takes, and a second click removes the tick.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // -1 presses confirm without choosing anything; 0 to 7 choose the radio buttons in the order
    // checked by the layout test.
    void act(int action) {
        if (action >= 0)
            form->chooseAction(action);
        child<QPushButton>("BitBtn1")->click();
    }
    QStringList listed() {
        QStringList out;
        // Reads the number of each view row in display order, so the result reflects the current
        // sort and search.
        for (int i = 0; i < form->grid()->rowCount(); ++i)
            out << form->grid()
                       ->value(form->grid()->sourceRowOfViewRow(i), QStringLiteral("送货单号"))
                       .toString();
        return out;
    }

    std::unique_ptr<PclForm> form;
};

TEST_F(PclFormTest, ShowsItsControlsAsDesigned) {
    EXPECT_EQ(form->objectName(), QStringLiteral("pclForm"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("批量处理"));
    EXPECT_EQ(child<QPushButton>("pbtn")->text(), QStringLiteral("全选"));
    EXPECT_EQ(child<QLabel>("Label1")->text(), QStringLiteral("智能查询："));
    EXPECT_EQ(child<QLabel>("Label1")->buddy(), child<QLineEdit>("LEDIT"));
    EXPECT_EQ(child<QGroupBox>("zt")->title(), QStringLiteral("选择"));
    EXPECT_EQ(child<QPushButton>("BitBtn1")->text(), QStringLiteral("确定&P"));
    EXPECT_EQ(child<QPushButton>("BitBtn2")->text(), QStringLiteral("关闭&X"));
    QStringList items;
    // The eight radio buttons are named zt_0 to zt_7 and none starts checked, which matches a
    // chosen action of -1.
    for (int i = 0; i < 8; ++i) {
        auto* b = child<QRadioButton>(QStringLiteral("zt_%1").arg(i).toUtf8().constData());
        ASSERT_TRUE(b);
        items << b->text();
        EXPECT_FALSE(b->isChecked());
    }
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("未打印"), QStringLiteral("已打印"), QStringLiteral("已签回"),
                           QStringLiteral("已收款"), QStringLiteral("已作废"), QStringLiteral("外发单"),
                           QStringLiteral("批量打印"), QStringLiteral("删除")}));
    EXPECT_EQ(form->chosenAction(), -1);
    QStringList panes;
    for (int i = 0; i < 3; ++i)
        panes << child<QLabel>(QStringLiteral("StatusBar1_%1").arg(i).toUtf8().constData())->text();
    EXPECT_EQ(
        panes,
        (QStringList{
            QStringLiteral("  点击栏目标题可以排序"), QString(),
            QStringLiteral("删除说明：未打印状态送货单才能删除，其它状态送货单需先修改为未打印再删除！")}));
    EXPECT_EQ(form->grid()->visibleColumnFields(),
              (QStringList{QStringLiteral("选择"), QStringLiteral("状态"), QStringLiteral("日期"),
                           QStringLiteral("送货单号"), QStringLiteral("客户名称"), QStringLiteral("总金额"),
                           QStringLiteral("累计欠款"), QStringLiteral("备注")}));
    EXPECT_EQ(form->grid()->titleOf(QStringLiteral("日期")), QStringLiteral("送货日期"));
    EXPECT_EQ(form->grid()->titleOf(QStringLiteral("总金额")), QStringLiteral("本次发货"));
    // By default the list shows every note, newest number first.
    EXPECT_EQ(listed(), (QStringList{N(7), N(6), N(5), N(4), N(3), N(2), N(1)}));
}

TEST_F(PclFormTest, RowsWearTheColourOfTheirStateAlsoWhenSorted) {
    // The colour expected for each note in the state the fixture gives it.
    const QHash<QString, QColor> colours = {
        {N(1), QColor(0xFD, 0xD0, 0xD9)}, {N(2), QColor(0xA6, 0xCA, 0xF0)}, {N(3), QColor(0x80, 0x80, 0x80)},
        {N(4), QColor(0xD2, 0x82, 0xD2)}, {N(5), QColor(0xFB, 0xD9, 0x51)}, {N(6), QColor(0x4B, 0x98, 0x98)},
        {N(7), QColor(0xC0, 0xDC, 0xC0)},
    };
    // N(7) is given a state that has no colour of its own, so its row must not keep its former
    // colour.
    t.db().exec(QStringLiteral("UPDATE shd SET 状态 = '草稿' WHERE 送货单号 = '2026030007'"));
    form->reload();
    QHeaderView* header = form->grid()->view()->horizontalHeader();
    // Sorting by the state column moves the rows, which shows the colour follows the note and not
    // the view position.
    Q_EMIT header->sectionClicked(1); // by state
    QAbstractItemModel* shown = form->grid()->view()->model();
    for (int i = 0; i < shown->rowCount(); ++i) {
        // Column 3 holds the number; column 2's background is read as the row colour.
        const QString number = shown->index(i, 3).data().toString();
        const QVariant brush = shown->index(i, 2).data(Qt::BackgroundRole);
        if (number == N(7))
            EXPECT_FALSE(brush.value<QBrush>().color() == QColor(0xC0, 0xDC, 0xC0))
                << "other text, normal colour";
        else
            EXPECT_EQ(brush.value<QBrush>().color(), colours.value(number)) << number.toStdString();
    }
}

TEST_F(PclFormTest, TitleClicksSortDescendingFirstAndTheTickDoesNotSort) {
    QHeaderView* header = form->grid()->view()->horizontalHeader();
    auto firstCustomer = [this] {
        return form->grid()
            ->value(form->grid()->sourceRowOfViewRow(0), QStringLiteral("客户名称"))
            .toString();
    };
    // A first click on a new column sorts descending and a second click turns it ascending.
    Q_EMIT header->sectionClicked(4); // 客户名称: descending, in pinyin order 乙 (yi) before 甲 (jia)
    EXPECT_EQ(form->grid()->sortField(), QStringLiteral("客户名称"));
    EXPECT_EQ(form->grid()->sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(firstCustomer(), QStringLiteral("乙公司"));
    Q_EMIT header->sectionClicked(4);
    EXPECT_EQ(form->grid()->sortOrder(), Qt::AscendingOrder);
    EXPECT_EQ(firstCustomer(), QStringLiteral("甲公司"));
    // Clicking the tick column keeps the current sort field and order.
    Q_EMIT header->sectionClicked(0); // the tick
    EXPECT_EQ(form->grid()->sortField(), QStringLiteral("客户名称"));
    EXPECT_EQ(form->grid()->sortOrder(), Qt::AscendingOrder);
    EXPECT_EQ(firstCustomer(), QStringLiteral("甲公司"));
    Q_EMIT header->sectionClicked(5); // another column starts descending again
    EXPECT_EQ(form->grid()->sortOrder(), Qt::DescendingOrder);
    // A descending sort on column 5 puts N(3) first, so it has the largest amount among the
    // fixture's notes.
    EXPECT_EQ(form->grid()->value(form->grid()->sourceRowOfViewRow(0), QStringLiteral("送货单号")).toString(),
              N(3));
}

// Ticks that another workstation (or an earlier session) left in shd.选择 take no part: the
// action works on what is ticked here, and only on notes the list shows.
TEST_F(PclFormTest, ActsOnlyOnTheNotesTickedAndListedHere) {
    // Ticks stored in the database must not show up after the window is reopened: the form starts
    // from its own empty tick set.
    t.db().exec(QStringLiteral("UPDATE shd SET 选择 = TRUE"));
    form->hide();
    form->show();
    EXPECT_TRUE(form->model()->tickedNumbers().isEmpty());
    clickTick(N(2));
    clickTick(N(6));
    clickTick(N(4));
    clickTick(N(4)); // a second click takes the tick away
    // The two remaining ticks come back in listing order, not in the order they were clicked.
    EXPECT_EQ(form->model()->tickedNumbers(), (QStringList{N(6), N(2)}));
    // A search that hides 2026030002: its tick is gone with it.
    child<QLineEdit>("LEDIT")->setText(QStringLiteral("乙"));
    // Hiding a note by searching drops its tick, so the action cannot reach a note the user no
    // longer sees.
    EXPECT_EQ(form->model()->tickedNumbers(), (QStringList{N(6)}));
    QSignalSpy changed(form.get(), &PclForm::notesChanged);
    act(2); // 已签回
    EXPECT_EQ(state(N(6)), QStringLiteral("已签回"));
    EXPECT_EQ(state(N(2)), QStringLiteral("已打印"));
    // N(7) keeps its posted state because it was never ticked.
    EXPECT_EQ(state(N(7)), QStringLiteral("已过账"));
    // One batch emits a single notesChanged, however many notes it changed.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_TRUE(form->model()->tickedNumbers().isEmpty());
    // The search stays and the list shows the new state.
    EXPECT_EQ(listed(), (QStringList{N(4), N(5), N(6), N(7)}));
    EXPECT_EQ(form->model()->stateAt(form->model()->rowOfNumber(N(6))), QStringLiteral("已签回"));
}

TEST_F(PclFormTest, RefusalsAndMissingChoicesStillSpendTheTicks) {
    // With the clerk right, the cases cover no choice and the four states this right may not set;
    // each case ticks N(3) and N(2) again before acting.
    setRight(QStringLiteral("操作"));
    const QString before = snapshot();
    QSignalSpy changed(form.get(), &PclForm::notesChanged);
    const struct {
        int action;
        const char* message; // empty: nothing said
    } cases[] = {
        {-1, ""}, // nothing chosen yet: only the ticks go
        {0, "管理权限用户才能将送货单改为未打印状态,!"},
        {1, "管理权限用户才能将送货单改为已打印状态,!"},
        {3, "管理、财务权限用户才能将送货单改为已收款状态,!"},
        {4, "管理权限用户才能将送货单改为已作废状态,!"},
    };
    for (const auto& c : cases) {
        dialogs.clear();
        form->model()->setTicked(N(3), true);
        form->model()->setTicked(N(2), true);
        act(c.action);
        if (*c.message) {
            ASSERT_EQ(dialogs.messages().size(), 1) << c.action;
            EXPECT_EQ(dialogs.messages().first().text, QString::fromUtf8(c.message));
            EXPECT_EQ(dialogs.messages().first().caption, QStringLiteral("信息"));
            EXPECT_EQ(dialogs.messages().first().icon, Dialogs::Icon::Warning);
        } else {
            EXPECT_TRUE(dialogs.messages().isEmpty());
        }
        // Whether an action is refused or nothing was chosen, the ticks are cleared afterwards.
        EXPECT_TRUE(form->model()->tickedNumbers().isEmpty()) << c.action;
    }
    // Nothing in the database changed across all the cases, and no change was signalled.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(PclFormTest, TickAllTicksTheMatchingListedNotesAndClearAllTicksNone) {
    auto* pbtn = child<QPushButton>("pbtn");
    // The button toggles between ticking every listed note and clearing every tick, and its
    // caption flips to match.
    pbtn->click();
    EXPECT_EQ(pbtn->text(), QStringLiteral("反选"));
    EXPECT_EQ(form->model()->tickedNumbers().size(), 7);
    pbtn->click();
    EXPECT_EQ(pbtn->text(), QStringLiteral("全选"));
    EXPECT_TRUE(form->model()->tickedNumbers().isEmpty());

    // With a search text: the listed notes that hold it in one of the twelve columns.
    t.db().exec(QStringLiteral("UPDATE shd SET 备注 = '乙方加急' WHERE 送货单号 = '2026030001'"));
    child<QLineEdit>("LEDIT")->setText(QStringLiteral("乙"));
    pbtn->click();
    EXPECT_EQ(form->model()->tickedNumbers(), (QStringList{N(4), N(5), N(6), N(7)})); // 0001 is not listed
    // An action does not reset the caption.
    act(5);
    EXPECT_EQ(pbtn->text(), QStringLiteral("反选"));
    EXPECT_EQ(state(N(4)), QStringLiteral("外发单"));
    EXPECT_EQ(state(N(1)), QStringLiteral("未打印"));
}

TEST_F(PclFormTest, PaidNotesBookOneReceiptEach) {
    setRight(QStringLiteral("财务"));
    for (int n : {1, 2, 5})
        form->model()->setTicked(N(n), true);
    // Three notes are marked paid with the finance right; only two receipts result, and the
    // customer's debt ends at zero within rounding.
    act(3);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM sk")), 2);
    EXPECT_NEAR(debt("甲公司"), 0, 1e-9);
}

TEST_F(PclFormTest, DeletingKeepsThePrintedNotes) {
    for (int n : {1, 2})
        form->model()->setTicked(N(n), true);
    // Only N(1) is removed; N(2) stays listed because it is not unprinted, and no message is
    // shown.
    act(7);
    EXPECT_EQ(listed(), (QStringList{N(7), N(6), N(5), N(4), N(3), N(2)}));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(PclFormTest, EachOpeningStartsWithoutAnAction) {
    // A deletion chosen last time must not be waiting when the window opens again with ticks.
    act(7);
    EXPECT_EQ(form->chosenAction(), 7);
    form->hide();
    form->model()->setTicked(N(1), true);
    form->show();
    EXPECT_EQ(form->chosenAction(), -1);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(child<QRadioButton>(QStringLiteral("zt_%1").arg(i).toUtf8().constData())->isChecked())
            << i;
    form->model()->setTicked(N(1), true);
    // After the reset, confirming with ticks deletes nothing, so all seven notes remain.
    act(-1);
    EXPECT_EQ(listed().size(), 7);
    // A choice still works after the reset.
    form->model()->setTicked(N(1), true);
    act(7);
    EXPECT_EQ(listed().size(), 6);
}

TEST_F(PclFormTest, BatchPrintWritesOnePdfPerNoteInOrderAndSaysSoOnce) {
    // Forces PDF output, so the print goes to files whether or not a printer is installed.
    Printing::setForcePdf(true);
    for (int n : {4, 1, 2})
        form->model()->setTicked(N(n), true);
    // Three notes ticked in the order 4, 1, 2 give three files in number order and a single
    // information message with the count.
    act(6);
    ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.lastText().toStdString();
    EXPECT_EQ(dialogs.messages().first().icon, Dialogs::Icon::Information);
    EXPECT_TRUE(
        dialogs.lastText().startsWith(QStringLiteral("本机没有安装打印机，已将 3 张送货单打印到文件夹：")));
    const QStringList files = pdfs();
    ASSERT_EQ(files.size(), 3);
    // File names carry the number; the texts carry the note, with prices blanked only for the
    // customer who wants none (甲公司), whoever is current elsewhere.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(files[i].startsWith(QStringLiteral("送货单 ") + N(QList<int>{1, 2, 4}[i])))
            << files[i].toStdString();
    const QString first = pdfText(files[0]);
    const QString last = pdfText(files[2]);
    EXPECT_TRUE(first.contains(N(1)));
    EXPECT_TRUE(first.contains(QStringLiteral("华南五金")));
    EXPECT_TRUE(first.contains(QStringLiteral("甲公司")));
    // The price text is absent from N(1)'s PDF, whose customer wants no prices, and present in
    // N(4)'s.
    EXPECT_FALSE(first.contains(QStringLiteral("10.15")));
    EXPECT_TRUE(last.contains(N(4)));
    EXPECT_TRUE(last.contains(QStringLiteral("10.15")));
    // Printing moves the unprinted N(1) to printed while N(4) keeps its signed state; stock falls
    // by 5.25, the amount delivered on the notes that were printed for the first time.
    EXPECT_EQ(state(N(1)), QStringLiteral("已打印"));
    EXPECT_EQ(state(N(4)), QStringLiteral("已签回"));
    EXPECT_NEAR(stock(), 100 - 5.25, 1e-9);
    EXPECT_TRUE(form->model()->tickedNumbers().isEmpty());
}

TEST_F(PclFormTest, AFailureSaysSoAndChangesNothing) {
    // A trigger refuses the state update for N(2) only, with its own error text, so voiding N(1)
    // and N(2) fails partway through.
    refuseWrites(t.db(), QStringLiteral("refuse"), QStringLiteral("BEFORE UPDATE OF 状态 ON shd"),
                 QStringLiteral("NEW.送货单号 = '2026030002'"), QStringLiteral("磁盘已满"));
    const QString before = snapshot();
    for (int n : {1, 2})
        form->model()->setTicked(N(n), true);
    act(4);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("数据保存不成功！")));
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("磁盘已满")));
    // The snapshot is unchanged, so N(1)'s change was rolled back too; the single message carries
    // the database's error text, and the ticks are still spent.
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(form->model()->tickedNumbers().isEmpty());
}

// TRFP_SHOTS=<folder>: the window with a note in every state, for a look.
TEST_F(PclFormTest, Screenshot) {
    // This test only runs when the folder variable is set; otherwise it is skipped.
    const QString folder = qEnvironmentVariable("TRFP_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "TRFP_SHOTS not set";
    t.db().exec(QStringLiteral("UPDATE shd SET 备注 = '请周五前送到仓库' WHERE 送货单号 = '2026030002'"));
    t.db().exec(QStringLiteral("UPDATE shd SET 状态 = '草稿' WHERE 送货单号 = '2026030007'"));
    // An eighth note is added so that the picture shows one more posted note.
    addNote("2026030008", "乙公司", "已过账", 1234.5, 0, 1);
    form->reload();
    form->model()->setTicked(N(2), true);
    form->model()->setTicked(N(5), true);
    // The print action is chosen but not confirmed, so the picture shows the selection without
    // running it.
    form->chooseAction(6);
    // Pending events are processed so the grid is painted before the window is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(QDir(folder).filePath(QStringLiteral("pclForm.png"))));
}

} // namespace
