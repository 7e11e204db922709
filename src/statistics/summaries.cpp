/*
 * Builds the SQL for the delivery summaries from a fixed table of report types. side() writes one
 * half of the query, delivery lines or return lines, and Query() joins both halves with UNION ALL
 * inside an outer select that keeps only the ResultColumns names and orders the rows. Sums() reads
 * the same filtered halves again and totals quantity and amount as integers. The FROM and WHERE
 * text and its parameters come from statement::FilteredSides, so every part is filtered alike.
 */
#include "statistics/summaries.h"

namespace summaries {
namespace {

// Every Chinese literal here goes through UTF-8 decoding, so the source bytes must stay UTF-8.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Quotes a column name through the dialect, so names in CJK text reach the server as identifiers.
QString q(const char* name) {
    return SqlDialect::quoteIdentifier(u(name));
}

// The first column on either side: the notes give the key, the returns their customer (the
// product summary: the returned product).
QString keyOf(Key key, bool deliveries) {
    switch (key) {
    case Key::Customer:
        return deliveries ? QStringLiteral("shd.\"客户名称\"") : QStringLiteral("thm.\"客户名称\"");
    case Key::Plate:
        return deliveries ? QStringLiteral("shd.\"送货车牌\"") : QStringLiteral("thm.\"客户名称\"");
    case Key::Salesman:
        return deliveries ? QStringLiteral("shd.\"业务员\"") : QStringLiteral("thm.\"客户名称\"");
    case Key::Product:
        return deliveries ? QStringLiteral("shdsp.\"名称\"") : QStringLiteral("thd.\"名称\"");
    case Key::None:
        break;
    }
    // Key::None gives an empty text; side() never asks for it, because it checks the key first.
    return {};
}

// One side's select list and grouping. Both sides give each column the same type, so the server
// combines them without guessing.
QString side(const SqlDialect& d, const ReportType& type, bool deliveries, const QString& fromWhere) {
    // Both halves come from this one function, so their columns line up by position as UNION ALL
    // needs.
    QStringList columns;
    QStringList groups;
    if (type.key != Key::None) {
        const QString key = keyOf(type.key, deliveries);
        // The key is cast to a 250-character text whatever its source, so a plate or salesman on
        // the notes and a customer name on the returns share one column type.
        columns << QStringLiteral("CAST(") + key + QStringLiteral(" AS ") + d.text(250) +
                       QStringLiteral(") AS ") + q("客户名称");
        groups << key;
    }
    if (type.month) {
        const QString month =
            d.yearMonth(deliveries ? QStringLiteral("shd.\"日期2\"") : QStringLiteral("thm.\"日期\""));
        columns << QStringLiteral("CAST(") + month + QStringLiteral(" AS ") + d.text(7) +
                       QStringLiteral(") AS ") + q("月份");
        groups << month;
    } else {
        // Without a month, both halves still give an empty 月份 column, so the outer select can
        // always name it.
        columns << QStringLiteral("CAST('' AS ") + d.text(7) + QStringLiteral(") AS ") + q("月份");
    }
    if (type.product) {
        const QString name = deliveries ? QStringLiteral("shdsp.\"名称\"") : QStringLiteral("thd.\"名称\"");
        columns << QStringLiteral("CAST(") + name + QStringLiteral(" AS ") + d.text(50) +
                       QStringLiteral(") AS ") + q("名称");
        groups << name;
    }
    // The minus sign in front of the return line's table makes each return sum negative, so adding
    // both parts gives the net figure.
    const QString line = deliveries ? QStringLiteral("shdsp.") : QStringLiteral("-thd.");
    for (const char* sum : {"数量", "金额"})
        columns << QStringLiteral("CAST(SUM(") + line + q(sum) + QStringLiteral(") AS ") + d.doubleType() +
                       QStringLiteral(") AS ") + q(sum);
    // part is 0 for notes and 1 for returns. It is never shown, but Query orders by it.
    columns << (deliveries ? QStringLiteral("0") : QStringLiteral("1")) + QStringLiteral(" AS part");
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + fromWhere +
           QStringLiteral(" GROUP BY ") + groups.join(QStringLiteral(", "));
}

// Each entry is name, key, keyTitle, month, product, chart. The four with a month and a product
// are the ones drawn as bars.
const QList<ReportType> kTypes = {
    {u("送货统计报表(客户)"), Key::Customer, u("客户名称"), false, true, false},
    {u("送货统计报表(客户、月份)"), Key::Customer, u("客户名称"), true, true, true},
    {u("送货统计报表(车牌)"), Key::Plate, u("送货车牌"), false, true, false},
    {u("送货统计报表(车牌、月份)"), Key::Plate, u("送货车牌"), true, true, true},
    {u("送货统计报表(业务员)"), Key::Salesman, u("业务员"), false, true, false},
    {u("送货统计报表(业务员、月份)"), Key::Salesman, u("业务员"), true, true, true},
    {u("送货统计报表(月份)"), Key::None, QString(), true, true, true},
    {u("送货统计报表(产品)"), Key::Product, u("产品名称"), true, false, false},
};

} // namespace

const QList<ReportType>& Types() {
    return kTypes;
}

// Returns a pointer into the static table, so it stays valid for the program's life. The first
// name that matches wins.
const ReportType* Find(const QString& name) {
    for (const ReportType& t : kTypes)
        if (t.name == name)
            return &t;
    return nullptr;
}

// This must list the same names, in the same order, as side() builds them, leaving out part. The
// outer select in Query picks these names from the union.
QStringList ResultColumns(const ReportType& type) {
    QStringList out;
    if (type.key != Key::None)
        out << u("客户名称");
    out << u("月份");
    if (type.product)
        out << u("名称");
    out << u("数量") << u("金额");
    return out;
}

Statement Query(const SqlDialect& dialect, const ReportType& type, const statement::Filters& filters) {
    const statement::Sides sides = statement::FilteredSides(dialect, filters, true, true);
    QStringList shown;
    for (const QString& c : ResultColumns(type))
        shown << SqlDialect::quoteIdentifier(c);
    // The first column, the month, notes before returns, then the product; an empty key first.
    QStringList order;
    // NULLS FIRST puts a row whose key or name is NULL ahead of the others, whichever way the
    // server orders NULL by default.
    if (type.key != Key::None)
        order << q("客户名称") + QStringLiteral(" NULLS FIRST");
    if (type.month)
        order << q("月份") + QStringLiteral(" NULLS FIRST");
    order << QStringLiteral("part");
    if (type.product)
        order << q("名称") + QStringLiteral(" NULLS FIRST");
    // Every row counts, also a note's row equal to a return's: UNION ALL, never a distinct union.
    return {QStringLiteral("SELECT ") + shown.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") +
                side(dialect, type, true, sides.deliveries) + QStringLiteral(" UNION ALL ") +
                side(dialect, type, false, sides.returns) + QStringLiteral(") AS parts ORDER BY ") +
                order.join(QStringLiteral(", ")),
            sides.params};
}

// The first flag passed to FilteredSides differs from the one in Query, so the sides are built
// differently for the totals.
QHash<QString, qint64> Sums(Db& db, const statement::Filters& filters) {
    const statement::Sides sides = statement::FilteredSides(db.dialect(), filters, false, true);
    const auto sums = [](bool deliveries) {
        const QString line = deliveries ? QStringLiteral("shdsp.") : QStringLiteral("-thd.");
        QStringList out;
        for (const char* column : {"数量", "金额"})
            out << QStringLiteral("COALESCE(SUM(CAST(ROUND(") + line + q(column) +
                       QStringLiteral(" * 10000) AS BIGINT)), 0) AS ") + q(column);
        return out.join(QStringLiteral(", "));
    };
    const Row r = db.first(QStringLiteral("SELECT SUM(\"数量\"), SUM(\"金额\") FROM (SELECT ") + sums(true) +
                               sides.deliveries + QStringLiteral(" UNION ALL SELECT ") + sums(false) +
                               sides.returns + QStringLiteral(") AS parts"),
                           sides.params);
    // Column 0 is quantity and column 1 is amount, as the outer SUM list puts them.
    return {{u("数量"), r.record().value(0).toLongLong()}, {u("金额"), r.record().value(1).toLongLong()}};
}

} // namespace summaries
