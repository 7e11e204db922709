#include "platform/grid_export.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTableView>
#include <QUrl>

#include "platform/datagrid.h"
#include "platform/datagrid_model.h"
#include "platform/dialogs.h"
#include "platform/sheets.h"

namespace GridExport {
namespace {

Opener& installedOpener() {
    static Opener opener;
    return opener;
}

bool openWithDesktop(const QString& path) {
    if (installedOpener())
        return installedOpener()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Shows the busy cursor while an export runs.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

QString withoutBlanks(const QString& title) {
    QString out;
    out.reserve(title.size());
    for (QChar c : title)
        if (!c.isSpace()) // also the full-width blank U+3000
            out += c;
    return out;
}

// The text of a shown value: the grid's own text for numbers, dates without the ISO "T".
QString cellText(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime at = value.toDateTime();
        if (at.time() == QTime(0, 0))
            return at.date().toString(QStringLiteral("yyyy-MM-dd"));
        return at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray: // pictures
        return {};
    default:
        return value.toString();
    }
}

// The given columns of the grid as it shows them: titles, then every record in the order shown.
// A column whose stored values are all numbers is marked as one, so that a workbook holds its
// cells as numbers that add up, not as text.
Sheets::Output gridContent(DataGrid* grid, const QStringList& fields, bool removeBlanks) {
    grid->fetchAll();
    Sheets::Output out;
    const QList<DataGridColumn> design = grid->columns(); // the view's logical column order
    QList<int> logical;
    for (const QString& field : fields) {
        for (qsizetype i = 0; i < design.size(); ++i)
            if (design.at(i).field == field) {
                logical.append(int(i));
                break;
            }
        out.header.append(removeBlanks ? withoutBlanks(grid->titleOf(field)) : grid->titleOf(field));
    }
    const QAbstractItemModel* shown = grid->view()->model();
    const int rows = shown->rowCount();
    out.rows.reserve(rows);
    QList<bool> numbers(logical.size(), false), others(logical.size(), false);
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        cells.reserve(logical.size());
        for (qsizetype i = 0; i < logical.size(); ++i) {
            const QModelIndex index = shown->index(r, logical.at(i));
            cells.append(cellText(index.data(Qt::DisplayRole)));
            const QVariant stored = index.data(Qt::EditRole);
            if (!stored.isNull())
                (DataGridModel::isNumberType(stored) ? numbers : others)[i] = true;
        }
        out.rows.append(cells);
    }
    for (qsizetype i = 0; i < logical.size(); ++i)
        if (numbers.at(i) && !others.at(i))
            out.numberColumns.insert(int(i));
    return out;
}

void tellWhereTheFileIs(const QString& path, QWidget* parent) {
    Dialogs::info(QStringLiteral("信息"),
                  QStringLiteral("没有找到可以打开电子表格的程序。\r资料已导出到：\r%1")
                      .arg(QDir::toNativeSeparators(path)),
                  parent);
}

void tellWriteFailed(const QString& reason, QWidget* parent) {
    Dialogs::error(QStringLiteral("错误提示"), QStringLiteral("资料导出不成功！\r%1").arg(reason), parent);
}

// Writes folder/baseName.xlsx; when that file cannot be replaced (a spreadsheet program may hold
// it open), "baseName (2).xlsx" and so on. The path written, or empty with the reason.
QString writeIntoFolder(const QString& folder, const QString& baseName, const Sheets::Output& output,
                        QString& error) {
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(folder));
        return {};
    }
    const QDir dir(folder);
    Sheets::Output named = output;
    for (int n = 1; n <= 20; ++n) {
        const QString name = n == 1 ? baseName : QStringLiteral("%1 (%2)").arg(baseName).arg(n);
        const QString path = dir.filePath(name + QStringLiteral(".xlsx"));
        const bool existed = QFileInfo::exists(path);
        // The worksheet is named like its file, as the imports look for it.
        named.sheetName = name;
        error = Sheets::write(path, Sheets::Format::Xlsx, named);
        if (error.isEmpty())
            return path;
        if (!existed)
            break;
    }
    return {};
}

QString exportAndOpen(const QString& folder, const QString& baseName, const Sheets::Output& output,
                      QWidget* parent, bool& opened) {
    QString error;
    QString path;
    {
        BusyCursor busy;
        path = writeIntoFolder(folder, baseName, output, error);
    }
    if (path.isEmpty()) {
        tellWriteFailed(error, parent);
        return {};
    }
    opened = openWithDesktop(path);
    if (!opened)
        tellWhereTheFileIs(path, parent);
    return path;
}

// The path with an extension the export writes; a name without one (or with the old ".xls")
// becomes an .xlsx.
QString withKnownSuffix(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    static const QStringList known{QStringLiteral("xlsx"), QStringLiteral("csv"), QStringLiteral("htm"),
                                   QStringLiteral("html"), QStringLiteral("txt")};
    if (known.contains(suffix))
        return path;
    if (suffix == QLatin1String("xls"))
        return path + QLatin1Char('x');
    return path + QStringLiteral(".xlsx");
}

} // namespace

void setOpener(Opener opener) {
    installedOpener() = std::move(opener);
}

QString toSpreadsheet(DataGrid* grid, const QString& folder, const QString& baseName, const Options& options,
                      QWidget* parent) {
    if (!grid)
        return {};
    Sheets::Output output = gridContent(grid, grid->visibleColumnFields(), options.removeBlanksFromTitles);
    output.title = options.title;
    output.titleColumn = options.titleColumn;
    if (options.headerOnlyWithRows && output.rows.isEmpty())
        output.header.clear();
    bool opened = false;
    return exportAndOpen(folder, baseName, output, parent, opened);
}

QString toWps(DataGrid* grid, const QString& folder, const QString& baseName, QWidget* parent) {
    if (!grid)
        return {};
    grid->fetchAll();
    if (grid->rowCount() == 0)
        return {}; // an empty list exports nothing
    const Sheets::Output output = gridContent(grid, grid->visibleColumnFields(), false);
    bool opened = false;
    const QString path = exportAndOpen(folder, baseName, output, parent, opened);
    if (!path.isEmpty() && opened)
        Dialogs::info(QStringLiteral("信息"), QStringLiteral("资料已导出到WPS！"), parent);
    return path;
}

QString toFile(DataGrid* grid, const QString& defaultName, QWidget* parent) {
    if (!grid)
        return {};
    const QString filter =
        QStringLiteral("Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv);;网页文件 (*.htm);;文本文件 (*.txt)");
    const QString chosen =
        Dialogs::saveFile(QStringLiteral("导出数据"), defaultName + QStringLiteral(".xlsx"), filter, parent);
    if (chosen.isEmpty())
        return {};
    const QString path = withKnownSuffix(chosen);
    if (QFileInfo::exists(path) &&
        !Dialogs::ask(QStringLiteral("信息"), QStringLiteral("文件已存在，是否替换？"), parent))
        return {};
    QString error;
    {
        BusyCursor busy;
        // Every column, shown or not, under the title the grid gives it.
        Sheets::Output output = gridContent(grid, grid->columnFields(), false);
        output.sheetName = QFileInfo(path).completeBaseName();
        error = Sheets::write(path, Sheets::formatForPath(path), output);
    }
    if (!error.isEmpty()) {
        tellWriteFailed(error, parent);
        return {};
    }
    Dialogs::info(QStringLiteral("信息"), QStringLiteral("数据已导出！"), parent);
    return path;
}

} // namespace GridExport
