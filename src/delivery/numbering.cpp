#include "delivery/numbering.h"

#include <algorithm>

#include "data/db.h"
#include "data/numeric.h"
#include "data/settings_record.h"

namespace {

const QString kEmptyMessage = QStringLiteral("送货单号不能为空！");
const QString kTakenMessage = QStringLiteral("单号已使用,重新生成,请重按打印!");
const QString kCounterSetMessage = QStringLiteral("送货单号已修改!");
const QString kCounterRefusedMessage = QStringLiteral("送货单号必须是1到999999999之间的整数！");

// A sequence part has four digits, or up to nine when the counter grew past 9999. Nine digits
// keep a number of a dated rule (yyyymm + four digits = ten digits) from reading as a sequence
// when there is no prefix.
constexpr int kMinSequenceDigits = 4;
constexpr int kMaxSequenceDigits = 9;

// The counter row: the next sequence value and the period key.
struct Counter {
    qint64 next = 1;
    QString key;
};

bool restartsEachPeriod(NumberingRule rule) {
    return rule == NumberingRule::MonthlyRestart || rule == NumberingRule::DailyRestart;
}

// Numbering uses the first djno row only.
QString firstCounterRow(Db& db) {
    const QString id = db.dialect().rowId();
    return QStringLiteral(" WHERE ") + id + QStringLiteral(" = (SELECT ") + id +
           QStringLiteral(" FROM djno ORDER BY ") + id + db.dialect().limit(1) + QStringLiteral(")");
}

// Reads the counter row, putting it back first when it is missing: a write, so it runs in the
// caller's transaction with whatever the caller does with the counter.
Counter readCounter(Transaction& tx) {
    Db& db = tx.db();
    // The row stays locked until the caller's transaction ends: two workstations saving at once
    // number one after the other.
    const Row row = db.first(QStringLiteral("SELECT 送货单号, 送货单日期 FROM djno ORDER BY ") +
                             db.dialect().rowId() + db.dialect().limit(1) + db.dialect().forUpdate());
    if (!row.has(QStringLiteral("送货单号"))) {
        // The row belongs to every database; one that lost it gets the row of a new database.
        db.exec(QStringLiteral(
            "INSERT INTO djno (送货单号, 送货单日期, 退货单号, 退货单日期, 订单单号, 订单日期, 进仓单号, "
            "采购单号) VALUES (1, '', 0, '', 0, '', 0, 0)"));
        return Counter{};
    }
    Counter c;
    c.next = std::max<qint64>(0, row.integer(QStringLiteral("送货单号")));
    c.key = row.text(QStringLiteral("送货单日期"));
    return c;
}

void writeCounter(Db& db, const Counter& c) {
    db.exec(QStringLiteral("UPDATE djno SET 送货单号 = :c, 送货单日期 = :k") + firstCounterRow(db),
            {{QStringLiteral("c"), c.next}, {QStringLiteral("k"), c.key}});
}

// A new period began for a restarting rule: the key becomes the prefix and the counter 1.
bool restartIfNewPeriod(Db& db, Counter& c, NumberingRule rule, const QString& prefix) {
    if (!restartsEachPeriod(rule) || c.key.trimmed().compare(prefix) >= 0)
        return false;
    c.key = prefix;
    c.next = 1;
    writeCounter(db, c);
    return true;
}

// The prefix the current numbers carry. For the restarting rules a stored key that sorts after
// today's prefix (left by the daily rule when the rule became monthly) stays the prefix until
// the next period begins.
QString seriesPrefix(NumberingRule rule, const Counter& c, const QString& prefix) {
    if (restartsEachPeriod(rule) && c.key.trimmed().compare(prefix) > 0)
        return c.key.trimmed();
    return prefix;
}

struct Highest {
    QString number;
    qint64 sequence = 0;
};

// The highest stored number of a series, of all notes or of the notes dated on one day. Numbers
// of another shape are skipped, so they neither stop numbering nor push it ahead.
std::optional<Highest> highestOfSeries(Db& db, const QString& prefix, const std::optional<QDate>& day) {
    QString sql = QStringLiteral("SELECT 送货单号 FROM shd WHERE substr(送货单号, 1, :n) = :p");
    Params params{{QStringLiteral("n"), static_cast<int>(prefix.toUcs4().size())},
                  {QStringLiteral("p"), prefix}};
    if (day) {
        sql += QStringLiteral(" AND ") + db.dialect().isoFromTextDate(QStringLiteral("shd.日期")) +
               QStringLiteral(" = :today");
        params.insert(QStringLiteral("today"), day->toString(Qt::ISODate));
    }
    std::optional<Highest> best;
    for (const Row& row : db.rows(sql, params)) {
        const QString number = row.text(QStringLiteral("送货单号"));
        const std::optional<qint64> seq = SequenceOf(number, prefix);
        if (seq && (!best || *seq > best->sequence))
            best = Highest{number, *seq};
    }
    return best;
}

bool numberExists(Db& db, const QString& number) {
    return db
        .scalar(QStringLiteral("SELECT 送货单号 FROM shd WHERE 送货单号 = :dh") + db.dialect().limit(1),
                {{QStringLiteral("dh"), number}})
        .isValid();
}

NumberCheck taken(Db& db, const NumberingSettings& settings, const QDate& today) {
    NumberCheck out;
    out.outcome = NumberCheck::Outcome::Taken;
    out.message = kTakenMessage;
    out.fresh = AdvanceCounter(db, settings, today);
    return out;
}

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

NumberingRule NumberingRuleFrom(const QVariant& stored) {
    if (!stored.isValid() || stored.isNull())
        return NumberingRule::MonthlyRestart;
    const QString text = stored.toString().trimmed();
    if (text == QStringLiteral("每月从1开始"))
        return NumberingRule::MonthlyRestart;
    if (text == QStringLiteral("每天从1开始"))
        return NumberingRule::DailyRestart;
    if (text == QStringLiteral("自定前缀"))
        return NumberingRule::CustomPrefix;
    if (text == QStringLiteral("分月累加"))
        return NumberingRule::MonthlyRunning;
    bool ok = false;
    const int index = text.toInt(&ok);
    if (ok && index >= 0 && index <= 3)
        return static_cast<NumberingRule>(index);
    return NumberingRule::Unknown;
}

NumberingSettings NumberingSettings::fromRecord(const SettingsRecord& settings) {
    NumberingSettings s;
    s.rule = NumberingRuleFrom(settings.value(QStringLiteral("月天格式")));
    s.customPrefix = settings.text(QStringLiteral("自定格式"));
    // A change of the numbering mode takes effect at the next start.
    s.manual = settings.flagAtLoad(QStringLiteral("是否生成单号"));
    return s;
}

QString NumberPrefix(const NumberingSettings& settings, const QDate& day) {
    const QString yearMonth =
        QString::number(day.year()).rightJustified(4, QLatin1Char('0')) + twoDigits(day.month());
    switch (settings.rule) {
    case NumberingRule::MonthlyRestart:
    case NumberingRule::MonthlyRunning:
        return yearMonth;
    case NumberingRule::DailyRestart:
        return yearMonth + twoDigits(day.day());
    case NumberingRule::CustomPrefix:
        return settings.customPrefix.trimmed();
    case NumberingRule::Unknown:
        break;
    }
    return {};
}

std::optional<qint64> SequenceOf(const QString& number, const QString& prefix) {
    if (!number.startsWith(prefix))
        return std::nullopt;
    const QStringView rest = QStringView(number).mid(prefix.size());
    if (rest.size() < kMinSequenceDigits || rest.size() > kMaxSequenceDigits)
        return std::nullopt;
    // Pad writes a wider sequence part without leading zeros.
    if (rest.size() > kMinSequenceDigits && rest.front() == QLatin1Char('0'))
        return std::nullopt;
    qint64 value = 0;
    for (const QChar ch : rest) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (ch.unicode() - u'0');
    }
    return value;
}

GeneratedNumber GenerateNumber(Db& db, const NumberingSettings& settings, const QDate& today) {
    GeneratedNumber out;
    db.transaction([&](Transaction& tx) {
        Counter c = readCounter(tx);
        const QString prefix = NumberPrefix(settings, today);
        if (restartIfNewPeriod(db, c, settings.rule, prefix)) {
            out.number = prefix + Pad(c.next);
            return;
        }
        const QString series = seriesPrefix(settings.rule, c, prefix);
        if (const std::optional<Highest> h = highestOfSeries(db, series, today)) {
            if (settings.rule == NumberingRule::MonthlyRunning)
                out.otherBox = h->number;
            // Catch up, never fall back: a note saved today under an earlier date may hold a
            // higher number than today's highest.
            if (h->sequence + 1 > c.next) {
                c.next = h->sequence + 1;
                writeCounter(db, c);
            }
        }
        out.number = series + Pad(c.next);
    });
    return out;
}

GeneratedNumber AdvanceCounter(Db& db, const NumberingSettings& settings, const QDate& today) {
    GeneratedNumber out;
    db.transaction([&](Transaction& tx) {
        Counter c = readCounter(tx);
        const QString series = seriesPrefix(settings.rule, c, NumberPrefix(settings, today));
        const std::optional<Highest> h = highestOfSeries(db, series, std::nullopt);
        const qint64 used = h ? h->sequence : 0;
        if (used >= c.next) {
            c.next += 1;
            writeCounter(db, c);
        }
        out = GenerateNumber(db, settings, today);
    });
    return out;
}

NumberCheck CheckNumberFree(Db& db, const QString& number, const NumberingSettings& settings,
                            const QDate& today) {
    NumberCheck out;
    out.number = number.trimmed();
    if (out.number.isEmpty()) {
        out.outcome = NumberCheck::Outcome::Empty;
        out.message = kEmptyMessage;
        return out;
    }
    if (numberExists(db, out.number))
        return taken(db, settings, today);
    return out;
}

QString CorrectedNumber(Db& db, const QString& shown, const NumberingSettings& settings, const QDate& today) {
    if (settings.manual)
        return shown.trimmed();
    QString out;
    db.transaction([&](Transaction& tx) {
        Counter c = readCounter(tx);
        const QString prefix = NumberPrefix(settings, today);
        restartIfNewPeriod(db, c, settings.rule, prefix);
        out = seriesPrefix(settings.rule, c, prefix) + Pad(c.next);
    });
    return out;
}

NumberCheck NumberToStore(Db& db, const QString& shown, const NumberingSettings& settings,
                          const QDate& today) {
    NumberCheck out;
    db.transaction([&] {
        out = CheckNumberFree(db, shown, settings, today);
        if (!out.isFree())
            return;
        const QString corrected = CorrectedNumber(db, out.number, settings, today);
        if (corrected != out.number && numberExists(db, corrected)) {
            out = taken(db, settings, today);
            return;
        }
        out.number = corrected;
    });
    return out;
}

GeneratedNumber StartNumber(Db& db, const NumberingSettings& settings, const QDate& today) {
    if (settings.manual)
        return {};
    return GenerateNumber(db, settings, today);
}

GeneratedNumber NumberAfterSave(Db& db, const NumberingSettings& settings, const QDate& today) {
    if (settings.manual)
        return {};
    return AdvanceCounter(db, settings, today);
}

SetCounterResult SetCounter(Db& db, const QString& typed, const NumberingSettings& settings,
                            const QDate& today) {
    SetCounterResult out;
    const QString text = typed.trimmed();
    const bool digitsOnly = std::all_of(text.cbegin(), text.cend(), [](QChar ch) {
        return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    });
    // Leading zeros are allowed ("0025"); the value must still fit nine digits.
    QString digits = text;
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (text.isEmpty() || !digitsOnly || digits.size() > kMaxSequenceDigits || digits.toLongLong() < 1) {
        out.message = kCounterRefusedMessage;
        return out;
    }
    db.transaction([&](Transaction& tx) {
        readCounter(tx); // makes sure the row is there
        db.exec(QStringLiteral("UPDATE djno SET 送货单号 = :dh") + firstCounterRow(db),
                {{QStringLiteral("dh"), digits.toLongLong()}});
        out.next = AdvanceCounter(db, settings, today);
    });
    out.ok = true;
    out.message = kCounterSetMessage;
    return out;
}
