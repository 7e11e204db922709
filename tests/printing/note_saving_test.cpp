// Saving an edited note: totals, capitals, the customer's debt, the number and the customer.

#include "editor_fixture.h"

#include <QPushButton>

#include "platform/datagrid.h"
#include "support/refuse_writes.h"

using namespace editing;

namespace {

// Uses the editor fixture unchanged.
class NoteSavingTest : public EditorFixture {};

TEST_F(NoteSavingTest, SavingRecomputesTotalCapitalsAndMovesTheDebtByTheChange) {
    // Traced: the added line gives 31.59 at row 1, the total becomes 25 + 31.59 = 56.59, and 累计欠款
    // becomes 100 + 56.59 − 36.59 = 120.
    ASSERT_TRUE(form->loadNote(kNote));
    form->unlock();
    addTaxedLine();
    EXPECT_DOUBLE_EQ(form->lines()->value(1, QStringLiteral("金额")).toDouble(), 31.59);
    box("bcsk")->setText(QStringLiteral("36.59"));

    // Saves through the button, so the success message must appear; the other tests call save()
    // directly and use its result.
    child<QPushButton>("sbtn")->click();

    EXPECT_EQ(dialogs.lastText(), QStringLiteral("资料已保存！"));
    EXPECT_DOUBLE_EQ(noteColumn(kNote, "总金额"), 56.59);
    EXPECT_EQ(noteText(kNote, "大写金额"), QStringLiteral("人民币伍拾陆圆伍角玖分"));
    EXPECT_DOUBLE_EQ(noteColumn(kNote, "累计欠款"), 120);
    // 125 owed, of which this note added 25; it now adds 56.59 − 36.59 = 20.
    EXPECT_DOUBLE_EQ(customerDebt("甲公司"), 120);
    EXPECT_DOUBLE_EQ(customerDebt("乙公司"), 40);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM shdsp WHERE 送货单号 = :no"),
                  {{QStringLiteral("no"), kNote}}),
              2);
    // The window shows what was stored and is locked again.
    EXPECT_EQ(box("bcje")->text(), QStringLiteral("56.59"));
    EXPECT_EQ(box("qkje")->text(), QStringLiteral("120"));
    EXPECT_TRUE(form->isHeaderLocked());
    EXPECT_TRUE(form->areLinesReadOnly());
}

TEST_F(NoteSavingTest, SavingTwiceDoesNotMoveTheDebtTwice) {
    ASSERT_TRUE(form->loadNote(kNote));
    form->unlock();
    addTaxedLine();
    box("bcsk")->setText(QStringLiteral("36.59"));
    ASSERT_TRUE(form->save());
    form->unlock();
    // The second save changes nothing, so the customer must not be moved a second time by the same
    // 20.
    ASSERT_TRUE(form->save());
    EXPECT_DOUBLE_EQ(customerDebt("甲公司"), 120);
}

// The edit lowers the note's share from 25 to 20, a change of −5, so the customer goes from 135 to
// 130 and the later note's 累计欠款 follows from 135 to 130.
TEST_F(NoteSavingTest, ALaterNoteKeepsItsPartOfTheCustomersDebt) {
    // A later note of 10: the customer owes 135 and the later note carries it.
    addNote(QStringLiteral("2026030005"), QStringLiteral("甲公司"), QStringLiteral("已打印"), 125, 10,
            std::nullopt, 135);
    db().exec(QStringLiteral("UPDATE cust SET 上欠金额 = 135 WHERE 客户名称 = '甲公司'"));
    ASSERT_TRUE(form->loadNote(kNote));
    form->unlock();
    addTaxedLine();
    box("bcsk")->setText(QStringLiteral("36.59"));
    ASSERT_TRUE(form->save());

    EXPECT_DOUBLE_EQ(noteColumn(kNote, "累计欠款"), 120);
    // Not overwritten with the note's 120: the later note's 10 is still owed.
    EXPECT_DOUBLE_EQ(customerDebt("甲公司"), 130);
    EXPECT_DOUBLE_EQ(noteColumn(QStringLiteral("2026030005"), "累计欠款"), 130);
}

TEST_F(NoteSavingTest, AFailedLineWriteLeavesEverythingAsItWas) {
    ASSERT_TRUE(form->loadNote(kNote));
    form->unlock();
    addTaxedLine();
    box("bcsk")->setText(QStringLiteral("36.59"));
    // Installs the no_line_writes trigger on updates of shdsp with the message 行被锁定; allowWrites
    // below drops it.
    refuseWrites(db(), QStringLiteral("no_line_writes"), QStringLiteral("BEFORE UPDATE ON shdsp"), QString(),
                 QStringLiteral("行被锁定"));
    const QString before = snapshot();

    EXPECT_FALSE(form->save());

    // The whole snapshot must match, so nothing written to shd or cust earlier in the same save
    // may remain.
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("数据保存不成功！")));
    EXPECT_FALSE(dialogs.texts().contains(QStringLiteral("资料已保存！")));
    EXPECT_EQ(dialogs.messages().last().caption, QStringLiteral("信息"));
    // The edits stay in the window, and a second save writes all of them.
    EXPECT_FALSE(form->isHeaderLocked());
    EXPECT_EQ(form->lines()->rowCount(), 2);
    allowWrites(db(), QStringLiteral("no_line_writes"), QStringLiteral("shdsp"));
    // Once writes are allowed again, the kept edits give the same figures as a first successful
    // save.
    ASSERT_TRUE(form->save());
    EXPECT_DOUBLE_EQ(noteColumn(kNote, "总金额"), 56.59);
    EXPECT_DOUBLE_EQ(customerDebt("甲公司"), 120);
}

TEST_F(NoteSavingTest, ANewNumberIsCheckedAndCarriedToEveryLine) {
    addNote(QStringLiteral("2026030002"), QStringLiteral("乙公司"), QStringLiteral("已打印"), 40, 0,
            std::nullopt, 40);
    ASSERT_TRUE(form->loadNote(kNote));
    form->unlock();

    // A number already used by another note and a number of spaces alone are both refused with
    // their own messages, and each leaves the database unchanged.
    const struct {
        const char* typed;
        QString message;
    } refused[] = {
        {"2026030002", kNumberTaken.arg(QStringLiteral("2026030002"))},
        {"   ", kEmptyNumber},
    };
    for (const auto& c : refused) {
        const QString before = snapshot();
        box("shdno")->setText(QString::fromUtf8(c.typed));
        EXPECT_FALSE(form->save()) << c.typed;
        EXPECT_EQ(dialogs.lastText(), c.message);
        EXPECT_EQ(snapshot(), before) << c.typed;
    }

    addTaxedLine();
    // The spaces around the number are dropped, as loadedNumber shows, and both lines move to the
    // new number.
    box("shdno")->setText(QStringLiteral(" 2026039999 "));
    ASSERT_TRUE(form->save());
    EXPECT_EQ(form->loadedNumber(), QStringLiteral("2026039999"));
    EXPECT_EQ(
        num(QStringLiteral("SELECT COUNT(*) FROM shd WHERE 送货单号 = :no"), {{QStringLiteral("no"), kNote}}),
        0);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM shdsp WHERE 送货单号 = :no"),
                  {{QStringLiteral("no"), kNote}}),
              0);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM shdsp WHERE 送货单号 = '2026039999'")), 2);
    EXPECT_DOUBLE_EQ(noteColumn(QStringLiteral("2026039999"), "总金额"), 56.59);
    // Keeping its own number is no clash.
    form->unlock();
    EXPECT_TRUE(form->save());
}

TEST_F(NoteSavingTest, MovingANoteToAnotherCustomerMovesItsAmount) {
    ASSERT_TRUE(form->loadNote(kNote));
    form->unlock();
    // Switching to 乙公司 takes the old 25 off 甲公司 (125 → 100) and puts 56.59 − 6.59 = 50 on 乙公司 (40
    // → 90); 客户编号 becomes 乙公司's K2.
    combo("custname")->setEditText(QStringLiteral("乙公司"));
    addTaxedLine();
    box("bcsk")->setText(QStringLiteral("6.59"));
    ASSERT_TRUE(form->save());

    // 甲公司 no longer owes the note's 25; 乙公司 now owes its 56.59 − 6.59 = 50.
    EXPECT_DOUBLE_EQ(customerDebt("甲公司"), 100);
    EXPECT_DOUBLE_EQ(customerDebt("乙公司"), 90);
    EXPECT_EQ(noteText(kNote, "客户名称"), QStringLiteral("乙公司"));
    EXPECT_EQ(noteText(kNote, "客户编号"), QStringLiteral("K2"));
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM shdsp WHERE 客户名称 = '乙公司'")), 2);
}

TEST_F(NoteSavingTest, OnlyAnUnprintedNoteIsSaved) {
    ASSERT_TRUE(form->loadNote(kNote));
    // Printed on another workstation after it was opened here.
    db().exec(QStringLiteral("UPDATE shd SET 状态 = '已打印'"));
    const QString before = snapshot();
    // Calls SaveEditedNote directly, past the form's own checks, so the stored state is checked at
    // save time.
    const EditResult r = SaveEditedNote(
        db(), kNote, HeaderInput{kNote, QStringLiteral("甲公司"), {}, {}, {}, {}}, form->lines()->changes());
    EXPECT_EQ(r.outcome, EditResult::Outcome::NotUnprinted);
    EXPECT_EQ(r.message, kNotUnprintedUnlock);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(NoteSavingTest, ABoxThatIsNoNumberStopsTheSave) {
    ASSERT_TRUE(form->loadNote(kNote));
    form->unlock();
    const QString before = snapshot();
    // Text that is not a number is refused, with a message naming the column 本次收款.
    box("bcsk")->setText(QStringLiteral("三十"));
    EXPECT_FALSE(form->save());
    EXPECT_EQ(dialogs.lastText(), kNotANumber.arg(QStringLiteral("本次收款")));
    EXPECT_EQ(snapshot(), before);
}

// A text longer than its column keeps is refused before anything is written, the same on both
// databases (the server would refuse it half-way, the file would keep it whole); a text of
// exactly the column's length is kept.
TEST_F(NoteSavingTest, ATextLongerThanItsColumnStopsTheSave) {
    // Box, column and length limit; one character over is refused with kTooLong filled with
    // column, limit and length.
    const struct {
        const char* box;
        const char* column;
        int limit;
    } cases[] = {{"shdno", "送货单号", 50}, {"custname", "客户名称", 250}, {"bz", "备注", 200}};
    for (const auto& c : cases) {
        ASSERT_TRUE(form->loadNote(kNote));
        form->unlock();
        const QString before = snapshot();
        const QString tooLong(c.limit + 1, QChar(u'货'));
        // custname is a combo box, not a QLineEdit, so its text is set through combo().
        if (auto* e = form->findChild<QLineEdit*>(QString::fromUtf8(c.box)))
            e->setText(tooLong);
        else
            combo(c.box)->setCurrentText(tooLong);
        EXPECT_FALSE(form->save()) << c.box;
        EXPECT_EQ(dialogs.lastText(), kTooLong.arg(QString::fromUtf8(c.column)).arg(c.limit).arg(c.limit + 1))
            << c.box;
        EXPECT_EQ(snapshot(), before) << c.box;
    }
    // A line's text too.
    ASSERT_TRUE(form->loadNote(kNote));
    form->unlock();
    const QString before = snapshot();
    // A line's 名称 has a limit of 100, so 101 characters are refused.
    form->lines()->setValue(0, QStringLiteral("名称"), QString(101, QChar(u'货')));
    EXPECT_FALSE(form->save());
    EXPECT_EQ(dialogs.lastText(), kTooLong.arg(QStringLiteral("名称")).arg(100).arg(101));
    EXPECT_EQ(snapshot(), before);

    ASSERT_TRUE(form->loadNote(kNote));
    form->unlock();
    // Exactly the 200 characters 备注 keeps is accepted and stored whole.
    const QString longest(200, QChar(u'货'));
    box("bz")->setText(longest);
    ASSERT_TRUE(form->save());
    EXPECT_EQ(noteText(kNote, "备注"), longest);
}

TEST_F(NoteSavingTest, DeletingALineWritesTheLinesAndTheStoredTotal) {
    // Two lines of 25 and 10 make a total of 35 and a debt of 135.
    addLine(kNote, QStringLiteral("甲公司"), QStringLiteral("A2"), 2, 5, 10);
    db().exec(QStringLiteral("UPDATE shd SET 总金额 = 35, 累计欠款 = 135"));
    db().exec(QStringLiteral("UPDATE cust SET 上欠金额 = 135 WHERE 客户名称 = '甲公司'"));
    ASSERT_TRUE(form->loadNote(kNote));
    form->grid()->setCurrentSourceRow(0);

    // The first confirmation is declined, so no line is removed.
    dialogs.answerNext(false);
    form->deleteLine();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("您真的要删除这个记录吗?"));
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM shdsp")), 2);

    dialogs.answerNext(true);
    // The confirmed delete of row 0 (A1, 25) is written at once, without a save: the total becomes
    // 10, 累计欠款 135 − 25 = 110, and the customer also owes 110.
    form->deleteLine();
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM shdsp")), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 商品编号 FROM shdsp")).toString(), QStringLiteral("A2"));
    EXPECT_DOUBLE_EQ(noteColumn(kNote, "总金额"), 10);
    EXPECT_EQ(noteText(kNote, "大写金额"), QStringLiteral("人民币壹拾圆整"));
    EXPECT_DOUBLE_EQ(noteColumn(kNote, "累计欠款"), 110);
    EXPECT_DOUBLE_EQ(customerDebt("甲公司"), 110);
    EXPECT_EQ(box("bcje")->text(), QStringLiteral("10"));
}

} // namespace
