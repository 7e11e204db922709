#pragma once

#include <QString>
#include <functional>

class DataGrid;
class QWidget;

// The three exports every list window offers, of what a grid shows.
namespace GridExport {

struct Options {
    QString title;                      // a title in the first row (empty: none); the header then follows it
    int titleColumn = 0;                // zero-based column of the title
    bool removeBlanksFromTitles = true; // "客 户" -> "客户" in the header row
    bool headerOnlyWithRows = false;    // an empty grid: no header row either, only the title
};

// "导出Excel": the visible columns in their shown order, one row per record, written as an .xlsx
// into the folder and opened with the desktop's spreadsheet program. When no program can open it,
// the user is told where the file was written. Returns the file written, or empty.
QString toSpreadsheet(DataGrid* grid, const QString& folder, const QString& baseName, const Options& options,
                      QWidget* parent);

// "导出&WPS": as toSpreadsheet, titles as shown, then the message "资料已导出到WPS！".
QString toWps(DataGrid* grid, const QString& folder, const QString& baseName, QWidget* parent);

// "导出Excel2": asks for a file (xlsx, csv, htm, txt; proposed name defaultName) and writes every
// column of the grid, shown or not, with its title; an existing file is replaced only after the
// user confirms; then "数据已导出！" (caption "信息").
QString toFile(DataGrid* grid, const QString& defaultName, QWidget* parent);

// Opens a written file with the desktop's default program; true when a program took it.
using Opener = std::function<bool(const QString& path)>;
// Replaces the opener (tests record the path instead of starting a program); an empty function
// restores the desktop's.
void setOpener(Opener opener);

} // namespace GridExport
