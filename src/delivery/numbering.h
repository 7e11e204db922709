#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

#include "platform/clock.h"

class Db;
class SettingsRecord;

// Delivery-note numbers: a prefix (mostly the date) followed by a sequence part taken from the
// counter row djno (送货单号 = the next sequence value, 送货单日期 = the period key).
//
// The sequence part is written with at least four digits (Pad: 7 -> "0007") and wider when the
// counter passes 9999 (10000 -> "10000"). It is read back as everything after the prefix, so
// wide sequence parts keep counting. A stored number is part of a series only when it is the
// prefix followed by four digits, or by five to nine digits without a leading zero; any other
// number (typed by hand, "A-12", or of another rule's shape) is ignored when looking for the
// highest number.
//
// Every function that changes the counter row does so inside one Db::transaction. The entry page
// calls these and shows what they return; none of them opens a dialog.

enum class NumberingRule {
    MonthlyRestart = 0, // 每月从1开始: prefix yyyymm, counter restarts each month
    DailyRestart = 1,   // 每天从1开始: prefix yyyymmdd, counter restarts each day
    CustomPrefix = 2,   // 自定前缀: a fixed prefix typed in the settings
    MonthlyRunning = 3, // 分月累加: prefix yyyymm, the counter never restarts
    Unknown = -1,       // anything else: no prefix, the counter alone
};

// The rule stored in 销货单位.月天格式: the index 0-3 or the radio-button text. A null reads as 0.
NumberingRule NumberingRuleFrom(const QVariant& stored);

struct NumberingSettings {
    NumberingRule rule = NumberingRule::MonthlyRestart;
    QString customPrefix; // 自定格式, used by CustomPrefix
    bool manual = false;  // 是否生成单号: numbers are typed by hand

    static NumberingSettings fromRecord(const SettingsRecord& settings);
};

// The rule's prefix for a day: "201001", "20100103", the custom prefix or empty.
QString NumberPrefix(const NumberingSettings& settings, const QDate& day);

// The sequence value of a stored number under a prefix, or nothing when the number is not of
// that series (see above).
std::optional<qint64> SequenceOf(const QString& number, const QString& prefix);

// The number to show in shdno.
struct GeneratedNumber {
    QString number;
    // Rule 分月累加 only, when notes were saved today: today's highest number, for the header's
    // 其它 box. Without a value the box is left as it is.
    std::optional<QString> otherBox;
};

// Computes the next number. Restarts the counter when a new period began (daily and monthly
// rules) and catches the counter up with today's highest stored number of the series. The
// counter is never moved back by the catch-up, so notes typed with an earlier date cannot pull
// it onto numbers already used.
GeneratedNumber GenerateNumber(Db& db, const NumberingSettings& settings,
                               const QDate& today = Clock::today());

// After a note was saved or printed, after a refused duplicate, after the counter was set by
// hand: advances the counter when its value has been used by a stored note of the current series,
// then generates the next number.
GeneratedNumber AdvanceCounter(Db& db, const NumberingSettings& settings,
                               const QDate& today = Clock::today());

struct NumberCheck {
    enum class Outcome { Free, Empty, Taken };
    Outcome outcome = Outcome::Free;
    QString number;        // Free: the number that was checked, or the number to store (NumberToStore)
    QString message;       // Empty/Taken: the warning to show (caption "信息")
    GeneratedNumber fresh; // Taken: the fresh number for shdno, from AdvanceCounter
    bool isFree() const { return outcome == Outcome::Free; }
};

// The check before saving or printing: an empty number is refused with "送货单号不能为空！"; a
// number a stored note already has is refused with "单号已使用,重新生成,请重按打印!" and the
// counter advances, so a fresh number can be shown. Surrounding blanks are not part of a number.
NumberCheck CheckNumberFree(Db& db, const QString& number, const NumberingSettings& settings,
                            const QDate& today = Clock::today());

// The number a save stores and prints. Manual numbering: the typed number. Automatic numbering:
// today's prefix under the rule (a new period restarts the counter first) followed by the counter,
// so a number shown before midnight at a month's end takes the new month's prefix, and a counter
// moved by another workstation is followed (shown …0005, counter 9: …0009).
QString CorrectedNumber(Db& db, const QString& shown, const NumberingSettings& settings,
                        const QDate& today = Clock::today());

// What the save and print paths call before writing: CheckNumberFree on the shown number, then
// CorrectedNumber, then the same duplicate check on the corrected number. Free: number holds the
// number to write into the header and lines. Call it inside the save's transaction, so that no
// other workstation can store the number between the check and the write.
NumberCheck NumberToStore(Db& db, const QString& shown, const NumberingSettings& settings,
                          const QDate& today = Clock::today());

// What the number box shows when the entry page starts: nothing in manual numbering (the box is
// for typing), else the generated number.
GeneratedNumber StartNumber(Db& db, const NumberingSettings& settings, const QDate& today = Clock::today());

// What the number box shows after a successful save or print: empty in manual numbering (the
// counter is left alone), else the number after AdvanceCounter.
GeneratedNumber NumberAfterSave(Db& db, const NumberingSettings& settings,
                                const QDate& today = Clock::today());

struct SetCounterResult {
    bool ok = false;
    QString message; // "送货单号已修改!" or why the typed value was refused
    GeneratedNumber next;
};

// The settings window's "修改" beside "修改送货单号(最大单号后4位)": sets the counter to the typed
// value, then advances it as AdvanceCounter does. Only a whole number from 1 to 999999999 is taken;
// anything else (text, 0, a negative or larger number) changes nothing.
SetCounterResult SetCounter(Db& db, const QString& typed, const NumberingSettings& settings,
                            const QDate& today = Clock::today());
