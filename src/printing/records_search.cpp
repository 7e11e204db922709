/*
 * Builds the SQL behind the records page's lists over table shd: the newest notes, every note, the
 * typed search with its field filters, and the product search through a join to shdsp. It also
 * builds the pick-list values and wraps any list for sorting or summing. Each builder returns a
 * Statement of SQL text plus named parameters, so typed text only ever reaches the database as a
 * bound value. Column names are quoted through SqlDialect, and Sorted and ListSums take a column
 * only if ListColumns holds it. Both wrap the given list as a subquery named listed and pass its
 * parameters on, so they work the same on any of the four lists.
 */
#include "printing/records_search.h"

#include "platform/short_date.h"

namespace records {

namespace {

QString quoted(const QString& column) {
    return SqlDialect::quoteIdentifier(column);
}

// The table prefix is needed when shd is joined, where 送货单号 would otherwise be ambiguous.
QString selectList(const QString& table = QString()) {
    QStringList cols;
    for (const QString& c : ListColumns())
        cols << (table.isEmpty() ? quoted(c) : table + QLatin1Char('.') + quoted(c));
    return cols.join(QStringLiteral(", "));
}

} // namespace

// The order here is the column order of every list's select, and the set doubles as the allow-list
// for sort and sum columns.
const QStringList& ListColumns() {
    static const QStringList columns = {
        QStringLiteral("psid"),     QStringLiteral("状态"),     QStringLiteral("日期"),
        QStringLiteral("日期2"),    QStringLiteral("送货单号"), QStringLiteral("客户名称"),
        QStringLiteral("上欠金额"), QStringLiteral("总金额"),   QStringLiteral("本次收款"),
        QStringLiteral("累计欠款"), QStringLiteral("签回人员"), QStringLiteral("签回时间"),
        QStringLiteral("送货车牌"), QStringLiteral("送货地址"), QStringLiteral("收款方式"),
        QStringLiteral("发货方式"), QStringLiteral("联系电话"), QStringLiteral("开票方式"),
        QStringLiteral("业务员"),   QStringLiteral("录入人员"), QStringLiteral("录入时间"),
        QStringLiteral("开单人员"), QStringLiteral("客户编号"), QStringLiteral("订单号码"),
        QStringLiteral("备注"),     QStringLiteral("大写金额")};
    return columns;
}

const QStringList& SearchedColumns() {
    static const QStringList columns = {
        QStringLiteral("日期"),     QStringLiteral("送货单号"), QStringLiteral("客户名称"),
        QStringLiteral("状态"),     QStringLiteral("签回人员"), QStringLiteral("送货车牌"),
        QStringLiteral("送货地址"), QStringLiteral("联系电话"), QStringLiteral("开单人员"),
        QStringLiteral("业务员"),   QStringLiteral("录入人员"), QStringLiteral("备注")};
    return columns;
}

// NULLS LAST puts notes without a 日期2 after all dated ones; equal dates fall back to 送货单号
// descending, and the dialect appends the row limit.
Statement NewestQuery(const SqlDialect& dialect, int count) {
    return {QStringLiteral("SELECT ") + selectList() +
                QStringLiteral(" FROM shd ORDER BY \"日期2\" DESC NULLS LAST, \"送货单号\" DESC") +
                dialect.limit(count),
            {}};
    // By the real date: a hand-typed 日期 text ("2026年3月5日") would sort among the wrong days.
}

Statement AllQuery() {
    return {QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM shd ORDER BY \"送货单号\" DESC"),
            {}};
}
// An unknown or empty column returns the list untouched, so no unlisted name reaches the SQL.
// NULLS FIRST on ascending and NULLS LAST on descending both treat an empty value as the smallest.
// An inner ORDER BY or limit stays inside the subquery.
Statement Sorted(const Statement& list, const QString& column, Qt::SortOrder order) {
    if (column.isEmpty() || !ListColumns().contains(column))
        return list;
    // An empty value sorts as the smallest on either database (the server would put it last).
    const QString direction =
        order == Qt::AscendingOrder ? QStringLiteral(" ASC NULLS FIRST") : QStringLiteral(" DESC NULLS LAST");
    return {QStringLiteral("SELECT * FROM (") + list.sql + QStringLiteral(") AS listed ORDER BY ") +
                quoted(column) + direction + QStringLiteral(", \"送货单号\" DESC"),
            list.params};
}

// Each value is rounded to four places as a whole number before summing, so fractions add exactly:
// 12.345 and 0.5 give 123450 + 5000 = 128450. COALESCE turns the sum of an empty list into 0. No
// valid column means an empty hash and no query.
QHash<QString, qint64> ListSums(Db& db, const Statement& list, const QStringList& columns) {
    QHash<QString, qint64> sums;
    QStringList parts;
    for (const QString& c : columns) {
        if (!ListColumns().contains(c))
            continue;
        parts << QStringLiteral("COALESCE(SUM(CAST(ROUND(") + quoted(c) +
                     QStringLiteral(" * 10000) AS BIGINT)), 0)");
    }
    if (parts.isEmpty())
        return sums;
    const Row r = db.first(QStringLiteral("SELECT ") + parts.join(QStringLiteral(", ")) +
                               QStringLiteral(" FROM (") + list.sql + QStringLiteral(") AS listed"),
                           list.params);
    int i = 0;
    // Skipping the same invalid columns as the first loop keeps index i in step with the order of
    // the aggregate expressions.
    for (const QString& c : columns) {
        if (!ListColumns().contains(c))
            continue;
        sums.insert(c, r.record().value(i++).toLongLong());
    }
    return sums;
}

Statement SearchQuery(const SqlDialect& dialect, const SearchFilters& f) {
    Statement q;
    QStringList searched;
    for (const QString& c : SearchedColumns())
        searched << quoted(c);
    // The text condition is always present, so the WHERE clause is never empty even when every box
    // is blank.
    QStringList where = {dialect.forPatternsOf(f.text).anyLikeNoCase(searched, QStringLiteral("k"))};
    q.params.insert(QStringLiteral("k"), SqlDialect::containsPattern(f.text));

    // A date condition is added only when both ends are filled and both parse; otherwise the range
    // is ignored entirely rather than half applied.
    if (!f.dateFrom.trimmed().isEmpty() && !f.dateTo.trimmed().isEmpty()) {
        const std::optional<QDate> from = ShortDate::parse(f.dateFrom);
        const std::optional<QDate> to = ShortDate::parse(f.dateTo);
        if (from && to) {
            // The day after the last day as an open end, so a stored time of day on the last
            // day still counts.
            where << QStringLiteral("\"日期2\" >= :d1 AND \"日期2\" < :d2");
            q.params.insert(QStringLiteral("d1"), *from);
            q.params.insert(QStringLiteral("d2"), to->addDays(1));
        }
    }
    const std::pair<const QString*, const char*> filters[] = {{&f.customer, "客户名称"},
                                                              {&f.state, "状态"},
                                                              {&f.signedBy, "签回人员"},
                                                              {&f.salesman, "业务员"},
                                                              {&f.payment, "收款方式"}};
    int n = 0;
    for (const auto& [value, column] : filters) {
        if (value->isEmpty())
            continue;
        // Parameters are numbered only for filled filters: with customer and salesman set, 客户名称
        // binds f0 and 业务员 binds f1.
        const QString p = QStringLiteral("f%1").arg(n++);
        where << dialect.forPatternsOf(*value).likeNoCase(quoted(QString::fromUtf8(column)), p);
        q.params.insert(p, SqlDialect::containsPattern(*value));
    }
    q.sql = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM shd WHERE ") +
            where.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY \"送货单号\" DESC");
    return q;
}

// The inner join drops notes without lines and repeats a note for every line that matches.
Statement ProductQuery(const SqlDialect& dialect, const QString& text) {
    Statement q;
    q.sql = QStringLiteral("SELECT ") + selectList(QStringLiteral("shd")) +
            QStringLiteral(" FROM shd INNER JOIN shdsp ON shdsp.\"送货单号\" = shd.\"送货单号\" WHERE ") +
            dialect.forPatternsOf(text).anyLikeNoCase({QStringLiteral("shdsp.\"商品编号\""),
                                                       QStringLiteral("shdsp.\"名称\""),
                                                       QStringLiteral("shdsp.\"规格型号\"")},
                                                      QStringLiteral("p")) +
            QStringLiteral(" ORDER BY shd.\"送货单号\" DESC");
    q.params.insert(QStringLiteral("p"), SqlDialect::containsPattern(text));
    return q;
}

QStringList DistinctValues(Db& db, const QString& column) {
    QStringList out;
    const QString c = quoted(column);
    // Null and empty values are left out of the pick list; the row is read back by the unquoted
    // column name.
    for (const Row& r :
         db.rows(QStringLiteral("SELECT DISTINCT ") + c + QStringLiteral(" FROM shd WHERE ") + c +
                 QStringLiteral(" IS NOT NULL AND ") + c + QStringLiteral(" <> '' ORDER BY ") + c))
        out << r.text(column);
    return out;
}

} // namespace records
