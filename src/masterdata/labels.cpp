/*
 * Prepares goods labels from the template sptm.fr3. LoadTemplate fetches the file, loads it, and
 * rejects it unless all five objects of all 60 cells are present. PrepareLabels then binds the
 * goods row as a one-row dataset, hides the cells past the count with KeepCells, and prepares the
 * pages, blanking any barcode the encoder refuses. ParseCount turns the typed count into a cell
 * count or a message.
 */
#include "masterdata/labels.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlField>
#include <algorithm>

#include "platform/barcode.h"
#include "platform/data_files.h"
#include "platform/report/report_engine.h"

namespace labels {

namespace {

// The order here is the object order within a cell: for example, CellObjects(3) gives barcode3,
// sj3, je3, y3, mc3.
const char* const kPrefixes[] = {"barcode", "sj", "je", "y", "mc"};

// At most this many missing names go into a message; the rest are counted.
constexpr int kNamesShown = 10;

} // namespace

QStringList CellObjects(int cell) {
    QStringList names;
    for (const char* prefix : kPrefixes)
        names << QString::fromLatin1(prefix) + QString::number(cell);
    return names;
}

Count ParseCount(const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {0, kEmptyCount};
    // An optional sign is allowed and leading zeros are dropped. For example, "007" gives 7 and
    // "-0" gives 0. "-5" is refused, while "3.5" or "1e3" do not match. "0000123" leaves three
    // digits, so it gives 60 without calling toInt on a long number.
    static const QRegularExpression whole(QStringLiteral("^([+-]?)0*([0-9]+)$"));
    const QRegularExpressionMatch m = whole.match(text);
    if (!m.hasMatch())
        return {0, QStringLiteral("打印条码数量“%1”不是整数，请输入 1~60 的数字!").arg(text)};
    const QString digits = m.captured(2);
    const bool zero = digits == QLatin1String("0");
    if (m.captured(1) == QLatin1String("-") && !zero)
        return {0, QStringLiteral("打印条码数量不能小于 0，请输入 1~60 的数字!")};
    // Any larger whole number, however long, fills the sheet.
    if (digits.size() > 2 || digits.toInt() > kCells)
        return {kCells, {}};
    return {digits.toInt(), {}};
}

QStringList MissingObjects(const report::ReportDocument& doc) {
    QStringList missing;
    // Cells run from 1 to 60 with five names each, so a template lacking every object yields 300
    // names.
    for (int cell = 1; cell <= kCells; ++cell)
        for (const QString& name : CellObjects(cell))
            if (!doc.findObject(name))
                missing << name;
    return missing;
}

QString LoadTemplate(const QString& dataFolder, report::Report* r, QString* path) {
    QString error;
    const QString file = DataFiles::shippedFile(dataFolder, kTemplateFile, &error);
    if (file.isEmpty())
        return error;
    if (path)
        *path = file;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取模板文件：%1").arg(file);
    QString why;
    if (!r->loadFromBytes(f.readAll(), &why))
        return QStringLiteral("模板文件无法读取：%1（%2）").arg(file, why);
    const QStringList missing = MissingObjects(r->document());
    if (!missing.isEmpty()) {
        // Only the first ten names are listed. For example, 25 missing objects give ten names
        // followed by " 等25个", which states the full count.
        QString names = missing.mid(0, kNamesShown).join(QStringLiteral("、"));
        if (missing.size() > kNamesShown)
            names += QStringLiteral(" 等%1个").arg(missing.size());
        // Cleared so that a rejected template is not left loaded in r.
        r->clear();
        return QStringLiteral("模板文件%1不是完整的条码标签格式，缺少对象：%2").arg(file, names);
    }
    return {};
}

void KeepCells(report::Report& r, int cells) {
    // Cells are counted from 1, and a negative count acts as 0. For example, 12 hides cells 13 to
    // 60, 0 hides all of them, and 60 or more hides none.
    for (int cell = std::max(cells, 0) + 1; cell <= kCells; ++cell)
        for (const QString& name : CellObjects(cell))
            r.setVisible(name, false);
}

void BindGoods(report::Report& r, const QSqlRecord& goods) {
    report::Dataset d;
    QVariantList row;
    // Column names and values follow the record's field order, forming the single row the template
    // reads.
    for (int i = 0; i < goods.count(); ++i) {
        d.columns << goods.fieldName(i);
        row << goods.value(i);
    }
    d.rows << row;
    r.setDataset(kDataset, d);
}

QString PrepareLabels(const QString& dataFolder, const QSqlRecord& goods, int cells,
                      report::PreparedReport* pages, QString* warning) {
    report::Report r;
    const QString why = LoadTemplate(dataFolder, &r);
    if (!why.isEmpty())
        return why;
    BindGoods(r, goods);
    KeepCells(r, cells);
    *pages = r.prepare();
    // zint refuses some codes (empty, characters Code 128 cannot carry): such a barcode stays
    // empty rather than printing the code as plain text where a scanner expects bars.
    QString refused, refusedData;
    // Checked on the prepared items, where the barcode text is already filled from the row. Every
    // refused barcode is cleared, but only the first refusal is kept for the message.
    for (report::PreparedPage& page : pages->pages)
        for (report::PreparedItem& item : page.items) {
            if (item.kind != report::ObjectKind::Barcode)
                continue;
            const QString reason = Barcode::check(item.barcodeType, item.text);
            if (reason.isEmpty())
                continue;
            if (refused.isEmpty()) {
                refused = reason;
                refusedData = item.text;
            }
            item.text.clear();
        }
    if (warning) {
        // Cleared first so that no earlier text remains; it stays empty when every barcode could
        // be encoded.
        warning->clear();
        if (!refused.isEmpty()) {
            *warning = QStringLiteral("商品“%1”的编号“%2”无法生成条码（%3），标签上的条码留空。")
                           .arg(goods.value(QStringLiteral("名称")).toString(), refusedData, refused);
        }
    }
    return {};
}

QString SaveTemplate(const QString& path, const QByteArray& xml) {
    return DataFiles::replaceFile(path, xml);
}

} // namespace labels
