#pragma once

#include <QByteArray>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace report {
class Report;
struct PreparedReport;
struct ReportDocument;
} // namespace report

// Goods labels: a sheet of up to 60 label cells laid out by the template file sptm.fr3 of the
// data folder. Cell i is the five objects barcode<i>, sj<i>, je<i>, y<i> and mc<i>; what they
// show comes from the template, which reads the chosen goods row as the dataset tmbdst.
namespace labels {

inline constexpr int kCells = 60;
inline const QString kTemplateFile = QStringLiteral("sptm.fr3");
inline const QString kDataset = QStringLiteral("tmbdst");
inline const QString kEmptyCount = QStringLiteral("请先输入打印条码数量!");

// The names of the five objects of a cell (from 1).
QStringList CellObjects(int cell);

// The count typed into the window: how many cells print (0 to 60; a larger whole number prints
// a full sheet), or the message why it cannot (empty, not a whole number, below 0).
struct Count {
    int cells = 0;
    QString error; // empty when cells holds the count
};
Count ParseCount(const QString& typed);

// The named cell objects the document lacks, in cell order ("barcode37", "sj37", …).
QStringList MissingObjects(const report::ReportDocument& doc);

// Loads sptm.fr3 of the data folder (put there when missing) into r and checks that it holds
// all 60 cells. Returns an empty text, or the message naming the file (and what it lacks).
// *path gets the file's path when it could be put there.
QString LoadTemplate(const QString& dataFolder, report::Report* r, QString* path = nullptr);

// Hides the five objects of every cell after the first `cells`; the first keep the template's
// visibility.
void KeepCells(report::Report& r, int cells);

// The labels of one goods row (a row of cp or of the material table) on `cells` cells of the
// template. Returns an empty text, or why nothing can print (the template's message). A barcode
// that cannot be encoded from the row (an empty code, characters the symbology cannot carry)
// is left empty on the sheet, and *warning names the goods once; the rest prints.
QString PrepareLabels(const QString& dataFolder, const QSqlRecord& goods, int cells,
                      report::PreparedReport* pages, QString* warning);

// Binds the goods row as tmbdst, for printing and for the designer's preview.
void BindGoods(report::Report& r, const QSqlRecord& goods);

// Writes the designed template back over the file, through a temporary file, so a failed save
// leaves the old template whole. Returns an empty text, else the message naming the file.
QString SaveTemplate(const QString& path, const QByteArray& xml);

} // namespace labels
