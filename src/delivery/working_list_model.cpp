#include "delivery/working_list_model.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include "data/db.h"

WorkingListModel::WorkingListModel(Db& db, QObject* parent) : LineTableModel(db, QStringLiteral("cust_sp"), QStringLiteral("id"), parent) {
    connect(this, &QSqlTableModel::primeInsert, this, [this](int, QSqlRecord& record) {
        record.setValue(QStringLiteral("客户名称"), m_customer);
        record.setGenerated(QStringLiteral("客户名称"), true);
        record.setValue(QStringLiteral("psid"), m_psid);
        record.setGenerated(QStringLiteral("psid"), true);
    });
}

void WorkingListModel::setCustomer(const QString& name, qint64 psid) {
    m_customer = name;
    m_psid = psid;
    setStatement(QStringLiteral("SELECT * FROM cust_sp WHERE 客户名称 = :c ORDER BY id"), {{QStringLiteral("c"), name}});
    select();
    fetchAllRows();
}

void WorkingListModel::cellEdited(int row, const QString& field, const QVariant& stored) {
    // A line touched by the user belongs to the current customer.
    const int nameCol = fieldIndex(QStringLiteral("客户名称"));
    if (field != QStringLiteral("客户名称") && data(index(row, nameCol)).toString().isEmpty() && !m_customer.isEmpty())
        put(row, QStringLiteral("客户名称"), m_customer);
    LineTableModel::cellEdited(row, field, stored);
}

QString WorkingListModel::writeBack() {
    if (!isDirty())
        return {};
    // A failed batch keeps every pending change, so the next write-back writes them all again.
    const QString error = BatchTableModel::writeBack();
    if (!error.isEmpty())
        return error;
    fetchAllRows();
    return {};
}

int WorkingListModel::appendLine(QString* error) {
    const int row = rowCount();
    if (!insertRows(row, 1))
        return -1;
    const QString problem = writeBack();
    if (error)
        *error = problem;
    if (!problem.isEmpty())
        return -1;
    return rowCount() - 1;
}

void WorkingListModel::deleteAll() {
    db().exec(QStringLiteral("DELETE FROM cust_sp WHERE 客户名称 = :c"), {{QStringLiteral("c"), m_customer}});
    select();
}
