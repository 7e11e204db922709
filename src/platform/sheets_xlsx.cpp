// Reading .xlsx workbooks: a zip of XML parts, inflated under a byte budget and parsed without
// any document type definition.

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <functional>
#include <limits>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include "platform/sheets_internal.h"

namespace Sheets::detail {
namespace {

// Parts that unpack to less than this are never refused for their compression ratio: small
// repetitive parts compress well without being a threat.
constexpr qint64 kRatioFloorBytes = 1024 * 1024;

// How many unpacked bytes pass between two progress reports.
constexpr qint64 kProgressStepBytes = 256 * 1024;

// Hands the inflated bytes of one zip entry to the XML reader and stops the flow — by a read
// error, which ends the parse — as soon as the entry has unpacked more than it may, or the
// progress callback asks to stop.
class LimitedDevice : public QIODevice {
public:
    // onProgress gets the bytes unpacked so far and returns false to stop.
    LimitedDevice(QIODevice* inner, qint64 limit, std::function<bool(qint64)> onProgress)
        : m_inner(inner), m_limit(limit), m_onProgress(std::move(onProgress)) {}

    bool isSequential() const override { return true; }
    bool overflowed() const { return m_overflowed; }
    bool failed() const { return m_failed; }
    bool cancelled() const { return m_cancelled; }
    qint64 consumed() const { return m_consumed; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (m_overflowed || m_failed || m_cancelled)
            return -1;
        const qint64 n = m_inner->read(data, maxSize);
        if (n < 0) {
            m_failed = true;
            return -1;
        }
        m_consumed += n;
        if (m_consumed > m_limit) {
            m_overflowed = true;
            return -1;
        }
        if (m_onProgress && m_consumed - m_reported >= kProgressStepBytes) {
            m_reported = m_consumed;
            if (!m_onProgress(m_consumed)) {
                m_cancelled = true;
                return -1;
            }
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice* m_inner;
    qint64 m_limit;
    std::function<bool(qint64)> m_onProgress;
    qint64 m_consumed = 0;
    qint64 m_reported = 0;
    bool m_overflowed = false;
    bool m_failed = false;
    bool m_cancelled = false;
};

// Reads the next token; false at the end, on an error, and on a document type definition, which
// no workbook part has and which is the door to entity expansion.
bool readNext(QXmlStreamReader& xml) {
    if (xml.atEnd())
        return false;
    if (xml.readNext() == QXmlStreamReader::DTD) {
        xml.raiseError(QStringLiteral("文件含有文档类型定义（DTD），已拒绝"));
        return false;
    }
    return !xml.hasError();
}

// The value of an attribute by its local name, whatever its namespace ("r:id" in transitional
// and strict workbooks alike); only attributes with a prefix when `prefixed`.
QStringView attribute(const QXmlStreamReader& xml, QStringView name, bool prefixed = false) {
    const QXmlStreamAttributes attrs = xml.attributes();
    for (const QXmlStreamAttribute& a : attrs)
        if (a.name() == name && (!prefixed || !a.prefix().isEmpty()))
            return a.value();
    return {};
}

// Excel escapes characters XML cannot carry as _xHHHH_ ("_x000D_" for a carriage return).
QString unescapeOoxml(QString text) {
    if (!text.contains(QLatin1String("_x")))
        return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// The text of a string item (<si> or <is>): its own <t>, or the <t> of every rich-text run;
// phonetic guides (<rPh>) are not part of the text. A text longer than any cell holds is cut one
// character past maxChars, enough for the cell that uses it to be refused by its length.
QString stringItem(QXmlStreamReader& xml, qint64 maxChars) {
    const QString element = xml.name().toString();
    QString text;
    while (readNext(xml)) {
        if (xml.isEndElement() && xml.name() == element)
            break;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"rPh" || xml.name() == u"phoneticPr")
            xml.skipCurrentElement();
        else if (xml.name() == u"t") {
            text += xml.readElementText();
            if (text.size() > maxChars + 1)
                text.truncate(maxChars + 1);
        }
    }
    QString out = unescapeOoxml(text);
    if (out.size() > maxChars + 1)
        out.truncate(maxChars + 1);
    return out;
}

// Cell references: "C7" -> row 6, column 2 (zero-based). False for anything that is not a
// reference inside A1:XFD1048576.
bool parseReference(QStringView ref, qint64& row, qint64& column) {
    qsizetype i = 0;
    qint64 col = 0;
    while (i < ref.size() && i < 4) {
        const char16_t c = ref.at(i).unicode();
        if (c >= u'A' && c <= u'Z')
            col = col * 26 + (c - u'A' + 1);
        else if (c >= u'a' && c <= u'z')
            col = col * 26 + (c - u'a' + 1);
        else
            break;
        ++i;
    }
    if (i == 0 || i > 3 || i == ref.size() || ref.size() - i > 7 || ref.at(i) == u'0')
        return false;
    qint64 r = 0;
    for (; i < ref.size(); ++i) {
        const char16_t c = ref.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        r = r * 10 + (c - u'0');
    }
    if (col > kSheetColumns || r > kSheetRows)
        return false;
    row = r - 1;
    column = col - 1;
    return true;
}

// A row number of a <row r="..."> (one-based) as a zero-based index; false when not in 1..1048576.
bool parseRowNumber(QStringView text, qint64& row) {
    bool ok = false;
    const qint64 r = text.toLongLong(&ok);
    if (!ok || r < 1 || r > kSheetRows)
        return false;
    row = r - 1;
    return true;
}

// Whether a number format shows a date or time: the built-in date formats (with those of the
// Chinese, Japanese and Korean editions) and custom codes with y, m, d, h or s outside quoted
// text, escapes and bracketed colours or locales.
bool isDateFormat(int id, const QString& code) {
    if (code.isEmpty())
        return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
               (id >= 50 && id <= 58);
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t c = code.at(i).unicode();
        if (c == u'"') {
            const qsizetype end = code.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0)
                return false;
            i = end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i + 1);
            if (end < 0)
                return false;
            static const QRegularExpression elapsed(QStringLiteral("^[hHmMsS]+$"));
            if (elapsed.match(QStringView(code).mid(i + 1, end - i - 1)).hasMatch())
                return true;
            i = end;
        } else if (QStringLiteral("yYmMdDhHsS").contains(QChar(c))) {
            return true;
        }
    }
    return false;
}

struct Relationship {
    QString target; // the part's path inside the zip
    QString type;
};

class XlsxReader {
public:
    XlsxReader(const QString& path, const Limits& limits, const ReadProgress& progress)
        : m_zip(path), m_limits(limits), m_progress(progress) {
        m_fileSize = QFileInfo(path).size();
        m_budget = limits.maxUnpackedBytes;
    }

    ReadResult read(const QString& sheetName);

private:
    // The unpacked size the zip declares for a part (0 when it has none).
    qint64 declaredSize(const QString& part);
    using Parser = std::function<void(QXmlStreamReader&)>;
    bool parsePart(const QString& part, const Parser& parse);
    bool hasPart(const QString& part) { return m_zip.setCurrentFile(part, QuaZip::csInsensitive); }
    QHash<QString, Relationship> relationships(const QString& part);
    QString relatedPart(const QHash<QString, Relationship>& rels, QStringView typeSuffix) const;
    ReadResult fail(const QString& error) const {
        ReadResult r;
        r.error = m_cancelled ? cancelledText() : error;
        r.cancelled = m_cancelled;
        r.sheetNames = m_sheetNames;
        return r;
    }

    QuaZip m_zip;
    const Limits& m_limits;
    const ReadProgress& m_progress;
    qint64 m_progressDone = 0;  // bytes of the parts read before this one, for the progress
    qint64 m_progressTotal = 0; // bytes of the parts that count for the progress
    bool m_cancelled = false;
    qint64 m_fileSize = 0;
    qint64 m_budget = 0;
    QString m_error;
    QStringList m_sheetNames;
};

// Resolves a relationship target against the folder of the part that names it.
QString resolveTarget(const QString& sourcePart, const QString& target) {
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    const qsizetype slash = sourcePart.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : sourcePart.left(slash + 1);
    return QDir::cleanPath(folder + target);
}

QString relsPathOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

qint64 XlsxReader::declaredSize(const QString& part) {
    QuaZipFileInfo64 info;
    if (!m_zip.setCurrentFile(part, QuaZip::csInsensitive) || !m_zip.getCurrentFileInfo(&info))
        return 0;
    return qint64(qMin<quint64>(info.uncompressedSize, quint64(std::numeric_limits<qint64>::max())));
}

bool XlsxReader::parsePart(const QString& part, const Parser& parse) {
    if (!m_zip.setCurrentFile(part, QuaZip::csInsensitive)) {
        m_error = QStringLiteral("工作簿缺少部件 %1").arg(part);
        return false;
    }
    QuaZipFileInfo64 info;
    if (!m_zip.getCurrentFileInfo(&info)) {
        m_error = QStringLiteral("无法读取部件 %1").arg(part);
        return false;
    }
    if (info.isEncrypted()) {
        m_error = QStringLiteral("工作簿有密码保护，无法读取");
        return false;
    }
    // The declared packed size cannot exceed the file. A part that says it unpacks to more than
    // it may is refused before a byte is inflated; one that unpacks to more than it said is
    // stopped there, so a lying header gains nothing.
    const qint64 packed = qMin<qint64>(qint64(info.compressedSize), m_fileSize);
    const qint64 declared =
        qint64(qMin<quint64>(info.uncompressedSize, quint64(std::numeric_limits<qint64>::max())));
    const qint64 byRatio = qMax(kRatioFloorBytes, packed * m_limits.maxCompressionRatio);
    const QString bomb = QStringLiteral("部件 %1 的压缩比异常（疑似压缩炸弹），已拒绝").arg(part);
    const QString tooLarge =
        QStringLiteral("工作簿解压后超过%1（疑似压缩炸弹），已拒绝").arg(sizeText(m_limits.maxUnpackedBytes));
    if (declared > byRatio) {
        m_error = bomb;
        return false;
    }
    if (declared > m_budget) {
        m_error = tooLarge;
        return false;
    }
    const qint64 limit = declared;

    QuaZipFile file(&m_zip);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("无法解压部件 %1").arg(part);
        return false;
    }
    std::function<bool(qint64)> onProgress;
    if (m_progress)
        onProgress = [this](qint64 consumed) {
            return m_progress(m_progressDone + consumed, qMax(m_progressTotal, m_progressDone + consumed));
        };
    LimitedDevice device(&file, limit, onProgress);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QXmlStreamReader xml(&device);
    parse(xml);
    m_budget -= device.consumed();
    m_progressDone += device.consumed();
    file.close();
    if (device.cancelled()) {
        m_cancelled = true;
        m_error = cancelledText();
        return false;
    }
    if (device.overflowed()) {
        m_error = QStringLiteral("部件 %1 解压后比声明的大（疑似压缩炸弹），已拒绝").arg(part);
        return false;
    }
    if (device.failed()) {
        m_error = QStringLiteral("部件 %1 已损坏，无法解压").arg(part);
        return false;
    }
    if (!m_error.isEmpty())
        return false;
    if (xml.hasError()) {
        m_error = QStringLiteral("部件 %1 格式错误：%2").arg(part, xml.errorString());
        return false;
    }
    if (file.getZipError() != UNZ_OK) {
        m_error = QStringLiteral("部件 %1 校验失败，文件已损坏").arg(part);
        return false;
    }
    return true;
}

QHash<QString, Relationship> XlsxReader::relationships(const QString& part) {
    QHash<QString, Relationship> out;
    const QString rels = relsPathOf(part);
    if (!hasPart(rels))
        return out;
    parsePart(rels, [&](QXmlStreamReader& xml) {
        while (readNext(xml)) {
            if (!xml.isStartElement() || xml.name() != u"Relationship")
                continue;
            if (attribute(xml, u"TargetMode").compare(u"External", Qt::CaseInsensitive) == 0)
                continue;
            out.insert(attribute(xml, u"Id").toString(),
                       {resolveTarget(part, attribute(xml, u"Target").toString()),
                        attribute(xml, u"Type").toString()});
        }
    });
    return out;
}

QString XlsxReader::relatedPart(const QHash<QString, Relationship>& rels, QStringView typeSuffix) const {
    for (const Relationship& r : rels)
        if (r.type.endsWith(typeSuffix))
            return r.target;
    return {};
}

ReadResult XlsxReader::read(const QString& sheetName) {
    if (!m_zip.open(QuaZip::mdUnzip))
        return fail(QStringLiteral("文件已损坏或不是.xlsx工作簿"));

    // The workbook part, as the package names it.
    QString workbook = relatedPart(relationships(QString()), u"/officeDocument");
    if (!m_error.isEmpty())
        return fail(m_error);
    if (workbook.isEmpty())
        workbook = QStringLiteral("xl/workbook.xml");
    if (!hasPart(workbook))
        return fail(QStringLiteral("文件不是.xlsx工作簿"));

    struct SheetEntry {
        QString name;
        QString relId;
    };
    QList<SheetEntry> sheets;
    bool date1904 = false;
    if (!parsePart(workbook, [&](QXmlStreamReader& xml) {
            while (readNext(xml)) {
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == u"sheet")
                    sheets.append(
                        {attribute(xml, u"name").toString(), attribute(xml, u"id", true).toString()});
                else if (xml.name() == u"workbookPr")
                    date1904 = attribute(xml, u"date1904") == u"1" || attribute(xml, u"date1904") == u"true";
                else if (xml.name() == u"sheetData")
                    break;
            }
        }))
        return fail(m_error);
    for (const SheetEntry& s : std::as_const(sheets))
        m_sheetNames.append(s.name);

    qsizetype index = -1;
    for (qsizetype i = 0; i < sheets.size() && index < 0; ++i)
        if (sheetName.isEmpty() || sameSheetName(sheets.at(i).name, sheetName))
            index = i;
    if (index < 0)
        return fail(sheetName.isEmpty() ? QStringLiteral("工作簿中没有工作表")
                                        : QStringLiteral("工作簿中没有名为“%1”的工作表").arg(sheetName));

    const QHash<QString, Relationship> rels = relationships(workbook);
    if (!m_error.isEmpty())
        return fail(m_error);
    const QString sheetPart = rels.value(sheets.at(index).relId).target;
    if (sheetPart.isEmpty() || sheetPart.startsWith(QLatin1String("../")))
        return fail(QStringLiteral("找不到工作表“%1”的数据").arg(sheets.at(index).name));

    // The progress runs over the parts that carry the cells.
    const QString sharedPart = relatedPart(rels, u"/sharedStrings");
    const bool hasShared = !sharedPart.isEmpty() && hasPart(sharedPart);
    m_progressTotal = declaredSize(sheetPart) + (hasShared ? declaredSize(sharedPart) : 0);

    // Shared strings; their memory counts against the same limit as the cells'. A part larger
    // than they may be is refused by the size the zip declares for it, before a byte is inflated
    // (a part that unpacks to more than it declared is stopped there).
    if (hasShared && declaredSize(sharedPart) > m_limits.maxSharedStringsBytes)
        return fail(QStringLiteral("共享字符串部件 %1 解压后超过%2，已拒绝")
                        .arg(sharedPart, sizeText(m_limits.maxSharedStringsBytes)));
    TableBuilder builder(m_limits);
    QStringList shared;
    if (hasShared && !parsePart(sharedPart, [&](QXmlStreamReader& xml) {
            while (readNext(xml)) {
                if (xml.isStartElement() && xml.name() == u"si") {
                    if (shared.size() >= m_limits.maxCells) {
                        m_error = tooManyCells(m_limits.maxCells);
                        xml.raiseError(m_error);
                        return;
                    }
                    shared.append(stringItem(xml, m_limits.maxCellChars));
                    if (!builder.reserve(2 * shared.last().size() + kTextOverheadBytes)) {
                        m_error = builder.error();
                        xml.raiseError(m_error);
                        return;
                    }
                }
            }
        }))
        return fail(m_error);

    // Which cell styles show dates.
    QList<bool> dateStyles;
    const QString stylesPart = relatedPart(rels, u"/styles");
    if (!stylesPart.isEmpty() && hasPart(stylesPart) && !parsePart(stylesPart, [&](QXmlStreamReader& xml) {
            QHash<int, QString> codes;
            QList<int> xfFormats;
            bool inCellXfs = false;
            while (readNext(xml)) {
                if (xml.isEndElement() && xml.name() == u"cellXfs")
                    inCellXfs = false;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == u"numFmt")
                    codes.insert(attribute(xml, u"numFmtId").toInt(),
                                 attribute(xml, u"formatCode").toString());
                else if (xml.name() == u"cellXfs")
                    inCellXfs = true;
                else if (inCellXfs && xml.name() == u"xf")
                    xfFormats.append(attribute(xml, u"numFmtId").toInt());
            }
            for (int id : std::as_const(xfFormats))
                dateStyles.append(isDateFormat(id, codes.value(id)));
        }))
        return fail(m_error);

    if (!parsePart(sheetPart, [&](QXmlStreamReader& xml) {
            qint64 row = -1, column = -1;
            while (readNext(xml)) {
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == u"row") {
                    const QStringView r = attribute(xml, u"r");
                    if (r.isEmpty()) {
                        ++row;
                    } else if (!parseRowNumber(r, row)) {
                        xml.raiseError(QStringLiteral("行号超出A1:XFD1048576的范围：%1").arg(r));
                        return;
                    }
                    column = -1;
                    continue;
                }
                if (xml.name() != u"c")
                    continue;
                const QXmlStreamAttributes cellAttributes = xml.attributes();
                const QStringView ref = cellAttributes.value(QLatin1String("r"));
                if (ref.isEmpty()) {
                    row = qMax<qint64>(row, 0);
                    ++column;
                } else if (!parseReference(ref, row, column)) {
                    xml.raiseError(QStringLiteral("单元格超出A1:XFD1048576的范围：%1").arg(ref));
                    return;
                }
                const QString type = cellAttributes.value(QLatin1String("t")).toString();
                const int style = cellAttributes.value(QLatin1String("s")).toInt();
                QString value, inlineText;
                while (readNext(xml)) {
                    if (xml.isEndElement() && xml.name() == u"c")
                        break;
                    if (!xml.isStartElement())
                        continue;
                    if (xml.name() == u"v")
                        value = xml.readElementText();
                    else if (xml.name() == u"is")
                        inlineText = stringItem(xml, m_limits.maxCellChars);
                    else
                        xml.skipCurrentElement();
                }
                if (xml.hasError())
                    return;
                QString text;
                if (type == u"s") {
                    bool ok = false;
                    const qint64 i = value.toLongLong(&ok);
                    if (!ok || i < 0 || i >= shared.size()) {
                        xml.raiseError(QStringLiteral("共享字符串索引无效：%1").arg(value));
                        return;
                    }
                    text = shared.at(i);
                } else if (type == u"inlineStr") {
                    text = inlineText;
                } else if (type == u"b") {
                    text = value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                    if (value.isEmpty())
                        text.clear();
                } else if (type == u"str" || type == u"e" || type == u"d") {
                    text = unescapeOoxml(value);
                } else if (!value.isEmpty()) {
                    bool ok = false;
                    const double number = value.toDouble(&ok);
                    if (!ok)
                        text = value;
                    else if (style >= 0 && style < dateStyles.size() && dateStyles.at(style))
                        text = serialDateText(number, date1904);
                    else
                        text = numberText(number);
                }
                if (!builder.set(row, column, text)) {
                    m_error = builder.error();
                    xml.raiseError(m_error);
                    return;
                }
            }
        }))
        return fail(m_error);

    ReadResult result;
    result.sheetNames = m_sheetNames;
    result.table.sheetName = sheets.at(index).name;
    if (!builder.finish(result.table))
        return fail(builder.error());
    result.ok = true;
    return result;
}

} // namespace

ReadResult readXlsx(const QString& path, const QString& sheetName, const Limits& limits,
                    const ReadProgress& progress) {
    XlsxReader reader(path, limits, progress);
    return reader.read(sheetName);
}

} // namespace Sheets::detail
