/*
 * A grid model over one database table that reads rows lazily through a cursor and holds edits,
 * new rows and deletions in memory until a writer takes them. setTable fixes the columns and must
 * come first; setQuery or showFilter then runs the select, whose first batch is read inside the
 * reset and whose later batches come through fetchMore. Cells sit in one flat row-major list with
 * one slot per field, beside a RowState per row holding its key and its changed, inserted and
 * deleted marks. Heavy columns are never selected and stay typed nulls until set. Subclasses hook
 * primeRow for new rows and cellEdited for user edits.
 */
#include "data/pending_rows_model.h"

#include <QSqlField>

#include <algorithm>
#include <climits>

#include "data/numeric.h"
#include "data/schema.h"

namespace {

QString quoted(const QString& name) {
    return SqlDialect::quoteIdentifier(name);
}

// A null equals only a null, so emptying a cell that held 0 still counts as a change.
bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a == b;
}

} // namespace

PendingRowsModel::PendingRowsModel(Db& db, QObject* parent) : QAbstractTableModel(parent), m_db(db) {}

PendingRowsModel::~PendingRowsModel() = default;

// Every table and column is checked before the reset begins, so a call that throws leaves the
// model as it was.
void PendingRowsModel::setTable(const QString& table, const QString& keyColumn, const QStringList& heavy,
                                const QStringList& columns) {
    QSqlRecord rec = m_db.tableRecord(table);
    if (rec.isEmpty())
        throw DbError(QStringLiteral("no such table: ") + table);
    if (!keyColumn.isEmpty() && rec.indexOf(keyColumn) < 0)
        throw DbError(QStringLiteral("no such column: ") + keyColumn);
    if (!columns.isEmpty()) {
        QSqlRecord chosen;
        for (const QString& c : columns) {
            if (rec.indexOf(c) < 0)
                throw DbError(QStringLiteral("no such column: ") + c);
            chosen.append(rec.field(c));
        }
        rec = chosen;
    } else if (keyColumn.isEmpty()) {
        // The key a table without one of its own was given is read apart, not listed.
        const int rid = rec.indexOf(SqlDialect::rowKeyColumn());
        if (rid >= 0)
            rec.remove(rid);
    }
    beginResetModel();
    dropRows();
    m_table = table;
    m_keyColumn = keyColumn;
    m_fields.clear();
    m_types.clear();
    m_heavy.clear();
    m_listed.clear();
    // m_listed keeps the selected columns in field order, and readCurrent depends on that order to
    // match query columns to cells.
    for (int i = 0; i < rec.count(); ++i) {
        m_fields << rec.fieldName(i);
        m_types << rec.field(i).metaType();
        if (heavy.contains(rec.fieldName(i), Qt::CaseInsensitive))
            m_heavy.insert(i);
        else
            m_listed << i;
    }
    // No key column means the key is read apart from the row's own id, so it takes no cell.
    m_keyIndex = keyColumn.isEmpty() ? -1 : fieldIndex(keyColumn);
    // One typed null per column is cached, so an empty cell keeps its column's type.
    m_nulls.clear();
    for (int i = 0; i < m_fields.size(); ++i)
        m_nulls << nullOf(i);
    endResetModel();
}

int PendingRowsModel::fieldIndex(const QString& field) const {
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool PendingRowsModel::keyReadApart() const {
    return m_keyIndex < 0;
}

QString PendingRowsModel::keyExpression() const {
    return m_keyColumn.isEmpty() ? m_db.dialect().rowId() : quoted(m_keyColumn);
}

// Worked: no key column and listed fields a, b give "SELECT <row id>, a, b FROM t" followed by
// m_tail as given, with the names quoted by the dialect.
QString PendingRowsModel::selectSql() const {
    QStringList columns;
    if (keyReadApart())
        columns << keyExpression();
    for (int c : m_listed)
        columns << quoted(m_fields.at(c));
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
           quoted(m_table) + QLatin1Char(' ') + m_tail;
}

void PendingRowsModel::runQuery() {
    m_query = m_db.cursor({selectSql(), m_params});
    m_exhausted = false;
}

void PendingRowsModel::setQuery(const QString& tail, const Params& params) {
    m_tail = tail;
    // The tail and params are kept, so a released cursor can later run the same statement again.
    m_params = params;
    reload();
}

bool PendingRowsModel::showFilter(const Statement& filter) {
    m_error.clear();
    try {
        setQuery(filter.sql, filter.params);
    } catch (const DbError& e) {
        // On failure the message stays in m_error and the grid is emptied rather than left showing
        // the old rows.
        m_error = e.message();
        clearRows();
        return false;
    }
    return true;
}

void PendingRowsModel::dropRows() {
    // Given back whole: a long list searched down to a few rows holds no memory of its length.
    m_cells = QList<QVariant>();
    m_rows = QList<RowState>();
    m_deleted.clear();
    m_newKeys.clear();
    m_query = Cursor();
    m_read = 0;
    m_exhausted = true;
}

void PendingRowsModel::reload() {
    // While set, canFetchMore and fetchMore refuse, so a view cannot start a batch in the middle
    // of this reset.
    m_signalling = true;
    beginResetModel();
    dropRows();
    try {
        runQuery();
    } catch (const DbError&) {
        // The reset is closed before rethrowing, so views see an empty model, not one left
        // half-reset.
        endResetModel();
        m_signalling = false;
        throw;
    }
    // The first batch belongs to the reset: the grid shows rows at once.
    if (!m_readWhole)
        m_cells.reserve(qsizetype(m_firstBatch) * m_fields.size());
    while ((m_readWhole || m_rows.size() < m_firstBatch) && m_query.next()) {
        RowState row;
        row.key = readCurrent(m_cells);
        m_rows.append(std::move(row));
    }
    m_read = int(m_rows.size());
    // Worked: with a first batch of 100, a query giving 40 rows ends the reading here; one giving
    // exactly 100 stays open, and the next fetch finds nothing and ends it.
    if (m_readWhole || m_rows.size() < m_firstBatch) {
        m_exhausted = true;
        m_query = Cursor();
    }
    endResetModel();
    m_signalling = false;
}

void PendingRowsModel::clearRows() {
    m_signalling = true;
    beginResetModel();
    dropRows();
    endResetModel();
    m_signalling = false;
}

void PendingRowsModel::releaseQuery() {
    // m_exhausted is left false, so the next readBatch runs the query again and passes over the
    // m_read rows already shown.
    m_query = Cursor();
}

void PendingRowsModel::fetchAllRows() {
    // INT_MAX reads to the end, since the loop only stops when the cursor runs out.
    readBatch(INT_MAX);
}

QVariant PendingRowsModel::nullOf(int column) const {
    return QVariant(m_types.at(column));
}

// Appends one full row of cells. Worked: fields a, b, c with a and c listed and the key read
// apart: a = value(1), b = its typed null, c = value(2), and the key is value(0).
QVariant PendingRowsModel::readCurrent(QList<QVariant>& cells) const {
    // The row id, when the table has no key of its own, comes first.
    const int offset = keyReadApart() ? 1 : 0;
    const qsizetype first = cells.size();
    // The listed columns come in table order; left-out columns stay unknown.
    int read = 0;
    for (int c = 0; c < m_fields.size(); ++c) {
        if (read < m_listed.size() && m_listed.at(read) == c) {
            // An empty cell keeps its column's type (a grid aligns and edits it as a number).
            QVariant v = m_query.value(offset + read++);
            if (v.isNull())
                cells.append(m_nulls.at(c));
            else
                cells.append(std::move(v));
        } else {
            cells.append(m_nulls.at(c));
        }
    }
    return offset ? m_query.value(0) : cells.at(first + m_keyIndex);
}

// Runs the statement again and passes over the rows read already; false when it cannot or there
// are fewer rows now.
bool PendingRowsModel::reopenAfter(int read) {
    try {
        runQuery();
    } catch (const DbError&) {
        return false;
    }
    for (int i = 0; i < read; ++i)
        if (!m_query.next())
            return false;
    return true;
}

void PendingRowsModel::readBatch(int count) {
    // A reading that has ended stays ended until the next reload.
    if (m_exhausted || count <= 0)
        return;
    // Released for a write: run the statement again and pass over what is shown already.
    if (!m_query.isOpen() && !reopenAfter(m_read)) {
        m_exhausted = true;
        m_query = Cursor();
        return;
    }
    // The cells go straight behind the rows shown; the rows count only once they are announced.
    // (The cells grow by doubling: reserving each batch exactly would copy them all every time.)
    QList<RowState> batch;
    if (count != INT_MAX)
        batch.reserve(count);
    bool reopened = false;
    while (batch.size() < count) {
        if (!m_query.next()) {
            // The server ended the reading when another statement ran on the connection: the
            // rest is read again, never taken for the end of the list.
            if (!m_query.broken() || reopened || !reopenAfter(m_read + int(batch.size())))
                break;
            reopened = true;
            continue;
        }
        RowState row;
        row.key = readCurrent(m_cells);
        batch.append(std::move(row));
    }
    m_read += int(batch.size());
    // A short batch means the rows ran out: the cursor is released and no further fetch is
    // offered.
    if (batch.size() < count) {
        m_exhausted = true;
        m_query = Cursor();
    }
    if (batch.isEmpty())
        return;
    // New rows only exist once everything is read, so fetched rows always go to the end.
    const int first = int(m_rows.size());
    m_signalling = true;
    // The row count grows only here, after the cells were appended, so views never see a row whose
    // cells are missing.
    beginInsertRows({}, first, first + int(batch.size()) - 1);
    m_rows.append(std::move(batch));
    endInsertRows();
    m_signalling = false;
}

// Rows are not read while the model tells of a change: a listener asking for more inside that
// signal would nest one change in another.
bool PendingRowsModel::canFetchMore(const QModelIndex& parent) const {
    // Only the top level has rows, so any valid parent is refused.
    return !parent.isValid() && !m_exhausted && !m_signalling;
}

void PendingRowsModel::fetchMore(const QModelIndex& parent) {
    if (!parent.isValid() && !m_signalling)
        readBatch(kBatch);
}

int PendingRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PendingRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_fields.size());
}

bool PendingRowsModel::isNumberField(int column) const {
    // Types come from the table's record; any other type, text included, is treated as not a
    // number.
    switch (m_types.at(column).id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool PendingRowsModel::isBoolField(int column) const {
    return m_types.at(column).id() == QMetaType::Bool;
}

QVariant PendingRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_fields.size())
        return {};
    const QVariant& v = cell(index.row(), index.column());
    if (isBoolField(index.column())) {
        // A text "1" or "true" counts as checked, any other value when nonzero, and null as
        // unchecked.
        const bool on =
            !v.isNull() && (v.typeId() == QMetaType::QString
                                ? v.toString() == QLatin1String("1") || v.toString() == QLatin1String("true")
                                : v.toLongLong() != 0);
        if (role == Qt::CheckStateRole)
            return on ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::EditRole)
            return on;
        // A flag column shows only its check box: the display role gives nothing.
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return v;
    return {};
}

bool PendingRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (m_refusesLongTexts && role == Qt::EditRole && index.isValid() && index.column() < m_fields.size() &&
        value.typeId() == QMetaType::QString) {
        // A text the schema refuses is reported through textRefused and not stored.
        const QString refusal = schema::textRefusal(m_table, m_fields.at(index.column()), value.toString());
        if (!refusal.isEmpty()) {
            Q_EMIT textRefused(refusal);
            return false;
        }
    }
    const Stored result = store(index, value, role);
    // Same still returns true, without calling cellEdited; inside an edit no further hook runs.
    if (result != Stored::Changed || m_editing)
        return result != Stored::Refused;
    // What the edit sets off writes its own cells through put(), without setting off more.
    m_editing = true;
    // A copy: what the edit sets off may add rows, which moves every cell.
    const QVariant stored = cell(index.row(), index.column());
    cellEdited(index.row(), m_fields.at(index.column()), stored);
    m_editing = false;
    return true;
}

void PendingRowsModel::put(int row, const QString& field, const QVariant& value) {
    const int c = fieldIndex(field);
    if (row < 0 || row >= m_rows.size() || c < 0)
        return;
    // The previous flag is restored, so put may run inside or outside cellEdited.
    const bool editing = m_editing;
    m_editing = true;
    if (isBoolField(c))
        store(index(row, c), value.toBool() ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    else
        store(index(row, c), value, Qt::EditRole);
    m_editing = editing;
}

// Default hooks do nothing; a subclass fills new rows and reacts to user edits.
void PendingRowsModel::primeRow(int) {}

void PendingRowsModel::cellEdited(int, const QString&, const QVariant&) {}

PendingRowsModel::Stored PendingRowsModel::store(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_fields.size())
        return Stored::Refused;
    const int column = index.column();
    // Only a table's own key column is refused; a key read apart has no cell to edit.
    if (!m_keyColumn.isEmpty() && column == m_keyIndex)
        return Stored::Refused; // the database numbers the rows
    QVariant stored;
    if (isBoolField(column)) {
        if (role == Qt::CheckStateRole)
            stored = value.toInt() == Qt::Checked;
        else if (role == Qt::EditRole)
            stored = value.typeId() == QMetaType::QString
                         ? value.toString() == QLatin1String("1") || value.toString() == QLatin1String("true")
                         : value.toBool();
        else
            return Stored::Refused;
    } else if (role != Qt::EditRole) {
        return Stored::Refused;
    } else if (isNumberField(column)) {
        if (!value.isValid() || value.isNull() ||
            (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())) {
            stored = nullOf(column);
        } else if (value.typeId() == QMetaType::QString) {
            bool ok = false;
            const std::optional<double> d = parseNumber(value.toString(), &ok);
            if (!ok)
                return Stored::Refused;
            stored = d ? QVariant(*d) : nullOf(column);
        } else {
            bool ok = false;
            const double d = value.toDouble(&ok);
            if (!ok)
                return Stored::Refused;
            stored = d;
        }
    } else if (!value.isValid() || value.isNull()) {
        stored = nullOf(column);
    } else {
        stored = value;
    }
    RowState& row = m_rows[index.row()];
    const QVariant& before = cell(index.row(), column);
    // A left-out column was never read: setting it is always a change. An emptied cell that was
    // empty stays null.
    const bool known = !m_heavy.contains(column) || row.changed.contains(column);
    if (known && (sameValue(before, stored) ||
                  (before.isNull() && stored.typeId() == QMetaType::QString && stored.toString().isEmpty())))
        return Stored::Same;
    cellRef(index.row(), column) = stored;
    // The changed set tells a writer which columns of this row to write.
    row.changed.insert(column);
    Q_EMIT dataChanged(index, index);
    return Stored::Changed;
}

Qt::ItemFlags PendingRowsModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A table's own key column is shown but not editable.
    if (!m_keyColumn.isEmpty() && index.column() == m_keyIndex)
        return f;
    f |= Qt::ItemIsEditable;
    if (isBoolField(index.column()))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant PendingRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_fields.size() ? QVariant(m_fields.at(section)) : QVariant();
    // A row waiting for the write is marked: "*" new, "!" deleted.
    if (m_keepDeleted && section >= 0 && section < m_rows.size()) {
        if (m_rows.at(section).deleted)
            return QStringLiteral("!");
        if (m_rows.at(section).inserted)
            return QStringLiteral("*");
    }
    // Rows are numbered from 1.
    return section + 1;
}

QVariant PendingRowsModel::value(int row, const QString& field) const {
    const int c = fieldIndex(field);
    if (row < 0 || row >= m_rows.size() || c < 0)
        return {};
    return cell(row, c);
}

bool PendingRowsModel::setValue(int row, const QString& field, const QVariant& value) {
    const int c = fieldIndex(field);
    if (row < 0 || row >= m_rows.size() || c < 0)
        return false;
    if (isBoolField(c))
        return setData(index(row, c), value.toBool() ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    // Goes through setData, so refusals, long-text checks and cellEdited all apply.
    return setData(index(row, c), value, Qt::EditRole);
}

bool PendingRowsModel::isSet(int row, const QString& field) const {
    const int c = fieldIndex(field);
    if (row < 0 || row >= m_rows.size() || c < 0)
        return false;
    // A heavy column counts as set only after this row changed it.
    return !m_heavy.contains(c) || m_rows.at(row).changed.contains(c);
}

QSqlRecord PendingRowsModel::record(int row) const {
    QSqlRecord rec;
    for (int i = 0; i < m_fields.size(); ++i) {
        QSqlField f(m_fields.at(i), m_types.at(i));
        // A row out of range gives the fields with their types but no values.
        if (row >= 0 && row < m_rows.size())
            f.setValue(cell(row, i));
        rec.append(f);
    }
    return rec;
}

QVariant PendingRowsModel::key(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).key : QVariant();
}

bool PendingRowsModel::isNew(int row) const {
    return row >= 0 && row < m_rows.size() && m_rows.at(row).inserted;
}

bool PendingRowsModel::isDeleted(int row) const {
    return row >= 0 && row < m_rows.size() && m_rows.at(row).deleted;
}

// Reads further batches of kBatch*4 rows until the key appears or the rows run out, so the model
// may grow. Rows added here have a null key and never match.
int PendingRowsModel::rowOfKey(const QVariant& key) {
    if (key.isNull() || !key.isValid())
        return -1;
    int from = 0;
    for (;;) {
        for (int r = from; r < m_rows.size(); ++r)
            if (!m_rows.at(r).key.isNull() && m_rows.at(r).key == key)
                return r;
        from = int(m_rows.size());
        if (m_exhausted)
            return -1;
        readBatch(kBatch * 4);
    }
}

int PendingRowsModel::appendRow() {
    // Everything is read first, so the new row lands after the last row and no later fetch appends
    // behind it.
    readBatch(INT_MAX);
    return insertLines(int(m_rows.size()), 1);
}

bool PendingRowsModel::insertRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || count <= 0 || row < 0)
        return false;
    readBatch(INT_MAX);
    // A position past the end is clamped to the end.
    insertLines(std::min(row, int(m_rows.size())), count);
    return true;
}

int PendingRowsModel::insertLines(int row, int count) {
    beginInsertRows({}, row, row + count - 1);
    const qsizetype stride = m_fields.size();
    // count rows of field-count cells open at row's offset, then each gets its column's typed
    // null.
    m_cells.insert(qsizetype(row) * stride, qsizetype(count) * stride, QVariant());
    for (int i = 0; i < count; ++i)
        for (qsizetype c = 0; c < stride; ++c)
            m_cells[(qsizetype(row) + i) * stride + c] = m_nulls.at(c);
    RowState added;
    added.inserted = true;
    m_rows.insert(row, count, added);
    endInsertRows();
    // primeRow runs after endInsertRows, so it writes into rows views already know of.
    for (int i = 0; i < count; ++i)
        primeRow(row + i);
    return row;
}

void PendingRowsModel::deleteRow(int row) {
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).deleted)
        return;
    // With deletions kept, a read row stays and is marked "!" until the write; a row added here is
    // always removed at once.
    if (m_keepDeleted && !m_rows.at(row).inserted) {
        m_rows[row].deleted = true;
        Q_EMIT headerDataChanged(Qt::Vertical, row, row);
        return;
    }
    beginRemoveRows({}, row, row);
    const RowState gone = m_rows.takeAt(row);
    m_cells.remove(qsizetype(row) * m_fields.size(), m_fields.size());
    // Only keys of rows that came from the database are kept for deletion; a new row just
    // disappears.
    if (!gone.inserted)
        m_deleted.append(gone.key);
    endRemoveRows();
}

bool PendingRowsModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_rows.size())
        return false;
    // From the last row back, so the indices still to remove stay valid as rows are taken out.
    for (int r = row + count - 1; r >= row; --r)
        deleteRow(r);
    return true;
}

void PendingRowsModel::revertAll() {
    try {
        // Reloading drops every pending change; if the reload fails the grid is left empty.
        reload();
    } catch (const DbError&) {
        clearRows();
    }
}
