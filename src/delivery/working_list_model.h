#pragma once

#include "masterdata/batch_table_model.h"

#include "delivery/line_arithmetic.h"

class Db;

// The current customer's working list (cust_sp), held in memory and written back in one batch.
// Typing a number into a line recomputes that line at once: 数量, 售价, 折扣, 散数, 散数单价, 长
// and 宽 recompute tax and amount; 税率 and 含税单价 derive the price first. Cleared number
// cells become empty (null), not 0.
class WorkingListModel : public BatchTableModel {
    Q_OBJECT
public:
    WorkingListModel(Db& db, QObject* parent = nullptr);

    // Shows the list of a customer (by name, in entry order); psid goes into new lines.
    void setCustomer(const QString& name, qint64 psid);
    QString customerName() const { return m_customer; }
    qint64 customerPsid() const { return m_psid; }
    void setFormula(AmountFormula formula) { m_formula = formula; }
    AmountFormula formula() const { return m_formula; }

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Writes every pending change back inside one transaction. On failure the transaction is
    // rolled back, the rows stay in the view, and the error text is returned.
    QString writeBack();
    // Appends an empty line of the current customer and writes it back; its row, or -1.
    int appendLine(QString* error = nullptr);
    // Deletes every line of the current customer.
    void deleteAll();

    int fieldColumn(const QString& field) const { return fieldIndex(field); }
    LineValues lineValues(int row) const;

private:
    void applyLine(int row, const LineValues& computed);
    void recompute(int row, LineTrigger trigger);

    QString m_customer;
    qint64 m_psid = 0;
    AmountFormula m_formula = AmountFormula::Standard;
    bool m_computing = false;
};
