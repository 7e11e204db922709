#include "data/ledger.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "data/db.h"
#include "data/sql_dialect.h"

namespace ledger {
namespace {

// A key as a hash key; an empty (NULL) name is kept apart from the empty text.
const QString kNullKey = QStringLiteral("\x01");

QString hashKey(const QVariant& v) {
    return v.isNull() ? kNullKey : v.toString();
}

bool isZero(double d) {
    return std::abs(d) < 1e-9;
}

} // namespace

QString tableOf(Figure f) {
    switch (f) {
    case Figure::Debt:
        return QStringLiteral("cust");
    case Figure::GoodsStock:
        return QStringLiteral("cp");
    case Figure::MaterialStock:
        return QStringLiteral("sp");
    }
    return {};
}

QString columnOf(Figure f) {
    return f == Figure::Debt ? QStringLiteral("上欠金额") : QStringLiteral("库存");
}

QString keyOf(Figure f) {
    return f == Figure::Debt ? QStringLiteral("客户名称") : QStringLiteral("商品编号");
}

std::optional<Figure> figureOfTable(const QString& table) {
    for (Figure f : {Figure::Debt, Figure::GoodsStock, Figure::MaterialStock})
        if (table.compare(tableOf(f), Qt::CaseInsensitive) == 0)
            return f;
    return std::nullopt;
}

void record(Transaction& tx, Figure f, const QVariant& key, double delta, const QString& source,
            const QString& number, int rows) {
    const double total = delta * rows;
    if (isZero(total))
        return;
    tx.db().exec(
        QStringLiteral("INSERT INTO trfp_ledger (时间, 表, 键, 变动, 来源, 单号)"
                       " VALUES (:t, :tab, :k, :d, :s, :n)"),
        {{QStringLiteral("t"), QDateTime::currentDateTime()},
         {QStringLiteral("tab"), tableOf(f)},
         {QStringLiteral("k"), key.isNull() ? QVariant(QMetaType::fromType<QString>()) : key.toString()},
         {QStringLiteral("d"), total},
         {QStringLiteral("s"), source},
         {QStringLiteral("n"), number.isNull() ? QString(QLatin1String("")) : number}});
}

int move(Transaction& tx, Figure f, const QVariant& key, double delta, const QString& source,
         const QString& number) {
    if (isZero(delta))
        return 0;
    const QString column = SqlDialect::quoteIdentifier(columnOf(f));
    const int rows = tx.db().exec(QStringLiteral("UPDATE %1 SET %2 = COALESCE(%2, 0) + :d WHERE %3 = :k")
                                      .arg(tableOf(f), column, SqlDialect::quoteIdentifier(keyOf(f))),
                                  {{QStringLiteral("d"), delta}, {QStringLiteral("k"), key}});
    record(tx, f, key, delta, source, number, rows);
    return rows;
}

void forget(Transaction& tx, Figure f) {
    tx.db().exec(QStringLiteral("DELETE FROM trfp_ledger WHERE 表 = :t"),
                 {{QStringLiteral("t"), tableOf(f)}});
}

Snapshot::Snapshot(Transaction& tx, Figure f, std::optional<QVariant> onlyKey)
    : m_figure(f), m_only(std::move(onlyKey)) {
    // On the server the rows are locked before anything is read: a workstation that moved one
    // of these figures and has not committed yet holds the row, and its entry may carry an id
    // below the newest one visible now. Once the lock is ours every earlier move of these
    // figures has committed with its entry, so the figures read and the newest entry agree, and
    // no other workstation moves them until this transaction ends.
    m_before = read(tx, true);
    m_lastEntry = tx.db().scalar(QStringLiteral("SELECT MAX(id) FROM trfp_ledger")).toLongLong();
}

Snapshot::Snapshot(Transaction& tx, Figure f, const QString& rowKey, const QVariantList& rows)
    : m_figure(f), m_rowKey(rowKey), m_rows(rows) {
    m_before = read(tx, true);
}

QHash<QString, double> Snapshot::read(Transaction& tx, bool lock) {
    Db& db = tx.db();
    const QString key = SqlDialect::quoteIdentifier(keyOf(m_figure));
    const QString select = QStringLiteral("SELECT %1 AS k, COALESCE(%2, 0) AS f FROM %3")
                               .arg(key, SqlDialect::quoteIdentifier(columnOf(m_figure)), tableOf(m_figure));
    // Locked rows are taken in the order of their key, as every other workstation takes them.
    const QString forUpdate =
        lock ? QStringLiteral(" ORDER BY %1").arg(key) + db.dialect().forUpdate() : QString();
    QHash<QString, double> out;
    const auto add = [&](const QList<Row>& rows) {
        for (const Row& r : rows) {
            const QVariant k = r.value(QStringLiteral("k"));
            out[hashKey(k)] += r.value(QStringLiteral("f")).toDouble();
            m_keys.insert(hashKey(k), k);
        }
    };
    if (!m_rowKey.isEmpty()) {
        // A few hundred rows at a time: both databases limit the values of one statement.
        constexpr qsizetype kChunk = 500;
        for (qsizetype from = 0; from < m_rows.size(); from += kChunk) {
            QStringList holders;
            Params params;
            for (qsizetype i = from; i < qMin(m_rows.size(), from + kChunk); ++i) {
                holders << QStringLiteral(":r%1").arg(i - from);
                params.insert(QStringLiteral("r%1").arg(i - from), m_rows.at(i));
            }
            add(db.rows(select + QStringLiteral(" WHERE %1 IN (%2)").arg(m_rowKey, holders.join(u',')) +
                            forUpdate,
                        params));
        }
        return out;
    }
    QString sql = select;
    Params params;
    if (m_only) {
        sql += QStringLiteral(" WHERE %1 = :k").arg(key);
        params.insert(QStringLiteral("k"), *m_only);
    }
    add(db.rows(sql + forUpdate, params));
    return out;
}

void Snapshot::record(Transaction& tx, const QString& source, const QString& number) {
    const QHash<QString, double> after = read(tx, false);
    QStringList keys = m_keys.keys();
    std::sort(keys.begin(), keys.end());
    for (const QString& k : std::as_const(keys)) {
        double delta = after.value(k) - m_before.value(k);
        if (isZero(delta))
            continue;
        if (!m_rowKey.isEmpty()) {
            // Plain statements on rows held under lock: the whole difference is this write's.
            ledger::record(tx, m_figure, m_keys.value(k), delta, source, number);
            continue;
        }
        // What the write itself already entered (a nested writer that keeps the ledger) counts.
        const QVariant key = m_keys.value(k);
        Params p{{QStringLiteral("t"), tableOf(m_figure)}, {QStringLiteral("last"), m_lastEntry}};
        if (!key.isNull())
            p.insert(QStringLiteral("k"), key.toString());
        delta -= tx.db()
                     .scalar(QStringLiteral("SELECT COALESCE(SUM(变动), 0) FROM trfp_ledger"
                                            " WHERE 表 = :t AND id > :last AND ") +
                                 (key.isNull() ? QStringLiteral("键 IS NULL") : QStringLiteral("键 = :k")),
                             p)
                     .toDouble();
        ledger::record(tx, m_figure, key, delta, source, number);
    }
    m_before = after;
    if (m_rowKey.isEmpty())
        m_lastEntry = tx.db().scalar(QStringLiteral("SELECT MAX(id) FROM trfp_ledger")).toLongLong();
}

} // namespace ledger
