/*
 * Tests delivery-note numbering on a temporary database. The djno row holds the next sequence
 * (送货单号) and the period key (送货单日期), and shd holds the stored notes. A number is a prefix followed
 * by a sequence of at least four digits. The prefix is yyyyMM for the monthly rules, yyyyMMdd for
 * the daily rule, the custom text for the custom rule, and nothing for an unknown rule. The
 * fixture sets and reads the counter and stores notes directly. save() replays the save path
 * inside one transaction: check and correct the shown number, store the note, then produce the
 * next number to show.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <vector>

#include "data/db.h"
#include "data/settings_record.h"
#include "delivery/numbering.h"
#include "platform/clock.h"
#include "support/temp_db.h"

namespace {

// This message comes back whenever the number to store is already used.
const QString kTaken = QStringLiteral("单号已使用,重新生成,请重按打印!");

QString dateText(const QDate& d) {
    // 日期 is stored as this text, while 日期2 receives the date itself.
    return d.toString(QStringLiteral("yyyy年MM月dd日"));
}

// manual = true means numbers are typed by the user rather than generated.
NumberingSettings rule(NumberingRule r, const QString& prefix = {}, bool manual = false) {
    NumberingSettings s;
    s.rule = r;
    s.customPrefix = prefix;
    s.manual = manual;
    return s;
}

struct StoredNote {
    const char* number;
    QDate date;
};

class Numbering : public ::testing::Test {
protected:
    void setCounter(qint64 next, const QString& key = {}) {
        // There is no WHERE clause, so this updates every djno row;
        // CounterRowIsRestoredWhenMissing relies on that.
        db().exec(QStringLiteral("UPDATE djno SET 送货单号 = :c, 送货单日期 = :k"),
                  {{QStringLiteral("c"), next}, {QStringLiteral("k"), key}});
    }
    qint64 counter() { return db().scalar(QStringLiteral("SELECT 送货单号 FROM djno")).toLongLong(); }
    QString periodKey() { return db().scalar(QStringLiteral("SELECT 送货单日期 FROM djno")).toString(); }

    void store(const QString& number, const QDate& date) {
        db().exec(QStringLiteral("INSERT INTO shd (送货单号, 日期, 日期2) VALUES (:n, :d, :d2)"),
                  {{QStringLiteral("n"), number},
                   {QStringLiteral("d"), dateText(date)},
                   {QStringLiteral("d2"), date}});
    }
    void store(const std::vector<StoredNote>& notes) {
        for (const StoredNote& n : notes)
            store(QString::fromUtf8(n.number), n.date);
    }

    // What the save path does: take the number, write the note, show the next number.
    QString save(const QString& shown, const NumberingSettings& s, const QDate& today) {
        QString next;
        // Check, insert and advance run in one transaction. The note is stored under the number
        // NumberToStore returns, which may differ from the one shown.
        db().transaction([&] {
            const NumberCheck check = NumberToStore(db(), shown, s, today);
            EXPECT_TRUE(check.isFree()) << check.message.toStdString();
            store(check.number, today);
            next = NumberAfterSave(db(), s, today).number;
        });
        return next;
    }

    Db& db() { return t.db(); }
    TempDb t;
};

// ---- GenerateNumber: restart, catch-up, the four rules ----

struct GenerateCase {
    const char* name;
    NumberingRule rule;
    const char* customPrefix;
    // This is the sequence the counter holds before generating, with the period key written next
    // to it.
    qint64 counterBefore;
    const char* keyBefore;
    QDate today;
    std::vector<StoredNote> notes;
    const char* shown;
    qint64 counterAfter;
    const char* keyAfter;
    const char* otherBox; // nullptr: the 其它 box is left alone
};

std::ostream& operator<<(std::ostream& os, const GenerateCase& c) {
    return os << c.name;
}

class GenerateNumberTable : public Numbering, public ::testing::WithParamInterface<GenerateCase> {};

TEST_P(GenerateNumberTable, ShowsNumberAndKeepsCounter) {
    const GenerateCase& c = GetParam();
    // Both the counter and the key are set before any notes are stored, so each case starts from
    // exactly the stated state.
    setCounter(c.counterBefore, QString::fromUtf8(c.keyBefore));
    store(c.notes);
    const GeneratedNumber g = GenerateNumber(db(), rule(c.rule, QString::fromUtf8(c.customPrefix)), c.today);
    EXPECT_EQ(g.number, QString::fromUtf8(c.shown));
    EXPECT_EQ(counter(), c.counterAfter);
    EXPECT_EQ(periodKey(), QString::fromUtf8(c.keyAfter));
    if (c.otherBox)
        EXPECT_EQ(g.otherBox.value_or(QStringLiteral("<none>")), QString::fromUtf8(c.otherBox));
    else
        EXPECT_FALSE(g.otherBox.has_value());
}

// Case traces: with counter 3 and today's notes 0006 and 0007, the number shows 0008 and the
// counter moves to 8. A note 0002 dated the day before leaves counter 3 as it is. Under the
// running rule, today's highest stored number (0017) also appears in the 其它 box, while the shown
// number is 0018.
const QDate kJan3(2010, 1, 3);
const QDate kJan2(2010, 1, 2);

// clang-format off
// name; rule, custom prefix; counter and key before; today; stored notes;
// shown number; counter and key after; 其它 box.
INSTANTIATE_TEST_SUITE_P(Rules, GenerateNumberTable, ::testing::Values(
    GenerateCase{"new month restarts", NumberingRule::MonthlyRestart, "", 37, "200912", kJan3, {},
                 "2010010001", 1, "201001", nullptr},
    GenerateCase{"catches up with today's notes", NumberingRule::MonthlyRestart, "", 3, "201001", kJan3,
                 {{"2010010001", kJan2}, {"2010010006", kJan3}, {"2010010007", kJan3}},
                 "2010010008", 8, "201001", nullptr},
    GenerateCase{"notes of other days are not today's", NumberingRule::MonthlyRestart, "", 3, "201001", kJan3,
                 {{"2010010002", kJan2}},
                 "2010010003", 3, "201001", nullptr},
    GenerateCase{"new day restarts", NumberingRule::DailyRestart, "", 5, "20100102", kJan3, {},
                 "201001030001", 1, "20100103", nullptr},
    GenerateCase{"same day goes on", NumberingRule::DailyRestart, "", 1, "20100103", kJan3,
                 {{"201001030001", kJan3}, {"201001030002", kJan3}},
                 "201001030003", 3, "20100103", nullptr},
    // A daily key left behind when the rule became monthly sorts after the month and stays the
    // prefix until the next month.
    GenerateCase{"longer key sorts after the month", NumberingRule::MonthlyRestart, "", 4, "20100103",
                 QDate(2010, 1, 5), {},
                 "201001030004", 4, "20100103", nullptr},
    GenerateCase{"longer key ends with the month", NumberingRule::MonthlyRestart, "", 4, "20100103",
                 QDate(2010, 2, 1), {},
                 "2010020001", 1, "201002", nullptr},
    GenerateCase{"running count goes on across months", NumberingRule::MonthlyRunning, "", 16, "", kJan3,
                 {{"2009120015", QDate(2009, 12, 31)}},
                 "2010010016", 16, "", nullptr},
    GenerateCase{"running count shows today's highest in 其它", NumberingRule::MonthlyRunning, "", 16, "", kJan3,
                 {{"2010010017", kJan3}, {"2010010016", kJan3}},
                 "2010010018", 18, "", "2010010017"},
    GenerateCase{"custom prefix", NumberingRule::CustomPrefix, "SH", 1, "", kJan3, {},
                 "SH0001", 1, "", nullptr},
    GenerateCase{"custom prefix catches up", NumberingRule::CustomPrefix, "SH", 1, "", kJan3,
                 {{"SH0004", kJan3}},
                 "SH0005", 5, "", nullptr},
    GenerateCase{"unknown rule has no prefix", NumberingRule::Unknown, "", 5, "", kJan3, {},
                 "0005", 5, "", nullptr}));
// clang-format on

TEST_F(Numbering, DefaultDateIsTheClocksToday) {
    Clock::setFixed(QDateTime(kJan3, QTime(9, 30)));
    setCounter(37, QStringLiteral("200912"));
    // With no date passed, the fixed clock's day (3 January 2010) is used; key 200912 differs, so
    // the month restarts at 0001.
    EXPECT_EQ(GenerateNumber(db(), rule(NumberingRule::MonthlyRestart)).number, QStringLiteral("2010010001"));
    Clock::clearFixed();
}

// ---- Saving in sequence ----

TEST_F(Numbering, SavesFollowEachOther) {
    struct Flow {
        NumberingSettings settings;
        QDate day;
        std::vector<const char*> shownInTurn;
    };
    // One counter row serves all four flows in turn. After SH0003 the counter stands at 4, yet
    // each later flow still shows 0001 because its period key differs from the stored one.
    const Flow flows[] = {
        {rule(NumberingRule::CustomPrefix, QStringLiteral("SH")), kJan3, {"SH0001", "SH0002", "SH0003"}},
        {rule(NumberingRule::MonthlyRestart), kJan3, {"2010010001", "2010010002", "2010010003"}},
        {rule(NumberingRule::DailyRestart), kJan3, {"201001030001", "201001030002"}},
        // The next day starts again at 0001.
        {rule(NumberingRule::DailyRestart), QDate(2010, 1, 4), {"201001040001", "201001040002"}},
    };
    setCounter(1);
    for (const Flow& f : flows) {
        // StartNumber gives the first number to show; every save() returns the one to show next.
        QString shown = StartNumber(db(), f.settings, f.day).number;
        for (const char* expected : f.shownInTurn) {
            EXPECT_EQ(shown, QString::fromUtf8(expected));
            shown = save(shown, f.settings, f.day);
        }
    }
}

TEST_F(Numbering, RunningCountContinuesIntoTheNewMonth) {
    const NumberingSettings s = rule(NumberingRule::MonthlyRunning);
    setCounter(15);
    const QDate dec31(2009, 12, 31);
    const QString shown = GenerateNumber(db(), s, dec31).number;
    // The running rule starts from the counter itself: 15 gives 2009120015.
    EXPECT_EQ(shown, QStringLiteral("2009120015"));
    save(shown, s, dec31);

    const GeneratedNumber jan = GenerateNumber(db(), s, QDate(2010, 1, 1));
    // The month changes, but the running count goes on from 16 instead of restarting. No note is
    // dated 1 January, so the 其它 box is left empty.
    EXPECT_EQ(jan.number, QStringLiteral("2010010016"));
    EXPECT_FALSE(jan.otherBox.has_value());
}

// ---- CorrectedNumber, CheckNumberFree ----

TEST_F(Numbering, CorrectedNumberFollowsTheCounter) {
    struct Case {
        NumberingSettings settings;
        qint64 counter;
        const char* shown;
        const char* stored;
    };
    const Case cases[] = {
        // Another workstation moved the counter on.
        {rule(NumberingRule::MonthlyRestart), 9, "2010010005", "2010010009"},
        {rule(NumberingRule::MonthlyRestart), 5, "2010010005", "2010010005"},
        {rule(NumberingRule::CustomPrefix, QStringLiteral("SH")), 9, "SH0005", "SH0009"},
        // Typed numbers are stored as typed.
        {rule(NumberingRule::MonthlyRestart, {}, true), 9, "A-12", "A-12"},
        {rule(NumberingRule::MonthlyRestart, {}, true), 9, " 2010010005 ", "2010010005"},
    };
    for (const Case& c : cases) {
        // Key 201001 matches today's month, so only the counter value differs between cases.
        setCounter(c.counter, QStringLiteral("201001"));
        // Generated numbers keep their prefix and take the counter's sequence (0005 shown, counter
        // 9, 0009 stored). Typed numbers are only trimmed.
        EXPECT_EQ(CorrectedNumber(db(), QString::fromUtf8(c.shown), c.settings, kJan3),
                  QString::fromUtf8(c.stored))
            << c.shown;
    }
}

TEST_F(Numbering, CheckNumberFreeRefusesEmptyAndStoredNumbers) {
    const NumberingSettings s = rule(NumberingRule::MonthlyRestart);
    setCounter(1, QStringLiteral("201001"));
    store(QStringLiteral("2010010001"), kJan3);

    for (const QString& empty : {QString(), QStringLiteral("  ")}) {
        const NumberCheck c = CheckNumberFree(db(), empty, s, kJan3);
        EXPECT_EQ(c.outcome, NumberCheck::Outcome::Empty);
        EXPECT_EQ(c.message, QStringLiteral("送货单号不能为空！"));
    }
    // An empty number leaves the counter where it was.
    EXPECT_EQ(counter(), 1); // an empty number changes nothing

    const NumberCheck taken = CheckNumberFree(db(), QStringLiteral("2010010001"), s, kJan3);
    EXPECT_EQ(taken.outcome, NumberCheck::Outcome::Taken);
    EXPECT_EQ(taken.message, kTaken);
    EXPECT_EQ(taken.fresh.number, QStringLiteral("2010010002"));
    // A taken number moves the counter past it and brings a fresh number, 2010010002, to show.
    EXPECT_EQ(counter(), 2);

    const NumberCheck free = CheckNumberFree(db(), QStringLiteral("2010010002"), s, kJan3);
    EXPECT_TRUE(free.isFree());
    EXPECT_TRUE(free.message.isEmpty());

    // Manual numbering: a refused number still brings a generated one the user may overwrite.
    const NumberCheck manual = CheckNumberFree(db(), QStringLiteral("2010010001"),
                                               rule(NumberingRule::MonthlyRestart, {}, true), kJan3);
    EXPECT_EQ(manual.outcome, NumberCheck::Outcome::Taken);
    EXPECT_EQ(manual.fresh.number, QStringLiteral("2010010002"));
}

TEST_F(Numbering, ManualNumberingLeavesTheCounterAlone) {
    const NumberingSettings s = rule(NumberingRule::MonthlyRestart, {}, true);
    setCounter(4, QStringLiteral("201001"));
    // Under manual numbering nothing is generated and the counter stays at 4, even after a save.
    EXPECT_TRUE(StartNumber(db(), s, kJan3).number.isEmpty());
    EXPECT_TRUE(save(QStringLiteral("A-12"), s, kJan3).isEmpty()); // the box is emptied
    EXPECT_EQ(counter(), 4);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM shd WHERE 送货单号 = 'A-12'")).toInt(), 1);
}

// ---- Numbers of another shape ----

// A hand-typed number sorts above every generated one as text ("A-12" > "2010…"); taking the
// highest stored text and reading its last four characters stopped numbering with a conversion
// error. Such numbers are now simply not part of the series.
TEST_F(Numbering, NumbersOfAnotherShapeAreIgnored) {
    const NumberingSettings s = rule(NumberingRule::MonthlyRestart);
    // Every odd-shaped number below sorts differently as text. All of them are skipped, so the
    // highest in the series is 0003 and generation shows 0004.
    setCounter(3, QStringLiteral("201001"));
    store({{"2010010003", kJan3},
           {"A-12", kJan3},
           {"2010010ABC", kJan3},
           {"201001", kJan3},
           {"2010010012x", kJan3},
           {"201001-9999", kJan3},
           {"2010019999 ", kJan3},
           {"SH9999", kJan3}});
    EXPECT_EQ(GenerateNumber(db(), s, kJan3).number, QStringLiteral("2010010004"));
    EXPECT_EQ(AdvanceCounter(db(), s, kJan3).number, QStringLiteral("2010010004"));
    store(QStringLiteral("2010010004"), kJan3);
    // AdvanceCounter moves past 0004 only once that number is actually stored.
    EXPECT_EQ(AdvanceCounter(db(), s, kJan3).number, QStringLiteral("2010010005"));
}

TEST(SequenceOf, ReadsOnlyTheSeriesForm) {
    struct Case {
        const char* number;
        const char* prefix;
        qint64 expected; // -1: not of the series
    };
    // The cases show the accepted form: the exact, case-sensitive prefix followed by either
    // exactly four ASCII digits, or five to nine digits with no leading zero. So SH00007, SH123, a
    // ten-digit part and full-width digits are all refused.
    const Case cases[] = {
        {"2010010007", "201001", 7},
        {"SH0001", "SH", 1},
        {"SH10000", "SH", 10000},
        {"SH123456789", "SH", 123456789},
        {"0042", "", 42},
        {"SH00007", "SH", -1},
        {"SH123", "SH", -1},
        {"sh0001", "SH", -1},
        {"SH0001", "SX", -1},
        {"A-12", "", -1},
        {"2010010007", "", -1},
        {"201001030001", "201001", -1},
        {"SH１２３４", "SH", -1},
        {"SH1234567890", "SH", -1},
        {"SH", "SH", -1},
    };
    for (const Case& c : cases) {
        const std::optional<qint64> seq =
            SequenceOf(QString::fromUtf8(c.number), QString::fromUtf8(c.prefix));
        EXPECT_EQ(seq.value_or(-1), c.expected) << c.number << " / " << c.prefix;
    }
}

// ---- The number a save stores ----

// Shown before midnight on the 31st, saved after it: the stored number takes the new month's
// prefix. Keeping the old prefix with the new month's counter wrote 2010010003 a second time.
TEST_F(Numbering, NumberShownBeforeMonthEndIsStoredWithTheNewMonth) {
    const NumberingSettings s = rule(NumberingRule::MonthlyRestart);
    const QDate jan31(2010, 1, 31), feb1(2010, 2, 1);
    for (int i = 1; i <= 42; ++i)
        store(QStringLiteral("201001%1").arg(i, 4, 10, QLatin1Char('0')), jan31);
    // With 42 notes on 31 January and the counter at 43, both workstations are shown 2010010043.
    setCounter(43, QStringLiteral("201001"));
    const QString shownA = GenerateNumber(db(), s, jan31).number;
    const QString shownB = GenerateNumber(db(), s, jan31).number;
    EXPECT_EQ(shownA, QStringLiteral("2010010043"));

    // Workstation B saves first, after midnight: the new month starts.
    const NumberCheck b = NumberToStore(db(), shownB, s, feb1);
    ASSERT_TRUE(b.isFree());
    EXPECT_EQ(b.number, QStringLiteral("2010020001"));
    EXPECT_EQ(periodKey(), QStringLiteral("201002"));
    store(b.number, feb1);
    // B's save is done step by step here: store, then advance. After that, save() stores 0002 and
    // leaves the counter at 3.
    AdvanceCounter(db(), s, feb1);
    save(QStringLiteral("2010020002"), s, feb1);
    EXPECT_EQ(counter(), 3);

    // Workstation A still shows January's number.
    const NumberCheck a = NumberToStore(db(), shownA, s, feb1);
    ASSERT_TRUE(a.isFree());
    // A's January number gets the February prefix and the current sequence, so it does not collide
    // with B's notes.
    EXPECT_EQ(a.number, QStringLiteral("2010020003"));
}

// The corrected number itself is compared with the stored notes: a counter that fell behind (a
// lost update between two workstations) cannot store a second note under one number.
TEST_F(Numbering, CorrectedNumberThatIsTakenIsRefused) {
    const NumberingSettings s = rule(NumberingRule::CustomPrefix, QStringLiteral("SH"));
    store({{"SH0008", kJan2}, {"SH0009", kJan2}});
    setCounter(9);
    const NumberCheck c = NumberToStore(db(), QStringLiteral("SH0005"), s, kJan3);
    // The counter at 9 lags behind stored SH0009. SH0005 is corrected to SH0009, which is taken,
    // so the save is refused with SH0010 offered and nothing stored.
    EXPECT_EQ(c.outcome, NumberCheck::Outcome::Taken);
    EXPECT_EQ(c.message, kTaken);
    EXPECT_EQ(c.fresh.number, QStringLiteral("SH0010"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM shd")).toInt(), 2);

    const NumberCheck again = NumberToStore(db(), c.fresh.number, s, kJan3);
    ASSERT_TRUE(again.isFree());
    EXPECT_EQ(again.number, QStringLiteral("SH0010"));
}

// Notes typed today with an earlier date hold numbers above today's highest. Pulling the counter
// back to today's highest + 1 showed a used number, the duplicate check advanced it by one and
// the next generation pulled it back again: every save was refused.
TEST_F(Numbering, BackdatedNotesDoNotPullTheCounterBack) {
    const NumberingSettings s = rule(NumberingRule::MonthlyRestart);
    for (int i = 1; i <= 19; ++i)
        store(QStringLiteral("201001%1").arg(i, 4, 10, QLatin1Char('0')), i == 7 ? kJan3 : kJan2);
    setCounter(20, QStringLiteral("201001"));

    const QString shown = GenerateNumber(db(), s, kJan3).number;
    // The counter stays at 20 rather than falling back to 0008, so the shown number is unused.
    EXPECT_EQ(shown, QStringLiteral("2010010020"));
    EXPECT_TRUE(NumberToStore(db(), shown, s, kJan3).isFree());
}

// ---- Counters of 10000 and more ----

TEST_F(Numbering, CountersPast9999GrowAWiderSequencePart) {
    const NumberingSettings custom = rule(NumberingRule::CustomPrefix, QStringLiteral("SH"));
    setCounter(9999);
    QString shown = GenerateNumber(db(), custom, kJan3).number;
    for (const char* expected : {"SH9999", "SH10000", "SH10001"}) {
        EXPECT_EQ(shown, QString::fromUtf8(expected));
        // Each save returns the next number; past 9999 the sequence part simply grows to five
        // digits.
        shown = save(shown, custom, kJan3);
    }
    EXPECT_EQ(shown, QStringLiteral("SH10002"));
    EXPECT_EQ(counter(), 10002);

    // As text "2010019999" sorts above "20100110000"; the highest is read by value.
    const NumberingSettings monthly = rule(NumberingRule::MonthlyRestart);
    setCounter(1, QStringLiteral("201001"));
    store({{"2010019999", kJan3}, {"20100110000", kJan3}});
    // Read by value, 10000 is the highest, so the next is 10001 even though 9999 sorts later as
    // text.
    EXPECT_EQ(GenerateNumber(db(), monthly, kJan3).number, QStringLiteral("20100110001"));

    setCounter(10000, QStringLiteral("201001"));
    // With the counter at 10000, a shown 2010019999 is corrected to the five-digit 20100110000.
    EXPECT_EQ(CorrectedNumber(db(), QStringLiteral("2010019999"), monthly, kJan3),
              QStringLiteral("20100110000"));
}

// ---- SetCounter ----

TEST_F(Numbering, SetCounterTakesWholeNumbersOnly) {
    const NumberingSettings s = rule(NumberingRule::MonthlyRestart);
    setCounter(3, QStringLiteral("201001"));
    store({{"2010010009", kJan2}});

    // Set to the highest used sequence: the counter moves past it.
    SetCounterResult r = SetCounter(db(), QStringLiteral("9"), s, kJan3);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("送货单号已修改!"));
    EXPECT_EQ(r.next.number, QStringLiteral("2010010010"));
    // The stored 0009 already uses sequence 9, so the counter moves past it to 10.
    EXPECT_EQ(counter(), 10);

    r = SetCounter(db(), QStringLiteral(" 25 "), s, kJan3);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.next.number, QStringLiteral("2010010025"));

    // Leading zeros are only written out: the highest value still takes nine digits.
    r = SetCounter(db(), QStringLiteral("0999999999"), s, kJan3);
    EXPECT_TRUE(r.ok);
    // Ten characters are accepted here because the value itself, 999999999, has only nine digits.
    EXPECT_EQ(counter(), 999999999);
    r = SetCounter(db(), QStringLiteral("25"), s, kJan3);
    EXPECT_TRUE(r.ok);

    // Refused inputs: empty, letters, negative or zero values, decimals, exponents, ten-digit
    // values and full-width digits. None of them changes the counter from 25.
    for (const char* bad : {"", "abc", "-3", "0", "000", "12.5", "1e3", "1000000000", "1234567890", "１２"}) {
        r = SetCounter(db(), QString::fromUtf8(bad), s, kJan3);
        EXPECT_FALSE(r.ok) << bad;
        EXPECT_FALSE(r.message.isEmpty());
        EXPECT_TRUE(r.next.number.isEmpty());
        EXPECT_EQ(counter(), 25) << bad;
    }
}

// ---- Settings ----

TEST(NumberingRuleFrom, IndexOrText) {
    struct Case {
        QVariant stored;
        NumberingRule rule;
    };
    // The index, the rule's name or a digit string all select a rule, and an empty setting means
    // the monthly restart. Anything else is Unknown.
    const Case cases[] = {
        {QVariant(0), NumberingRule::MonthlyRestart},
        {QVariant(1), NumberingRule::DailyRestart},
        {QVariant(2), NumberingRule::CustomPrefix},
        {QVariant(3), NumberingRule::MonthlyRunning},
        {QVariant(QStringLiteral("每月从1开始")), NumberingRule::MonthlyRestart},
        {QVariant(QStringLiteral("每天从1开始")), NumberingRule::DailyRestart},
        {QVariant(QStringLiteral("自定前缀")), NumberingRule::CustomPrefix},
        {QVariant(QStringLiteral("分月累加")), NumberingRule::MonthlyRunning},
        {QVariant(QStringLiteral("3")), NumberingRule::MonthlyRunning},
        {QVariant(), NumberingRule::MonthlyRestart},
        {QVariant(7), NumberingRule::Unknown},
        {QVariant(QStringLiteral("每年")), NumberingRule::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberingRuleFrom(c.stored), c.rule) << c.stored.toString().toStdString();
}

TEST_F(Numbering, SettingsComeFromTheSettingsRow) {
    // 月天格式 2 selects the custom prefix, ' SH ' is trimmed to SH, and 是否生成单号 true turns on manual
    // numbering.
    db().exec(QStringLiteral("UPDATE 销货单位 SET 月天格式 = 2, 自定格式 = ' SH ', 是否生成单号 = :t"),
              {{QStringLiteral("t"), true}});
    SettingsRecord record;
    record.load(db());
    const NumberingSettings s = NumberingSettings::fromRecord(record);
    EXPECT_EQ(s.rule, NumberingRule::CustomPrefix);
    EXPECT_TRUE(s.manual);
    EXPECT_EQ(NumberPrefix(s, kJan3), QStringLiteral("SH"));
}

// Numbering uses the first counter row; a database that lost it gets the row back.
TEST_F(Numbering, CounterRowIsRestoredWhenMissing) {
    db().exec(QStringLiteral("DELETE FROM djno"));
    // The table was emptied, so generating puts a single counter row back and starts at SH0001.
    EXPECT_EQ(GenerateNumber(db(), rule(NumberingRule::CustomPrefix, QStringLiteral("SH")), kJan3).number,
              QStringLiteral("SH0001"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM djno")).toInt(), 1);

    db().exec(QStringLiteral("INSERT INTO djno (送货单号, 送货单日期) VALUES (500, '')"));
    setCounter(1); // both rows
    db().exec(QStringLiteral("UPDATE djno SET 送货单号 = 500 WHERE rid = (SELECT MAX(rid) FROM djno)"));
    // With two rows, the save advances only the first by rid, from 1 to 2; the later row keeps its
    // 500.
    save(QStringLiteral("SH0001"), rule(NumberingRule::CustomPrefix, QStringLiteral("SH")), kJan3);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 送货单号 FROM djno ORDER BY rid LIMIT 1")).toInt(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 送货单号 FROM djno ORDER BY rid DESC LIMIT 1")).toInt(),
              500);
}

} // namespace
