/*
 * Builds printouts for returns with the report engine. PrepareReturnNote reads the format's
 * template from the database, reads the return's header from thm and its lines from thd, and binds
 * them to the report. PrepareReturnStatement reads a template file from the data folder instead
 * and binds rows the caller has already read. Both go through datasetOf, so date columns print as
 * days. Both return an empty text on success and write *pages only then; on any earlier return
 * *pages is left untouched.
 */
#include "documents/returns_printing.h"

#include <QDate>
#include <QDateTime>
#include <QFile>

#include "platform/data_files.h"
#include "platform/report/report_engine.h"
#include "printing/report_formats.h"

namespace returns {

namespace {

// Rows as a dataset, dates as days ("2026-12-13") rather than a time stamp.
report::Dataset datasetOf(const QList<Row>& rows) {
    // Only date values are changed; every other cell keeps the value and type DatasetFromRows gave
    // it.
    report::Dataset d = formats::DatasetFromRows(rows);
    for (QVariantList& row : d.rows)
        for (QVariant& v : row) {
            // Null cells stay null, so an empty date prints as empty rather than as a converted
            // default date.
            if (v.isNull())
                continue;
            // A time stamp keeps only its day, in ISO form (yyyy-MM-dd), so a time of day never
            // reaches the printout.
            if (v.typeId() == QMetaType::QDateTime)
                v = v.toDateTime().date().toString(Qt::ISODate);
            else if (v.typeId() == QMetaType::QDate)
                v = v.toDate().toString(Qt::ISODate);
        }
    return d;
}

} // namespace

QString PrepareReturnNote(Db& db, const QString& number, const QString& seller,
                          report::PreparedReport* pages) {
    const std::optional<QByteArray> bytes = formats::TemplateOf(db, kReturnFormat);
    // A missing format and one stored with no bytes get the same message, which tells the user
    // where to add it.
    if (!bytes || bytes->isEmpty())
        return QStringLiteral("没有报表格式“%1”，请在报表格式中添加（类别“其它”）。").arg(kReturnFormat);
    report::Report r;
    QString why;
    if (!r.loadFromBytes(*bytes, &why))
        return QStringLiteral("报表格式“%1”无法读取：%2").arg(kReturnFormat, why);
    // The same bound number feeds both queries below.
    const Params p{{QStringLiteral("n"), number}};
    const QList<Row> header = db.rows(
        QStringLiteral("SELECT 单据编号, 日期, 客户名称, 仓库名称, 工号, 状态 FROM thm WHERE 单据编号 = :n"),
        p);
    // The header is checked before the lines are read, so a return that was never saved is refused
    // even if lines with its number exist.
    if (header.isEmpty())
        return QStringLiteral("退货单%1还没有保存。").arg(number);
    // Lines are ordered by ID, so they print in the order they were stored.
    const QList<Row> lines = db.rows(QStringLiteral("SELECT * FROM thd WHERE 单据编号 = :n ORDER BY ID"), p);
    formats::RegisterLtu(r);
    r.setDataset(QStringLiteral("thmdbt"), datasetOf(header));
    r.setDataset(QStringLiteral("thddbt"), datasetOf(lines));
    // With an empty seller, gsmc keeps whatever text the format itself holds.
    if (!seller.isEmpty())
        r.setText(QStringLiteral("gsmc"), seller);
    *pages = r.prepare();
    return {};
}

QString PrepareReturnStatement(const QString& dataFolder, const QList<Row>& rows,
                               const StatementHeading& heading, report::PreparedReport* pages) {
    QString error;
    // An empty path means the file could not be provided; the error text comes from DataFiles and
    // is passed on unchanged.
    const QString path = DataFiles::shippedFile(dataFolder, kStatementFile, &error);
    if (path.isEmpty())
        return error;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取模板文件：%1").arg(path);
    report::Report r;
    QString why;
    if (!r.loadFromBytes(f.readAll(), &why))
        return QStringLiteral("模板文件无法读取：%1（%2）").arg(path, why);
    formats::RegisterLtu(r);
    r.setDataset(QStringLiteral("thbdst"), datasetOf(rows));
    if (!heading.seller.isEmpty())
        r.setText(QStringLiteral("gsmc"), heading.seller);
    // khmc and rqfw are always set: an empty customer still prints the caption "客户: " on its own.
    r.setText(QStringLiteral("khmc"), QStringLiteral("客户: ") + heading.customer);
    r.setText(QStringLiteral("rqfw"), QStringLiteral("日期: ") + heading.period);
    *pages = r.prepare();
    return {};
}

} // namespace returns
