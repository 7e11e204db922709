/*
 * Describes the two stock alert lists over the table sp: their titles, the limit column each
 * compares with, the columns shown, and the query that picks the rows. AlertQuery takes the limit
 * from AlertLimitColumn, so the title, the limit and the condition always change together.
 */
#include "purchasing/stock_alerts.h"

#include "data/sql_dialect.h"

namespace purchasing {

QString AlertTitle(AlertList list) {
    return list == AlertList::BelowLower ? QStringLiteral("低于库存下限产品")
                                         : QStringLiteral("高于库存上限产品");
}

QString AlertLimitColumn(AlertList list) {
    return list == AlertList::BelowLower ? QStringLiteral("库存下限") : QStringLiteral("库存上限");
}

const QStringList& AlertColumns() {
    static const QStringList c = {
        QStringLiteral("商品编号"), QStringLiteral("名称"), QStringLiteral("规格型号"),
        QStringLiteral("单位"),     QStringLiteral("库存"), QStringLiteral("库存下限"),
        QStringLiteral("库存上限"), QStringLiteral("售价"), QStringLiteral("进价"),
        QStringLiteral("折扣"),     QStringLiteral("类别"), QStringLiteral("产地")};
    return c;
}

Statement AlertQuery(AlertList list) {
    // A null limit makes the comparison null: the material is not listed.
    const QString stock = QStringLiteral("COALESCE(\"库存\", 0)");
    QStringList select;
    for (const QString& c : AlertColumns())
        select << (c == QStringLiteral("库存") ? stock + QStringLiteral(" AS \"库存\"")
                                               : SqlDialect::quoteIdentifier(c));
    const QString limit = SqlDialect::quoteIdentifier(AlertLimitColumn(list));
    const QString condition = list == AlertList::BelowLower ? stock + QStringLiteral(" < ") + limit
                                                            : stock + QStringLiteral(" > ") + limit;
    // Sorted by 类别 with empty categories first, then by 商品编号 and 编号; the query binds no
    // parameters.
    return {QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
                QStringLiteral(" FROM sp WHERE ") + condition +
                QStringLiteral(" ORDER BY \"类别\" NULLS FIRST, \"商品编号\", \"编号\""),
            {}};
}

} // namespace purchasing
