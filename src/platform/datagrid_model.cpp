/*
 * A flat proxy that shows one column per DataGridColumn and binds each to a source column found by
 * field name, keeping that binding in m_sourceColumns, while source rows at the top level pass
 * through with the same numbers. connectSource turns the source's row, column, header, reset and
 * layout signals into this model's own. m_sourceResetting silences the other handlers while a
 * source reset runs, and the final modelReset covers whatever they skipped. Each change of source
 * columns or horizontal headers rebuilds the binding and announces every header and cell only when
 * it actually moved. data() adds the grid's formatting: fixed decimals, shortest doubles, default
 * alignment and per-row background colours.
 */
#include "platform/datagrid_model.h"

#include <QBrush>
#include <QLocale>
#include <QSize>
#include <QSqlField>
#include <QSqlQueryModel>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

namespace {

// Only integer and floating types count; Bool, Char, text and dates do not, so they get neither
// right alignment nor number formatting from this test.
bool isNumberMetaType(int id) {
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

} // namespace

DataGridModel::DataGridModel(QObject* parent) : QAbstractProxyModel(parent) {}

bool DataGridModel::isNumberType(const QVariant& value) {
    return isNumberMetaType(value.metaType().id());
}

// Infinity and NaN skip the decimals. A negative decimals value means the shortest text that reads
// back as the same double, still in 'f' form, so 1e-5 shows as "0.00001".
QString DataGridModel::formatNumber(double value, int decimals) {
    if (!std::isfinite(value))
        return QString::number(value);
    if (decimals >= 0) {
        QString text = QString::number(value, 'f', decimals);
        // A tiny negative rounds to "-0.00", which reads as a fault.
        const bool allZero = std::all_of(text.cbegin() + 1, text.cend(), [](QChar ch) {
            return ch == QLatin1Char('0') || ch == QLatin1Char('.');
        });
        if (text.startsWith(QLatin1Char('-')) && allZero)
            text.remove(0, 1);
        return text;
    }
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// The whole swap sits inside one reset. The old connections go first so the old source can no
// longer reach these handlers. The flags are cleared in case the old source was part way through a
// reset, layout change or move. The binding is rebuilt before endResetModel so views see the new
// columns at once.
void DataGridModel::setSourceModel(QAbstractItemModel* source) {
    beginResetModel();
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_sourceResetting = false;
    m_inLayoutChange = false;
    m_moveAsReset = false;
    QAbstractProxyModel::setSourceModel(source);
    if (source)
        connectSource(source);
    rebuildMapping();
    endResetModel();
}

void DataGridModel::connectSource(QAbstractItemModel* s) {
    // The grid is flat, so only signals about the source's top level matter; changes below it are
    // ignored.
    auto rootOnly = [](const QModelIndex& parent) { return !parent.isValid(); };
    m_connections << connect(s, &QAbstractItemModel::dataChanged, this, &DataGridModel::onDataChanged)
                  << connect(s, &QAbstractItemModel::headerDataChanged, this,
                             &DataGridModel::onHeaderDataChanged)
                  << connect(s, &QAbstractItemModel::rowsAboutToBeInserted, this,
                             [this, rootOnly](const QModelIndex& p, int first, int last) {
                                 // Rows map one to one, so source row numbers are forwarded
                                 // unchanged. During a source reset these are skipped because the
                                 // outer reset already covers them.
                                 if (rootOnly(p) && !m_sourceResetting)
                                     beginInsertRows({}, first, last);
                             })
                  << connect(s, &QAbstractItemModel::rowsInserted, this,
                             [this, rootOnly](const QModelIndex& p) {
                                 if (rootOnly(p) && !m_sourceResetting)
                                     endInsertRows();
                             })
                  << connect(s, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                             [this, rootOnly](const QModelIndex& p, int first, int last) {
                                 if (rootOnly(p) && !m_sourceResetting)
                                     beginRemoveRows({}, first, last);
                             })
                  << connect(s, &QAbstractItemModel::rowsRemoved, this,
                             [this, rootOnly](const QModelIndex& p) {
                                 if (rootOnly(p) && !m_sourceResetting)
                                     endRemoveRows();
                             })
                  << connect(s, &QAbstractItemModel::rowsAboutToBeMoved, this,
                             [this, rootOnly](const QModelIndex& from, int first, int last,
                                              const QModelIndex& to, int dest) {
                                 if ((!rootOnly(from) && !rootOnly(to)) || m_sourceResetting)
                                     return;
                                 // A move into or out of a child level changes our rows in ways a move cannot
                                 // say.
                                 m_moveAsReset = !rootOnly(from) || !rootOnly(to) ||
                                                 !beginMoveRows({}, first, last, {}, dest);
                                 // beginMoveRows returns false for a move it cannot express, such
                                 // as a destination inside the moved block; a reset is used then,
                                 // as for a move that crosses levels. The flag tells rowsMoved
                                 // whether to close a reset or a move.
                                 if (m_moveAsReset)
                                     beginResetModel();
                             })
                  << connect(s, &QAbstractItemModel::rowsMoved, this,
                             [this, rootOnly](const QModelIndex& from, int, int, const QModelIndex& to) {
                                 if ((!rootOnly(from) && !rootOnly(to)) || m_sourceResetting)
                                     return;
                                 if (m_moveAsReset)
                                     endResetModel();
                                 else
                                     endMoveRows();
                                 // Cleared so the next move starts from a known state.
                                 m_moveAsReset = false;
                             })
                  // Our columns are the grid's; a change of the source's columns only changes what they show.
                  << connect(s, &QAbstractItemModel::columnsInserted, this, &DataGridModel::remapAndNotify)
                  << connect(s, &QAbstractItemModel::columnsRemoved, this, &DataGridModel::remapAndNotify)
                  << connect(s, &QAbstractItemModel::columnsMoved, this, &DataGridModel::remapAndNotify)
                  // Whatever a source reports between the start and end of its reset, our reset covers.
                  << connect(s, &QAbstractItemModel::modelAboutToBeReset, this,
                             [this] {
                                 // Set before beginResetModel so that every signal the source
                                 // sends until modelReset is ignored by the handlers above.
                                 m_sourceResetting = true;
                                 beginResetModel();
                             })
                  << connect(s, &QAbstractItemModel::modelReset, this,
                             [this] {
                                 // The binding is rebuilt before endResetModel because the
                                 // source's columns may differ after its reset.
                                 m_sourceResetting = false;
                                 rebuildMapping();
                                 endResetModel();
                             })
                  << connect(s, &QAbstractItemModel::layoutAboutToBeChanged, this,
                             &DataGridModel::onLayoutAboutToBeChanged)
                  << connect(s, &QAbstractItemModel::layoutChanged, this, &DataGridModel::onLayoutChanged)
                  << connect(s, &QObject::destroyed, this, [this] {
                         // The base class has already switched to an empty model; tell the views.
                         beginResetModel();
                         // Old connections are dropped, and the rebuilt binding gives -1 for every
                         // column, so cells show nothing.
                         for (const auto& c : std::as_const(m_connections))
                             disconnect(c);
                         m_connections.clear();
                         rebuildMapping();
                         endResetModel();
                     });
}

// A full reset, because the number of columns and every binding may change.
void DataGridModel::setColumns(const QList<DataGridColumn>& columns) {
    beginResetModel();
    m_columns = columns;
    rebuildMapping();
    endResetModel();
}

// Out-of-range columns are ignored. A new field may bind to another source column, so it goes
// through a remap. Any other change only refreshes this column's title and its cells.
void DataGridModel::updateColumn(int column, const DataGridColumn& definition) {
    if (column < 0 || column >= m_columns.size())
        return;
    const bool fieldChanged = m_columns.at(column).field != definition.field;
    m_columns[column] = definition;
    if (fieldChanged) {
        remapAndNotify();
        return;
    }
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column));
}

// The first column with exactly this field name, compared with letter case; -1 when none.
int DataGridModel::columnOf(const QString& field) const {
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).field == field)
            return i;
    }
    return -1;
}

int DataGridModel::sourceColumn(int column) const {
    return column >= 0 && column < m_sourceColumns.size() ? m_sourceColumns.at(column) : -1;
}

// An empty field or a missing source never binds. For SQL models the record lookup is used, and
// the result is kept only below columnCount(). -1 for a missing field passes through unchanged.
int DataGridModel::lookUpSourceColumn(const QString& field) const {
    const QAbstractItemModel* s = sourceModel();
    if (!s || field.isEmpty())
        return -1;
    const int count = s->columnCount();
    if (const auto* sql = qobject_cast<const QSqlQueryModel*>(s)) {
        const int c = sql->record().indexOf(field);
        return c < count ? c : -1;
    }
    for (int c = 0; c < count; ++c) {
        // Database column names ignore letter case; the server lists them in small letters.
        if (s->headerData(c, Qt::Horizontal, Qt::DisplayRole)
                .toString()
                .compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

// Returns whether the binding changed, so callers announce only real changes. For example, grid
// fields "a","b" over source headers "b","a" give [1, 0].
bool DataGridModel::rebuildMapping() {
    QList<int> mapping;
    mapping.reserve(m_columns.size());
    for (const DataGridColumn& c : std::as_const(m_columns))
        mapping.append(lookUpSourceColumn(c.field));
    if (mapping == m_sourceColumns)
        return false;
    m_sourceColumns = mapping;
    return true;
}

// Skipped during a source reset, because modelReset rebuilds anyway. Also skipped when nothing
// changed, or when there are no columns, where the last index would be -1.
void DataGridModel::remapAndNotify() {
    if (m_sourceResetting || !rebuildMapping() || m_columns.isEmpty())
        return;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// A declared decimals value or a Sum footer decides first. Otherwise only a QSqlQueryModel's
// declared field type is consulted, and any other source gives false here.
bool DataGridModel::isNumericColumn(int column) const {
    if (column < 0 || column >= m_columns.size())
        return false;
    const DataGridColumn& c = m_columns.at(column);
    if (c.decimals >= 0 || c.footer == FooterKind::Sum)
        return true;
    const int sc = sourceColumn(column);
    if (sc < 0)
        return false;
    if (const auto* sql = qobject_cast<const QSqlQueryModel*>(sourceModel()))
        return isNumberMetaType(sql->record().field(sc).metaType().id());
    return false;
}

void DataGridModel::setRowColorFunction(std::function<QColor(int)> function) {
    m_rowColor = std::move(function);
    refreshRowColors();
}

// Tells views that only the background changed in every cell, for when the colour function's
// inputs change without the data changing.
void DataGridModel::refreshRowColors() {
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

// Indexes carry no internal pointer because there is one level only; hasIndex bounds the row and
// column.
QModelIndex DataGridModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || !hasIndex(row, column, parent))
        return {};
    return createIndex(row, column);
}

QModelIndex DataGridModel::parent(const QModelIndex&) const {
    return {};
}

QModelIndex DataGridModel::sibling(int row, int column, const QModelIndex& idx) const {
    return idx.isValid() ? index(row, column) : QModelIndex();
}

int DataGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !sourceModel())
        return 0;
    return sourceModel()->rowCount();
}

int DataGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

// Only the root has children, and only when there is at least one row and one column.
bool DataGridModel::hasChildren(const QModelIndex& parent) const {
    return !parent.isValid() && rowCount() > 0 && columnCount() > 0;
}

// A grid column whose field the source lacks maps to an invalid index, which data(), setData() and
// flags() treat as an empty cell.
QModelIndex DataGridModel::mapToSource(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid() || !sourceModel())
        return {};
    const int sc = sourceColumn(proxyIndex.column());
    return sc < 0 ? QModelIndex() : sourceModel()->index(proxyIndex.row(), sc);
}

// Items below the source's top level never map. When two grid columns share one source column,
// indexOf returns only the first of them.
QModelIndex DataGridModel::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel() || sourceIndex.parent().isValid())
        return {};
    const int column = int(m_sourceColumns.indexOf(sourceIndex.column()));
    return column < 0 ? QModelIndex() : index(sourceIndex.row(), column);
}

// The background colour is looked up before the source mapping, so columns without a source field
// still get their row's colour.
QVariant DataGridModel::data(const QModelIndex& idx, int role) const {
    if (!idx.isValid() || idx.model() != this)
        return {};
    const DataGridColumn& c = m_columns.at(idx.column());
    if (role == Qt::BackgroundRole && m_rowColor) {
        const QColor colour = m_rowColor(idx.row());
        if (colour.isValid())
            return QBrush(colour);
    }
    const QModelIndex src = mapToSource(idx);
    // The column's own alignment wins, with vertical centring added when it names none: AlignRight
    // becomes AlignRight|AlignVCenter. Next comes the source's alignment, and after that right
    // alignment for numbers and left for everything else.
    if (role == Qt::TextAlignmentRole) {
        // Plain ints, as item views of this Qt read the role.
        if (c.alignment != Qt::Alignment())
            return int(c.alignment & Qt::AlignVertical_Mask ? c.alignment : c.alignment | Qt::AlignVCenter);
        const QVariant own = src.isValid() ? src.data(role) : QVariant();
        if (own.isValid())
            return own;
        const bool numeric =
            isNumericColumn(idx.column()) || (src.isValid() && isNumberType(src.data(Qt::EditRole)));
        return int(Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (!src.isValid())
        return {};
    const QVariant value = src.data(role);
    // Other roles, EditRole included, pass through raw, so editors and sorting see the source
    // value rather than the formatted text.
    if (role != Qt::DisplayRole)
        return value;
    // A null value, such as a database NULL, shows as a blank rather than a 0 or an empty date.
    if (value.isNull())
        return {};
    // Text is parsed after trimming: " 12.5 " with 2 decimals shows "12.50". Text that does not
    // parse is shown unchanged.
    if (c.decimals >= 0) {
        if (isNumberType(value))
            return formatNumber(value.toDouble(), c.decimals);
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        return ok ? formatNumber(d, c.decimals) : value;
    }
    // Doubles without declared decimals use the shortest form, so they never show in exponent
    // form.
    const int type = value.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float)
        return formatNumber(value.toDouble(), -1);
    return value;
}

// Read-only columns and columns the source lacks refuse every edit.
bool DataGridModel::setData(const QModelIndex& idx, const QVariant& value, int role) {
    if (!idx.isValid() || m_columns.at(idx.column()).readOnly)
        return false;
    const QModelIndex src = mapToSource(idx);
    return src.isValid() && sourceModel()->setData(src, value, role);
}

// QAbstractItemModel's versions go role by role through this model's data() and setData(), so
// formatting and read-only rules apply. QAbstractProxyModel's versions would hand the source's
// values and edits straight through.
QMap<int, QVariant> DataGridModel::itemData(const QModelIndex& idx) const {
    return QAbstractItemModel::itemData(idx);
}

bool DataGridModel::setItemData(const QModelIndex& idx, const QMap<int, QVariant>& roles) {
    return QAbstractItemModel::setItemData(idx, roles);
}

// A column without a source field stays selectable but can never be edited; a read-only column
// loses only the editable flag.
Qt::ItemFlags DataGridModel::flags(const QModelIndex& idx) const {
    if (!idx.isValid())
        return Qt::NoItemFlags;
    const QModelIndex src = mapToSource(idx);
    if (!src.isValid())
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    Qt::ItemFlags f = sourceModel()->flags(src) | Qt::ItemNeverHasChildren;
    if (m_columns.at(idx.column()).readOnly)
        f &= ~Qt::ItemIsEditable;
    return f;
}

// Row headers come from the source for rows in range. Column titles, tooltips and accessible text
// all come from the column definition, centred; other roles give nothing.
QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (section < 0 || section >= rowCount())
            return {};
        return sourceModel()->headerData(section, orientation, role);
    }
    if (section < 0 || section >= m_columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return m_columns.at(section).shownTitle();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

// Only a horizontal title in the edit or display role can be set, and it changes just the column
// definition.
bool DataGridModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size() ||
        (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    m_columns[section].title = value.toString();
    Q_EMIT headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

// Row numbers are the same in the source, so inserts and removals are simply passed on; views
// learn of them through the forwarded row signals.
bool DataGridModel::insertRows(int row, int count, const QModelIndex& parent) {
    return !parent.isValid() && sourceModel() && sourceModel()->insertRows(row, count);
}

bool DataGridModel::removeRows(int row, int count, const QModelIndex& parent) {
    return !parent.isValid() && sourceModel() && sourceModel()->removeRows(row, count);
}

bool DataGridModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && sourceModel() && sourceModel()->canFetchMore({});
}

void DataGridModel::fetchMore(const QModelIndex& parent) {
    if (!parent.isValid() && sourceModel())
        sourceModel()->fetchMore({});
}

// Every cell stands alone and is its own buddy, whatever the source reports.
QSize DataGridModel::span(const QModelIndex&) const {
    return QSize(1, 1);
}

QModelIndex DataGridModel::buddy(const QModelIndex& idx) const {
    return idx;
}

// Sorting by a column the source lacks does nothing.
void DataGridModel::sort(int column, Qt::SortOrder order) {
    const int sc = sourceColumn(column);
    if (sc >= 0)
        sourceModel()->sort(sc, order);
}

// The change is widened to whole rows over every grid column, because a changed source column may
// be one no grid column shows, yet a row colour can follow it. An empty roles list already means
// all roles, so the background role is added only to a non-empty list.
void DataGridModel::onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles) {
    if (!topLeft.isValid() || topLeft.parent().isValid() || m_columns.isEmpty() || m_sourceResetting)
        return;
    // A row's colour may follow a column the grid does not show, so the whole row is told.
    QList<int> ourRoles = roles;
    if (m_rowColor && !ourRoles.isEmpty() && !ourRoles.contains(Qt::BackgroundRole))
        ourRoles.append(Qt::BackgroundRole);
    Q_EMIT dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), columnCount() - 1), ourRoles);
}

// Row header ranges are clipped to the rows that exist: with 10 rows, a change of 8..15 is sent as
// 8..9.
void DataGridModel::onHeaderDataChanged(Qt::Orientation orientation, int first, int last) {
    if (m_sourceResetting)
        return;
    if (orientation == Qt::Vertical) {
        const int rows = rowCount();
        if (rows > 0 && first < rows)
            Q_EMIT headerDataChanged(orientation, std::max(first, 0), std::min(last, rows - 1));
        return;
    }
    // Outside SQL models the header text names the field, so a new header may move a field.
    remapAndNotify();
}

// Each persistent index is tied to a source index in the same row, using its mapped column or
// column 0 when it has none, because source persistent indexes follow the rows through the layout
// change. Only a vertical sort hint is passed on, since the source's columns never move these
// columns.
void DataGridModel::onLayoutAboutToBeChanged(const QList<QPersistentModelIndex>&,
                                             QAbstractItemModel::LayoutChangeHint hint) {
    if (m_sourceResetting)
        return;
    m_inLayoutChange = true;
    Q_EMIT layoutAboutToBeChanged({}, hint == VerticalSortHint ? VerticalSortHint : NoLayoutChangeHint);
    m_layoutFrom = persistentIndexList();
    m_layoutAnchors.clear();
    m_layoutAnchors.reserve(m_layoutFrom.size());
    // A source without columns cannot give an anchor, so such indexes become invalid after the
    // change.
    const bool hasColumns = sourceModel()->columnCount() > 0;
    for (const QModelIndex& idx : std::as_const(m_layoutFrom)) {
        const int sc = sourceColumn(idx.column());
        const QModelIndex anchor =
            hasColumns ? sourceModel()->index(idx.row(), sc >= 0 ? sc : 0) : QModelIndex();
        m_layoutAnchors.append({QPersistentModelIndex(anchor), idx.column()});
    }
}

void DataGridModel::onLayoutChanged(const QList<QPersistentModelIndex>&,
                                    QAbstractItemModel::LayoutChangeHint hint) {
    // Runs only when the start was announced here; a layout change inside a source reset was never
    // begun.
    if (!m_inLayoutChange)
        return;
    m_inLayoutChange = false;
    // Rebuilt first because the source's columns may have been reordered. Each index then takes
    // its anchor's new row and keeps its own column.
    rebuildMapping();
    QList<QModelIndex> to;
    to.reserve(m_layoutAnchors.size());
    for (const auto& [anchor, column] : std::as_const(m_layoutAnchors))
        to.append(anchor.isValid() ? index(anchor.row(), column) : QModelIndex());
    changePersistentIndexList(m_layoutFrom, to);
    m_layoutFrom.clear();
    m_layoutAnchors.clear();
    Q_EMIT layoutChanged({}, hint == VerticalSortHint ? VerticalSortHint : NoLayoutChangeHint);
}
