#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// Workbooks in and out: reads .xlsx, .xls and .csv into named columns, writes .xlsx, .csv,
// .htm and .txt. Every cell travels as text. Reading is hardened: sizes are bounded, zip bombs
// and external XML entities are refused, cells outside A1:XFD1048576 are refused, and a broken
// file gives an error text — never a crash or a hang.
namespace Sheets {

struct Limits {
    qint64 maxFileBytes = 64LL * 1024 * 1024;      // the file on disk
    qint64 maxUnpackedBytes = 256LL * 1024 * 1024; // the parts of an .xlsx read, together, unpacked
    // The shared strings of an .xlsx, unpacked: the distinct texts of a worksheet. A workbook of
    // 100,000 customers or goods needs a fraction of this.
    qint64 maxSharedStringsBytes = 64LL * 1024 * 1024;
    qint64 maxCompressionRatio = 200; // unpacked : packed, per part of 1 MB or more
    int maxRows = 1048576;
    int maxColumns = 16384;
    qint64 maxCells = 4'000'000;               // cells of the worksheet, empty ones between included
    qint64 maxCellChars = 32767;               // what a spreadsheet cell holds
    qint64 maxTextBytes = 256LL * 1024 * 1024; // memory the texts read may take
};

// One worksheet: the first row gives the column names, the rest are the records. The first row
// is the first one holding any text; rows without text under a named column are no records and
// are left out. Numbers read as a spreadsheet shows them in the general format ("3.3", "7"),
// dates as "yyyy-MM-dd" (with " hh:mm:ss" when they have a time), booleans as TRUE or FALSE.
struct Table {
    QString sheetName;
    QStringList columns;
    QList<QStringList> rows; // each row has columns.size() cells (missing cells are empty)
    int columnIndex(const QString& name) const { return columns.indexOf(name); }
};

struct ReadResult {
    bool ok = false;
    bool cancelled = false; // the progress callback asked to stop
    QString error;          // why the file could not be read, in words for the user
    QStringList sheetNames; // every worksheet of the file, in order
    Table table;            // the worksheet asked for
};

// How far a read has come: done out of total (bytes or characters; total 0 when unknown). Called
// on the reading thread every few thousand units; returning false stops the read (cancelled).
using ReadProgress = std::function<bool(qint64 done, qint64 total)>;

// Reads the worksheet named sheetName, ignoring case (a .csv holds one worksheet, named like the
// file without its extension). An empty sheetName reads the first worksheet. The kind of file is
// known by its content, so a workbook saved under another extension still reads; a .csv is
// UTF-8 (with or without its mark), UTF-16 with its mark, or else GBK. A .csv whose quoted field
// is never closed, or is followed by more text before the next comma, is refused with the line
// where that field began. Safe to call on any thread.
ReadResult readSheet(const QString& path, const QString& sheetName, const Limits& limits = Limits(),
                     const ReadProgress& progress = {});

// An .xls is read by the program trfp-xls-reader in a short-lived process of its own, so that a
// damaged file cannot harm this one. Where that program is; by default beside this program.
void setXlsReaderPath(const QString& path);

enum class Format { Xlsx, Csv, Html, Text };
// The format a file name asks for by its extension (.xlsx, .csv, .htm/.html, .txt); Xlsx otherwise.
Format formatForPath(const QString& path);

// What to write: an optional title in one cell of the first row, then a header row and the rows.
struct Output {
    QString sheetName = QStringLiteral("sheet1");
    QString title;       // empty: no title row
    int titleColumn = 0; // zero-based column of the title
    QStringList header;
    QList<QStringList> rows;
    // Columns (zero-based) whose cells are numbers: in an .xlsx a cell there that reads as a plain
    // number ("12", "-3.5", "1e-7") is written as a number, not as text.
    QSet<int> numberColumns;
};

// The worksheet name a spreadsheet program accepts for this text: at most 31 characters, none of
// []:*?/\, no apostrophe at either end ("sheet1" for nothing left).
QString validSheetName(const QString& name);

// Writes the file through a temporary file in the same folder that replaces the target only when
// complete, so a failed write never destroys an existing file. Text cells of .csv, .htm and .txt that
// start with = + - @ (or a tab or carriage return) are written with a leading ' so that no
// spreadsheet runs them as formulas; a plain number such as -12.5 is left as it is. .csv and .txt are UTF-8
// with a byte-order mark, so that spreadsheet programs do not take them for GBK. Returns an
// empty text on success, else the reason.
QString write(const QString& path, Format format, const Output& output);

} // namespace Sheets
