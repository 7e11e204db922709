#include "masterdata/customer_chooser_model.h"

#include "masterdata/customer_list.h"

CustomerChooserModel::CustomerChooserModel(Db& db, QObject* parent)
    : BatchTableModel(db, QStringLiteral("cust"), QStringLiteral("psid"), parent) {
    const Statement s = CustomerChooserStatement(db.dialect(), QString());
    setStatement(s.sql, s.params);
}

bool CustomerChooserModel::search(const QString& text) {
    const Statement s = CustomerChooserStatement(db().dialect(), text);
    setStatement(s.sql, s.params);
    return select();
}

bool CustomerChooserModel::isTickColumn(const QModelIndex& index) const {
    return index.isValid() && index.column() == fieldIndex(QStringLiteral("选择"));
}

bool CustomerChooserModel::isTicked(int row) const {
    return BatchTableModel::data(index(row, fieldIndex(QStringLiteral("选择"))), Qt::EditRole).toBool();
}

void CustomerChooserModel::setTicked(int row, bool ticked) {
    setData(index(row, fieldIndex(QStringLiteral("选择"))), ticked ? Qt::Checked : Qt::Unchecked,
            Qt::CheckStateRole);
}

QVariant CustomerChooserModel::data(const QModelIndex& index, int role) const {
    if (!isTickColumn(index))
        return BatchTableModel::data(index, role);
    if (role == Qt::CheckStateRole)
        return isTicked(index.row()) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::DisplayRole)
        return {}; // the box says it; no 0 or 1 beside it
    return BatchTableModel::data(index, role);
}

bool CustomerChooserModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!isTickColumn(index))
        return false; // the chooser only ticks
    if (role != Qt::CheckStateRole && role != Qt::EditRole)
        return false;
    const bool ticked = role == Qt::CheckStateRole ? value.toInt() == Qt::Checked : value.toBool();
    // QSqlTableModel writes only cells its flags call editable; the tick box is not edited as text.
    m_ticking = true;
    const bool done = BatchTableModel::setData(index, ticked, Qt::EditRole);
    m_ticking = false;
    if (done)
        Q_EMIT dataChanged(index, index, {Qt::CheckStateRole, Qt::DisplayRole, Qt::EditRole});
    return done;
}

Qt::ItemFlags CustomerChooserModel::flags(const QModelIndex& index) const {
    if (m_ticking)
        return BatchTableModel::flags(index);
    const Qt::ItemFlags f = BatchTableModel::flags(index) & ~Qt::ItemIsEditable;
    return isTickColumn(index) ? f | Qt::ItemIsUserCheckable : f;
}
