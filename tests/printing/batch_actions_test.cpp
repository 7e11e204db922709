#include <QAbstractItemModelTester>

#include "batch_fixture.h"
#include "data/settings_record.h"
#include "printing/batch_actions.h"

namespace {

using batch::Action;

class BatchActionsTest : public BatchFixture {
protected:
    batch::Outcome run(Action action, const QStringList& numbers,
                       const QString& right = QStringLiteral("管理")) {
        batch::Request r;
        r.action = action;
        r.numbers = numbers;
        r.right = right;
        r.userName = QStringLiteral("小王");
        r.now = Clock::now();
        return batch::Run(t.db(), ctx->settings, r);
    }
};

TEST_F(BatchActionsTest, RightsRefuseWithTheirOwnMessagesAndChangeNothing) {
    const QString unprinted = QStringLiteral("管理权限用户才能将送货单改为未打印状态,!");
    const QString printed = QStringLiteral("管理权限用户才能将送货单改为已打印状态,!");
    const QString paid = QStringLiteral("管理、财务权限用户才能将送货单改为已收款状态,!");
    const QString voided = QStringLiteral("管理权限用户才能将送货单改为已作废状态,!");
    // right → the refusal of each action, in the order of the radio group; empty = admitted.
    const struct {
        const char* right;
        QStringList refusals;
    } cases[] = {
        {"管理", {{}, {}, {}, {}, {}, {}, {}, {}}},
        {"财务", {unprinted, printed, {}, {}, voided, {}, {}, {}}},
        {"操作", {unprinted, printed, {}, paid, voided, {}, {}, {}}},
        {"", {unprinted, printed, {}, paid, voided, {}, {}, {}}},
        {"管理员", {unprinted, printed, {}, paid, voided, {}, {}, {}}}, // the exact text counts
    };
    for (const auto& c : cases) {
        for (int a = 0; a < 8; ++a) {
            const QString right = QString::fromUtf8(c.right);
            EXPECT_EQ(batch::RefusalFor(right, Action(a)), c.refusals.at(a)) << c.right << " " << a;
            if (c.refusals.at(a).isEmpty())
                continue;
            const QString before = snapshot();
            const batch::Outcome out = run(Action(a), {N(1), N(2), N(3), N(5)}, right);
            EXPECT_EQ(out.refusal, c.refusals.at(a));
            EXPECT_EQ(snapshot(), before) << c.right << " " << a;
        }
    }
}

// A note's goods leave stock once when it enters a printed state and come back once when it
// leaves them; repeating a state moves nothing.
TEST_F(BatchActionsTest, StockFollowsTheStateOnce) {
    const struct {
        int note;
        Action action;
        const char* state;
        double stockMove;
    } cases[] = {
        {3, Action::Printed, "已打印", -4}, // a voided note's goods go out again
        {2, Action::Printed, "已打印", 0},  // already printed: only the state
        {2, Action::Void, "已作废", +2},
        {3, Action::Void, "已作废", 0}, // voiding twice puts nothing back twice
        {1, Action::Void, "已作废", 0}, // never taken out, nothing to put back
        {3, Action::Unprinted, "未打印", 0},
        {2, Action::Unprinted, "未打印", +2},
        {1, Action::SentOut, "外发单", -5.25}, // 5 + 3 ÷ 12 loose pieces
        {1, Action::Signed, "已签回", -5.25},
        {7, Action::Void, "已作废", +1}, // a posted note counts as printed
        {4, Action::SentOut, "外发单", 0},
        {3, Action::Paid, "已收款", -4}, // a voided note paid: its goods go out first
    };
    for (const auto& c : cases) {
        const double before = stock();
        const QString old = state(N(c.note));
        run(c.action, {N(c.note)});
        EXPECT_EQ(state(N(c.note)), QString::fromUtf8(c.state)) << c.note << " " << int(c.action);
        EXPECT_NEAR(stock() - before, c.stockMove, 1e-9) << c.note << " " << int(c.action);
        // The next case starts from the fixture's note and stock again.
        t.db().exec(QStringLiteral("UPDATE shd SET 状态 = :s WHERE 送货单号 = :n"),
                    {{QStringLiteral("s"), old}, {QStringLiteral("n"), N(c.note)}});
        t.db().exec(QStringLiteral("UPDATE cp SET 库存 = 100"));
    }
}

// On the server a batch the server gave up on half-way (a deadlock with another workstation) is
// run again from the start; the outcome counts each note once, and each printed note is laid out
// once.
TEST_F(BatchActionsTest, ABatchRunAgainByTheServerCountsEachNoteOnce) {
    if (!TempDb::onServer())
        GTEST_SKIP() << "needs the test server";
    Db& db = t.db();
    db.exec(QStringLiteral("CREATE SEQUENCE attempts"));
    // Gives up at the second note of every first attempt (every third change of a note).
    db.exec(QStringLiteral("CREATE FUNCTION give_up() RETURNS trigger AS $$ BEGIN"
                           " IF nextval('attempts') % 3 = 2 THEN"
                           " RAISE EXCEPTION 'deadlock detected' USING ERRCODE = '40P01'; END IF;"
                           " RETURN NEW; END $$ LANGUAGE plpgsql"));
    db.exec(QStringLiteral("CREATE TRIGGER give_up BEFORE UPDATE OF 状态 ON shd FOR EACH ROW"
                           " EXECUTE FUNCTION give_up()"));
    const struct {
        Action action;
        QStringList numbers;
        int changed;
        int jobs;
    } cases[] = {
        {Action::Signed, {N(1), N(2)}, 2, 0},
        {Action::Print, {N(3), N(1)}, 0, 2}, // 1 is signed by now, 3 is void: nothing changes
        {Action::Unprinted, {N(1), N(2)}, 2, 0},
        {Action::Print, {N(1), N(2)}, 2, 2},
    };
    for (const auto& c : cases) {
        db.exec(QStringLiteral("SELECT setval('attempts', 1, false)"));
        const batch::Outcome out = run(c.action, c.numbers);
        EXPECT_EQ(out.changed, c.changed) << int(c.action);
        EXPECT_EQ(out.jobs.size(), c.jobs) << int(c.action);
    }
    EXPECT_NEAR(stock(), 100 - 5.25, 1e-9);
}

TEST_F(BatchActionsTest, SigningBackRecordsWhoAndWhen) {
    run(Action::Signed, {N(2), N(6)});
    for (int n : {2, 6}) {
        const Row r =
            t.db().first(QStringLiteral("SELECT 状态, 签回人员, 签回时间 FROM shd WHERE 送货单号 = :n"),
                         {{QStringLiteral("n"), N(n)}});
        EXPECT_EQ(r.text(QStringLiteral("状态")), QStringLiteral("已签回"));
        EXPECT_EQ(r.text(QStringLiteral("签回人员")), QStringLiteral("小王"));
        EXPECT_EQ(r.text(QStringLiteral("签回时间")), QStringLiteral("2026-03-09 14:30:00"));
    }
}

TEST_F(BatchActionsTest, ThreePaidNotesOfOneCustomerBookThreeReceiptsAndLowerTheDebtOnce) {
    // A third open note of 甲公司, so that three notes of it change at once.
    addNote("2026030008", "甲公司", "已签回", 30, 10, 1);
    t.db().exec(QStringLiteral("UPDATE cust SET 上欠金额 = 270 WHERE 客户名称 = '甲公司'"));
    const double stockBefore = stock();
    const batch::Outcome out = run(Action::Paid, {N(8), N(1), N(2), N(5)}, QStringLiteral("财务"));
    EXPECT_TRUE(out.refusal.isEmpty());
    for (int n : {1, 2, 8})
        EXPECT_EQ(state(N(n)), QStringLiteral("已收款")) << n;
    const QList<Row> receipts =
        t.db().rows(QStringLiteral("SELECT 客户名称, 收款金额, 备注, 日期 FROM sk ORDER BY 备注"));
    ASSERT_EQ(receipts.size(), 3); // the note already paid books nothing
    const double amounts[] = {100, 200, 30};
    const int numbers[] = {1, 2, 8};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(receipts[i].text(QStringLiteral("客户名称")), QStringLiteral("甲公司"));
        EXPECT_EQ(receipts[i].num(QStringLiteral("收款金额")), amounts[i]);
        EXPECT_EQ(receipts[i].text(QStringLiteral("备注")), N(numbers[i]));
        EXPECT_EQ(receipts[i].value(QStringLiteral("日期")).toDate(), QDate(2026, 3, 9));
    }
    // Each note's open amount comes off once: 100 + 150 + 20.
    EXPECT_NEAR(debt("甲公司"), 0, 1e-9);
    EXPECT_NEAR(debt("乙公司"), 190, 1e-9);
    // Only the unprinted note's goods left stock.
    EXPECT_NEAR(stock() - stockBefore, -5.25, 1e-9);

    // Paying again books nothing and moves nothing.
    const QString before = snapshot();
    run(Action::Paid, {N(1), N(2), N(8)});
    EXPECT_EQ(snapshot(), before);
}

TEST_F(BatchActionsTest, DeletionTakesOnlyTheUnprintedNotesWithTheirLines) {
    addNote("2026030009", "乙公司", "未打印", 15, 0, 1);
    const batch::Outcome out = run(Action::Delete, {N(2), N(1), N(9), N(3)}, QString());
    EXPECT_EQ(out.changed, 2);
    EXPECT_EQ(out.skipped, 2);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM shd WHERE 送货单号 IN ('2026030001', '2026030009')")),
              0);
    EXPECT_EQ(
        num(QStringLiteral("SELECT COUNT(*) FROM shdsp WHERE 送货单号 IN ('2026030001', '2026030009')")), 0);
    for (int n : {2, 3}) {
        EXPECT_FALSE(state(N(n)).isEmpty()) << n;
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM shdsp WHERE 送货单号 = :n"),
                      {{QStringLiteral("n"), N(n)}}),
                  1);
    }
    EXPECT_NEAR(debt("甲公司"), 150, 1e-9);
    EXPECT_NEAR(stock(), 100, 1e-9);
}

// The database refuses one note half-way: every note stays as it was.
TEST_F(BatchActionsTest, AFailureHalfWayLeavesEveryNoteAsItWas) {
    Printing::setForcePdf(true);
    const struct {
        Action action;
        QStringList notes;
        const char* trigger;
    } cases[] = {
        {Action::Paid, {N(1), N(2), N(4)}, "BEFORE UPDATE OF 状态 ON shd WHEN NEW.送货单号 = '2026030004'"},
        {Action::Void, {N(1), N(2), N(4)}, "BEFORE UPDATE OF 状态 ON shd WHEN NEW.送货单号 = '2026030004'"},
        {Action::SentOut,
         {N(1), N(3), N(4)},
         "BEFORE UPDATE OF 状态 ON shd WHEN NEW.送货单号 = '2026030004'"},
        {Action::Print, {N(1), N(2), N(9)}, "BEFORE UPDATE OF 状态 ON shd WHEN NEW.送货单号 = '2026030009'"},
        {Action::Delete, {N(1), N(9), N(2)}, "BEFORE DELETE ON shd WHEN OLD.送货单号 = '2026030009'"},
    };
    addNote("2026030009", "乙公司", "未打印", 15, 0, 1);
    for (const auto& c : cases) {
        t.db().exec(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, '磁盘已满'); END")
                        .arg(QString::fromUtf8(c.trigger)));
        const QString before = snapshot();
        EXPECT_THROW(run(c.action, c.notes), DbError) << int(c.action);
        EXPECT_EQ(snapshot(), before) << int(c.action);
        t.db().exec(QStringLiteral("DROP TRIGGER refuse"));
    }
    EXPECT_TRUE(pdfs().isEmpty());
}

TEST_F(BatchActionsTest, BatchPrintingLaysOutTheNotesInAscendingOrder) {
    addNote("2026030010", "乙公司", "未打印", 15, 0, 3);
    const batch::Outcome out =
        run(Action::Print, {N(3), N(2), QStringLiteral("2026030010"), N(1)}, QStringLiteral("操作"));
    ASSERT_TRUE(out.refusal.isEmpty()) << out.refusal.toStdString();
    QStringList order;
    for (const batch::PrintJob& j : out.jobs) {
        order << j.number;
        EXPECT_FALSE(j.pages.isEmpty());
        EXPECT_EQ(j.jobName, QStringLiteral("送货单 ") + j.number);
    }
    EXPECT_EQ(order, (QStringList{N(1), N(2), N(3), QStringLiteral("2026030010")}));
    // Unprinted notes became printed with their goods out; the others kept their state.
    EXPECT_EQ(state(N(1)), QStringLiteral("已打印"));
    EXPECT_EQ(state(QStringLiteral("2026030010")), QStringLiteral("已打印"));
    EXPECT_EQ(state(N(2)), QStringLiteral("已打印"));
    EXPECT_EQ(state(N(3)), QStringLiteral("已作废"));
    EXPECT_NEAR(stock(), 100 - 5.25 - 3, 1e-9);
    EXPECT_EQ(out.changed, 2);
}

TEST_F(BatchActionsTest, BatchPrintingWithoutAUsableDefaultFormatChangesNothing) {
    const struct {
        const char* setup;
        bool refused;
    } cases[] = {
        {"UPDATE bbmc SET bc = NULL", false}, // a format without template: nothing, silently
        {"UPDATE 销货单位 SET 默认格式 = '不存在'", true},
        {"UPDATE 销货单位 SET 默认格式 = NULL", true},
    };
    for (const auto& c : cases) {
        t.db().exec(QString::fromUtf8(c.setup));
        ctx->settings.load(t.db());
        const QString before = snapshot();
        const batch::Outcome out = run(Action::Print, {N(1), N(2)});
        EXPECT_EQ(!out.refusal.isEmpty(), c.refused) << c.setup;
        EXPECT_TRUE(out.jobs.isEmpty()) << c.setup;
        EXPECT_EQ(snapshot(), before) << c.setup;
        t.db().exec(QStringLiteral("UPDATE 销货单位 SET 默认格式 = '测试格式'"));
    }
}

TEST_F(BatchActionsTest, NothingTickedDoesNothing) {
    const QString before = snapshot();
    for (int a = 0; a < 8; ++a) {
        const batch::Outcome out = run(Action(a), {});
        EXPECT_TRUE(out.jobs.isEmpty());
        EXPECT_EQ(out.changed, 0);
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(BatchActionsTest, SearchListsAndTickAllMatchesTheirOwnColumns) {
    t.db().exec(QStringLiteral("UPDATE shd SET 收款方式 = '现金' WHERE 送货单号 = '2026030002'"));
    t.db().exec(QStringLiteral("UPDATE shd SET 备注 = '加急' WHERE 送货单号 = '2026030006'"));
    auto numbers = [](const QList<Row>& rows) {
        QStringList out;
        for (const Row& r : rows)
            out << r.text(QStringLiteral("送货单号"));
        return out;
    };
    // The opening list: newest number first. A search: ascending.
    EXPECT_EQ(numbers(batch::ListNotes(t.db(), QString())),
              (QStringList{N(7), N(6), N(5), N(4), N(3), N(2), N(1)}));
    EXPECT_EQ(numbers(batch::ListNotes(t.db(), QStringLiteral("乙"))), (QStringList{N(4), N(5), N(6), N(7)}));
    EXPECT_EQ(numbers(batch::ListNotes(t.db(), QStringLiteral("现金"))), (QStringList{N(2)}));
    EXPECT_EQ(numbers(batch::ListNotes(t.db(), QStringLiteral("加急"))),
              QStringList{}); // 备注 is not searched
    EXPECT_EQ(numbers(batch::ListNotes(t.db(), QStringLiteral("O'Brien"))), QStringList{});

    // 全选 looks at its twelve columns, 备注 among them, 收款方式 not.
    EXPECT_EQ(batch::NotesMatchingAll(t.db(), QStringLiteral("加急")), (QSet<QString>{N(6)}));
    EXPECT_TRUE(batch::NotesMatchingAll(t.db(), QStringLiteral("现金")).isEmpty());
    EXPECT_EQ(batch::NotesMatchingAll(t.db(), QString()).size(), 7);
    t.db().exec(QStringLiteral("INSERT INTO shd (状态) VALUES (NULL)")); // nothing filled: never ticked
    EXPECT_EQ(batch::NotesMatchingAll(t.db(), QString()).size(), 7);
}

TEST_F(BatchActionsTest, ListModelKeepsItsOwnTicks) {
    batch::NoteListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QList<Row> all = batch::ListNotes(t.db(), QString());
    QStringList fields;
    for (int i = 0; i < all.first().record().count(); ++i)
        fields << all.first().record().fieldName(i);
    // Someone else's ticks in the table do not show here.
    t.db().exec(QStringLiteral("UPDATE shd SET 选择 = :t"), {{QStringLiteral("t"), true}});
    model.setRows(batch::ListNotes(t.db(), QString()), fields);
    EXPECT_TRUE(model.tickedNumbers().isEmpty());
    const int tick = int(fields.indexOf(QStringLiteral("选择")));
    EXPECT_EQ(model.data(model.index(0, tick), Qt::CheckStateRole).toInt(), Qt::Unchecked);

    EXPECT_TRUE(model.setData(model.index(model.rowOfNumber(N(2)), tick), Qt::Checked, Qt::CheckStateRole));
    model.setTicked(N(5), true);
    model.setTicked(QStringLiteral("不在列表"), true);
    EXPECT_EQ(model.tickedNumbers(), (QStringList{N(5), N(2)})); // list order
    EXPECT_FALSE(model.setData(model.index(0, 0 == tick ? 1 : 0), QStringLiteral("x"), Qt::EditRole));

    // A search that no longer lists a ticked note drops its tick.
    model.setRows(batch::ListNotes(t.db(), QStringLiteral("乙")), fields);
    EXPECT_EQ(model.tickedNumbers(), (QStringList{N(5)}));
    model.setRows(batch::ListNotes(t.db(), QString()), fields);
    EXPECT_EQ(model.tickedNumbers(), (QStringList{N(5)}));
    model.clearTicks();
    EXPECT_TRUE(model.tickedNumbers().isEmpty());
}

TEST(BatchPrintSummaryTest, OneMessageForTheWholeBatch) {
    auto pdf = [](const char* path) {
        Printing::Outcome o;
        o.ok = o.toPdf = true;
        o.pdfPath = QString::fromUtf8(path);
        return o;
    };
    Printing::Outcome broken;
    broken.message = QStringLiteral("打印机 P1 出错，打印未完成。");
    bool failed = true;
    const QString ok = batch::PrintSummary({pdf("/d/打印输出/a.pdf"), pdf("/d/打印输出/b.pdf")}, &failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(ok, QStringLiteral("本机没有安装打印机，已将 2 张送货单打印到文件夹：\n/d/打印输出"));
    const QString bad = batch::PrintSummary({pdf("/d/打印输出/a.pdf"), broken, broken}, &failed);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(bad.contains(QStringLiteral("有 2 张送货单没有打印出来")));
    EXPECT_TRUE(bad.contains(broken.message));
}

} // namespace
