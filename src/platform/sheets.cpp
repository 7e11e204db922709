#include "platform/sheets.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "platform/data_files.h"

#include <cmath>

#include "platform/sheets_internal.h"

namespace Sheets {
namespace detail {

bool TableBuilder::set(qint64 row, qint64 column, const QString& text) {
    if (row < 0 || column < 0 || row >= kSheetRows || column >= kSheetColumns) {
        m_error = QStringLiteral("单元格超出A1:XFD1048576的范围");
        return false;
    }
    if (row >= m_limits.maxRows) {
        m_error = QStringLiteral("工作表超过%1行").arg(m_limits.maxRows);
        return false;
    }
    if (column >= m_limits.maxColumns) {
        m_error = QStringLiteral("工作表超过%1列").arg(m_limits.maxColumns);
        return false;
    }
    if (text.isEmpty())
        return true;
    if (text.size() > m_limits.maxCellChars) {
        m_error = QStringLiteral("单元格%1的文字超过%2个字符（一个单元格最多能容纳的字数），无法读入")
                      .arg(cellName(row, column))
                      .arg(m_limits.maxCellChars);
        return false;
    }
    auto [it, newRow] = m_rows.try_emplace(row);
    QStringList& cells = it->second;
    if (newRow)
        m_bytes += kTextOverheadBytes;
    if (column >= cells.size()) {
        const qint64 added = column + 1 - cells.size();
        m_cells += added;
        if (m_cells > m_limits.maxCells) {
            m_error = tooManyCells(m_limits.maxCells);
            return false;
        }
        m_bytes += added * qint64(sizeof(QString));
        cells.resize(column + 1);
    }
    QString& cell = cells[column];
    if (!cell.isEmpty())
        m_bytes -= 2 * cell.size() + kTextOverheadBytes;
    m_bytes += 2 * text.size() + kTextOverheadBytes;
    if (overMemory())
        return false;
    cell = text;
    return true;
}

bool TableBuilder::reserve(qint64 bytes) {
    m_bytes += bytes;
    return !overMemory();
}

bool TableBuilder::overMemory() {
    if (m_bytes <= m_limits.maxTextBytes)
        return false;
    m_error = QStringLiteral("工作表的文字超过%1，无法读入").arg(sizeText(m_limits.maxTextBytes));
    return true;
}

bool TableBuilder::finish(Table& table) {
    table.columns.clear();
    table.rows.clear();
    if (m_rows.empty())
        return true;
    auto it = m_rows.begin();
    table.columns = std::move(it->second);
    while (!table.columns.isEmpty() && table.columns.last().isEmpty())
        table.columns.removeLast();
    const qsizetype width = table.columns.size();
    for (++it; it != m_rows.end(); ++it) {
        QStringList& cells = it->second;
        if (cells.size() > width)
            cells.resize(width);
        if (std::all_of(cells.cbegin(), cells.cend(), [](const QString& s) { return s.isEmpty(); }))
            continue; // no record: text only under unnamed columns
        if (qint64(table.rows.size() + 2) * qMax<qint64>(width, 1) > m_limits.maxCells) {
            m_error = tooManyCells(m_limits.maxCells);
            table.columns.clear();
            table.rows.clear();
            return false;
        }
        cells.resize(width);
        table.rows.append(std::move(cells));
    }
    m_rows.clear();
    return true;
}

QString serialDateText(double serial, bool date1904) {
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466) // past 9999-12-31
        return numberText(serial);
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = std::llround((serial - double(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    if (days == 0 && seconds > 0)
        return time.toString(QStringLiteral("hh:mm:ss"));
    // The 1900 system counts a 29 February 1900 that never was: serials from 61 on are one day
    // ahead of a plain count from 1899-12-31.
    QDate base = date1904 ? QDate(1904, 1, 1) : (days < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30));
    const QDate date = base.addDays(days);
    if (seconds == 0)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           time.toString(QStringLiteral("hh:mm:ss"));
}

bool sameSheetName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString cellName(qint64 row, qint64 column) {
    QString name;
    for (qint64 n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(char16_t(u'A' + (n - 1) % 26)));
    return name + QString::number(row + 1);
}

QString sizeText(qint64 bytes) {
    constexpr qint64 kK = 1024, kM = 1024 * 1024;
    if (bytes >= kM && bytes % kM == 0)
        return QStringLiteral("%1 MB").arg(bytes / kM);
    if (bytes >= 10 * kM)
        return QStringLiteral("%1 MB").arg(bytes / kM);
    if (bytes >= kK)
        return QStringLiteral("%1 KB").arg(bytes / kK);
    return QStringLiteral("%1字节").arg(bytes);
}

QString tooManyCells(qint64 maxCells) {
    return QStringLiteral("工作表的单元格太多（超过%1个），无法读入").arg(maxCells);
}

QString cancelledText() {
    return QStringLiteral("读取已取消");
}

} // namespace detail

namespace {

using detail::TableBuilder;

ReadResult failure(const QString& error, const QStringList& sheetNames = {}) {
    ReadResult r;
    r.error = error;
    r.sheetNames = sheetNames;
    return r;
}

// The index of the worksheet asked for: the first one for an empty name; -1 when there is none.
qsizetype pickSheet(const QStringList& names, const QString& sheetName) {
    if (sheetName.isEmpty())
        return names.isEmpty() ? -1 : 0;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (detail::sameSheetName(names.at(i), sheetName))
            return i;
    return -1;
}

QString noSuchSheet(const QString& sheetName) {
    return sheetName.isEmpty() ? QStringLiteral("工作簿中没有工作表")
                               : QStringLiteral("工作簿中没有名为“%1”的工作表").arg(sheetName);
}

// ---------------------------------------------------------------- .csv

// The text of a .csv file: UTF-8 (with or without its byte-order mark), UTF-16 with its mark,
// else the Chinese ANSI code page (GBK, read through its superset GB18030). No text file holds
// a NUL character: one read that way means another encoding (UTF-16 without its mark, UTF-32)
// or no text at all, which would otherwise come in as garbage.
bool decodeCsvText(const QByteArray& bytes, QString& text) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(QByteArrayView(bytes.constData() + 3, bytes.size() - 3));
        return !utf8.hasError();
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringDecoder::Utf16);
        text = utf16.decode(bytes);
        return !utf16.hasError();
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    text = utf8.decode(bytes);
    if (!utf8.hasError())
        return true;
    for (const char* name : {"GB18030", "GBK"}) {
        QStringDecoder gbk(name);
        if (!gbk.isValid())
            continue;
        text = gbk.decode(bytes);
        return !gbk.hasError();
    }
    return false;
}

bool decodeCsv(const QByteArray& bytes, QString& text) {
    return decodeCsvText(bytes, text) && !text.contains(QChar(u'\0'));
}

// How often, in characters, the .csv parser reports its progress.
constexpr qsizetype kCsvProgressStep = 64 * 1024;

// Comma-separated values: a field in double quotes may hold commas, line breaks and doubled
// quotes; a quote inside an unquoted field is kept as it is. A quoted field that is never closed,
// or whose closing quote is followed by more than blanks before the next comma or line end, is a
// stray quote: the rest of the file would silently become one cell, so the file is refused with
// the line where that field began.
bool parseCsv(const QString& text, TableBuilder& builder, const ReadProgress& progress, QString& error,
              bool& cancelled) {
    const qsizetype n = text.size();
    qint64 row = 0, column = 0;
    qint64 line = 1; // the line of the file at position i
    qsizetype i = 0;
    qsizetype reported = 0;
    const auto countLines = [&text, n, &line](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k) {
            const QChar c = text.at(k);
            if (c == QLatin1Char('\n') ||
                (c == QLatin1Char('\r') && (k + 1 >= n || text.at(k + 1) != QLatin1Char('\n'))))
                ++line;
        }
    };
    const auto unreadable = [&error](qint64 at) {
        error = QStringLiteral("第%1行无法读取：引号没有配对").arg(at);
        return false;
    };
    while (i < n) {
        if (progress && i - reported >= kCsvProgressStep) {
            reported = i;
            if (!progress(i, n)) {
                cancelled = true;
                error = detail::cancelledText();
                return false;
            }
        }
        QString field;
        if (text.at(i) == QLatin1Char('"')) {
            const qint64 startLine = line;
            ++i;
            for (;;) {
                const qsizetype quote = text.indexOf(QLatin1Char('"'), i);
                if (quote < 0)
                    return unreadable(startLine);
                field += QStringView(text).mid(i, quote - i);
                countLines(i, quote);
                i = quote + 1;
                if (i < n && text.at(i) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    break;
                }
            }
            // Blanks may follow the closing quote; any other text means the quotes do not pair.
            qsizetype k = i;
            while (k < n && (text.at(k) == QLatin1Char(' ') || text.at(k) == QLatin1Char('\t')))
                ++k;
            if (k < n && text.at(k) != QLatin1Char(',') && text.at(k) != QLatin1Char('\n') &&
                text.at(k) != QLatin1Char('\r'))
                return unreadable(startLine);
        }
        // The rest of the field up to the next separator or line end.
        const qsizetype start = i;
        while (i < n) {
            const QChar c = text.at(i);
            if (c == QLatin1Char(',') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                break;
            ++i;
        }
        field += QStringView(text).mid(start, i - start);
        if (!builder.set(row, column, field)) {
            error = builder.error();
            return false;
        }
        if (i >= n)
            break;
        if (text.at(i) == QLatin1Char(',')) {
            ++column;
            ++i;
        } else {
            if (text.at(i) == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            ++i;
            ++row;
            ++line;
            column = 0;
        }
    }
    return true;
}

ReadResult readCsv(const QString& path, const QString& sheetName, const Limits& limits,
                   const ReadProgress& progress) {
    const QString ownName = QFileInfo(path).completeBaseName();
    const QStringList names{ownName};
    if (pickSheet(names, sheetName) < 0)
        return failure(noSuchSheet(sheetName), names);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("无法打开文件：%1").arg(file.errorString()), names);
    const QByteArray bytes = DataFiles::readAtMost(file, limits.maxFileBytes);
    if (bytes.size() > limits.maxFileBytes)
        return failure(QStringLiteral("文件太大（超过%1）").arg(detail::sizeText(limits.maxFileBytes)),
                       names);
    QString text;
    if (!decodeCsv(bytes, text))
        return failure(QStringLiteral("文件的文字编码无法识别"), names);
    TableBuilder builder(limits);
    ReadResult result;
    result.sheetNames = names;
    result.table.sheetName = ownName;
    QString error;
    bool cancelled = false;
    if (!parseCsv(text, builder, progress, error, cancelled)) {
        ReadResult r = failure(error, names);
        r.cancelled = cancelled;
        return r;
    }
    if (!builder.finish(result.table))
        return failure(builder.error(), names);
    result.ok = true;
    return result;
}

enum class Kind { Xlsx, Xls, Csv, Unknown };

// What the file is by its first bytes, so that a workbook renamed to another extension still
// reads; a file without a workbook signature is text when its name says .csv or .txt.
Kind sniff(const QString& path, const QByteArray& head) {
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        return Kind::Xlsx;
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return Kind::Xls;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt"))
        return Kind::Csv;
    return Kind::Unknown;
}

} // namespace

ReadResult readSheet(const QString& path, const QString& sheetName, const Limits& limits,
                     const ReadProgress& progress) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return failure(QStringLiteral("文件不存在：%1").arg(path));
    if (info.size() > limits.maxFileBytes)
        return failure(QStringLiteral("文件太大（超过%1）").arg(detail::sizeText(limits.maxFileBytes)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("无法打开文件：%1").arg(file.errorString()));
    const QByteArray head = file.read(8);
    file.close();
    switch (sniff(path, head)) {
    case Kind::Xlsx:
        return detail::readXlsx(path, sheetName, limits, progress);
    case Kind::Xls:
        return detail::readXls(path, sheetName, limits, progress);
    case Kind::Csv:
        return readCsv(path, sheetName, limits, progress);
    case Kind::Unknown:
        break;
    }
    return failure(QStringLiteral("不是工作簿文件（应为.xlsx、.xls或.csv）"));
}

Format formatForPath(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return Format::Csv;
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        return Format::Html;
    if (suffix == QLatin1String("txt"))
        return Format::Text;
    return Format::Xlsx;
}

} // namespace Sheets
