/*
 * Backs the customer chooser's list with four columns of cust keyed by psid, and lets only the 选择
 * tick column change. setData refuses every other column, and flags() removes their editable bit.
 */
#include "masterdata/customer_chooser_model.h"

#include "masterdata/customer_list.h"

namespace {

const QString kTick = QStringLiteral("选择");

} // namespace

CustomerChooserModel::CustomerChooserModel(Db& db, QObject* parent) : PendingRowsModel(db, parent) {
    setTable(QStringLiteral("cust"), QStringLiteral("psid"), {},
             {QStringLiteral("psid"), kTick, QStringLiteral("客户编号"), QStringLiteral("客户名称")});
}

bool CustomerChooserModel::search(const QString& text) {
    return showFilter(CustomerChooserFilter(db().dialect(), text));
}

bool CustomerChooserModel::isTickColumn(const QModelIndex& index) const {
    return index.isValid() && index.column() == fieldIndex(kTick);
}

bool CustomerChooserModel::isTicked(int row) const {
    // Reads the tick through the edit role as a bool. setTicked writes it through the check-state
    // role as Qt::Checked or Qt::Unchecked.
    return data(index(row, fieldIndex(kTick)), Qt::EditRole).toBool();
}

void CustomerChooserModel::setTicked(int row, bool ticked) {
    setData(index(row, fieldIndex(kTick)), ticked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

bool CustomerChooserModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!isTickColumn(index))
        return false; // the chooser only ticks
    return PendingRowsModel::setData(index, value, role);
}

Qt::ItemFlags CustomerChooserModel::flags(const QModelIndex& index) const {
    const Qt::ItemFlags f = PendingRowsModel::flags(index);
    return isTickColumn(index) ? f : f & ~Qt::ItemIsEditable;
}
