#pragma once

#include "platform/datagrid_column.h"
#include "platform/grid_layout.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class DataGridDelegate;
class DataGridFooter;
class DataGridModel;
class DataGridSortProxy;
class DataGridView;
class IniFile;
class QAbstractItemModel;
class QHeaderView;
class QModelIndex;
class QTableView;

// The program's data grid, for lists and for editable document lines. Columns are designed in
// code and bound by field name to any item model (mostly QSqlQueryModel and QSqlTableModel).
// It adds footer sums, sorting by a title click with its mark, alternating and per-row colours,
// Enter / Tab / "(" moving to the next cell and row (appending a row at the end when wanted) and
// a layout the user shapes and kvjxc.ini keeps. Rows are named by their source-model row
// throughout, whatever the sort shows. The grid's objectName is its name ("hgrid"); the table
// inside is "<name>_view" and the footer "<name>_footer".
class DataGrid : public QWidget {
    Q_OBJECT

public:
    explicit DataGrid(QWidget* parent = nullptr);
    DataGrid(const QString& name, QWidget* parent = nullptr);
    ~DataGrid() override;

    // --- columns
    void setColumns(const QList<DataGridColumn>& columns);
    QList<DataGridColumn> columns() const; // in design order, with current widths and visibility
    std::optional<DataGridColumn> column(const QString& field) const;
    bool hasColumn(const QString& field) const;
    void setColumnTitle(const QString& field, const QString& title);
    void setColumnVisible(const QString& field, bool visible);
    void setColumnWidth(const QString& field, int width);
    void setColumnReadOnly(const QString& field, bool readOnly);
    void setColumnPickList(const QString& field, const QStringList& pickList);
    void setColumnDecimals(const QString& field, int decimals);
    void setColumnFooter(const QString& field, FooterKind footer);
    bool isColumnVisible(const QString& field) const;
    int columnWidth(const QString& field) const;
    QStringList columnFields() const;        // current visual order, hidden ones included
    QStringList visibleColumnFields() const; // current visual order
    QString titleOf(const QString& field) const;

    // --- data
    void setSourceModel(QAbstractItemModel* model);
    QAbstractItemModel* sourceModel() const;
    int rowCount() const;
    // Loads every row a query model still holds back.
    void fetchAll();
    QVariant value(int sourceRow, const QString& field) const; // raw value, null when empty
    bool setValue(int sourceRow, const QString& field, const QVariant& value);
    // Appends a row to an editable model and makes it current; the source row, or -1.
    int appendRow();

    // --- footer
    double footerValue(const QString& field);
    QString footerText(const QString& field);
    void setFooterLabel(const QString& label);
    // Footer sums handed in by field, in ten-thousandths, instead of added up over every row of
    // the model (which would fetch all of a long query's rows). Called when the rows change;
    // nothing handed in: the rows are added up.
    void setFooterSums(std::function<std::optional<QHash<QString, qint64>>()> source);
    // The handed-in sums changed although the rows did not.
    void refreshFooter();
    // The sums are being read elsewhere: the footer shows no figures (and reads no rows) until
    // it is told they have come, by setFooterWaiting(false).
    void setFooterWaiting(bool waiting);
    bool footerWaiting() const;

    // --- sorting
    void setSortingEnabled(bool enabled); // title clicks sort (default on)
    // When on, a title click only sets the mark and emits sortRequested; the window re-queries.
    void setSortHandledExternally(bool external);
    bool isSortHandledExternally() const { return m_sortExternal; }
    // Sets the mark (and sorts, unless handled externally) without emitting sortRequested.
    void setSort(const QString& field, Qt::SortOrder order);
    void clearSort();
    QString sortField() const; // empty when unsorted
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // --- look
    void setAlternatingRowColors(bool on);
    // Called with the source row; a valid colour wins over alternation.
    void setRowColorFunction(std::function<QColor(int sourceRow)> function);
    void refreshRowColors();
    void setRowHeight(int pixels);
    int rowHeight() const;
    void setRowLines(int lines);
    int rowLines() const { return m_rowLines; }
    void setRowSelect(bool wholeRows);
    void setReadOnly(bool readOnly); // no editing and no appending at all
    bool isReadOnly() const { return m_readOnly; }
    void setAccessibleText(const QString& text);

    // --- keyboard
    void setEnterMovesNext(bool on);      // default on
    void setParenMovesNext(bool on);      // default off; "(" then never types into a cell
    void setSkipReadOnlyColumns(bool on); // default off
    void setAppendOnLastRow(bool on);     // default off
    bool moveToNextCell();
    bool moveToPreviousCell();

    // --- layout
    GridLayout currentLayout() const;
    void applyLayout(const GridLayout& layout); // sets the sort mark too; emits no sortRequested
    void saveLayout(IniFile& ini, const QString& section) const;
    bool restoreLayout(const IniFile& ini, const QString& section);

    // --- current cell and selection
    int currentSourceRow() const;
    void setCurrentSourceRow(int sourceRow);
    QString currentField() const;
    void setCurrentCell(int sourceRow, const QString& field);
    // Makes that cell current, gives the grid the keyboard and opens the cell's editor.
    void editCell(int sourceRow, const QString& field);
    // Hands the text of a cell being typed to the model and closes its editor, so that a save
    // or a check sees it.
    void commitOpenEditor();
    QList<int> selectedSourceRows() const; // ascending
    int sourceRowOfViewRow(int viewRow) const;
    int viewRowOfSourceRow(int sourceRow) const;

    QTableView* view() const;
    QWidget* footer() const;

Q_SIGNALS:
    void sortRequested(const QString& field, Qt::SortOrder order);
    void rowAppended(int sourceRow);
    void currentRowChanged(int sourceRow);
    void doubleClicked(int sourceRow, const QString& field);

private:
    int columnIndex(const QString& field) const;
    QHeaderView* header() const;
    int fittingWidth(int column) const;
    void applySort(int column, Qt::SortOrder order);
    void reapplySort();
    void onRowsReset();
    void onSectionClicked(int column);
    void updateFooterVisibility();
    void updateColumn(int column, const std::function<void(DataGridColumn&)>& change);

    DataGridModel* m_columns = nullptr;
    DataGridSortProxy* m_sort = nullptr;
    DataGridView* m_view = nullptr;
    DataGridDelegate* m_delegate = nullptr;
    DataGridFooter* m_footer = nullptr;
    QPointer<QAbstractItemModel> m_source;
    QList<int> m_widths; // last shown width per column, kept while a column is hidden
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_sortExternal = false;
    bool m_sortingEnabled = true;
    bool m_appendOnLastRow = false;
    bool m_readOnly = false;
    bool m_fetchPending = false;
    int m_rowLines = 1;
};
