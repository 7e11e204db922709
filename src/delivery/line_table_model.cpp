/*
 * A PendingRowsModel of goods lines that recomputes a line's derived cells after each user edit.
 * The formula set through setFormula decides how, and a None formula leaves every line untouched.
 */
#include "delivery/line_table_model.h"

namespace {

QVariant var(const std::optional<double>& v) {
    // An empty result is stored as a null double, so a cleared field stays empty instead of
    // becoming 0.
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double));
}

} // namespace

LineTableModel::LineTableModel(Db& db, const QString& table, const QString& keyColumn, QObject* parent)
    : PendingRowsModel(db, parent) {
    setTable(table, keyColumn);
    // A deleted line stays in sight, marked, until the list is written.
    setKeepDeletedRows(true);
}

LineValues LineTableModel::lineValues(int row) const {
    return ReadLine([&](const QString& f) { return value(row, f); });
}

void LineTableModel::recompute(int row, LineTrigger trigger) {
    if (m_formula == AmountFormula::None || trigger == LineTrigger::None)
        return;
    LineValues line = lineValues(row);
    switch (trigger) {
    case LineTrigger::Compute:
        ComputeLine(line, m_formula);
        break;
    case LineTrigger::TaxRate:
        TaxRateChanged(line, m_formula);
        break;
    case LineTrigger::TaxPrice:
        TaxPriceChanged(line, m_formula);
        break;
    case LineTrigger::None:
        break;
    }
    using namespace LineFields;
    // All four derived cells are written back even when unchanged. Outside the area formula, 面积
    // keeps the value it was read with.
    put(row, price, var(line.price));
    put(row, tax, var(line.tax));
    put(row, amount, var(line.amount));
    put(row, area, var(line.area));
}

void LineTableModel::cellEdited(int row, const QString& field, const QVariant&) {
    recompute(row, triggerOf(field));
}
