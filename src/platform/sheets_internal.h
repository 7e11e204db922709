#pragma once

// Shared by the workbook readers of sheets.cpp, sheets_xlsx.cpp and sheets_xls.cpp (numberText also
// by trfp-xls-reader); not for other callers.

#include <QString>
#include <cmath>
#include <map>

#include "platform/sheets.h"

namespace Sheets::detail {

// The largest worksheet any spreadsheet program writes: A1:XFD1048576.
constexpr qint64 kSheetRows = 1048576;
constexpr qint64 kSheetColumns = 16384;

// Collects the cells of one worksheet as they are read, in any order, and refuses a worksheet
// that breaks the limits before it can take the memory.
class TableBuilder {
public:
    explicit TableBuilder(const Limits& limits) : m_limits(limits) {}

    // Zero-based row and column. Empty texts are not stored. False (with error()) when the cell
    // lies outside the sheet or the limits, or its text is longer than a cell holds.
    bool set(qint64 row, qint64 column, const QString& text);
    // Memory taken by texts read elsewhere (shared strings), counted against the same limit.
    bool reserve(qint64 bytes);
    // The first row that holds any text gives the column names (trailing empty names dropped);
    // every later row with text under a named column is a record. False when the records would
    // take more cells than the limits allow.
    bool finish(Table& table);
    const QString& error() const { return m_error; }

private:
    const Limits& m_limits;
    bool overMemory();

    std::map<qint64, QStringList> m_rows;
    qint64 m_cells = 0;
    qint64 m_bytes = 0; // estimated memory of the cells stored
    QString m_error;
};

// What one stored text costs beyond its characters and its place in the row: the header of its
// characters' block and what the allocator adds to it.
constexpr qint64 kTextOverheadBytes = 32;

// "C7" for zero-based row 6, column 2.
QString cellName(qint64 row, qint64 column);
// A size for messages: "256 MB", "900 KB", "12 字节".
QString sizeText(qint64 bytes);
// The refusal of a worksheet with more cells than the limit.
QString tooManyCells(qint64 maxCells);

// The text of a number as a spreadsheet shows it in the general format: 3.3 as "3.3" (not the
// binary neighbour 3.2999999999999998), 7 as "7", at most 15 significant digits.
inline QString numberText(double value) {
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

// The text of a spreadsheet date serial: "yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss", or "hh:mm:ss" for a
// time without a day. date1904: the serial counts from 1904-01-01 (old Macintosh workbooks).
QString serialDateText(double serial, bool date1904);

ReadResult readXlsx(const QString& path, const QString& sheetName, const Limits& limits,
                    const ReadProgress& progress);
// Reads an .xls through trfp-xls-reader in a process of its own (see xls_wire.h); a cancel stops
// that process.
ReadResult readXls(const QString& path, const QString& sheetName, const Limits& limits,
                   const ReadProgress& progress);

// The error of a read stopped by its progress callback.
QString cancelledText();

// How long the reader of an .xls may take before it is killed; 30 seconds unless changed.
void setXlsReaderTimeout(int milliseconds);

// True when two worksheet names are the same; spreadsheet programs ignore case in them.
bool sameSheetName(const QString& a, const QString& b);

} // namespace Sheets::detail
