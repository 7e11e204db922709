#include "delivery/note_line_columns.h"

QList<DataGridColumn> NoteLineColumns() {
    const std::pair<const char*, int> designed[] = {
        {"订单号码", 80}, {"商品编号", 110}, {"名称", 150},   {"产地", 60},     {"类别", 60},     {"规格型号", 110},
        {"颜色", 55},     {"单位", 50},      {"数量", 70},    {"售价", 70},     {"散数", 55},     {"散数单价", 70},
        {"折扣", 55},     {"税率", 55},      {"含税单价", 70}, {"税额", 70},     {"金额", 90},     {"备注", 120},
        {"单位数量", 70}, {"散数单位", 70},  {"其它1", 70},   {"其它2", 70},    {"其它3", 70},    {"货号", 70},
        {"长", 55},       {"宽", 55},        {"高", 55},      {"面积", 60},
    };
    QList<DataGridColumn> cols;
    for (const auto& [field, width] : designed) {
        DataGridColumn c;
        c.field = QString::fromUtf8(field);
        c.width = width;
        if (c.field == QStringLiteral("单位数量") || c.field == QStringLiteral("散数单位") || c.field == QStringLiteral("货号"))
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

DataGridColumn* findColumn(QList<DataGridColumn>& columns, const QString& field) {
    for (DataGridColumn& c : columns)
        if (c.field == field)
            return &c;
    return nullptr;
}
