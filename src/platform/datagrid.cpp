/*
 * Wraps a table view into a grid driven by column definitions. The source model feeds
 * DataGridModel, which maps definitions to source columns, then DataGridSortProxy, which
 * DataGridView shows, with a delegate for editing and a footer for column sums below. Callers
 * address cells by source row and field name, and the grid translates them through the proxy into
 * view rows and logical column indexes. The grid, not the proxy, owns the sort state, so the sort
 * survives row resets and can be left to the caller when sorting is external. Column widths are
 * mirrored in m_widths by logical index, so hidden columns keep theirs, and layouts round-trip
 * through an ini section.
 */
#include "platform/datagrid.h"

#include <QAbstractItemDelegate>

#include "platform/datagrid_delegate.h"
#include "platform/datagrid_footer.h"
#include "platform/datagrid_model.h"
#include "platform/datagrid_sortproxy.h"
#include "platform/datagrid_view.h"
#include "platform/inifile.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <set>

namespace {

constexpr int kDefaultRowHeight = 24;
constexpr int kMinColumnWidth = 40;
// The floor for fitted columns that have a footer or fixed decimals; kMinColumnWidth is the floor
// for the others.
constexpr int kMinNumberColumnWidth = 80;
// setRowHeight ignores heights outside this range, including a zero height read from a stored
// layout.
constexpr int kMinRowHeight = 4;
constexpr int kMaxRowHeight = 500;

// Reused by setReadOnly(false) to restore editing.
const auto kEditTriggers =
    QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;

} // namespace

DataGrid::DataGrid(QWidget* parent) : QWidget(parent) {
    m_columns = new DataGridModel(this);
    m_sort = new DataGridSortProxy(this);
    m_sort->setSourceModel(m_columns);

    m_view = new DataGridView(this);
    m_view->setModel(m_sort);
    m_delegate = new DataGridDelegate(m_columns, this);
    m_view->setItemDelegate(m_delegate);
    // The view's last-cell callback appends a row only when append-on-last-row is on and appendRow
    // succeeds, and reports whether it did.
    m_view->setAtLastCell([this] { return m_appendOnLastRow && appendRow() >= 0; });
    m_view->setEditTriggers(kEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_view->setTabKeyNavigation(true);
    m_view->setWordWrap(false);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* h = header();
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setHighlightSections(false);
    h->setStretchLastSection(false);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setDefaultAlignment(Qt::AlignCenter);
    h->setMinimumSectionSize(8);
    h->setSortIndicatorShown(true);
    // Column -1 shows no sort arrow until a sort is applied.
    h->setSortIndicator(-1, Qt::AscendingOrder);
    connect(h, &QHeaderView::sectionClicked, this, &DataGrid::onSectionClicked);
    connect(h, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        // Hiding a section reports size 0; skipping that keeps the last real width for the column
        // to return to.
        if (size > 0 && column < m_widths.size())
            m_widths[column] = size;
    });

    QHeaderView* rows = m_view->verticalHeader();
    rows->setVisible(false);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row sizing makes every row use the default section size set by setRowHeight.
    setRowHeight(kDefaultRowHeight);

    m_footer = new DataGridFooter(m_columns, m_view, this);
    // Hidden until some column has a footer; see updateFooterVisibility.
    m_footer->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    setFocusProxy(m_view);

    // The mark and an own sort outlive a re-query, which resets the rows. This runs after the
    // sort model has finished its own reset, so its listeners never see a change inside one.
    connect(m_columns, &QAbstractItemModel::modelReset, this, &DataGrid::onRowsReset);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Reports source rows, so listeners do not depend on the current sort; -1 when
                // there is no current cell.
                Q_EMIT currentRowChanged(current.isValid() ? sourceRowOfViewRow(current.row()) : -1);
            });
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        Q_EMIT doubleClicked(sourceRowOfViewRow(index.row()), m_columns->columnAt(index.column()).field);
    });
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        // The child widgets are named after the grid so they can be found by name.
        m_view->setObjectName(name + QStringLiteral("_view"));
        m_footer->setObjectName(name + QStringLiteral("_footer"));
    });
}

DataGrid::DataGrid(const QString& name, QWidget* parent) : DataGrid(parent) {
    setObjectName(name);
}

DataGrid::~DataGrid() {
    // The footer watches the view and the view reads the models: both go before the models.
    delete m_footer;
    m_footer = nullptr;
    delete m_view;
    m_view = nullptr;
}

QHeaderView* DataGrid::header() const {
    return m_view->horizontalHeader();
}
QTableView* DataGrid::view() const {
    return m_view;
}
QWidget* DataGrid::footer() const {
    return m_footer;
}

// ---------------------------------------------------------------- columns

void DataGrid::setColumns(const QList<DataGridColumn>& columns) {
    // The sort is cleared before the columns change, so the proxy never sorts by a column index
    // belonging to the old design.
    m_sortColumn = -1;
    m_sort->sort(-1);
    m_columns->setColumns(columns);
    QHeaderView* h = header();
    h->setSortIndicator(-1, Qt::AscendingOrder);
    // m_widths is sized here, and later code indexes it by logical column.
    m_widths = QList<int>(columns.size(), 0);
    for (int i = 0; i < columns.size(); ++i) {
        // A header keeps moved and hidden sections across a reset; a new design starts clean.
        if (h->visualIndex(i) != i)
            h->moveSection(h->visualIndex(i), i);
        h->setSectionHidden(i, false);
        const int width =
            columns.at(i).width > 0 ? std::min(columns.at(i).width, kMaxColumnWidth) : fittingWidth(i);
        m_widths[i] = width;
        h->resizeSection(i, width);
        // Hidden only after sizing, so m_widths holds a real width for hidden columns too.
        h->setSectionHidden(i, !columns.at(i).visible);
    }
    updateFooterVisibility();
}

int DataGrid::fittingWidth(int column) const {
    const QHeaderView* h = header();
    const QString title = m_columns->columnAt(column).shownTitle();
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    const int mark = h->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, h);
    // Example: a 30-pixel title with a margin of 4 and a mark of 16 gives 30 + 16 + 16 = 62, which
    // is raised to 80 for a column with a footer.
    const int byText = h->fontMetrics().horizontalAdvance(title) + 4 * margin + mark;
    // A sum needs more room than a short title such as 金额.
    const DataGridColumn& c = m_columns->columnAt(column);
    const int least =
        c.footer != FooterKind::None || c.decimals >= 0 ? kMinNumberColumnWidth : kMinColumnWidth;
    // The header's own size hint also counts, and the largest of the three wins.
    return std::max({least, byText, h->sectionSizeHint(column)});
}

QList<DataGridColumn> DataGrid::columns() const {
    QList<DataGridColumn> out;
    // Goes through column() so each entry carries the current width and visibility; the order is
    // logical, not the order on screen.
    for (int i = 0; i < m_columns->columnCount(); ++i)
        out.append(*column(m_columns->columnAt(i).field));
    return out;
}

int DataGrid::columnIndex(const QString& field) const {
    return m_columns->columnOf(field);
}

bool DataGrid::hasColumn(const QString& field) const {
    return columnIndex(field) >= 0;
}

std::optional<DataGridColumn> DataGrid::column(const QString& field) const {
    const int i = columnIndex(field);
    if (i < 0)
        return std::nullopt;
    DataGridColumn c = m_columns->columnAt(i);
    // Width and visibility come from the grid and the header, not the stored definition, so user
    // resizing and hiding show here.
    c.width = m_widths.value(i);
    c.visible = !header()->isSectionHidden(i);
    return c;
}

void DataGrid::updateColumn(int column, const std::function<void(DataGridColumn&)>& change) {
    // An unknown field arrives as -1 and changes nothing.
    if (column < 0)
        return;
    DataGridColumn c = m_columns->columnAt(column);
    change(c);
    m_columns->updateColumn(column, c);
    // A changed title, decimals or footer kind alters what the footer shows, so the footer is
    // recomputed and its visibility is checked again.
    m_footer->markDirty();
    updateFooterVisibility();
}

void DataGrid::setColumnTitle(const QString& field, const QString& title) {
    updateColumn(columnIndex(field), [&](DataGridColumn& c) { c.title = title; });
}

void DataGrid::setColumnVisible(const QString& field, bool visible) {
    const int i = columnIndex(field);
    if (i < 0)
        return;
    updateColumn(i, [&](DataGridColumn& c) { c.visible = visible; });
    // Both the model's definition and the header are updated, because column() reads visibility
    // from the header.
    header()->setSectionHidden(i, !visible);
}

void DataGrid::setColumnWidth(const QString& field, int width) {
    const int i = columnIndex(field);
    // Unknown fields and non-positive widths are ignored.
    if (i < 0 || width <= 0)
        return;
    width = std::min(width, kMaxColumnWidth);
    m_widths[i] = width;
    header()->resizeSection(i, width);
}

void DataGrid::setColumnReadOnly(const QString& field, bool readOnly) {
    updateColumn(columnIndex(field), [&](DataGridColumn& c) { c.readOnly = readOnly; });
}

void DataGrid::setColumnPickList(const QString& field, const QStringList& pickList) {
    updateColumn(columnIndex(field), [&](DataGridColumn& c) { c.pickList = pickList; });
}

void DataGrid::setColumnDecimals(const QString& field, int decimals) {
    updateColumn(columnIndex(field), [&](DataGridColumn& c) { c.decimals = decimals; });
}

void DataGrid::setColumnFooter(const QString& field, FooterKind footer) {
    updateColumn(columnIndex(field), [&](DataGridColumn& c) { c.footer = footer; });
}

bool DataGrid::isColumnVisible(const QString& field) const {
    const int i = columnIndex(field);
    return i >= 0 && !header()->isSectionHidden(i);
}

int DataGrid::columnWidth(const QString& field) const {
    // Gives 0 for an unknown field, since QList::value returns a default for index -1.
    return m_widths.value(columnIndex(field));
}

QStringList DataGrid::columnFields() const {
    QStringList out;
    const QHeaderView* h = header();
    // Visual order: the order the user sees after moving columns.
    for (int v = 0; v < h->count(); ++v)
        out.append(m_columns->columnAt(h->logicalIndex(v)).field);
    return out;
}

QStringList DataGrid::visibleColumnFields() const {
    QStringList out;
    const QHeaderView* h = header();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            out.append(m_columns->columnAt(logical).field);
    }
    return out;
}

QString DataGrid::titleOf(const QString& field) const {
    const int i = columnIndex(field);
    return i < 0 ? QString() : m_columns->columnAt(i).shownTitle();
}

// ---------------------------------------------------------------- data

void DataGrid::setSourceModel(QAbstractItemModel* model) {
    // The raw model is kept for value and setValue, which address it directly by source row and
    // bypass the column and sort models.
    m_source = model;
    m_columns->setSourceModel(model);
    m_footer->markDirty();
}

QAbstractItemModel* DataGrid::sourceModel() const {
    return m_source;
}

int DataGrid::rowCount() const {
    return m_columns->rowCount();
}

void DataGrid::fetchAll() {
    // Stops when a fetch adds no rows, so a model that keeps claiming more cannot loop forever.
    while (m_columns->canFetchMore({})) {
        const int before = m_columns->rowCount();
        m_columns->fetchMore({});
        if (m_columns->rowCount() == before)
            break;
    }
}

QVariant DataGrid::value(int sourceRow, const QString& field) const {
    const int sc = m_columns->sourceColumn(columnIndex(field));
    if (!m_source || sc < 0)
        return {};
    // Reads the edit role, the raw value rather than the displayed text.
    return m_source->index(sourceRow, sc).data(Qt::EditRole);
}

bool DataGrid::setValue(int sourceRow, const QString& field, const QVariant& value) {
    const int sc = m_columns->sourceColumn(columnIndex(field));
    if (!m_source || sc < 0)
        return false;
    const QModelIndex index = m_source->index(sourceRow, sc);
    // Fails on an unknown field, a row outside the model, or a refused setData.
    return index.isValid() && m_source->setData(index, value, Qt::EditRole);
}

int DataGrid::appendRow() {
    // A read-only grid, or one with no source, never appends.
    if (!m_source || m_readOnly)
        return -1;
    // All pending rows are fetched first, so the new row's index comes after every row the query
    // will deliver.
    fetchAll();
    const int row = m_source->rowCount();
    if (!m_source->insertRows(row, 1))
        return -1;
    // The new row is found through the sort, which may place it anywhere, and made current in the
    // first column the view picks for it.
    const int viewRow = viewRowOfSourceRow(row);
    const int column = m_view->firstColumn(viewRow, false);
    if (viewRow >= 0 && column >= 0)
        m_view->setCurrentCell(viewRow, column);
    Q_EMIT rowAppended(row);
    // Returns the new source row, or -1 when nothing was appended.
    return row;
}

// ---------------------------------------------------------------- footer

double DataGrid::footerValue(const QString& field) {
    return m_footer->value(columnIndex(field));
}

QString DataGrid::footerText(const QString& field) {
    return m_footer->text(columnIndex(field));
}

void DataGrid::setFooterSums(std::function<std::optional<QHash<QString, qint64>>()> source) {
    m_footer->setSumSource(std::move(source));
}

void DataGrid::refreshFooter() {
    m_footer->markDirty();
}

void DataGrid::setFooterWaiting(bool waiting) {
    m_footer->setWaiting(waiting);
}

bool DataGrid::footerWaiting() const {
    return m_footer->waiting();
}

void DataGrid::setFooterLabel(const QString& label) {
    m_footer->setLabel(label);
}

void DataGrid::updateFooterVisibility() {
    // The footer shows only while some column asks for a footer.
    m_footer->setVisible(m_footer->hasFooterColumns());
}

// ---------------------------------------------------------------- sorting

void DataGrid::setSortingEnabled(bool enabled) {
    m_sortingEnabled = enabled;
    // Disabling also stops header clicks from sorting, since onSectionClicked checks the flag.
    header()->setSectionsClickable(enabled);
}

void DataGrid::setSortHandledExternally(bool external) {
    m_sortExternal = external;
    // Reapplied at once: switching to external drops the proxy's sort, and switching back sorts
    // again.
    reapplySort();
}

void DataGrid::setSort(const QString& field, Qt::SortOrder order) {
    applySort(columnIndex(field), order);
}

void DataGrid::clearSort() {
    applySort(-1, Qt::AscendingOrder);
}

QString DataGrid::sortField() const {
    return m_sortColumn >= 0 && m_sortColumn < m_columns->columnCount()
               ? m_columns->columnAt(m_sortColumn).field
               : QString();
}

void DataGrid::onSectionClicked(int column) {
    if (!m_sortingEnabled || column < 0)
        return;
    // Example: clicking the column already sorted ascending gives descending; clicking it again,
    // or any other column, gives ascending.
    const Qt::SortOrder order = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    applySort(column, order);
    // Emitted after the grid's own sort, so an external owner can re-query in the chosen order.
    Q_EMIT sortRequested(m_columns->columnAt(column).field, order);
}

void DataGrid::applySort(int column, Qt::SortOrder order) {
    m_sortColumn = column;
    // Clearing also resets the order, so a saved layout records no marker.
    m_sortOrder = column >= 0 ? order : Qt::AscendingOrder;
    reapplySort();
}

void DataGrid::onRowsReset() {
    // The header loses its indicator in a reset, so it is set again from the grid's state.
    header()->setSortIndicator(m_sortColumn, m_sortOrder);
    if (m_sortExternal || m_sortColumn < 0)
        return;
    m_sort->sort(m_sortColumn, m_sortOrder);
    // Rows a query still holds back are fetched once the reset is over, and the sort redone.
    if (m_columns->canFetchMore({}) && !m_fetchPending) {
        // The flag stops several resets before the event loop runs from queueing more than one
        // fetch.
        m_fetchPending = true;
        QTimer::singleShot(0, this, [this] {
            m_fetchPending = false;
            reapplySort();
        });
    }
}

void DataGrid::reapplySort() {
    header()->setSortIndicator(m_sortColumn, m_sortOrder);
    if (m_sortExternal || m_sortColumn < 0) {
        // Unsorts only when the proxy is actually sorted, avoiding a needless re-layout.
        if (m_sort->sortColumn() >= 0)
            m_sort->sort(-1);
        return;
    }
    // Sorting part of a query's rows would put rows still to come in the wrong place.
    fetchAll();
    m_sort->sort(m_sortColumn, m_sortOrder);
}

// ---------------------------------------------------------------- look

void DataGrid::setAlternatingRowColors(bool on) {
    m_view->setAlternatingRowColors(on);
}

void DataGrid::setRowColorFunction(std::function<QColor(int)> function) {
    m_columns->setRowColorFunction(std::move(function));
}

void DataGrid::refreshRowColors() {
    m_columns->refreshRowColors();
}

void DataGrid::setRowHeight(int pixels) {
    if (pixels < kMinRowHeight || pixels > kMaxRowHeight)
        return;
    QHeaderView* rows = m_view->verticalHeader();
    // The minimum is lowered when the new height is below it, so the minimum never exceeds the
    // default row height.
    rows->setMinimumSectionSize(std::min(pixels, rows->minimumSectionSize()));
    rows->setDefaultSectionSize(pixels);
}

int DataGrid::rowHeight() const {
    return m_view->verticalHeader()->defaultSectionSize();
}

void DataGrid::setRowLines(int lines) {
    // At least one line; word wrap is on only for multi-line rows, and the row height is not
    // changed here.
    m_rowLines = std::max(1, lines);
    m_view->setWordWrap(m_rowLines > 1);
}

void DataGrid::setRowSelect(bool wholeRows) {
    m_view->setSelectionBehavior(wholeRows ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void DataGrid::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    // Also blocks appendRow, which checks m_readOnly.
    m_view->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers : kEditTriggers);
}

void DataGrid::setAccessibleText(const QString& text) {
    setAccessibleName(text);
    m_view->setAccessibleName(text);
}

// ---------------------------------------------------------------- keyboard

void DataGrid::setEnterMovesNext(bool on) {
    m_view->setEnterMovesNext(on);
    // The setting goes to both the view and the delegate so the two agree.
    m_delegate->setEnterMovesNext(on);
}

void DataGrid::setParenMovesNext(bool on) {
    m_view->setParenMovesNext(on);
    m_delegate->setParenMovesNext(on);
}

void DataGrid::setSkipReadOnlyColumns(bool on) {
    m_view->setSkipReadOnlyColumns(on);
}

void DataGrid::setAppendOnLastRow(bool on) {
    m_appendOnLastRow = on;
}

bool DataGrid::moveToNextCell() {
    return m_view->moveToNextCell();
}

bool DataGrid::moveToPreviousCell() {
    return m_view->moveToPreviousCell();
}

// ---------------------------------------------------------------- layout

GridLayout DataGrid::currentLayout() const {
    GridLayout layout;
    layout.gridName = objectName();
    layout.rowHeight = rowHeight();
    layout.rowLines = m_rowLines;
    const QHeaderView* h = header();
    for (int i = 0; i < m_columns->columnCount(); ++i) {
        const DataGridColumn& c = m_columns->columnAt(i);
        ColumnLayout cl;
        cl.field = c.field;
        cl.position = h->visualIndex(i);
        cl.width = m_widths.value(i);
        // Sort markers are 0 for none, 1 for ascending and 2 for descending; positions are visual
        // indexes, and entries are in logical order.
        cl.sortMarker = i == m_sortColumn ? (m_sortOrder == Qt::AscendingOrder ? 1 : 2) : 0;
        cl.visible = !h->isSectionHidden(i);
        cl.dropDownRows = c.dropDownRows;
        cl.dropDownWidth = c.dropDownWidth;
        layout.columns.append(cl);
    }
    return layout;
}

void DataGrid::applyLayout(const GridLayout& layout) {
    QHeaderView* h = header();
    const int count = m_columns->columnCount();
    QList<int> place(count, -1);
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    for (const ColumnLayout& cl : layout.columns) {
        const int i = columnIndex(cl.field);
        // Fields the grid no longer has are skipped.
        if (i < 0)
            continue;
        // Widths outside 1 to kMaxColumnWidth leave the current width.
        if (cl.width > 0 && cl.width <= kMaxColumnWidth) {
            m_widths[i] = cl.width;
            h->resizeSection(i, cl.width);
        }
        h->setSectionHidden(i, !cl.visible);
        const DataGridColumn& def = m_columns->columnAt(i);
        // The definition is rewritten only when visibility or drop-down sizes differ; negative
        // drop-down sizes become 0.
        if (def.visible != cl.visible || def.dropDownRows != cl.dropDownRows ||
            def.dropDownWidth != cl.dropDownWidth) {
            DataGridColumn changed = def;
            changed.visible = cl.visible;
            changed.dropDownRows = std::max(0, cl.dropDownRows);
            changed.dropDownWidth = std::max(0, cl.dropDownWidth);
            m_columns->updateColumn(i, changed);
        }
        place[i] = cl.position;
        // Only the first column with a sort marker counts.
        if (sortColumn < 0 && (cl.sortMarker == 1 || cl.sortMarker == 2)) {
            sortColumn = i;
            sortOrder = cl.sortMarker == 1 ? Qt::AscendingOrder : Qt::DescendingOrder;
        }
    }

    // Columns the layout names go to their places; the others keep theirs.
    QList<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    // Columns without a stored place sort by their current visual index, and ties fall back to the
    // current order. Example: stored places A 2, B 0 and C 1 give the order B, C, A.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int pa = place[a] >= 0 ? place[a] : h->visualIndex(a);
        const int pb = place[b] >= 0 ? place[b] : h->visualIndex(b);
        return pa != pb ? pa < pb : h->visualIndex(a) < h->visualIndex(b);
    });
    // Each move brings a column from a visual index at or beyond v, so columns already placed
    // before v stay put.
    for (int v = 0; v < count; ++v) {
        if (h->visualIndex(order[v]) != v)
            h->moveSection(h->visualIndex(order[v]), v);
    }

    // When no column has a marker, the sort is cleared.
    applySort(sortColumn, sortOrder);
    // A height outside the allowed range, such as 0, leaves the current height; row lines below 1
    // are ignored.
    setRowHeight(layout.rowHeight);
    if (layout.rowLines >= 1)
        setRowLines(layout.rowLines);
}

void DataGrid::saveLayout(IniFile& ini, const QString& section) const {
    saveGridLayout(ini, section, currentLayout());
}

bool DataGrid::restoreLayout(const IniFile& ini, const QString& section) {
    GridLayout layout = currentLayout();
    // The current layout is the starting value handed to restoreGridLayout; on false, nothing is
    // applied.
    if (!restoreGridLayout(ini, section, layout))
        return false;
    applyLayout(layout);
    return true;
}

// ---------------------------------------------------------------- current cell and selection

int DataGrid::sourceRowOfViewRow(int viewRow) const {
    // Returns -1 outside the proxy's rows, or when there are no columns to build an index from.
    if (viewRow < 0 || viewRow >= m_sort->rowCount() || m_sort->columnCount() == 0)
        return -1;
    return m_sort->mapToSource(m_sort->index(viewRow, 0)).row();
}

int DataGrid::viewRowOfSourceRow(int sourceRow) const {
    if (sourceRow < 0 || sourceRow >= m_columns->rowCount() || m_columns->columnCount() == 0)
        return -1;
    return m_sort->mapFromSource(m_columns->index(sourceRow, 0)).row();
}

int DataGrid::currentSourceRow() const {
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? sourceRowOfViewRow(current.row()) : -1;
}

void DataGrid::setCurrentSourceRow(int sourceRow) {
    const QModelIndex current = m_view->currentIndex();
    const int viewRow = viewRowOfSourceRow(sourceRow);
    if (viewRow < 0)
        return;
    // Keeps the current column unless it is hidden or there is no current cell.
    const int column = current.isValid() && !header()->isSectionHidden(current.column())
                           ? current.column()
                           : m_view->firstColumn(viewRow, false);
    m_view->setCurrentCell(viewRow, column);
}

QString DataGrid::currentField() const {
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? m_columns->columnAt(current.column()).field : QString();
}

void DataGrid::setCurrentCell(int sourceRow, const QString& field) {
    m_view->setCurrentCell(viewRowOfSourceRow(sourceRow), columnIndex(field));
}

void DataGrid::commitOpenEditor() {
    const QModelIndex current = m_view->currentIndex();
    QWidget* editor = current.isValid() ? m_view->indexWidget(current) : nullptr;
    QAbstractItemDelegate* delegate = m_view->itemDelegateForIndex(current);
    if (!editor || !delegate)
        return;
    // Writes the open editor's text into the model and closes the editor, as if the user had left
    // the cell, so callers then read committed values.
    Q_EMIT delegate->commitData(editor);
    Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DataGrid::editCell(int sourceRow, const QString& field) {
    setCurrentCell(sourceRow, field);
    m_view->setFocus();
    m_view->edit(m_view->currentIndex());
}

QList<int> DataGrid::selectedSourceRows() const {
    std::set<int> rows;
    for (const QModelIndex& index : m_view->selectionModel()->selectedIndexes())
        rows.insert(sourceRowOfViewRow(index.row()));
    rows.erase(-1);
    return QList<int>(rows.begin(), rows.end());
}
