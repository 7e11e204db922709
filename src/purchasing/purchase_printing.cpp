/*
 * Prepares the printout of a stored purchase-type document. It looks up the kind's format among
 * the formats of the other category, loads that template into a report, and feeds it the header
 * and line rows read by the document number. It then fills in the seller's and supplier's texts
 * before laying out pages. PreparePurchasePrintout reports failure by returning a message and
 * writes *pages only on success. MissingFormatMessage is shared by both template failures, and
 * PurchasePricesShown gives the rule a caller uses for showPrices.
 */
#include "purchasing/purchase_printing.h"

#include "data/session.h"
#include "data/settings_record.h"
#include "platform/report/report_engine.h"
#include "printing/report_formats.h"

bool PurchasePricesShown(const SettingsRecord& settings, const QString& right) {
    // A user with the right 管理 sees prices even when the setting hides them; any other right sees
    // them only while 不显示单价 is off.
    return !settings.flag(QStringLiteral("不显示单价")) || right == QStringLiteral("管理");
}

QString MissingFormatMessage(const PurchaseKind& kind) {
    return QStringLiteral("报表格式“%1”不存在或是空的，请在报表设置中添加。").arg(kind.formatName);
}

QString PreparePurchasePrintout(Db& db, const SettingsRecord& seller, const PurchaseKind& kind,
                                const QString& number, bool showPrices, report::PreparedReport* pages) {
    // Lists every format of formats::kOtherCategory, highest 编号 first, so FindFormat picks the
    // kind's formatName from among them.
    QList<formats::FormatEntry> listed;
    for (const Row& r :
         db.rows(QStringLiteral("SELECT 编号, 报表名称, 类别 FROM bbmc WHERE 类别 = :c ORDER BY 编号 DESC"),
                 {{QStringLiteral("c"), formats::kOtherCategory}}))
        listed.append({r.integer(QStringLiteral("编号")), r.text(QStringLiteral("报表名称")),
                       r.text(QStringLiteral("类别"))});
    const std::optional<formats::FormatEntry> format = formats::FindFormat(listed, kind.formatName);
    // A format that is not listed leaves bytes empty, so one message covers both a missing format
    // and an empty template.
    const std::optional<QByteArray> bytes = format ? formats::TemplateOfFormat(db, format->id) : std::nullopt;
    if (!bytes || bytes->isEmpty())
        return MissingFormatMessage(kind);
    report::Report r;
    formats::RegisterLtu(r);
    QString error;
    if (!r.loadFromBytes(*bytes, &error))
        return MissingFormatMessage(kind) + QLatin1Char('\n') + error;

    const Params byNumber = {{QStringLiteral("no"), number}};
    // Header and lines are both read by the kind's number column, bound as the same :no parameter.
    const QString n = SqlDialect::quoteIdentifier(kind.number);
    const QList<Row> head = db.rows(
        QStringLiteral("SELECT * FROM %1 WHERE %2 = :no").arg(SqlDialect::quoteIdentifier(kind.header), n),
        byNumber);
    // Without a header row there is no document: the lines are not read and *pages stays
    // untouched.
    if (head.isEmpty())
        return QStringLiteral("找不到单号为%1的单据。").arg(number);
    const QList<Row> lines = db.rows(QStringLiteral("SELECT * FROM %1 WHERE %2 = :no ORDER BY ID")
                                         .arg(SqlDialect::quoteIdentifier(kind.lines), n),
                                     byNumber);
    report::Dataset header = formats::DatasetFromRows(head);
    // Dates print as the window shows them.
    for (const char* column : {"订单日期", "到货日期"}) {
        // A column missing from the header gives -1, and its rows are then left as they are.
        const int c = header.columnIndex(QString::fromUtf8(column));
        for (QVariantList& row : header.rows)
            if (c >= 0)
                row[c] = purchasing::DateText(row.at(c));
    }
    r.setDataset(kind.headerDataset, header);
    r.setDataset(kind.lineDataset, formats::DatasetFromRows(lines));

    r.setText(QStringLiteral("gsmc"), seller.text(QStringLiteral("中文名称")));
    // The supplier is matched by the header's 供应商名称; with several of that name, the lowest 编号 is
    // taken. The has and isNull checks below leave gystel or gysfax unset when the row lacks the
    // column or holds null.
    const Row supplier = db.first(QStringLiteral("SELECT 电话, 传真 FROM gys WHERE 名称 = :n ORDER BY 编号"),
                                  {{QStringLiteral("n"), head.first().text(QStringLiteral("供应商名称"))}});
    if (supplier.has(QStringLiteral("电话")) && !supplier.isNull(QStringLiteral("电话")))
        r.setText(QStringLiteral("gystel"), supplier.text(QStringLiteral("电话")));
    if (supplier.has(QStringLiteral("传真")) && !supplier.isNull(QStringLiteral("传真")))
        r.setText(QStringLiteral("gysfax"), supplier.text(QStringLiteral("传真")));
    // Without showPrices, the objects dj, je and hjje are hidden before prepare, so they are left
    // out of every page.
    if (!showPrices)
        for (const char* object : {"dj", "je", "hjje"})
            r.setVisible(QString::fromUtf8(object), false);
    *pages = r.prepare();
    // An empty text means success; *pages was set just above.
    return {};
}
