/*
 * Keeps the cust_sp lines of one customer, chosen by setCustomer, in memory; that customer's name
 * and psid go into primed rows and into any nameless row the user edits. appendLine and deleteAll
 * reach the database at once and leave the model showing the same customer again.
 */
#include "delivery/working_list_model.h"

#include "data/db.h"

WorkingListModel::WorkingListModel(Db& db, QObject* parent)
    : LineTableModel(db, QStringLiteral("cust_sp"), QStringLiteral("id"), parent) {
    // The footer sums every line: the list is always read whole.
    setReadWhole(true);
}

void WorkingListModel::setCustomer(const QString& name, qint64 psid) {
    m_customer = name;
    m_psid = psid;
    showFilter({QStringLiteral("WHERE 客户名称 = :c ORDER BY id"), {{QStringLiteral("c"), name}}});
}

void WorkingListModel::primeRow(int row) {
    put(row, QStringLiteral("客户名称"), m_customer);
    put(row, QStringLiteral("psid"), m_psid);
}

void WorkingListModel::cellEdited(int row, const QString& field, const QVariant& stored) {
    // A line touched by the user belongs to the current customer.
    if (field != QStringLiteral("客户名称") && value(row, QStringLiteral("客户名称")).toString().isEmpty() &&
        !m_customer.isEmpty())
        put(row, QStringLiteral("客户名称"), m_customer);
    LineTableModel::cellEdited(row, field, stored);
}

int WorkingListModel::appendLine(QString* error) {
    appendRow();
    const QString problem = writeBack();
    if (error)
        *error = problem;
    if (!problem.isEmpty())
        return -1;
    return rowCount() - 1;
}

void WorkingListModel::deleteAll() {
    db().exec(QStringLiteral("DELETE FROM cust_sp WHERE 客户名称 = :c"), {{QStringLiteral("c"), m_customer}});
    // Applying the same customer again reloads the list through showFilter, so the deleted lines
    // leave the view as well as the table.
    setCustomer(m_customer, m_psid);
}
