/*
 * Tests how a delivery note moves between states and what each move does to the books of a
 * throwaway database. For each starting state, arrange writes the customer debt, the goods and
 * material stock, the order line, both notes and any receipt as notes::EffectsApplied and
 * notes::DebtContribution say they stand in that state. notes::ChangeNoteState then moves N1, and
 * expectBooksOf recomputes the expected books for the target state from the same two functions.
 * The rest covers repeated paths, signing details, deletion outcomes, recomputing a corrected
 * note's total, and the refusal text each right gets for each state.
 */
#include <gtest/gtest.h>

#include "data/db.h"
#include "platform/clock.h"
#include "printing/note_states.h"
#include "support/temp_db.h"

namespace {

// Seven states; the exhaustive test uses every one as a start and all but the posted one as a
// target, which gives 7 × 6 = 42 moves.
const QStringList kStates = {notes::kUnprinted, notes::kPrinted, notes::kSigned, notes::kPaid,
                             notes::kPosted,    notes::kVoid,    notes::kSentOut};

// Customer 甲公司 with two notes: N1 (total 100, received 20: it owes 80), the one that changes
// state, and N2 (total 50, printed), the customer's latest note. Goods A are 100 in stock before
// any delivery; N1 delivers 10 of them for order D1 (12 ordered) and the material M1 through the
// bill of materials (2 per piece).
class NoteStatesTest : public ::testing::Test {
protected:
    // Fixing the clock lets the signing test compare the recorded time with an exact text;
    // TearDown releases it so that later tests see the real clock again.
    void SetUp() override { Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(10, 0))); }
    void TearDown() override { Clock::clearFixed(); }

    // Lays down the books as they stand when N1 is in the given state.
    void arrange(const QString& state) {
        Db& db = t.db();
        // applied says whether the delivery of 10 A has already reached stock and the order; owed
        // is N1's share of the customer debt, whatever DebtContribution gives for total 100 and
        // received 20.
        const bool applied = notes::EffectsApplied(state);
        const double owed = notes::DebtContribution(state, 100, 20);
        // The customer debt is N1's share plus N2's 50, so a state in which N1 owes nothing leaves
        // 50.
        db.exec(QStringLiteral("INSERT INTO cust (客户名称, 上欠金额) VALUES ('甲公司', :d)"),
                {{QStringLiteral("d"), owed + 50}});
        db.exec(QStringLiteral("INSERT INTO cp (商品编号, 库存) VALUES ('A', :s)"),
                {{QStringLiteral("s"), applied ? 90 : 100}});
        // M1 loses 10 pieces × 2 per piece = 20 when the effects are in, so 50 becomes 30.
        db.exec(QStringLiteral("INSERT INTO sp (商品编号, 库存) VALUES ('M1', :s)"),
                {{QStringLiteral("s"), applied ? 30 : 50}});
        db.exec(QStringLiteral("INSERT INTO pfm (编号) VALUES ('A')"));
        // The pfd row takes its idn from the pfm row just inserted, so the link holds whatever id
        // the database generated.
        db.exec(QStringLiteral("INSERT INTO pfd (idn, 原料编号, 数量) SELECT idn, 'M1', 2 FROM pfm"));
        // Of the 12 ordered, 10 delivered leaves 2 remaining; with no effects, 0 delivered leaves
        // all 12.
        db.exec(QStringLiteral("INSERT INTO xdd (订单号, 产品编号, 数量, 送货数量, 剩余数量) VALUES ('D1', "
                               "'A', 12, :s, :r)"),
                {{QStringLiteral("s"), applied ? 10 : 0}, {QStringLiteral("r"), applied ? 2 : 12}});
        // N1 keeps its own running debt of 80 in every state, while N2, as the latest note,
        // carries the customer's running total.
        db.exec(QStringLiteral("INSERT INTO shd (送货单号, 客户名称, 状态, 总金额, 本次收款, 累计欠款) VALUES"
                               " ('N1', '甲公司', :s, 100, 20, 80), ('N2', '甲公司', '已打印', 50, 0, :l)"),
                {{QStringLiteral("s"), state}, {QStringLiteral("l"), owed + 50}});
        db.exec(QStringLiteral(
            "INSERT INTO shdsp (送货单号, 商品编号, 数量, 金额, 订单号) VALUES ('N1', 'A', 10, 100, 'D1')"));
        // Only a paid note has a receipt: one row for the full 100, with N1 in its remark, which
        // ties it to the note.
        if (state == notes::kPaid)
            db.exec(QStringLiteral("INSERT INTO sk (日期, 客户名称, 收款金额, 备注) VALUES ('2026-03-01', "
                                   "'甲公司', 100, 'N1')"));
    }
    double num(const char* sql) { return t.db().scalar(QString::fromUtf8(sql)).toDouble(); }

    // The books as the state says they must be.
    void expectBooksOf(const QString& state, const std::string& what) {
        // Both the arrangement and the checks derive their numbers from the same two functions, so
        // they cannot disagree on the rule; what labels each failure with its move.
        const bool applied = notes::EffectsApplied(state);
        const double owed = notes::DebtContribution(state, 100, 20);
        EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT 状态 FROM shd WHERE 送货单号 = 'N1'")).toString(),
                  state)
            << what;
        EXPECT_DOUBLE_EQ(num("SELECT 库存 FROM cp"), applied ? 90 : 100) << what;
        EXPECT_DOUBLE_EQ(num("SELECT 库存 FROM sp"), applied ? 30 : 50) << what;
        EXPECT_DOUBLE_EQ(num("SELECT 送货数量 FROM xdd"), applied ? 10 : 0) << what;
        EXPECT_DOUBLE_EQ(num("SELECT 剩余数量 FROM xdd"), applied ? 2 : 12) << what;
        // Exactly one receipt for paid and none otherwise, so leaving paid must take the receipt
        // away and paying twice must not add a second one.
        EXPECT_EQ(num("SELECT COUNT(*) FROM sk"), state == notes::kPaid ? 1 : 0) << what;
        EXPECT_DOUBLE_EQ(num("SELECT 上欠金额 FROM cust"), owed + 50) << what;
        EXPECT_DOUBLE_EQ(num("SELECT 累计欠款 FROM shd WHERE 送货单号 = 'N2'"), owed + 50) << what;
    }

    TempDb t;
};

// Every move from every state to every state leaves the books exactly as the new state says,
// whatever path the note took: nothing is applied or reversed twice.
TEST_F(NoteStatesTest, TheStateAloneDecidesStockOrdersReceiptsAndDebt) {
    for (const QString& from : kStates) {
        for (const QString& to : kStates) {
            if (to == notes::kPosted)
                continue; // no menu sets it
            // The same database serves every round, so each table is emptied first; without this,
            // rows would pile up and the single-value reads would hit the wrong row.
            for (const char* table : {"cust", "cp", "sp", "pfm", "pfd", "xdd", "shd", "shdsp", "sk"})
                t.db().exec(QStringLiteral("DELETE FROM %1").arg(QString::fromUtf8(table)));
            arrange(from);
            const notes::StateChangeResult r =
                notes::ChangeNoteState(t.db(), QStringLiteral("N1"), to, QStringLiteral("小王"));
            // ASSERT stops the whole loop as soon as N1 is not found, because the checks that
            // follow would be meaningless.
            ASSERT_TRUE(r.found);
            expectBooksOf(to, (from + QStringLiteral(" -> ") + to).toStdString());
        }
    }
}

// Each path starts from an unprinted note and applies its steps without checking the results in
// between; only the final books are compared, against the path's last state.
TEST_F(NoteStatesTest, PathsThatUsedToDrift) {
    const struct {
        const char* name;
        QStringList path;
    } cases[] = {
        {"void twice", {notes::kVoid, notes::kVoid}},
        {"unprinted on a note never printed", {notes::kUnprinted}},
        {"void then reprint", {notes::kVoid, notes::kPrinted}},
        {"paid, signed, paid", {notes::kPaid, notes::kSigned, notes::kPaid}},
        {"paid twice", {notes::kPaid, notes::kPaid}},
        {"void then paid", {notes::kVoid, notes::kPaid}},
    };
    for (const auto& c : cases) {
        for (const char* table : {"cust", "cp", "sp", "pfm", "pfd", "xdd", "shd", "shdsp", "sk"})
            t.db().exec(QStringLiteral("DELETE FROM %1").arg(QString::fromUtf8(table)));
        arrange(notes::kUnprinted);
        for (const QString& state : c.path)
            notes::ChangeNoteState(t.db(), QStringLiteral("N1"), state, QStringLiteral("小王"));
        expectBooksOf(c.path.last(), c.name);
    }
}

// A voided note has no effects in the books, and paying it books a receipt for the full 100 and
// applies the effects. The customer debt stays at N2's 50 and N1's own running debt drops to 0.
TEST_F(NoteStatesTest, VoidedNoteMarkedPaidBooksItsReceiptAndLeavesTheDebt) {
    arrange(notes::kVoid);
    const notes::StateChangeResult r =
        notes::ChangeNoteState(t.db(), QStringLiteral("N1"), notes::kPaid, QStringLiteral("小王"));
    EXPECT_TRUE(r.receiptBooked);
    EXPECT_TRUE(r.effectsApplied);
    EXPECT_DOUBLE_EQ(r.debtMoved, 0);
    EXPECT_DOUBLE_EQ(num("SELECT 上欠金额 FROM cust"), 50);
    EXPECT_DOUBLE_EQ(num("SELECT 收款金额 FROM sk"), 100);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT 备注 FROM sk")).toString(), QStringLiteral("N1"));
    EXPECT_DOUBLE_EQ(num("SELECT 累计欠款 FROM shd WHERE 送货单号 = 'N1'"), 0);
}

TEST_F(NoteStatesTest, SigningRecordsWhoAndWhen) {
    arrange(notes::kPrinted);
    notes::ChangeNoteState(t.db(), QStringLiteral("N1"), notes::kSigned, QStringLiteral("小王"));
    const Row n = t.db().first(QStringLiteral("SELECT 签回人员, 签回时间 FROM shd WHERE 送货单号 = 'N1'"));
    EXPECT_EQ(n.text(QStringLiteral("签回人员")), QStringLiteral("小王"));
    EXPECT_EQ(n.text(QStringLiteral("签回时间")), QStringLiteral("2026-03-05 10:00:00"));
    // An unknown note number reports found as false, here with an empty user.
    EXPECT_FALSE(notes::ChangeNoteState(t.db(), QStringLiteral("无此单"), notes::kSigned, QString()).found);
}

TEST_F(NoteStatesTest, DeletingTakesOnlyUnprintedNotesAndTheirAmount) {
    arrange(notes::kUnprinted);
    // N2 is made unprinted too before N1 is deleted; after the deletion the customer debt falls
    // from 80 + 50 to 50, and stock stays at 100 because an unprinted note moved none.
    t.db().exec(QStringLiteral("UPDATE shd SET 状态 = '未打印' WHERE 送货单号 = 'N2'"));
    EXPECT_EQ(notes::DeleteNote(t.db(), QStringLiteral("N1")), notes::DeleteOutcome::Deleted);
    EXPECT_EQ(num("SELECT COUNT(*) FROM shdsp"), 0);
    EXPECT_DOUBLE_EQ(num("SELECT 上欠金额 FROM cust"), 50);
    EXPECT_DOUBLE_EQ(num("SELECT 库存 FROM cp"), 100);
    t.db().exec(QStringLiteral("UPDATE shd SET 状态 = '已打印' WHERE 送货单号 = 'N2'"));
    // N2 is printed again, so it is refused; N1 has already gone, so it is reported missing.
    EXPECT_EQ(notes::DeleteNote(t.db(), QStringLiteral("N2")), notes::DeleteOutcome::NotUnprinted);
    EXPECT_EQ(notes::DeleteNote(t.db(), QStringLiteral("N1")), notes::DeleteOutcome::Missing);
}

TEST_F(NoteStatesTest, CorrectedLinesMoveTheDebtByTheChange) {
    arrange(notes::kUnprinted);
    t.db().exec(QStringLiteral("UPDATE shd SET 上欠金额 = 30 WHERE 送货单号 = 'N1'"));
    t.db().exec(
        QStringLiteral("INSERT INTO shdsp (送货单号, 商品编号, 数量, 金额) VALUES ('N1', 'B', 1, 20.5)"));
    // The new total is the sum of the line amounts, 100 + 20.5; the function both returns it and
    // stores it with the running debt and the amount in words.
    EXPECT_DOUBLE_EQ(notes::RecomputeNoteTotal(t.db(), QStringLiteral("N1")), 120.5);
    const Row n =
        t.db().first(QStringLiteral("SELECT 总金额, 累计欠款, 大写金额 FROM shd WHERE 送货单号 = 'N1'"));
    EXPECT_DOUBLE_EQ(n.num(QStringLiteral("累计欠款")), 130.5); // 30 + 120.5 − 20
    EXPECT_EQ(n.text(QStringLiteral("大写金额")), QStringLiteral("人民币壹佰贰拾圆伍角整"));
    EXPECT_DOUBLE_EQ(num("SELECT 上欠金额 FROM cust"), 150.5); // 80 + 50, then 20.5 more
}

// An empty string means the right may set that state. Administration may set any state, finance is
// refused unprinted, printed and void, and the clerk is also refused paid; signed and sent out are
// open to all three.
TEST(NoteRightsTest, WhoMaySetWhichState) {
    const struct {
        const char* state;
        const char *admin, *finance, *clerk;
    } cases[] = {
        {"未打印", "", "管理权限才能将送货单改为未打印状态,!", "管理权限才能将送货单改为未打印状态,!"},
        {"已打印", "", "管理权限才能将送货单改为已打印状态,!", "管理权限才能将送货单改为已打印状态,!"},
        {"已签回", "", "", ""},
        {"已收款", "", "", "管理或财务权限才能将送货单改为已收款状态,!"},
        {"已作废", "", "管理权限才能将送货单改为已作废状态,!", "管理权限才能将送货单改为已作废状态,!"},
        {"外发单", "", "", ""},
    };
    for (const auto& c : cases) {
        const QString state = QString::fromUtf8(c.state);
        EXPECT_EQ(notes::RefusalFor(QStringLiteral("管理"), state), QString::fromUtf8(c.admin)) << c.state;
        EXPECT_EQ(notes::RefusalFor(QStringLiteral("财务"), state), QString::fromUtf8(c.finance)) << c.state;
        EXPECT_EQ(notes::RefusalFor(QStringLiteral("操作"), state), QString::fromUtf8(c.clerk)) << c.state;
    }
}

} // namespace
