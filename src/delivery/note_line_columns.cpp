/*
 * Builds the goods-line grid columns from a fixed list of field names and widths. For each field
 * it then sets whether the column is hidden, where the 合计 label goes, which columns sum, and which
 * show two decimals. findColumn looks a column up by its field.
 */
#include "delivery/note_line_columns.h"

QList<DataGridColumn> NoteLineColumns() {
    // Up to 金额 the columns fit the page on a 1366-pixel screen beside the customer tree; a
    // 13-digit barcode still shows whole in 商品编号.
    const std::pair<const char*, int> designed[] = {
        {"订单号码", 64}, {"商品编号", 108}, {"名称", 140},    {"产地", 48},  {"类别", 48},  {"规格型号", 90},
        {"颜色", 44},     {"单位", 42},      {"数量", 64},     {"售价", 66},  {"散数", 46},  {"散数单价", 64},
        {"折扣", 46},     {"税率", 46},      {"含税单价", 64}, {"税额", 64},  {"金额", 84},  {"备注", 120},
        {"单位数量", 70}, {"散数单位", 70},  {"其它1", 70},    {"其它2", 70}, {"其它3", 70}, {"货号", 70},
        {"长", 50},       {"宽", 50},        {"高", 50},       {"面积", 60},
    };
    QList<DataGridColumn> cols;
    for (const auto& [field, width] : designed) {
        DataGridColumn c;
        c.field = QString::fromUtf8(field);
        c.width = width;
        // These three are kept as columns but start hidden.
        if (c.field == QStringLiteral("单位数量") || c.field == QStringLiteral("散数单位") ||
            c.field == QStringLiteral("货号"))
            c.visible = false;
        if (c.field == QStringLiteral("规格型号"))
            c.footerLabel = QStringLiteral("合计：");
        if (c.field == QStringLiteral("数量") || c.field == QStringLiteral("金额"))
            c.footer = FooterKind::Sum;
        if (c.field == QStringLiteral("金额") || c.field == QStringLiteral("税额"))
            c.decimals = 2;
        cols.append(c);
    }
    return cols;
}

// Returns the first match as a pointer into the list. Adding to or removing from the list can
// leave that pointer dangling.
DataGridColumn* findColumn(QList<DataGridColumn>& columns, const QString& field) {
    for (DataGridColumn& c : columns)
        if (c.field == field)
            return &c;
    return nullptr;
}
