/*
 * Builds the supplier finder's SQL: the full list, or for non-empty text a case-insensitive
 * contains match on five columns, all sharing the one bound parameter t.
 */
#include "masterdata/supplier_finder.h"

bool SupplierFinderTakes(const QString& mode) {
    return mode == SupplierFinderMode::goodsPurchase || mode == SupplierFinderMode::materialReceipt;
}

Statement SupplierFinderAll() {
    // DISTINCT appears only here, so identical rows collapse in the full list but not in search
    // results.
    return {QStringLiteral("SELECT DISTINCT 编号, 名称, 地址, 电话 FROM gys ORDER BY 编号, 名称"), {}};
}

Statement SupplierFinderSearch(const SqlDialect& dialect, const QString& text) {
    if (text.isEmpty())
        return SupplierFinderAll();
    const SqlDialect d = dialect.forPatternsOf(text);
    return {QStringLiteral("SELECT 编号, 名称, 地址, 电话 FROM gys WHERE %1 ORDER BY 编号, 名称")
                .arg(d.anyLikeNoCase({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("地址"),
                                      QStringLiteral("电话"), QStringLiteral("拼音")},
                                     QStringLiteral("t"))),
            {{QStringLiteral("t"), SqlDialect::containsPattern(text)}}};
}
