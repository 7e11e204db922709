/*
 * Checks the stored data against the consistency rules without writing anything: CheckConsistency
 * builds a Checker, whose run() goes through the rules one after another and gathers every breach
 * into one ConsistencyReport. Each rule runs inside guarded(), so a DbError while reading one
 * table becomes a FileIntegrity problem for that table and the remaining rules still run. The
 * kKinds table describes each document kind, so the orphan-line and duplicate-number checks are
 * the same SQL over different table and column names. The SQLite quick check runs only on SQLite,
 * and the ledger checks return early when trfp_ledger is absent.
 */
#include "admin/consistency.h"

#include <cmath>
#include <functional>
#include <optional>

#include "data/db.h"
#include "data/ledger.h"
#include "data/numeric.h"
#include "data/sql_dialect.h"
#include "delivery/numbering.h"
#include "platform/clock.h"

namespace {

// A kind of document: its header table, its line table and the column joining them.
struct DocumentKind {
    // caption only names the kind in messages; the other four are raw table and column names,
    // which go through q() before they are put into SQL text.
    const char* caption;
    const char* header;
    const char* headerNumber;
    const char* lines;
    const char* lineNumber;
    bool numbersUnique; // a BOM is keyed by idn; two BOMs may name the same product
};

// The kinds are checked in this order, so their problems appear in the report in the same order.
const DocumentKind kKinds[] = {
    {"送货单", "shd", "送货单号", "shdsp", "送货单号", true},
    {"退货单", "thm", "单据编号", "thd", "单据编号", true},
    {"订单", "xdm", "订单号", "xdd", "订单号", true},
    {"产品入库单", "cim", "单据编号", "cid", "单据编号", true},
    {"材料入库单", "cginm", "订单号", "cgind", "订单号", true},
    {"产品配方", "pfm", "idn", "pfd", "idn", false},
};

// Quotes a UTF-8 name through the dialect so Chinese table and column names can be placed in SQL
// text; values are bound as parameters instead.
QString q(const char* name) {
    return SqlDialect::quoteIdentifier(QString::fromUtf8(name));
}

// Both null and empty show as (空), so a row whose number is missing is still listed with something
// readable.
QString shown(const QVariant& number) {
    const QString text = number.isNull() ? QString() : number.toString();
    return text.isEmpty() ? QStringLiteral("(空)") : text;
}

// An amount in cents, rounded as the program rounds amounts.
qint64 cents(double amount) {
    // Rounding before scaling and llround together give an exact integer despite floating error,
    // e.g. 3.1 → 3.1 × 100 = 310.00000000000006 → 310.
    return std::llround(RoundTo(amount, 2) * 100.0);
}

// Dividing by a double keeps the fraction, e.g. 1234 → 12.34 → "12.34"; integer division would
// lose it.
QString money(qint64 cents) {
    return QString::number(static_cast<double>(cents) / 100.0, 'f', 2);
}

class Checker {
public:
    explicit Checker(Db& db) : m_db(db) {}

    // Every check appends to m_report: file integrity first, then orphan lines and duplicate
    // numbers for each kind in turn, then note totals, the counter and the three ledger figures.
    ConsistencyReport run() {
        if (m_db.isSqlite())
            guarded(QStringLiteral("sqlite"), [this] { fileIntegrity(); });
        for (const DocumentKind& kind : kKinds) {
            guarded(QString::fromUtf8(kind.lines), [&] { linesWithoutHeader(kind); });
            if (kind.numbersUnique)
                guarded(QString::fromUtf8(kind.header), [&] { duplicateNumbers(kind); });
        }
        guarded(QStringLiteral("shd"), [this] { noteTotals(); });
        guarded(QStringLiteral("djno"), [this] { noteCounter(); });
        for (ledger::Figure f :
             {ledger::Figure::Debt, ledger::Figure::GoodsStock, ledger::Figure::MaterialStock})
            guarded(ledger::tableOf(f), [&] { figureAgainstLedger(f); });
        return m_report;
    }

private:
    void add(ConsistencyRule rule, const QString& table, const QString& description,
             const QStringList& rows) {
        m_report.problems.append({rule, table, description, rows});
    }

    // A rule that cannot be read is reported too: a damaged file fails here rather than passing.
    void guarded(const QString& table, const std::function<void()>& check) {
        // Only DbError is caught; any other exception leaves run() and no report is returned.
        try {
            check();
        } catch (const DbError& e) {
            add(ConsistencyRule::FileIntegrity, table,
                QStringLiteral("读取 %1 时出错，这一项无法检查：%2").arg(table, e.message()), {});
        }
    }

    void fileIntegrity() {
        QStringList messages;
        // quick_check gives a single row "ok" when it finds nothing, otherwise one row per
        // message; every message becomes a row of the problem.
        for (const Row& r : m_db.rows(QStringLiteral("PRAGMA quick_check")))
            messages << r.record().value(0).toString();
        // Only exactly one "ok" passes; an empty result is reported too.
        if (messages == QStringList{QStringLiteral("ok")})
            return;
        add(ConsistencyRule::FileIntegrity, QStringLiteral("sqlite"),
            QStringLiteral("数据文件的完整性检查没有通过（文件已损坏）。"), messages);
    }

    void linesWithoutHeader(const DocumentKind& kind) {
        // Orphan lines are grouped by number, so each missing header is one row carrying its line
        // count. A line whose number is null never satisfies h.%4 = l.%1, so it always counts as
        // orphaned, and NULLS FIRST lists those lines first.
        const QString sql =
            QStringLiteral("SELECT l.%1 AS num, COUNT(*) AS n FROM %2 l WHERE NOT EXISTS"
                           " (SELECT 1 FROM %3 h WHERE h.%4 = l.%1) GROUP BY l.%1 ORDER BY l.%1 NULLS FIRST")
                .arg(q(kind.lineNumber), q(kind.lines), q(kind.header), q(kind.headerNumber));
        QStringList rows;
        qint64 count = 0;
        for (const Row& r : m_db.rows(sql)) {
            const qint64 n = r.integer(QStringLiteral("n"));
            // count adds up the lines of all missing numbers for the description, e.g. two numbers
            // with 3 and 2 lines give count 5 and two rows.
            count += n;
            rows << QStringLiteral("%1 %2：%3 行")
                        .arg(QString::fromUtf8(kind.lineNumber), shown(r.value(QStringLiteral("num"))))
                        .arg(n);
        }
        if (rows.isEmpty())
            return;
        add(ConsistencyRule::LinesWithoutHeader, QString::fromUtf8(kind.lines),
            QStringLiteral("%1明细（%2）中有 %3 行找不到所属的%1（%4）。")
                .arg(QString::fromUtf8(kind.caption), QString::fromUtf8(kind.lines))
                .arg(count)
                .arg(QString::fromUtf8(kind.header)),
            rows);
    }

    void duplicateNumbers(const DocumentKind& kind) {
        // Null numbers are left out because they are not a shared number. HAVING keeps only the
        // numbers used more than once, so rows.size() counts numbers, not documents.
        const QString sql = QStringLiteral("SELECT %1 AS num, COUNT(*) AS n FROM %2 WHERE %1 IS NOT NULL"
                                           " GROUP BY %1 HAVING COUNT(*) > 1 ORDER BY %1")
                                .arg(q(kind.headerNumber), q(kind.header));
        QStringList rows;
        for (const Row& r : m_db.rows(sql))
            rows << QStringLiteral("%1 %2：%3 张")
                        .arg(QString::fromUtf8(kind.headerNumber), shown(r.value(QStringLiteral("num"))))
                        .arg(r.integer(QStringLiteral("n")));
        if (rows.isEmpty())
            return;
        add(ConsistencyRule::DuplicateNumber, QString::fromUtf8(kind.header),
            QStringLiteral("%1（%2）中有 %3 个单号被多张单据同时使用。")
                .arg(QString::fromUtf8(kind.caption), QString::fromUtf8(kind.header))
                .arg(rows.size()),
            rows);
    }

    // The sum is compared in the database only to pick the notes worth a closer look; each of
    // those is then read in one statement and compared in cents as the program adds amounts.
    void noteTotals() {
        // The tolerance only drops sums that agree up to floating noise. A note without lines
        // joins to a null sum, which counts as 0, so a nonzero total with no lines becomes a
        // candidate.
        const QString candidates = QStringLiteral(
            "SELECT h.psid AS psid FROM shd h LEFT JOIN"
            " (SELECT 送货单号, SUM(金额) AS amount FROM shdsp GROUP BY 送货单号) s ON s.送货单号 = "
            "h.送货单号"
            " WHERE ABS(COALESCE(h.总金额, 0) - COALESCE(s.amount, 0)) > 0.00005 ORDER BY h.psid");
        QStringList rows;
        for (const Row& c : m_db.rows(candidates)) {
            // The LEFT JOIN yields one row with a null amount for a note without lines, so note is
            // empty only when the header row itself is gone.
            const QList<Row> note =
                m_db.rows(QStringLiteral("SELECT h.送货单号 AS num, h.总金额 AS total, l.金额 AS amount"
                                         " FROM shd h LEFT JOIN shdsp l ON l.送货单号 = h.送货单号"
                                         " WHERE h.psid = :id ORDER BY l.spid"),
                          {{QStringLiteral("id"), c.value(QStringLiteral("psid"))}});
            if (note.isEmpty())
                continue; // deleted meanwhile
            // Lines are added through Money, as the program adds amounts; null amounts are
            // skipped, not treated as 0.
            Money sum;
            for (const Row& line : note)
                if (!line.isNull(QStringLiteral("amount")))
                    sum += Money::fromDouble(line.num(QStringLiteral("amount")));
            const qint64 stored = cents(note.first().num(QStringLiteral("total")));
            const qint64 lines = cents(sum.toDouble());
            if (stored != lines)
                rows << QStringLiteral("送货单号 %1：总金额 %2，明细金额合计 %3")
                            .arg(shown(note.first().value(QStringLiteral("num"))), money(stored),
                                 money(lines));
        }
        if (rows.isEmpty())
            return;
        add(ConsistencyRule::NoteTotal, QStringLiteral("shd"),
            QStringLiteral("有 %1 张送货单的总金额与明细金额合计不符。").arg(rows.size()), rows);
    }

    // The first djno row in row-id order is the counter; when Row::has finds no 送货单号 in the
    // result, callers treat that as having no counter.
    std::optional<Row> counterRow() {
        const Row r = m_db.first(QStringLiteral("SELECT 送货单号, 送货单日期 FROM djno ORDER BY ") +
                                 m_db.dialect().rowId() + m_db.dialect().limit(1));
        if (!r.has(QStringLiteral("送货单号")))
            return std::nullopt;
        return r;
    }

    // The counter holds the next sequence value (or, between a save and the step after it, the
    // value just used), so it is never below the highest number of the series it counts.
    void noteCounter() {
        // Only the first 销货单位 row by 中文简称 and then id decides the numbering rule.
        const Row settings = m_db.first(QStringLiteral("SELECT 月天格式, 自定格式, 是否生成单号 FROM 销货单位"
                                                       " ORDER BY 中文简称, id") +
                                        m_db.dialect().limit(1));
        if (settings.boolean(QStringLiteral("是否生成单号")))
            return; // numbers are typed by hand; the counter is left alone
        NumberingSettings numbering;
        numbering.rule = NumberingRuleFrom(settings.value(QStringLiteral("月天格式")));
        numbering.customPrefix = settings.text(QStringLiteral("自定格式"));

        const std::optional<Row> before = counterRow();
        if (!before)
            return; // the next number put it back
        // The period key stored with the counter; it is compared again after the notes are read.
        const QString key = before->text(QStringLiteral("送货单日期")).trimmed();
        QString prefix;
        if (numbering.rule == NumberingRule::MonthlyRestart ||
            numbering.rule == NumberingRule::DailyRestart) {
            // The period the counter counts is its key, until the next number restarts it.
            if (key.isEmpty())
                return;
            prefix = key;
        } else {
            // With the other rules the prefix is what NumberPrefix gives for today, so only
            // numbers of the current period are compared.
            prefix = NumberPrefix(numbering, Clock::today());
        }

        std::optional<qint64> highest;
        QString highestNumber;
        // The prefix length is counted in code points (toUcs4) rather than QString's UTF-16 units,
        // so a character outside the BMP counts as one, as SQL substr counts characters.
        for (const Row& r :
             m_db.rows(QStringLiteral("SELECT 送货单号 FROM shd WHERE substr(送货单号, 1, :n) = :p"),
                       {{QStringLiteral("n"), static_cast<int>(prefix.toUcs4().size())},
                        {QStringLiteral("p"), prefix}})) {
            const QString number = r.text(QStringLiteral("送货单号"));
            // Numbers for which SequenceOf returns nothing are skipped; of the rest, the highest
            // sequence and the number it came from are kept.
            const std::optional<qint64> seq = SequenceOf(number, prefix);
            if (seq && (!highest || *seq > *highest)) {
                highest = seq;
                highestNumber = number;
            }
        }
        if (!highest)
            return;
        // Read again after the notes: a note saved meanwhile has moved the counter on by now.
        const std::optional<Row> after = counterRow();
        // If the counter row is gone or its key changed between the two reads, it now counts a
        // different period, so the highest number found no longer applies.
        if (!after || after->text(QStringLiteral("送货单日期")).trimmed() != key)
            return;
        // A negative counter is taken as 0. Example: counter 41 against a highest sequence of 42
        // is reported; a counter of 42 passes.
        const qint64 next = std::max<qint64>(0, after->integer(QStringLiteral("送货单号")));
        if (next >= *highest)
            return;
        add(ConsistencyRule::CounterBehind, QStringLiteral("djno"),
            QStringLiteral("送货单号计数器（%1）落后于本期已用的最大单号，开单时会遇到“单号已使用”。")
                .arg(next),
            {QStringLiteral("计数器 %1，期间 %2，最大单号 %3")
                 .arg(next)
                 .arg(prefix.isEmpty() ? QStringLiteral("(无前缀)") : prefix, highestNumber)});
    }

    // Each debt and stock figure equals the sum of its ledger entries (an empty figure is 0). A
    // key with entries but no row any more counts as a row holding 0.
    void figureAgainstLedger(ledger::Figure f) {
        // Without trfp_ledger there are no entries to compare with, so nothing is reported.
        if (!m_db.hasTable(QStringLiteral("trfp_ledger")))
            return;
        const QString table = ledger::tableOf(f);
        const QString column = SqlDialect::quoteIdentifier(ledger::columnOf(f));
        const QString key = SqlDialect::quoteIdentifier(ledger::keyOf(f));
        // UNION ALL stacks the figure rows and the ledger entries, each adding to only one of the
        // two sums, and GROUP BY merges them by key. A null figure counts as 0, and a key found
        // only in the ledger gets f = 0. Example: stock 5 with entries +8 and −2 gives f 5 and l
        // 6, so that key is listed. The 0.000001 tolerance absorbs floating error.
        const QList<Row> rows = m_db.rows(
            QStringLiteral("SELECT k, SUM(f) AS f, SUM(l) AS l FROM ("
                           " SELECT %1 AS k, COALESCE(%2, 0) AS f, 0 AS l FROM %3"
                           " UNION ALL SELECT 键 AS k, 0 AS f, 变动 AS l FROM trfp_ledger WHERE 表 = :t"
                           ") u GROUP BY k HAVING ABS(SUM(f) - SUM(l)) > 0.000001 ORDER BY k")
                .arg(key, column, table),
            {{QStringLiteral("t"), table}});
        if (rows.isEmpty())
            return;
        QStringList listed;
        // 'g' with 15 significant digits prints 5 as "5" and drops the float noise that longer
        // output would show.
        for (const Row& r : rows)
            listed << QStringLiteral("%1：%2 %3，账目合计 %4")
                          .arg(shown(r.value(QStringLiteral("k"))), ledger::columnOf(f))
                          .arg(r.num(QStringLiteral("f")), 0, 'g', 15)
                          .arg(r.num(QStringLiteral("l")), 0, 'g', 15);
        add(ConsistencyRule::FigureLedger, table,
            f == ledger::Figure::Debt
                ? QStringLiteral("客户的上欠金额与其变动记录之和不符（在程序之外被改过或写了一半）。")
                : QStringLiteral("%1的库存与其变动记录之和不符（在程序之外被改过或写了一半）。")
                      .arg(f == ledger::Figure::GoodsStock ? QStringLiteral("商品") : QStringLiteral("原料")),
            listed);
    }

    Db& m_db;
    ConsistencyReport m_report;
};

} // namespace

// Each description is followed by its rows, each indented by four spaces.
QStringList ConsistencyReport::lines() const {
    QStringList out;
    for (const ConsistencyProblem& p : problems) {
        out << p.description;
        for (const QString& r : p.rows)
            out << QStringLiteral("    ") + r;
    }
    return out;
}

// A fresh Checker is built for every call, so a report never carries problems from an earlier run.
ConsistencyReport CheckConsistency(Db& db) {
    return Checker(db).run();
}
