#pragma once

#include "data/pending_rows_model.h"
#include "delivery/line_arithmetic.h"

class Db;

// A table of goods lines (the working list, the lines of a stored note) held in memory and
// written back in one batch. Typing into a line recomputes it by the line rule of the entry page:
// 数量, 售价, 折扣, 散数, 散数单价, 长 and 宽 recompute tax and amount; 税率 and 含税单价 derive the
// price first. A number cell takes typed text as a number, refuses text that is none, and becomes
// empty (null), not 0, when cleared.
class LineTableModel : public PendingRowsModel {
    Q_OBJECT
public:
    LineTableModel(Db& db, const QString& table, const QString& keyColumn, QObject* parent = nullptr);

    void setFormula(AmountFormula formula) { m_formula = formula; }
    AmountFormula formula() const { return m_formula; }

    LineValues lineValues(int row) const;

protected:
    // What a cell the user changed sets off; by default the line is recomputed as its field says.
    void cellEdited(int row, const QString& field, const QVariant& stored) override;
    void recompute(int row, LineTrigger trigger);

private:
    AmountFormula m_formula = AmountFormula::Standard;
};
