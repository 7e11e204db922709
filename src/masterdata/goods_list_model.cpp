#include "masterdata/goods_list_model.h"

#include <QSqlError>
#include <QSqlField>

#include <algorithm>
#include <climits>

#include "delivery/line_arithmetic.h"

namespace {

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a == b;
}

} // namespace

GoodsListModel::GoodsListModel(Db& db, QObject* parent) : QAbstractTableModel(parent), m_db(db) {}

GoodsListModel::~GoodsListModel() = default;

void GoodsListModel::setTable(const QString& table, const QString& keyColumn, const QStringList& heavy) {
    const QSqlRecord rec = m_db.connection().record(table);
    if (rec.isEmpty())
        throw DbError(QStringLiteral("no such table: ") + table);
    beginResetModel();
    m_query.reset();
    m_exhausted = true;
    m_read = 0;
    m_lines.clear();
    m_deleted.clear();
    m_table = table;
    m_keyColumn = keyColumn;
    m_fields.clear();
    m_types.clear();
    m_heavy.clear();
    m_listed.clear();
    for (int i = 0; i < rec.count(); ++i) {
        m_fields << rec.fieldName(i);
        m_types << rec.field(i).metaType();
        if (heavy.contains(rec.fieldName(i)))
            m_heavy.insert(i);
        else
            m_listed << i;
    }
    endResetModel();
    if (!keyColumn.isEmpty() && !m_fields.contains(keyColumn))
        throw DbError(QStringLiteral("no such column: ") + keyColumn);
}

QString GoodsListModel::keyExpression() const {
    return m_keyColumn.isEmpty() ? m_db.dialect().rowId() : quoted(m_keyColumn);
}

QString GoodsListModel::selectSql() const {
    QStringList columns;
    if (m_keyColumn.isEmpty())
        columns << m_db.dialect().rowId();
    for (int c : m_listed)
        columns << quoted(m_fields.at(c));
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
           quoted(m_table) + QLatin1Char(' ') + m_tail;
}

void GoodsListModel::runQuery() {
    auto q = std::make_unique<QSqlQuery>(m_db.connection());
    q->setForwardOnly(true);
    if (!q->prepare(selectSql()))
        throw DbError(q->lastError().text());
    for (auto it = m_params.cbegin(); it != m_params.cend(); ++it)
        q->bindValue(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(), it.value());
    if (!q->exec())
        throw DbError(q->lastError().text());
    m_query = std::move(q);
    m_exhausted = false;
}

void GoodsListModel::setQuery(const QString& tail, const Params& params) {
    m_tail = tail;
    m_params = params;
    reload();
}

void GoodsListModel::dropRows() {
    m_lines.clear();
    m_deleted.clear();
    m_query.reset();
    m_read = 0;
    m_exhausted = true;
}

void GoodsListModel::reload() {
    m_signalling = true;
    beginResetModel();
    dropRows();
    try {
        runQuery();
    } catch (const DbError&) {
        endResetModel();
        m_signalling = false;
        throw;
    }
    // The first batch belongs to the reset: the grid shows rows at once.
    QList<Line> first;
    while (first.size() < kBatch && m_query->next())
        first.append(currentLine());
    m_read = int(first.size());
    if (first.size() < kBatch) {
        m_exhausted = true;
        m_query.reset();
    }
    m_lines = first;
    endResetModel();
    m_signalling = false;
}

void GoodsListModel::clearRows() {
    m_signalling = true;
    beginResetModel();
    dropRows();
    endResetModel();
    m_signalling = false;
}

void GoodsListModel::releaseQuery() { m_query.reset(); }

GoodsListModel::Line GoodsListModel::newLine() const {
    Line line;
    line.values.reserve(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i)
        line.values << nullOf(i);
    return line;
}

QVariant GoodsListModel::nullOf(int column) const { return QVariant(m_types.at(column)); }

GoodsListModel::Line GoodsListModel::currentLine() const {
    // The row id, when the table has no key of its own, comes first.
    const int offset = m_keyColumn.isEmpty() ? 1 : 0;
    Line line = newLine();
    for (int i = 0; i < m_listed.size(); ++i)
        line.values[m_listed.at(i)] = m_query->value(i + offset);
    line.key = offset ? m_query->value(0) : line.values.value(m_fields.indexOf(m_keyColumn));
    return line;
}

void GoodsListModel::readBatch(int count) {
    if (m_exhausted || count <= 0)
        return;
    if (!m_query) {
        // Released for a write: run the statement again and pass over what is shown already.
        try {
            runQuery();
        } catch (const DbError&) {
            m_exhausted = true;
            return;
        }
        for (int i = 0; i < m_read; ++i) {
            if (!m_query->next()) {
                m_exhausted = true;
                m_query.reset();
                return;
            }
        }
    }
    QList<Line> batch;
    while (batch.size() < count && m_query->next())
        batch.append(currentLine());
    m_read += int(batch.size());
    if (batch.size() < count) {
        m_exhausted = true;
        m_query.reset();
    }
    if (batch.isEmpty())
        return;
    // New rows only exist once everything is read, so fetched rows always go to the end.
    const int first = int(m_lines.size());
    m_signalling = true;
    beginInsertRows({}, first, first + int(batch.size()) - 1);
    m_lines.append(batch);
    endInsertRows();
    m_signalling = false;
}

// Rows are not read while the model tells of a change: a listener asking for more inside that
// signal would nest one change in another.
bool GoodsListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !m_exhausted && !m_signalling;
}

void GoodsListModel::fetchMore(const QModelIndex& parent) {
    if (!parent.isValid() && !m_signalling)
        readBatch(kBatch);
}

int GoodsListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_lines.size()); }

int GoodsListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_fields.size()); }

bool GoodsListModel::isNumberField(int column) const {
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

bool GoodsListModel::isBoolField(int column) const { return m_types.at(column).id() == QMetaType::Bool; }

QVariant GoodsListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_lines.size() || index.column() >= m_fields.size())
        return {};
    const QVariant& v = m_lines.at(index.row()).values.at(index.column());
    if (isBoolField(index.column())) {
        const bool on = !v.isNull() && (v.typeId() == QMetaType::QString
                                            ? v.toString() == QLatin1String("1") || v.toString() == QLatin1String("true")
                                            : v.toLongLong() != 0);
        if (role == Qt::CheckStateRole)
            return on ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::EditRole)
            return on;
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return v;
    return {};
}

bool GoodsListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= m_lines.size() || index.column() >= m_fields.size())
        return false;
    const int column = index.column();
    if (!m_keyColumn.isEmpty() && m_fields.at(column) == m_keyColumn)
        return false; // the database numbers the rows
    QVariant stored;
    if (isBoolField(column)) {
        if (role == Qt::CheckStateRole)
            stored = value.toInt() == Qt::Checked;
        else if (role == Qt::EditRole)
            stored = value.typeId() == QMetaType::QString
                         ? value.toString() == QLatin1String("1") || value.toString() == QLatin1String("true")
                         : value.toBool();
        else
            return false;
    } else if (role != Qt::EditRole) {
        return false;
    } else if (isNumberField(column)) {
        if (!value.isValid() || value.isNull() ||
            (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())) {
            stored = nullOf(column);
        } else if (value.typeId() == QMetaType::QString) {
            bool ok = false;
            const std::optional<double> d = parseNumber(value.toString(), &ok);
            if (!ok)
                return false;
            stored = d ? QVariant(*d) : nullOf(column);
        } else {
            bool ok = false;
            const double d = value.toDouble(&ok);
            if (!ok)
                return false;
            stored = d;
        }
    } else if (!value.isValid() || value.isNull()) {
        stored = nullOf(column);
    } else {
        stored = value;
    }
    Line& line = m_lines[index.row()];
    const QVariant& before = line.values.at(column);
    // A left-out column was never read: setting it is always a change. An emptied cell that was
    // empty stays null.
    const bool known = !m_heavy.contains(column) || line.changed.contains(column);
    if (known && (sameValue(before, stored) ||
                  (before.isNull() && stored.typeId() == QMetaType::QString && stored.toString().isEmpty())))
        return true;
    line.values[column] = stored;
    line.changed.insert(column);
    Q_EMIT dataChanged(index, index);
    return true;
}

Qt::ItemFlags GoodsListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (!m_keyColumn.isEmpty() && m_fields.value(index.column()) == m_keyColumn)
        return f;
    f |= Qt::ItemIsEditable;
    if (isBoolField(index.column()))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant GoodsListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_fields.size() ? QVariant(m_fields.at(section)) : QVariant();
    return section + 1;
}

QVariant GoodsListModel::value(int row, const QString& field) const {
    const int c = fieldIndex(field);
    if (row < 0 || row >= m_lines.size() || c < 0)
        return {};
    return m_lines.at(row).values.at(c);
}

bool GoodsListModel::setValue(int row, const QString& field, const QVariant& value) {
    const int c = fieldIndex(field);
    if (row < 0 || row >= m_lines.size() || c < 0)
        return false;
    if (isBoolField(c))
        return setData(index(row, c), value.toBool() ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    return setData(index(row, c), value, Qt::EditRole);
}

bool GoodsListModel::isSet(int row, const QString& field) const {
    const int c = fieldIndex(field);
    if (row < 0 || row >= m_lines.size() || c < 0)
        return false;
    return !m_heavy.contains(c) || m_lines.at(row).changed.contains(c);
}

QSqlRecord GoodsListModel::record(int row) const {
    QSqlRecord rec;
    for (int i = 0; i < m_fields.size(); ++i) {
        QSqlField f(m_fields.at(i), m_types.at(i));
        if (row >= 0 && row < m_lines.size())
            f.setValue(m_lines.at(row).values.at(i));
        rec.append(f);
    }
    return rec;
}

QVariant GoodsListModel::key(int row) const {
    return row >= 0 && row < m_lines.size() ? m_lines.at(row).key : QVariant();
}

bool GoodsListModel::isNew(int row) const { return row >= 0 && row < m_lines.size() && m_lines.at(row).inserted; }

int GoodsListModel::rowOfKey(const QVariant& key) {
    if (key.isNull() || !key.isValid())
        return -1;
    int from = 0;
    for (;;) {
        for (int r = from; r < m_lines.size(); ++r)
            if (!m_lines.at(r).key.isNull() && m_lines.at(r).key == key)
                return r;
        from = int(m_lines.size());
        if (m_exhausted)
            return -1;
        readBatch(kBatch * 4);
    }
}

int GoodsListModel::appendRow() {
    readBatch(INT_MAX);
    const int row = int(m_lines.size());
    beginInsertRows({}, row, row);
    Line line = newLine();
    line.inserted = true;
    m_lines.append(line);
    endInsertRows();
    return row;
}

bool GoodsListModel::insertRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || count <= 0 || row < 0)
        return false;
    readBatch(INT_MAX);
    row = std::min(row, int(m_lines.size()));
    beginInsertRows({}, row, row + count - 1);
    for (int i = 0; i < count; ++i) {
        Line line = newLine();
        line.inserted = true;
        m_lines.insert(row + i, line);
    }
    endInsertRows();
    return true;
}

void GoodsListModel::deleteRow(int row) {
    if (row < 0 || row >= m_lines.size())
        return;
    beginRemoveRows({}, row, row);
    const Line line = m_lines.takeAt(row);
    if (!line.inserted)
        m_deleted.append(line.key);
    endRemoveRows();
}

bool GoodsListModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_lines.size())
        return false;
    for (int r = row + count - 1; r >= row; --r)
        deleteRow(r);
    return true;
}

bool GoodsListModel::isDirty() const {
    if (!m_deleted.isEmpty())
        return true;
    for (const Line& line : m_lines)
        if (!line.changed.isEmpty())
            return true;
    return false;
}

void GoodsListModel::writeLine(Line& line, QVariant* insertedKey) {
    QList<int> columns(line.changed.cbegin(), line.changed.cend());
    std::sort(columns.begin(), columns.end());
    Params params;
    QStringList names;
    QStringList holders;
    for (int i = 0; i < columns.size(); ++i) {
        const QString holder = QStringLiteral("v%1").arg(i);
        names << quoted(m_fields.at(columns.at(i)));
        holders << QLatin1Char(':') + holder;
        params.insert(holder, line.values.at(columns.at(i)));
    }
    if (line.inserted) {
        *insertedKey = m_db.lastInsertId(QStringLiteral("INSERT INTO ") + quoted(m_table) + QStringLiteral(" (") +
                                             names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                             holders.join(QStringLiteral(", ")) + QLatin1Char(')'),
                                         params);
        return;
    }
    QStringList sets;
    for (int i = 0; i < names.size(); ++i)
        sets << names.at(i) + QStringLiteral(" = ") + holders.at(i);
    params.insert(QStringLiteral("trfp_key"), line.key);
    m_db.exec(QStringLiteral("UPDATE ") + quoted(m_table) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                  QStringLiteral(" WHERE ") + keyExpression() + QStringLiteral(" = :trfp_key"),
              params);
}

QString GoodsListModel::writeBack(int* follow) {
    if (!isDirty())
        return {};
    if (m_beforeWrite) {
        for (int r = 0; r < m_lines.size(); ++r)
            if (!m_lines.at(r).changed.isEmpty())
                m_beforeWrite(r);
    }
    // No statement stays open on the table while it is written.
    releaseQuery();
    QList<std::pair<int, QVariant>> newKeys;
    try {
        m_db.transaction([&] {
            for (const QVariant& k : std::as_const(m_deleted))
                m_db.exec(QStringLiteral("DELETE FROM ") + quoted(m_table) + QStringLiteral(" WHERE ") +
                              keyExpression() + QStringLiteral(" = :k"),
                          {{QStringLiteral("k"), k}});
            for (int r = 0; r < m_lines.size(); ++r) {
                Line& line = m_lines[r];
                if (line.changed.isEmpty())
                    continue;
                QVariant inserted;
                writeLine(line, &inserted);
                if (line.inserted)
                    newKeys.append({r, inserted});
            }
        });
    } catch (const DbError& e) {
        return e.message().isEmpty() ? QStringLiteral("数据保存不成功！") : e.message();
    }
    for (const auto& [row, k] : std::as_const(newKeys))
        m_lines[row].key = k;
    const QVariant followed = follow ? key(*follow) : QVariant();
    try {
        reload();
    } catch (const DbError&) {
        clearRows(); // written; only the reading failed
    }
    if (follow)
        *follow = rowOfKey(followed);
    return {};
}

void GoodsListModel::revertAll() {
    try {
        reload();
    } catch (const DbError&) {
        clearRows();
    }
}
