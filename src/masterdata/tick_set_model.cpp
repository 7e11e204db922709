/*
 * Keeps ticks as a set of row keys beside the rows that PendingRowsModel loads, and presents them
 * as the 选择 column. data() answers the check state and edit value from the set, setData() changes
 * only the set, and flags() make the tick checkable and every other column uneditable. Because a
 * tick is found by key rather than by row number, it survives reloads and searches that drop and
 * later restore the row.
 */
#include "masterdata/tick_set_model.h"

#include <algorithm>

namespace {

const QString kTick = QStringLiteral("选择");

} // namespace

TickSetModel::TickSetModel(Db& db, QObject* parent) : PendingRowsModel(db, parent) {}

bool TickSetModel::isTickColumn(const QModelIndex& index) const {
    return index.isValid() && index.column() == fieldIndex(kTick);
}

bool TickSetModel::isTicked(int row) const {
    const QVariant k = key(row);
    // A row without a key is never ticked.
    return !k.isNull() && m_ticked.contains(k.toLongLong());
}

void TickSetModel::setTicked(int row, bool ticked) {
    const QVariant k = key(row);
    if (k.isNull())
        return;
    if (ticked)
        m_ticked.insert(k.toLongLong());
    else
        m_ticked.remove(k.toLongLong());
    const QModelIndex i = index(row, fieldIndex(kTick));
    // Only the one changed cell is signalled.
    Q_EMIT dataChanged(i, i, {Qt::DisplayRole, Qt::CheckStateRole});
}

void TickSetModel::tick(const QList<QVariant>& keys) {
    for (const QVariant& k : keys)
        if (!k.isNull())
            m_ticked.insert(k.toLongLong());
    // tick and clearTicks repaint the whole tick column, because the affected keys may sit on any
    // row.
    tickedChanged();
}

void TickSetModel::clearTicks() {
    m_ticked.clear();
    tickedChanged();
}

QList<qint64> TickSetModel::tickedKeys() const {
    // A QSet has no order; sorting gives the ascending order tickedKeys promises, e.g. {9, 3, 7}
    // becomes [3, 7, 9].
    QList<qint64> out(m_ticked.begin(), m_ticked.end());
    std::sort(out.begin(), out.end());
    return out;
}

void TickSetModel::tickedChanged() {
    const int c = fieldIndex(kTick);
    if (c >= 0 && rowCount() > 0)
        Q_EMIT dataChanged(index(0, c), index(rowCount() - 1, c), {Qt::DisplayRole, Qt::CheckStateRole});
}

QVariant TickSetModel::data(const QModelIndex& index, int role) const {
    if (!isTickColumn(index))
        return PendingRowsModel::data(index, role);
    const bool ticked = isTicked(index.row());
    if (role == Qt::CheckStateRole)
        return ticked ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::EditRole)
        return ticked;
    if (role == Qt::DisplayRole)
        return QVariant();
    return PendingRowsModel::data(index, role);
}

bool TickSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!isTickColumn(index))
        return false; // only the tick changes
    if (role == Qt::CheckStateRole)
        setTicked(index.row(), value.toInt() == Qt::Checked);
    else if (role == Qt::EditRole)
        setTicked(index.row(), value.toBool());
    else
        return false;
    return true;
}

Qt::ItemFlags TickSetModel::flags(const QModelIndex& index) const {
    const Qt::ItemFlags f = PendingRowsModel::flags(index);
    // The tick column keeps the base flags plus checkable; every other column loses
    // ItemIsEditable.
    return isTickColumn(index) ? f | Qt::ItemIsUserCheckable : f & ~Qt::ItemIsEditable;
}
