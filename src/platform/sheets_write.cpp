// Writing workbooks: .xlsx, .csv, .htm and .txt (the last three as UTF-8 text). Every file is
// written beside its target under a temporary name (QSaveFile) and renamed over it only when
// complete.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <cmath>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include "platform/sheets.h"

namespace Sheets {
namespace {

// Every row of the file in order: the title row (if any), the header, the records.
QList<QStringList> allRows(const Output& output) {
    QList<QStringList> rows;
    rows.reserve(output.rows.size() + 2);
    if (!output.title.isEmpty()) {
        QStringList title(qMax(output.titleColumn, 0) + 1);
        title.last() = output.title;
        rows.append(title);
    }
    rows.append(output.header);
    rows.append(output.rows);
    return rows;
}

// ---------------------------------------------------------------- .xlsx

// The .xlsx is written as its few XML parts zipped by QuaZip. (libxlsxwriter cannot share a
// process with QuaZip: both bring minizip's zip functions under the same names, QuaZip's with
// another signature, and whichever library loads first serves both.)

constexpr int kMaxSheetRows = 1048576;
constexpr int kMaxSheetColumns = 16384;
constexpr qsizetype kMaxCellText = 32767; // what a spreadsheet cell holds

// Cell text as the workbook format stores it: characters XML cannot carry (or would change) become
// _xHHHH_, and a
// text that already looks like such an escape has its underscore escaped, so it reads back as
// written.
QString workbookText(const QString& text) {
    QString out;
    out.reserve(text.size());
    static const QRegularExpression escapeLike(QStringLiteral("^_x[0-9A-Fa-f]{4}_"));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A carriage return too: XML reads CR LF as LF.
        const bool invalid =
            (u < 0x20 && u != u'\t' && u != u'\n') || u == 0xFFFE || u == 0xFFFF ||
            (c.isHighSurrogate() && (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())) ||
            (c.isLowSurrogate() && (i == 0 || !text.at(i - 1).isHighSurrogate()));
        if (invalid)
            out += QStringLiteral("_x") +
                   QString::number(u, 16).toUpper().rightJustified(4, QLatin1Char('0')) + QLatin1Char('_');
        else if (u == u'_' && escapeLike.match(QStringView(text).mid(i, 7)).hasMatch())
            out += QStringLiteral("_x005F_");
        else
            out += c;
    }
    return out;
}

QString columnName(qsizetype column) {
    QString name;
    for (qsizetype n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + char16_t((n - 1) % 26)));
    return name;
}

// Column widths from the longest text, counting a Chinese character twice, as it shows.
QList<int> columnWidths(const QList<QStringList>& rows) {
    QList<int> widths;
    for (const QStringList& row : rows) {
        if (row.size() > widths.size())
            widths.resize(row.size(), 0);
        for (qsizetype c = 0; c < row.size(); ++c) {
            int width = 0;
            for (QChar ch : row.at(c))
                width += ch.unicode() < 0x2E80 ? 1 : 2;
            widths[c] = qMax(widths[c], qMin(width, 60));
        }
    }
    return widths;
}

// A text a number cell can hold as it is: a plain decimal number, as the grids show them.
bool isPlainNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (text.size() > 40 || !number.match(text).hasMatch())
        return false;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

// firstRecord: the index in rows of the first record (after the title and header rows); only
// records have number cells.
QByteArray worksheetXml(const QList<QStringList>& rows, bool hasTitle, qsizetype firstRecord,
                        const QSet<int>& numberColumns) {
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("worksheet"));
    w.writeDefaultNamespace(QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main"));
    const QList<int> widths = columnWidths(hasTitle ? rows.mid(1) : rows);
    if (!widths.isEmpty()) {
        w.writeStartElement(QStringLiteral("cols"));
        for (qsizetype c = 0; c < widths.size(); ++c) {
            w.writeEmptyElement(QStringLiteral("col"));
            w.writeAttribute(QStringLiteral("min"), QString::number(c + 1));
            w.writeAttribute(QStringLiteral("max"), QString::number(c + 1));
            w.writeAttribute(QStringLiteral("width"), QString::number(qMax(widths.at(c), 6) + 2));
            w.writeAttribute(QStringLiteral("customWidth"), QStringLiteral("1"));
        }
        w.writeEndElement();
    }
    static const QRegularExpression twoDecimals(QStringLiteral("\\.\\d\\d$"));
    w.writeStartElement(QStringLiteral("sheetData"));
    for (qsizetype r = 0; r < rows.size(); ++r) {
        w.writeStartElement(QStringLiteral("row"));
        const QString rowNumber = QString::number(r + 1);
        w.writeAttribute(QStringLiteral("r"), rowNumber);
        const QStringList& cells = rows.at(r);
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (cells.at(c).isEmpty())
                continue;
            w.writeStartElement(QStringLiteral("c"));
            w.writeAttribute(QStringLiteral("r"), columnName(c) + rowNumber);
            if (r >= firstRecord && numberColumns.contains(int(c)) && isPlainNumber(cells.at(c))) {
                // Shown with two decimals (money): the cell keeps showing them.
                if (twoDecimals.match(cells.at(c)).hasMatch())
                    w.writeAttribute(QStringLiteral("s"), QStringLiteral("1"));
                w.writeTextElement(QStringLiteral("v"), cells.at(c));
                w.writeEndElement();
                continue;
            }
            w.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
            w.writeStartElement(QStringLiteral("is"));
            w.writeStartElement(QStringLiteral("t"));
            w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            w.writeCharacters(workbookText(cells.at(c).left(kMaxCellText)));
            w.writeEndElement();
            w.writeEndElement();
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

QByteArray workbookXml(const QString& sheetName) {
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("workbook"));
    w.writeDefaultNamespace(QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main"));
    w.writeNamespace(QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships"),
                     QStringLiteral("r"));
    w.writeStartElement(QStringLiteral("sheets"));
    w.writeEmptyElement(QStringLiteral("sheet"));
    w.writeAttribute(QStringLiteral("name"), validSheetName(sheetName));
    w.writeAttribute(QStringLiteral("sheetId"), QStringLiteral("1"));
    w.writeAttribute(QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships"),
                     QStringLiteral("id"), QStringLiteral("rId1"));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

const char kPackageRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

const char kWorkbookRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

// The least a spreadsheet program wants of a style sheet: one font, the two required fills, one
// border; the plain cell format, and the built-in "0.00" for numbers shown with two decimals.
const char kStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"宋体\"/><family val=\"2\"/><charset "
    "val=\"134\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"常规\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

QString writeXlsx(const QString& path, const Output& output) {
    const QList<QStringList> rows = allRows(output);
    if (rows.size() > kMaxSheetRows)
        return QStringLiteral("行数超过工作表的上限%1行").arg(kMaxSheetRows);
    for (const QStringList& row : rows)
        if (row.size() > kMaxSheetColumns)
            return QStringLiteral("列数超过工作表的上限%1列").arg(kMaxSheetColumns);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("无法写入文件：%1").arg(file.errorString());
    QuaZip zip(&file);
    zip.setAutoClose(false); // QSaveFile is finished by commit(), never closed
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate)) {
        file.cancelWriting();
        return QStringLiteral("无法创建工作簿（错误 %1）").arg(zip.getZipError());
    }
    const QList<QPair<QString, QByteArray>> parts{
        {QStringLiteral("[Content_Types].xml"), QByteArray(kContentTypes)},
        {QStringLiteral("_rels/.rels"), QByteArray(kPackageRels)},
        {QStringLiteral("xl/workbook.xml"), workbookXml(output.sheetName)},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), QByteArray(kWorkbookRels)},
        {QStringLiteral("xl/styles.xml"), QByteArray(kStyles)},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         worksheetXml(rows, !output.title.isEmpty(), output.title.isEmpty() ? 1 : 2, output.numberColumns)},
    };
    bool ok = true;
    for (const auto& [name, bytes] : parts) {
        QuaZipFile part(&zip);
        ok = part.open(QIODevice::WriteOnly, QuaZipNewInfo(name)) && part.write(bytes) == bytes.size();
        part.close();
        ok = ok && part.getZipError() == UNZ_OK;
        if (!ok)
            break;
    }
    zip.close();
    ok = ok && zip.getZipError() == UNZ_OK;
    if (!ok) {
        const QString error =
            file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("压缩失败");
        file.cancelWriting();
        return QStringLiteral("无法写入工作簿：%1").arg(error);
    }
    if (!file.commit())
        return QStringLiteral("无法写入文件：%1").arg(file.errorString());
    return {};
}

// ---------------------------------------------------------------- text formats

// A text a spreadsheet would run as a formula: it starts with = + - @ (or a tab or carriage
// return, which some programs skip before looking). A plain number such as -12.5 is a value,
// not a formula, and stays as it is so that it still adds up.
bool looksLikeFormula(const QString& text) {
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    if (first != u'=' && first != u'+' && first != u'-' && first != u'@' && first != u'\t' && first != u'\r')
        return false;
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return !number.match(text).hasMatch();
}

QString csvField(const QString& cell) {
    QString text = looksLikeFormula(cell) ? QLatin1Char('\'') + cell : cell;
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
        text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

QByteArray csvBytes(const Output& output) {
    QString out;
    for (const QStringList& row : allRows(output)) {
        QStringList fields;
        fields.reserve(row.size());
        for (const QString& cell : row)
            fields.append(csvField(cell));
        out += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    // The byte-order mark tells spreadsheet programs the file is UTF-8, not the ANSI code page.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

QString htmlCell(const QString& text) {
    // The page's text format does not hold in every program that opens it, and a tab or carriage
    // return in front is dropped as white space: formula-like texts are guarded as in a .csv.
    QString escaped = (looksLikeFormula(text) ? QLatin1Char('\'') + text : text).toHtmlEscaped();
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    escaped.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    return escaped;
}

QByteArray htmlBytes(const Output& output) {
    QString out =
        QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                       // Spreadsheet programs opening the page keep every cell as text ("007" stays).
                       "<style>table{border-collapse:collapse}td,th{border:1px solid #999;padding:2px 6px;"
                       "mso-number-format:\"\\@\"}</style>\n</head>\n<body>\n<table>\n")
            .arg(htmlCell(output.sheetName));
    auto appendRow = [&out](const QStringList& cells, const QString& tag) {
        out += QStringLiteral("<tr>");
        for (const QString& cell : cells)
            out += QStringLiteral("<%1>%2</%1>").arg(tag, htmlCell(cell));
        out += QStringLiteral("</tr>\n");
    };
    if (!output.title.isEmpty()) {
        QStringList title(qMax(output.titleColumn, 0) + 1);
        title.last() = output.title;
        appendRow(title, QStringLiteral("td"));
    }
    appendRow(output.header, QStringLiteral("th"));
    for (const QStringList& row : output.rows)
        appendRow(row, QStringLiteral("td"));
    out += QStringLiteral("</table>\n</body>\n</html>\n");
    return out.toUtf8();
}

QByteArray textBytes(const Output& output) {
    QString out;
    for (const QStringList& row : allRows(output)) {
        QStringList fields;
        fields.reserve(row.size());
        // A tab or line break inside a cell would move the cells after it.
        for (QString cell : row) {
            if (looksLikeFormula(cell))
                cell.prepend(QLatin1Char('\''));
            cell.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            for (QChar c : {QChar(u'\t'), QChar(u'\r'), QChar(u'\n')})
                cell.replace(c, QLatin1Char(' '));
            fields.append(cell);
        }
        out += fields.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

QString writeBytes(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("无法写入文件：%1").arg(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return QStringLiteral("无法写入文件：%1").arg(error);
    }
    if (!file.commit())
        return QStringLiteral("无法写入文件：%1").arg(file.errorString());
    return {};
}

} // namespace

QString validSheetName(const QString& name) {
    QString out = name;
    static const QRegularExpression forbidden(QStringLiteral("[\\[\\]:*?/\\\\]"));
    out.replace(forbidden, QStringLiteral("_"));
    while (out.startsWith(QLatin1Char('\'')))
        out.remove(0, 1);
    out.truncate(31);
    while (out.endsWith(QLatin1Char('\'')))
        out.chop(1);
    return out.isEmpty() ? QStringLiteral("sheet1") : out;
}

QString write(const QString& path, Format format, const Output& output) {
    if (path.isEmpty())
        return QStringLiteral("没有指定文件名");
    if (!QFileInfo(path).absoluteDir().exists())
        return QStringLiteral("文件夹不存在：%1")
            .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
    switch (format) {
    case Format::Xlsx:
        return writeXlsx(path, output);
    case Format::Csv:
        return writeBytes(path, csvBytes(output));
    case Format::Html:
        return writeBytes(path, htmlBytes(output));
    case Format::Text:
        return writeBytes(path, textBytes(output));
    }
    return QStringLiteral("未知的文件格式");
}

} // namespace Sheets
