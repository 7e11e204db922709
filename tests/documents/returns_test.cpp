/*
 * Tests the returns module against a temporary database. It covers number drawing from the djno
 * counter and stored returns, line amounts, saving, auditing into stock, and deletion by right and
 * state. It also covers copying, taking lines from delivery notes, and the return statement query.
 * Most tests use ReturnsTest, which registers two customers whose names share a prefix and builds
 * a new return through NewReturn and a ReturnLinesModel. Every test and every looped case uses its
 * own TempDb, so nothing carries over between them.
 */
#include <gtest/gtest.h>

#include "data/numeric.h"
#include "documents/returns.h"
#include "documents/returns_fixture.h"
#include "support/refuse_writes.h"
#include "support/temp_db.h"

using namespace returns;
using namespace returnstest;

// ---------------------------------------------------------------- numbering and amounts

TEST(ReturnNumber, FollowsTheMonthTodaysReturnsAndTheStoredOnes) {
    // Each case presets the counter and its month key, adds stored returns with their dates, and
    // names the number expected for kToday.
    struct Case {
        const char* name;
        qint64 counter;
        const char* key;
        QList<std::pair<const char*, QDate>> stored;
        const char* expected;
    };
    // The expected values show the rule. With returns stored today, the next number is one past
    // today's highest sequence whatever the counter says, so counter 3 and counter 40 both give 8.
    // Without them, it is the counter plus one. A sequence already stored on another day is
    // skipped, and an older or empty key restarts at 1. Sequences compare as numbers, so 10004
    // beats 9999, which would win as text.
    const QList<Case> cases = {
        {"first of a month, last month's returns stored",
         17,
         "202611",
         {{"TH2026110017", QDate(2026, 11, 30)}},
         "TH2026120001"},
        {"counter behind today's highest", 3, "202612", {{"TH2026120007", kToday}}, "TH2026120008"},
        {"counter ahead of today's highest", 40, "202612", {{"TH2026120007", kToday}}, "TH2026120008"},
        {"no return today: the counter", 4, "202612", {}, "TH2026120005"},
        {"a number taken on another day is passed over",
         4,
         "202612",
         {{"TH2026120005", QDate(2026, 12, 2)}},
         "TH2026120006"},
        {"past 9999 the sequence widens", 9999, "202612", {}, "TH20261210000"},
        {"a widened number today leads on",
         1,
         "202612",
         {{"TH20261210004", kToday}, {"TH2026129999", kToday}},
         "TH20261210005"},
        {"empty key starts the month", 0, "", {}, "TH2026120001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDb t;
        setCounter(t.db(), c.counter, u(c.key));
        for (const auto& [number, date] : c.stored)
            addReturn(t.db(), u(number), date, u("甲"), QString(), {});
        // After drawing, the counter must hold exactly the drawn sequence and today's month key,
        // so padding the stored counter rebuilds the same number.
        EXPECT_EQ(DrawReturnNumber(t.db(), kToday), u(c.expected));
        const Row counter = t.db().first(QStringLiteral("SELECT 退货单号, 退货单日期 FROM djno"));
        EXPECT_EQ(u("TH202612") + Pad(counter.integer(u("退货单号"))), u(c.expected));
        EXPECT_EQ(counter.text(u("退货单日期")), u("202612"));
    }
}

TEST(ReturnLine, AmountFromQuantityPriceAndDiscount) {
    // A default QVariant stands for an empty cell.
    const QVariant none;
    struct Case {
        QVariant q, p, d;
        double amount;
    } cases[] = {
        {3, 10, 90, 27},    {3, 10, none, 30}, {none, 10, 90, 0},
        {3, none, none, 0}, {3, 10, 0, 0},     {0.1, 3, none, 0.3},
    };
    // A missing discount means full price (3 × 10 gives 30), and 90 means ninety percent (3 × 10
    // gives 27). A discount of 0, or a missing quantity or price, gives 0. EXPECT_DOUBLE_EQ
    // tolerates a few ulps, so 0.1 × 3 may match 0.3 without rounding.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(LineAmount(c.q, c.p, c.d), c.amount) << c.q.toString().toStdString();
}

// ---------------------------------------------------------------- saving

class ReturnsTest : public ::testing::Test {
protected:
    // The second name extends the first, so a typed prefix such as 华 is refused and the
    // statement's exact customer match can be told apart from a prefix match.
    void SetUp() override {
        addCustomer(db(), u("华美"));
        addCustomer(db(), u("华美五金"));
    }
    Db& db() { return m_t.db(); }
    // A new return of 华美 with lines of code, quantity, price, discount (thxz lines).
    ReturnHeader newReturn(ReturnLinesModel& lines,
                           const QList<std::tuple<const char*, double, double>>& rows) {
        // NewReturn supplies the drawn number, operator and date. The lines model is opened on
        // that number before rows are appended, so the rows belong to it. Only code, quantity and
        // price are set on each row.
        ReturnHeader h = NewReturn(db(), u("张三"), kToday);
        h.customer = u("华美");
        h.warehouse = u("一号仓");
        lines.open(h.number);
        for (const auto& [code, q, p] : rows) {
            const int r = lines.appendRow();
            lines.setValue(r, u("商品编号"), u(code));
            lines.setValue(r, u("数量"), q);
            lines.setValue(r, u("售价"), p);
        }
        return h;
    }
    qint64 linesOf(const QString& number) {
        return countOf(db(), u("SELECT COUNT(*) FROM thd WHERE 单据编号 = :n"), {{u("n"), number}});
    }
    qint64 headers() { return countOf(db(), u("SELECT COUNT(*) FROM thm")); }

    TempDb m_t;
};

TEST_F(ReturnsTest, SaveWritesHeaderAndLinesWithTheirAmounts) {
    ReturnLinesModel lines(db());
    ReturnHeader h = newReturn(lines, {{"M1", 3, 10}});
    // Discount 90 on 3 × 10 is what makes the stored amount 27 below.
    lines.setValue(0, u("折扣"), 90);
    const Outcome o = SaveReturn(db(), h, lines, kToday);
    ASSERT_TRUE(o.ok()) << o.message.toStdString();
    // With nothing stored yet, the saved return carries the month's first sequence.
    EXPECT_EQ(h.number, u("TH2026120001"));
    const Row stored = db().first(u("SELECT 客户名称, 仓库名称, 工号, 日期 FROM thm WHERE 单据编号 = :n"),
                                  {{u("n"), h.number}});
    EXPECT_EQ(stored.text(u("客户名称")), u("华美"));
    EXPECT_EQ(stored.text(u("工号")), u("张三"));
    EXPECT_EQ(stored.value(u("日期")).toDate(), kToday);
    EXPECT_DOUBLE_EQ(
        db().scalar(u("SELECT 金额 FROM thd WHERE 单据编号 = :n"), {{u("n"), h.number}}).toDouble(), 27);

    // Saved again: the header is changed, not added.
    h.warehouse = u("二号仓");
    // Saving again with the same number must update thm and keep the single line instead of
    // duplicating rows.
    ASSERT_TRUE(SaveReturn(db(), h, lines, kToday).ok());
    EXPECT_EQ(headers(), 1);
    EXPECT_EQ(linesOf(h.number), 1);
}

TEST_F(ReturnsTest, NumberTakenMeanwhileGivesAFreshOneToHeaderAndLines) {
    ReturnLinesModel lines(db());
    ReturnHeader h = newReturn(lines, {{"M1", 1, 1}, {"M2", 2, 2}});
    // Another workstation stored a return under the same number, dated another day.
    addReturn(db(), h.number, QDate(2026, 12, 1), u("华美五金"), QString(), {{"X", 1, 1, {}}});
    // The clash is found at save time. The stored return holds the first sequence, so h is
    // renumbered to the second and both its lines follow it, while the other return's one line
    // stays where it was.
    ASSERT_TRUE(SaveReturn(db(), h, lines, kToday).ok());
    EXPECT_EQ(h.number, u("TH2026120002"));
    EXPECT_EQ(linesOf(h.number), 2);
    EXPECT_EQ(linesOf(u("TH2026120001")), 1); // the other return keeps its own line
}

TEST_F(ReturnsTest, BadInputIsRefusedNamingTheBoxAndNothingIsWritten) {
    // Each case pairs an impossible date, a non-date text, a prefix of a known customer or an
    // empty customer with the box name the refusal must carry.
    struct Case {
        const char* date;
        const char* customer;
        const char* box;
    } cases[] = {{"2026/13/40", "华美", "日期"},
                 {"昨天", "华美", "日期"},
                 {"2026/12/13", "华", "客户"},
                 {"2026/12/13", "", "客户"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        ReturnLinesModel lines(db());
        ReturnHeader h = newReturn(lines, {{"M1", 1, 1}});
        h.date = u(c.date);
        h.customer = u(c.customer);
        const Outcome o = SaveReturn(db(), h, lines, kToday);
        // A refusal must leave both tables empty and the model still dirty, so nothing typed is
        // lost.
        EXPECT_EQ(o.kind, Outcome::Kind::Refused);
        EXPECT_EQ(o.box, u(c.box));
        EXPECT_EQ(headers(), 0);
        EXPECT_EQ(countOf(db(), u("SELECT COUNT(*) FROM thd")), 0);
        EXPECT_TRUE(lines.isDirty());
    }
}

TEST_F(ReturnsTest, AFailedSaveWritesNeitherHeaderNorLinesAndKeepsThemPending) {
    ReturnLinesModel lines(db());
    ReturnHeader h = newReturn(lines, {{"M1", 1, 1}, {"M2", 2, 2}});
    // The trigger fails only the insert of M2, after the header and the M1 line could already have
    // been written. The zero counts below show that the save is all or nothing.
    refuseWrites(db(), u("no_lines"), u("BEFORE INSERT ON thd"), u("NEW.商品编号 = 'M2'"), u("disk full"));
    const Outcome o = SaveReturn(db(), h, lines, kToday);
    EXPECT_EQ(o.kind, Outcome::Kind::Failed);
    EXPECT_EQ(o.message, u("数据保存不成功！"));
    EXPECT_EQ(headers(), 0);
    EXPECT_EQ(countOf(db(), u("SELECT COUNT(*) FROM thd")), 0);
    // The header stays unstored and the lines stay dirty, so the same objects can be saved again
    // once writes are allowed, which the second part checks.
    EXPECT_FALSE(h.stored);
    EXPECT_TRUE(lines.isDirty());

    allowWrites(db(), u("no_lines"), u("thd"));
    ASSERT_TRUE(SaveReturn(db(), h, lines, kToday).ok());
    EXPECT_EQ(linesOf(h.number), 2);
}

// ---------------------------------------------------------------- audit

TEST_F(ReturnsTest, AuditBooksPendingLinesIntoTheTableOfTheirCodeOnce) {
    // P1 in cp starts at 5 and M1 in sp starts as NULL. Note N1 is in a state whose lines may be
    // returned.
    addStock(db(), u("cp"), u("P1"), 5);
    addStock(db(), u("sp"), u("M1"), std::nullopt);
    addStock(db(), u("sp"), u("P1"), 100); // a raw material of the same code stays untouched
    const QList<qint64> keys = addNote(db(), u("N1"), u("华美"), u("已打印"), {{u("P1"), 4, 10}});
    ReturnLinesModel lines(db());
    ReturnHeader h = newReturn(lines, {{"M1", 3, 2}});
    ASSERT_TRUE(SaveReturn(db(), h, lines, kToday).ok());
    // One delivered line of 4 × P1 joins the saved return, carrying its note number.
    ASSERT_EQ(AddDeliveredLines(db(), h.number, u("N1"), keys), 1);
    lines.open(h.number);
    // A line typed after the last save is written by the audit itself.
    const int r = lines.appendRow();
    lines.setValue(r, u("商品编号"), u("M1"));
    lines.setValue(r, u("数量"), 2);

    // Expected stock after the audit: cp P1 goes 5 + 4 = 9 from the note line, and sp M1 goes from
    // NULL to 3 + 2 = 5, so a NULL stock counts as 0. sp P1 stays at 100, so the note line books
    // only into cp while typed lines book into sp.
    const Outcome o = AuditReturn(db(), h, lines, kToday);
    ASSERT_TRUE(o.ok()) << o.message.toStdString();
    EXPECT_EQ(o.message, u("退货产品数量已经更新到库存!"));
    EXPECT_DOUBLE_EQ(stockOf(db(), u("cp"), u("P1")).toDouble(), 9);
    EXPECT_DOUBLE_EQ(stockOf(db(), u("sp"), u("M1")).toDouble(), 5);
    EXPECT_DOUBLE_EQ(stockOf(db(), u("sp"), u("P1")).toDouble(), 100);
    // The line typed after the last save was written by the audit, so the model is clean and the
    // stored state is audited.
    EXPECT_FALSE(lines.isDirty());
    EXPECT_EQ(db().scalar(u("SELECT 状态 FROM thm")).toString(), u("已审核"));

    // A second audit, also of a header read afresh, adds nothing.
    EXPECT_EQ(AuditReturn(db(), h, lines, kToday).kind, Outcome::Kind::Refused);
    // The audit is refused for the audited header in memory and also for a reloaded one with its
    // state cleared, so the guard rests on the stored state and not only on the header passed in.
    // Stock stays at 9 and 5.
    ReturnHeader again = *LoadReturn(db(), h.number);
    again.state.clear(); // a window that still shows it unaudited
    EXPECT_EQ(AuditReturn(db(), again, lines, kToday).kind, Outcome::Kind::Refused);
    EXPECT_DOUBLE_EQ(stockOf(db(), u("cp"), u("P1")).toDouble(), 9);
    EXPECT_DOUBLE_EQ(stockOf(db(), u("sp"), u("M1")).toDouble(), 5);
}

TEST_F(ReturnsTest, AuditWithAnUnknownCodeBooksNothing) {
    addStock(db(), u("sp"), u("M1"), 1);
    addStock(db(), u("cp"), u("M9"), 1); // a goods code, but the line is a raw material
    ReturnLinesModel lines(db());
    ReturnHeader h = newReturn(lines, {{"M1", 3, 2}, {"M9", 1, 1}});
    // One line whose code is not in sp refuses the whole audit. The message names only M9, M1's
    // stock stays at 1, and neither the header nor the lines are stored.
    const Outcome o = AuditReturn(db(), h, lines, kToday);
    EXPECT_EQ(o.kind, Outcome::Kind::Refused);
    EXPECT_TRUE(o.message.contains(u("M9"))) << o.message.toStdString();
    EXPECT_FALSE(o.message.contains(u("M1")));
    EXPECT_DOUBLE_EQ(stockOf(db(), u("sp"), u("M1")).toDouble(), 1);
    EXPECT_EQ(headers(), 0);
    EXPECT_TRUE(lines.isDirty());
    EXPECT_FALSE(h.audited());
}

// ---------------------------------------------------------------- delete and copy

TEST_F(ReturnsTest, DeletingByRightAndStateAndTheStockAfter) {
    // Each case gives the user's right and the stored state; stockAfter is the expected stock of
    // both M1 and P1.
    struct Case {
        const char* right;
        const char* state;
        bool deleted;
        double stockAfter;
    } cases[] = {
        {"操作", "", true, 10},        {"管理", "", true, 10},      {"操作", "已审核", false, 10},
        {"财务", "已审核", false, 10}, {"管理", "已审核", true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.right) + c.state);
        TempDb t;
        addStock(t.db(), u("sp"), u("M1"), 10);
        addStock(t.db(), u("cp"), u("P1"), 10);
        addReturn(t.db(), u("TH2026120001"), kToday, u("华美"), u(c.state),
                  // GONE: a raw material deleted since the audit; the others still go back out.
                  {{u("M1"), 3, 1, {}}, {u("P1"), 3, 1, u("N1")}, {u("GONE"), 1, 1, {}}});
        // Any listed right deletes an unaudited return and leaves stock alone; an audited one is
        // deleted only with 管理. That delete takes the booked 3 back out of both tables, 10 − 3 =
        // 7, and the GONE line with no stock row does not block it.
        const Outcome o = DeleteReturn(t.db(), u("TH2026120001"), u(c.right));
        EXPECT_EQ(o.ok(), c.deleted);
        if (!c.deleted) {
            EXPECT_EQ(o.message, u("退货单已审核，要管理员才可以删除！"));
        }
        const qint64 left =
            countOf(t.db(), u("SELECT COUNT(*) FROM thm")) + countOf(t.db(), u("SELECT COUNT(*) FROM thd"));
        // On refusal four rows remain: one header and three lines.
        EXPECT_EQ(left, c.deleted ? 0 : 4);
        EXPECT_DOUBLE_EQ(stockOf(t.db(), u("sp"), u("M1")).toDouble(), c.stockAfter);
        EXPECT_DOUBLE_EQ(stockOf(t.db(), u("cp"), u("P1")).toDouble(), c.stockAfter);
    }
}

TEST_F(ReturnsTest, CopyMakesANewUnauditedReturnWithEveryLine) {
    addReturn(db(), u("TH2026110003"), QDate(2026, 11, 2), u("华美"), u("已审核"),
              {{u("M1"), 3, 1, {}}, {u("M1"), 3, 1, {}}, {u("P1"), 2, 5, u("N1")}});
    db().exec(u("UPDATE thm SET 仓库名称 = '一号仓'"));
    // The copy draws its number from today, not from the source's month, and takes the operator
    // passed in. The header fields and all three lines, duplicates included, carry over, and the
    // copy is unaudited.
    const ReturnHeader copy = CopyReturn(db(), u("TH2026110003"), u("李四"), kToday);
    EXPECT_EQ(copy.number, u("TH2026120001"));
    const ReturnHeader stored = *LoadReturn(db(), copy.number);
    EXPECT_EQ(stored.customer, u("华美"));
    EXPECT_EQ(stored.warehouse, u("一号仓"));
    EXPECT_EQ(stored.operatorName, u("李四"));
    EXPECT_FALSE(stored.audited());
    EXPECT_EQ(linesOf(copy.number), 3);
    // The delivered line keeps its note number and quantity in the copy.
    EXPECT_EQ(countOf(db(),
                      u("SELECT COUNT(*) FROM thd WHERE 单据编号 = :n AND 送货单号 = 'N1' AND 数量 = 2"),
                      {{u("n"), copy.number}}),
              1);
}

// ---------------------------------------------------------------- lines from delivery notes

TEST_F(ReturnsTest, OnlyTickedLinesOfNotesThatLeftComeBackWithTheirNoteNumber) {
    // One note per state, each with two lines, plus a note of the other customer to show that the
    // listing is filtered by customer.
    const QStringList states = {u("未打印"), u("已作废"), u("已打印"), u("已签回"),
                                u("已收款"), u("已过账"), u("外发单")};
    QHash<QString, QList<qint64>> keys;
    for (int i = 0; i < states.size(); ++i)
        keys[states[i]] =
            addNote(db(), u("N%1").arg(i), u("华美"), states[i], {{u("P1"), 4, 10}, {u("P2"), 1, 3}});
    addNote(db(), u("X1"), u("华美五金"), u("已打印"), {{u("P1"), 1, 1}});

    // Only the last five states are listed, in the reverse of the order they were added; unprinted
    // and voided notes are left out.
    QStringList listed;
    for (const Row& r : db().rows(DeliveredNotes(u("华美"))))
        listed << r.text(u("状态"));
    EXPECT_EQ(listed, (QStringList{u("外发单"), u("已过账"), u("已收款"), u("已签回"), u("已打印")}));

    // Offering the first line of each note, only notes from index 2 on accept it, one line each.
    // All of them go under TH1, which has no header in thm here.
    for (int i = 0; i < states.size(); ++i) {
        const bool left = i >= 2;
        EXPECT_EQ(AddDeliveredLines(db(), u("TH1"), u("N%1").arg(i), {keys[states[i]].first()}), left ? 1 : 0)
            << states[i].toStdString();
    }
    // Five lines are taken. The first comes from N2 and copies quantity 4 and amount 40.
    const QList<Row> picked = db().rows(u("SELECT 送货单号, 商品编号, 数量, 金额 FROM thd ORDER BY ID"));
    ASSERT_EQ(picked.size(), 5);
    EXPECT_EQ(picked.first().text(u("送货单号")), u("N2"));
    EXPECT_EQ(picked.first().text(u("商品编号")), u("P1"));
    EXPECT_DOUBLE_EQ(picked.first().num(u("数量")), 4);
    EXPECT_DOUBLE_EQ(picked.first().num(u("金额")), 40);
    // A tick never reaches the note's lines.
    EXPECT_EQ(countOf(db(), u("SELECT COUNT(*) FROM shdsp WHERE 选择 = :t"), {{u("t"), true}}), 0);
}

// ---------------------------------------------------------------- the return statement

TEST_F(ReturnsTest, StatementKeepsEqualLinesAndLimitsEachSideOfThePeriod) {
    // Three returns: one in the month before, one with two equal lines, and one of the customer
    // whose name extends the first.
    addReturn(db(), u("TH2026110001"), QDate(2026, 11, 5), u("华美"), QString(), {{u("A"), 1, 1, {}}});
    addReturn(db(), u("TH2026120001"), QDate(2026, 12, 5), u("华美"), QString(),
              {{u("B"), 2, 3, {}}, {u("B"), 2, 3, {}}});
    addReturn(db(), u("TH2026120002"), QDate(2026, 12, 10), u("华美五金"), u("已审核"), {{u("C"), 1, 1, {}}});
    struct Case {
        const char* name;
        StatementFilter f;
        QStringList numbers;
    };
    const QString a = u("TH2026110001"), b = u("TH2026120001"), c = u("TH2026120002");
    // Both dates are inclusive. The customer filter matches the whole name, so 华美 leaves out 华美五金,
    // and a typed % matches only itself. The product filter matches the line name, which the
    // fixture builds as code plus 名.
    const QList<Case> cases = {
        {"everything, equal lines twice", {}, {a, b, b, c}},
        {"from a day on", {u("2026/12/1"), {}, {}, {}}, {b, b, c}},
        {"up to a day, that day included", {{}, u("2026/12/5"), {}, {}}, {a, b, b}},
        {"both days", {u("2026/12/6"), u("2026/12/31"), {}, {}}, {c}},
        {"customer as typed", {{}, {}, u("华美"), {}}, {a, b, b}},
        {"a typed % is a character, not a wildcard", {{}, {}, u("华美%"), {}}, {}},
        {"product", {{}, {}, {}, u("B名")}, {b, b}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        QStringList got;
        for (const Row& r : db().rows(ReturnStatement(db().dialect(), cs.f)))
            got << r.text(u("单据编号"));
        EXPECT_EQ(got, cs.numbers);
    }
    // The day alone, on either database.
    EXPECT_EQ(db().rows(ReturnStatement(db().dialect(), {})).first().text(u("日期")), u("2026-11-05"));
    // Like the statement, ReturnList gives a bare ISO day without a time, and its first row is the
    // newest return.
    EXPECT_EQ(db().rows(ReturnList(db().dialect())).first().text(u("日期")), u("2026-12-10"));

    std::optional<QDate> from, to;
    QString bad;
    // An unreadable end date fails the parse and puts its box label, 到：, into bad.
    EXPECT_FALSE(ParseStatementDates({u("2026/12/1"), u("abc"), {}, {}}, &from, &to, &bad));
    EXPECT_EQ(bad, u("到："));
}
