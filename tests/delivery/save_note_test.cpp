/*
 * Tests SaveNote, which turns the working list in cust_sp and the note's header texts into a
 * stored delivery note. It writes the header to shd and the lines to shdsp, new goods to cp,
 * customer prices to khdj, the number counter to djno and the carried debt to cust. SetUp fixes
 * the date and seeds a customer owing 100 with two lines of 25 each, then picks monthly numbering,
 * saving only lines with a quantity, adding new products and keeping the list. snapshot captures
 * every table a save may touch, so refused and failed saves can be shown to change nothing. The
 * last test runs two worker processes saving against one database at the same time.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QSet>

#include "data/db.h"
#include "delivery/save_note.h"
#include "platform/clock.h"
#include "support/refuse_writes.h"
#include "support/temp_db.h"

namespace {

// All expected note numbers begin with 202612 from this date.
const QDate kToday(2026, 12, 12);

class SaveNoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setFixed(QDateTime(kToday, QTime(10, 0)));
        db().exec(
            QStringLiteral("INSERT INTO cust (客户名称, 客户编号, 上欠金额) VALUES ('甲公司', 'K1', 100)"));
        addLine(QStringLiteral("A1"), 10, 2.5, 25);
        addLine(QStringLiteral("A2"), 5, 5, 25);
        // These four settings hold for every test unless a test changes them.
        settings.numbering.rule = NumberingRule::MonthlyRestart;
        settings.onlyWithQuantity = true;
        settings.appendProducts = true;
        settings.deleteList = false;
    }
    void TearDown() override { Clock::clearFixed(); }

    Db& db() { return t.db(); }
    // An empty optional is bound as a null of type double, not as an invalid variant. Every line
    // gets discount 90 and rate 17, which the first test checks are kept on the list.
    void addLine(const QString& code, std::optional<double> qty, double price, std::optional<double> amount) {
        db().exec(
            QStringLiteral(
                "INSERT INTO cust_sp (客户名称, 商品编号, 名称, 数量, 售价, 金额, 折扣, 税率) VALUES"
                " ('甲公司', :code, :name, :q, :p, :a, 90, 17)"),
            {{QStringLiteral("code"), code},
             {QStringLiteral("name"), QStringLiteral("货品") + code},
             {QStringLiteral("q"), qty ? QVariant(*qty) : QVariant(QMetaType(QMetaType::Double))},
             {QStringLiteral("p"), price},
             {QStringLiteral("a"), amount ? QVariant(*amount) : QVariant(QMetaType(QMetaType::Double))}});
    }
    // The figures agree with each other: delivered 50 = 25 + 25, and debt after = 100 + 50 − 30 =
    // 120.
    NoteInput input() {
        NoteInput in;
        in.shownNumber = QStringLiteral("2026120001");
        in.customerName = QStringLiteral("甲公司");
        in.header.insert(QStringLiteral("客户编号"), QStringLiteral("K1"));
        in.header.insert(QStringLiteral("送货车牌"), QStringLiteral("粤E·A1234"));
        in.date = kToday;
        in.dateText = QStringLiteral("2026年12月12日");
        in.previousDebt = QStringLiteral("100");
        in.delivered = QStringLiteral("50");
        in.received = QStringLiteral("30");
        in.debtAfter = QStringLiteral("120");
        in.capitals = QStringLiteral("人民币伍拾圆整");
        in.userName = QStringLiteral("Admin");
        return in;
    }
    QVariant one(const QString& sql) { return db().scalar(sql); }
    // The first column of every row, joined by commas (a null as "n").
    QString joined(const QString& sql) {
        QStringList values;
        for (const Row& r : db().rows(sql)) {
            const QVariant v = r.record().value(0);
            // Empty result gives an empty string; nulls show as "n" so a cleared quantity differs
            // from a zero.
            values << (v.isNull() ? QStringLiteral("n") : v.toString());
        }
        return values.join(QLatin1Char(','));
    }
    // Everything a save may touch, to compare before and after a refused or failed save.
    QString snapshot() {
        QStringList parts;
        for (const char* sql :
             {"SELECT COUNT(*) FROM shd", "SELECT COUNT(*) FROM shdsp", "SELECT COUNT(*) FROM cp",
              "SELECT COUNT(*) FROM khdj", "SELECT 送货单号 || '/' || 送货单日期 FROM djno",
              "SELECT 上欠金额 FROM cust"})
            parts << db().scalar(QString::fromUtf8(sql)).toString();
        // The list's quantities, in id order, show whether a save cleared them.
        parts << joined(QStringLiteral("SELECT 数量 FROM cust_sp ORDER BY id"));
        return parts.join(QLatin1Char('|'));
    }

    TempDb t;
    SaveSettings settings;
};

} // namespace

// A successful save stores the header as given and one line per list line with the shown number,
// carries the debt to 120 and remembers A1's price. The next note gets 2026120002 and starts from
// the debt of 120. Saving the same codes again adds neither products nor prices twice.
TEST_F(SaveNoteTest, SavesHeaderLinesPricesCounterAndDebt) {
    const SaveResult r = SaveNote(db(), input(), settings);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.message, QStringLiteral("送货单已经保存!"));
    EXPECT_EQ(r.storedNumber, QStringLiteral("2026120001"));
    EXPECT_EQ(r.next.number, QStringLiteral("2026120002"));

    const Row h = db().first(QStringLiteral("SELECT * FROM shd"));
    EXPECT_EQ(h.text(QStringLiteral("送货单号")), QStringLiteral("2026120001"));
    EXPECT_EQ(h.num(QStringLiteral("上欠金额")), 100);
    EXPECT_EQ(h.num(QStringLiteral("总金额")), 50);
    EXPECT_EQ(h.num(QStringLiteral("本次收款")), 30);
    EXPECT_EQ(h.num(QStringLiteral("累计欠款")), 120);
    EXPECT_EQ(h.text(QStringLiteral("状态")), QStringLiteral("未打印"));
    EXPECT_EQ(h.text(QStringLiteral("日期")), QStringLiteral("2026年12月12日"));
    EXPECT_EQ(h.text(QStringLiteral("录入人员")), QStringLiteral("Admin"));
    EXPECT_EQ(h.text(QStringLiteral("送货车牌")), QStringLiteral("粤E·A1234"));
    EXPECT_EQ(h.text(QStringLiteral("大写金额")), QStringLiteral("人民币伍拾圆整"));
    // Both sides list id:number in id order, so each list line must reappear in shdsp under its
    // own id with the stored number.
    EXPECT_EQ(joined(QStringLiteral("SELECT id || ':' || 送货单号 FROM shdsp ORDER BY id")),
              joined(QStringLiteral("SELECT id || ':2026120001' FROM cust_sp ORDER BY id")));

    EXPECT_EQ(one(QStringLiteral("SELECT 上欠金额 FROM cust")).toDouble(), 120);
    EXPECT_EQ(one(QStringLiteral("SELECT 客户价格 FROM khdj WHERE 商品编号 = 'A1'")).toDouble(), 2.5);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM cp")).toInt(), 2); // both codes were new
    // The list keeps goods, prices, discounts and rates, without quantities and amounts.
    EXPECT_EQ(
        one(QStringLiteral("SELECT COUNT(*) FROM cust_sp WHERE 数量 IS NULL AND 金额 IS NULL AND 税额 IS NULL"
                           " AND 散数 IS NULL AND 售价 IS NOT NULL AND 折扣 = 90 AND 税率 = 17"))
            .toInt(),
        2);

    // The next note starts from the carried debt; saving the same codes adds no product twice.
    db().exec(QStringLiteral("UPDATE cust_sp SET 数量 = 1, 金额 = 10 WHERE 商品编号 = 'A1'"));
    NoteInput next = input();
    next.shownNumber = r.next.number;
    next.previousDebt = QStringLiteral("120");
    next.delivered = QStringLiteral("10");
    // An empty received box still saves.
    next.received.clear();
    next.debtAfter = QStringLiteral("130");
    const SaveResult r2 = SaveNote(db(), next, settings);
    ASSERT_TRUE(r2.ok()) << r2.message.toStdString();
    EXPECT_EQ(one(QStringLiteral("SELECT 上欠金额 FROM cust")).toDouble(), 130);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM cp")).toInt(), 2);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM khdj")).toInt(), 2);
    EXPECT_EQ(one(QStringLiteral("SELECT 上欠金额 FROM shd WHERE 送货单号 = '2026120002'")).toDouble(), 120);
}

// With A2's quantity cleared only A1 is stored, and the header takes the stored total, 25, not the
// 50 typed in. The debt becomes 100 + 25 − 30 = 95, and the amount in words is written for 25.
TEST_F(SaveNoteTest, LinesWithoutQuantity) {
    db().exec(QStringLiteral("UPDATE cust_sp SET 数量 = NULL WHERE 商品编号 = 'A2'"));
    // Only the line with a quantity is stored, and the total is what is stored.
    SaveResult r = SaveNote(db(), input(), settings);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM shdsp")).toInt(), 1);
    EXPECT_EQ(one(QStringLiteral("SELECT 总金额 FROM shd")).toDouble(), 25);
    EXPECT_EQ(one(QStringLiteral("SELECT 累计欠款 FROM shd")).toDouble(), 95); // 100 + 25 − 30
    EXPECT_EQ(one(QStringLiteral("SELECT 大写金额 FROM shd")).toString(), QStringLiteral("人民币贰拾伍圆整"));

    // Every quantity empty: nothing to save.
    const QString before = snapshot();
    NoteInput in = input();
    in.shownNumber = r.next.number;
    r = SaveNote(db(), in, settings);
    EXPECT_EQ(r.outcome, SaveResult::Outcome::NothingToSave);
    EXPECT_EQ(r.message, QStringLiteral("送货产品或数量不能为空!"));
    EXPECT_EQ(snapshot(), before);

    // Without the quantity rule the list is saved as it is; its total is the sum of the amounts.
    settings.onlyWithQuantity = false;
    db().exec(QStringLiteral("UPDATE cust_sp SET 金额 = 7"));
    in.delivered = QStringLiteral("14");
    in.debtAfter.clear();
    r = SaveNote(db(), in, settings);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(one(QStringLiteral("SELECT 总金额 FROM shd WHERE 送货单号 = '2026120002'")).toDouble(), 14);
}

// With deleteList set, the working list is emptied after the lines are copied into shdsp.
TEST_F(SaveNoteTest, DeletesTheListWhenAskedTo) {
    settings.deleteList = true;
    ASSERT_TRUE(SaveNote(db(), input(), settings).ok());
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM cust_sp")).toInt(), 0);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM shdsp")).toInt(), 2);
}

// Under manual numbering, an empty or blank number, a number already in shd, and a received box
// that is not a number are each refused with their own outcome and message. Only the taken number
// moves the counter; shd keeps its one row throughout. A free typed number is then stored as is,
// and no next number is offered.
TEST_F(SaveNoteTest, RefusalsWriteNothing) {
    db().exec(QStringLiteral("INSERT INTO shd (送货单号) VALUES ('手工001')"));
    settings.numbering.manual = true;
    struct Case {
        const char* number;
        const char* received;
        SaveResult::Outcome outcome;
        const char* message;
    };
    const Case cases[] = {
        {"", "30", SaveResult::Outcome::EmptyNumber, "送货单号不能为空！"},
        {"   ", "30", SaveResult::Outcome::EmptyNumber, "送货单号不能为空！"},
        {"手工001", "30", SaveResult::Outcome::NumberTaken, "单号已使用,重新生成,请重按打印!"},
        {"手工002", "三十", SaveResult::Outcome::BadNumberBox, "“本次收款”不是有效的数字，请改正后再保存。"},
    };
    for (const Case& c : cases) {
        const QString before = snapshot();
        NoteInput in = input();
        in.shownNumber = QString::fromUtf8(c.number);
        in.received = QString::fromUtf8(c.received);
        const SaveResult r = SaveNote(db(), in, settings);
        EXPECT_EQ(r.outcome, c.outcome) << c.number;
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.number;
        // A taken number moves the counter on (to show a fresh number); nothing else changes.
        if (c.outcome != SaveResult::Outcome::NumberTaken) {
            EXPECT_EQ(snapshot(), before) << c.number;
        }
        EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM shd")).toInt(), 1) << c.number;
    }
    // Manual numbering stores the typed number and leaves the box empty.
    NoteInput in = input();
    in.shownNumber = QStringLiteral("手工002");
    const SaveResult r = SaveNote(db(), in, settings);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.storedNumber, QStringLiteral("手工002"));
    EXPECT_TRUE(r.next.number.isEmpty());
}

// The counter already stands at 9 for 202612, so the shown 2026120005 is replaced by 2026120009 on
// the header and on both lines.
TEST_F(SaveNoteTest, TheCorrectedNumberGoesOnHeaderAndLines) {
    db().exec(QStringLiteral("UPDATE djno SET 送货单号 = 9, 送货单日期 = '202612'"));
    NoteInput in = input();
    in.shownNumber = QStringLiteral("2026120005");
    const SaveResult r = SaveNote(db(), in, settings);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.storedNumber, QStringLiteral("2026120009"));
    EXPECT_EQ(one(QStringLiteral("SELECT 送货单号 FROM shd")).toString(), QStringLiteral("2026120009"));
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM shdsp WHERE 送货单号 = '2026120009'")).toInt(), 2);
}

// The stored debt changed to 150 after the page read 100. The save applies the page's change on
// top of the stored figure: 120 − 100 = 20 added to 150 gives 170. The second note typed 210 where
// 170 + 50 − 0 = 220, and the customer ends at 210.
TEST_F(SaveNoteTest, TheDebtIsCarriedAsAChange) {
    // Another workstation saved a note for this customer after the page loaded the debt.
    db().exec(QStringLiteral("UPDATE cust SET 上欠金额 = 150"));
    NoteInput in = input();
    ASSERT_TRUE(SaveNote(db(), in, settings).ok());
    EXPECT_EQ(one(QStringLiteral("SELECT 上欠金额 FROM shd")).toDouble(), 150);
    EXPECT_EQ(one(QStringLiteral("SELECT 累计欠款 FROM shd")).toDouble(), 170);
    EXPECT_EQ(one(QStringLiteral("SELECT 上欠金额 FROM cust")).toDouble(), 170);

    // A 累计欠款 typed over by the user still counts (here: 10 forgiven).
    db().exec(QStringLiteral("UPDATE cust_sp SET 数量 = 1, 金额 = 50 WHERE 商品编号 = 'A1'"));
    in.shownNumber = QStringLiteral("2026120002");
    in.previousDebt = QStringLiteral("170");
    in.delivered = QStringLiteral("50");
    in.received = QStringLiteral("0");
    in.debtAfter = QStringLiteral("210");
    ASSERT_TRUE(SaveNote(db(), in, settings).ok());
    EXPECT_EQ(one(QStringLiteral("SELECT 上欠金额 FROM cust")).toDouble(), 210);
}

// A trigger makes every insert into shdsp fail with the given message partway through the save.
// The outcome is Failed, the message carries the database's text, every table matches the
// snapshot, and no transaction is left open.
TEST_F(SaveNoteTest, AFailureInTheMiddleLeavesEverythingAsItWas) {
    refuseWrites(db(), QStringLiteral("fail_lines"), QStringLiteral("BEFORE INSERT ON shdsp"), {},
                 QStringLiteral("磁盘已满"));
    const QString before = snapshot();
    const SaveResult r = SaveNote(db(), input(), settings);
    EXPECT_EQ(r.outcome, SaveResult::Outcome::Failed);
    EXPECT_TRUE(r.message.contains(QStringLiteral("磁盘已满"))) << r.message.toStdString();
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(db().inTransaction());
}

// Two worker processes each save 25 notes for their own customer on one database at the same time.
// Each prints the numbers it stored; all 50 must differ, shd must hold 50 distinct numbers, and
// each customer's debt must come out at 25.
TEST_F(SaveNoteTest, TwoWorkstationsSaveAtOnce) {
    db().exec(QStringLiteral("INSERT INTO cust (客户名称, 上欠金额) VALUES ('乙公司', 0)"));
    // The list is emptied and both debts set to 0, so the final debts depend only on the workers'
    // saves.
    db().exec(QStringLiteral("DELETE FROM cust_sp"));
    db().exec(QStringLiteral("UPDATE cust SET 上欠金额 = 0"));
    // The worker opens the same database: the file, or the same database on the server.
    const QString path = TempDb::onServer() ? t.address().connInfo() : t.path();
    // The test's own connection is closed while the workers run and reopened only to read the
    // results.
    t.close();
    const int perWorker = 25;
    QProcess a, b;
    for (QProcess* p : {&a, &b})
        p->setProcessChannelMode(QProcess::SeparateChannels);
    a.start(QStringLiteral(TRFP_SAVE_WORKER), {path, QStringLiteral("甲公司"), QString::number(perWorker)});
    b.start(QStringLiteral(TRFP_SAVE_WORKER), {path, QStringLiteral("乙公司"), QString::number(perWorker)});
    for (QProcess* p : {&a, &b}) {
        // Each worker gets up to 120 seconds; its stderr is shown if it exits with an error.
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    const QStringList numbers = QString::fromUtf8(a.readAllStandardOutput() + b.readAllStandardOutput())
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(numbers.size(), 2 * perWorker);
    EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()).size(), 2 * perWorker);
    t.reopen();
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(DISTINCT 送货单号) FROM shd")).toInt(), 2 * perWorker);
    EXPECT_EQ(one(QStringLiteral("SELECT 上欠金额 FROM cust WHERE 客户名称 = '甲公司'")).toDouble(),
              perWorker);
    EXPECT_EQ(one(QStringLiteral("SELECT 上欠金额 FROM cust WHERE 客户名称 = '乙公司'")).toDouble(),
              perWorker);
}
