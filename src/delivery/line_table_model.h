#pragma once

#include "delivery/line_arithmetic.h"
#include "masterdata/batch_table_model.h"

class Db;

// A table of goods lines (the working list, the lines of a stored note) held in memory and
// written back in one batch. Typing into a line recomputes it by the line rule of the entry page:
// 数量, 售价, 折扣, 散数, 散数单价, 长 and 宽 recompute tax and amount; 税率 and 含税单价 derive the
// price first. A number cell takes typed text as a number, refuses text that is none, and becomes
// empty (null), not 0, when cleared.
class LineTableModel : public BatchTableModel {
    Q_OBJECT
public:
    LineTableModel(Db& db, const QString& table, const QString& keyColumn, QObject* parent = nullptr);

    void setFormula(AmountFormula formula) { m_formula = formula; }
    AmountFormula formula() const { return m_formula; }

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    LineValues lineValues(int row) const;

protected:
    // What a cell the user changed sets off; by default the line is recomputed as its field says.
    virtual void cellEdited(int row, const QString& field, const QVariant& stored);
    void recompute(int row, LineTrigger trigger);
    // Writes a value into a cell when it differs, without setting anything off.
    void put(int row, const QString& field, const QVariant& value);

private:
    AmountFormula m_formula = AmountFormula::Standard;
    bool m_computing = false;
};
