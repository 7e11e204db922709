#include "statistics/profit.h"

#include <QDate>
#include <optional>

#include "platform/short_date.h"
#include "printing/records_search.h"

namespace profit {
namespace {

// expr rounded to places decimals, a half going to the even neighbour, as stock rounds the loose
// pieces: a value within binary noise of a half counts as the half.
QString halfEven(const SqlDialect& d, const QString& expr, int places) {
    int scale = 1;
    for (int i = 0; i < places; ++i)
        scale *= 10;
    const QString scaled = QStringLiteral("((%1) * %2)").arg(expr).arg(scale);
    const QString nearest = d.roundMoney(scaled, 0);
    return QStringLiteral("((CASE WHEN ABS(ABS(%1 - %2) - 0.5) <= 0.000000001 AND ABS(%2) % 2 = 1"
                          " THEN %2 + CASE WHEN %1 > %2 THEN 1 ELSE -1 END ELSE %2 END) / %3)")
        .arg(scaled, nearest)
        .arg(scale);
}

// The quantity a line moves: 数量 plus 散数 ÷ 单位数量 to two decimals; loose pieces without a
// usable 单位数量 count as none; a line with neither moves nothing (empty).
QString lineQuantity(const SqlDialect& d) {
    const QString loose =
        QStringLiteral("CASE WHEN shdsp.\"散数\" IS NOT NULL AND shdsp.\"单位数量\" IS NOT NULL AND "
                       "shdsp.\"单位数量\" <> 0 THEN ") +
        halfEven(d, QStringLiteral("shdsp.\"散数\" / shdsp.\"单位数量\""), 2) + QStringLiteral(" ELSE 0 END");
    return QStringLiteral("(CASE WHEN shdsp.\"数量\" IS NULL AND shdsp.\"散数\" IS NULL THEN NULL"
                          " ELSE COALESCE(shdsp.\"数量\", 0) + ") +
           loose + QStringLiteral(" END)");
}

// What a line earned: 金额 − 进价 × q, of which the returned share R of q earns nothing. Empty
// when the line has no amount, no quantity or no purchase price.
QString lineProfit(const SqlDialect& d) {
    const QString q = lineQuantity(d);
    const QString cost = QStringLiteral("pr.\"进价\"");
    const QString earned =
        QStringLiteral("(shdsp.\"金额\" - ") + cost + QStringLiteral(" * ") + q + QLatin1Char(')');
    return QStringLiteral("CASE WHEN shdsp.\"金额\" IS NULL OR ") + cost + QStringLiteral(" IS NULL OR ") +
           q + QStringLiteral(" IS NULL THEN NULL WHEN r.\"数量\" IS NULL OR r.\"数量\" = 0 THEN ") + earned +
           QStringLiteral(" WHEN ") + q + QStringLiteral(" = 0 THEN NULL ELSE ") + earned +
           QStringLiteral(" * (") + q + QStringLiteral(" - r.\"数量\") / ") + q + QStringLiteral(" END");
}

void contains(const SqlDialect& d, const QString& value, const QString& column, const QString& param,
              QStringList* where, Params* params) {
    if (value.isEmpty())
        return;
    *where << d.forPatternsOf(value).likeNoCase(column, param);
    params->insert(param, SqlDialect::containsPattern(value));
}

// The notes with their lines, each line with its returns and its purchase price, and the
// filters: everything after the select list.
Statement body(const SqlDialect& d, const Filters& f) {
    Statement s;
    QStringList where = {QStringLiteral("shd.\"状态\" IS NOT NULL"),
                         QStringLiteral("shd.\"状态\" <> '已作废'"),
                         QStringLiteral("shd.\"状态\" <> '未打印'")};
    // Either end alone limits its side; the day after the last day as an open end, so a time of
    // day stored on the last day still counts.
    if (const std::optional<QDate> from = ShortDate::parse(f.dateFrom)) {
        where << QStringLiteral("shd.\"日期2\" >= :d1");
        s.params.insert(QStringLiteral("d1"), *from);
    }
    if (const std::optional<QDate> to = ShortDate::parse(f.dateTo)) {
        where << QStringLiteral("shd.\"日期2\" < :d2");
        s.params.insert(QStringLiteral("d2"), to->addDays(1));
    }
    contains(d, f.customer, QStringLiteral("shd.\"客户名称\""), QStringLiteral("kh"), &where, &s.params);
    contains(d, f.plate, QStringLiteral("shd.\"送货车牌\""), QStringLiteral("cp"), &where, &s.params);
    contains(d, f.state, QStringLiteral("shd.\"状态\""), QStringLiteral("zt"), &where, &s.params);
    contains(d, f.salesman, QStringLiteral("shd.\"业务员\""), QStringLiteral("yw"), &where, &s.params);

    // The audited returns of each (note, goods code) added up, so that two return lines give one
    // row with their sum, and put on the first line of that code in the note only. That line is
    // looked up by the note's number (a handful of lines), never by the code, which a busy
    // product has on thousands of lines: the code is compared through COALESCE, which no index
    // serves. The list meets them by number and code, which the embedded database indexes on the
    // fly.
    const QString returns = QStringLiteral(
        "SELECT t.\"送货单号\", t.\"商品编号\", MIN(l.spid) AS spid, t.\"数量\" FROM ("
        "SELECT thd.\"送货单号\", thd.\"商品编号\", SUM(thd.\"数量\") AS \"数量\""
        " FROM thd INNER JOIN thm ON thm.\"单据编号\" = thd.\"单据编号\""
        " WHERE thm.\"状态\" = '已审核' AND thd.\"送货单号\" IS NOT NULL AND thd.\"商品编号\" IS NOT NULL"
        " GROUP BY thd.\"送货单号\", thd.\"商品编号\") t"
        " INNER JOIN shdsp l ON l.\"送货单号\" = t.\"送货单号\" AND COALESCE(l.\"商品编号\", '') = "
        "t.\"商品编号\""
        " GROUP BY t.\"送货单号\", t.\"商品编号\", t.\"数量\"");
    // One purchase price per code: the material's where it has one, else the goods'; a code kept
    // twice in a table still gives one price.
    const QString none = QStringLiteral("CAST(NULL AS ") + d.doubleType() + QLatin1Char(')');
    const QString prices =
        QStringLiteral("SELECT \"商品编号\", COALESCE(MAX(m), MAX(g)) AS \"进价\" FROM ("
                       "SELECT \"商品编号\", \"进价\" AS m, %1 AS g FROM sp WHERE \"进价\" IS NOT NULL"
                       " UNION ALL SELECT \"商品编号\", %1, \"进价\" FROM cp WHERE \"进价\" IS NOT NULL) p"
                       " GROUP BY \"商品编号\"")
            .arg(none);
    s.sql =
        QStringLiteral(" FROM shd LEFT JOIN shdsp ON shdsp.\"送货单号\" = shd.\"送货单号\" LEFT JOIN (") +
        returns +
        QStringLiteral(") r ON r.\"送货单号\" = shdsp.\"送货单号\" AND r.\"商品编号\" = shdsp.\"商品编号\""
                       " AND r.spid = shdsp.spid LEFT JOIN (") +
        prices + QStringLiteral(") pr ON pr.\"商品编号\" = shdsp.\"商品编号\" WHERE ") +
        where.join(QStringLiteral(" AND "));
    return s;
}

} // namespace

const QStringList& ResultColumns() {
    static const QStringList columns = {
        QStringLiteral("日期2"),    QStringLiteral("送货单号"), QStringLiteral("客户名称"),
        QStringLiteral("送货车牌"), QStringLiteral("业务员"),   QStringLiteral("状态"),
        QStringLiteral("商品编号"), QStringLiteral("名称"),     QStringLiteral("数量"),
        QStringLiteral("退货数量"), QStringLiteral("售价"),     QStringLiteral("折扣"),
        QStringLiteral("进价"),     QStringLiteral("利润")};
    return columns;
}

QString InvalidDateBox(const Filters& filters) {
    if (!filters.dateFrom.trimmed().isEmpty() && !ShortDate::parse(filters.dateFrom))
        return QStringLiteral("日期从");
    if (!filters.dateTo.trimmed().isEmpty() && !ShortDate::parse(filters.dateTo))
        return QStringLiteral("到");
    return {};
}

Statement Query(const SqlDialect& dialect, const Filters& filters) {
    Statement s = body(dialect, filters);
    s.sql =
        QStringLiteral("SELECT shd.\"日期2\", shd.\"送货单号\", shd.\"客户名称\", shd.\"送货车牌\","
                       " shd.\"业务员\", shd.\"状态\", shdsp.\"商品编号\", shdsp.\"名称\", shdsp.\"数量\","
                       " r.\"数量\" AS \"退货数量\", shdsp.\"售价\", shdsp.\"折扣\","
                       " pr.\"进价\", ") +
        lineProfit(dialect) + QStringLiteral(" AS \"利润\"") + s.sql +
        QStringLiteral(" ORDER BY shd.\"送货单号\", shdsp.spid NULLS FIRST, shd.\"客户名称\"");
    return s;
}

QHash<QString, qint64> Sums(Db& db, const Filters& filters) {
    const Statement s = body(db.dialect(), filters);
    const auto sum = [](const QString& expr) {
        return QStringLiteral("COALESCE(SUM(CAST(ROUND((") + expr +
               QStringLiteral(") * 10000) AS BIGINT)), 0)");
    };
    const Row r = db.first(QStringLiteral("SELECT ") + sum(QStringLiteral("shdsp.\"数量\"")) +
                               QStringLiteral(", ") + sum(QStringLiteral("r.\"数量\"")) +
                               QStringLiteral(", ") + sum(lineProfit(db.dialect())) + s.sql,
                           s.params);
    return {{QStringLiteral("数量"), r.record().value(0).toLongLong()},
            {QStringLiteral("退货数量"), r.record().value(1).toLongLong()},
            {QStringLiteral("利润"), r.record().value(2).toLongLong()}};
}

QStringList PickListValues(Db& db, PickList list) {
    switch (list) {
    case PickList::Customers:
        return records::DistinctValues(db, QStringLiteral("客户名称"));
    case PickList::Plates:
        return records::DistinctValues(db, QStringLiteral("送货车牌"));
    case PickList::Salesmen:
        return records::DistinctValues(db, QStringLiteral("业务员"));
    case PickList::States:
        break;
    }
    return records::DistinctValues(db, QStringLiteral("状态"));
}

} // namespace profit
