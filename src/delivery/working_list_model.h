#pragma once

#include "delivery/line_table_model.h"

class Db;

// The current customer's working list (cust_sp), held in memory and written back in one batch;
// a typed number recomputes its line at once. A line the user touches belongs to the current
// customer.
class WorkingListModel : public LineTableModel {
    Q_OBJECT
public:
    WorkingListModel(Db& db, QObject* parent = nullptr);

    // Shows the list of a customer (by name, in entry order); psid goes into new lines.
    void setCustomer(const QString& name, qint64 psid);
    QString customerName() const { return m_customer; }
    qint64 customerPsid() const { return m_psid; }
    // Appends an empty line of the current customer and writes it back; its row, or -1.
    int appendLine(QString* error = nullptr);
    // Deletes every line of the current customer.
    void deleteAll();

    int fieldColumn(const QString& field) const { return fieldIndex(field); }

protected:
    void primeRow(int row) override;
    void cellEdited(int row, const QString& field, const QVariant& stored) override;

private:
    QString m_customer;
    qint64 m_psid = 0;
};
