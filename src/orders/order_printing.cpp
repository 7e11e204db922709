/*
 * Lays out a customer order for printing. It finds the format 客户订单 among the formats of
 * kOtherCategory and loads its template. It fills the header and line datasets from xdm and xdd,
 * adds the seller's name and the customer's phone, and prepares the pages. Each failure comes back
 * as message text, and only a successful call writes *pages.
 */
#include "orders/order_printing.h"

#include "data/settings_record.h"
#include "platform/report/report_engine.h"
#include "printing/report_formats.h"
#include "purchasing/purchase_documents.h"

namespace {
const QString kFormat = QStringLiteral("客户订单");
} // namespace

QString MissingOrderFormatMessage() {
    return QStringLiteral("报表格式“%1”不存在或是空的，请在报表设置中添加。").arg(kFormat);
}

QString PrepareOrderPrintout(Db& db, const SettingsRecord& seller, const QString& number,
                             report::PreparedReport* pages) {
    QList<formats::FormatEntry> listed;
    // Lists that category's formats by 编号, newest first, and lets FindFormat choose among them by
    // name.
    for (const Row& r :
         db.rows(QStringLiteral("SELECT 编号, 报表名称, 类别 FROM bbmc WHERE 类别 = :c ORDER BY 编号 DESC"),
                 {{QStringLiteral("c"), formats::kOtherCategory}}))
        listed.append({r.integer(QStringLiteral("编号")), r.text(QStringLiteral("报表名称")),
                       r.text(QStringLiteral("类别"))});
    const std::optional<formats::FormatEntry> format = formats::FindFormat(listed, kFormat);
    const std::optional<QByteArray> bytes = format ? formats::TemplateOfFormat(db, format->id) : std::nullopt;
    // A missing format and an empty template give the same message.
    if (!bytes || bytes->isEmpty())
        return MissingOrderFormatMessage();
    report::Report r;
    formats::RegisterLtu(r);
    QString error;
    // The loader's own error goes on a second line under the standard message.
    if (!r.loadFromBytes(*bytes, &error))
        return MissingOrderFormatMessage() + QLatin1Char('\n') + error;

    const Params byNumber = {{QStringLiteral("no"), number}};
    const QList<Row> head = db.rows(QStringLiteral("SELECT * FROM xdm WHERE 订单号 = :no"), byNumber);
    if (head.isEmpty())
        return QStringLiteral("找不到单号为%1的订单。").arg(number);
    const QList<Row> lines =
        db.rows(QStringLiteral("SELECT * FROM xdd WHERE 订单号 = :no ORDER BY ID"), byNumber);
    // Dates print as the window shows them.
    const auto datesAsText = [](report::Dataset& d, std::initializer_list<const char*> columns) {
        for (const char* column : columns) {
            const int c = d.columnIndex(QString::fromUtf8(column));
            for (QVariantList& row : d.rows)
                if (c >= 0)
                    row[c] = purchasing::DateText(row.at(c));
        }
    };
    report::Dataset header = formats::DatasetFromRows(head);
    datesAsText(header, {"订单日期", "送货日期"});
    report::Dataset body = formats::DatasetFromRows(lines);
    datesAsText(body, {"送货日期"});
    r.setDataset(QStringLiteral("xdmdbt"), header);
    r.setDataset(QStringLiteral("xdddbt"), body);
    r.setText(QStringLiteral("gsmc"), seller.text(QStringLiteral("中文名称")));
    // When several customers share the name, the one with the lowest psid is used. khtel is set
    // only when that row has a non-null phone.
    const Row customer =
        db.first(QStringLiteral("SELECT 联系电话 FROM cust WHERE 客户名称 = :n ORDER BY psid"),
                 {{QStringLiteral("n"), head.first().text(QStringLiteral("客户名称"))}});
    if (customer.has(QStringLiteral("联系电话")) && !customer.isNull(QStringLiteral("联系电话")))
        r.setText(QStringLiteral("khtel"), customer.text(QStringLiteral("联系电话")));
    *pages = r.prepare();
    return {};
}
