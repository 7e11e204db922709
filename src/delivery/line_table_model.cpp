#include "delivery/line_table_model.h"

#include <QSqlField>
#include <QSqlRecord>

namespace {

bool isNumberField(const QSqlRecord& rec, int column) {
    const int t = rec.field(column).metaType().id();
    return t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Float;
}

QVariant var(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double)); }

} // namespace

LineTableModel::LineTableModel(Db& db, const QString& table, const QString& keyColumn, QObject* parent)
    : BatchTableModel(db, table, keyColumn, parent) {}

LineValues LineTableModel::lineValues(int row) const {
    return ReadLine([&](const QString& f) { return data(index(row, fieldIndex(f))); });
}

void LineTableModel::put(int row, const QString& field, const QVariant& value) {
    const QModelIndex i = index(row, fieldIndex(field));
    const QVariant current = data(i);
    const std::optional<double> a = numberOf(current), b = numberOf(value);
    const bool same = current.isNull() == value.isNull() && (current == value || (a && b && *a == *b));
    if (same)
        return;
    QSqlTableModel::setData(i, value, Qt::EditRole);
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
    put(row, price, var(line.price));
    put(row, tax, var(line.tax));
    put(row, amount, var(line.amount));
    put(row, area, var(line.area));
}

void LineTableModel::cellEdited(int row, const QString& field, const QVariant&) { recompute(row, triggerOf(field)); }

bool LineTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid())
        return QSqlTableModel::setData(index, value, role);
    QVariant stored = value;
    if (isNumberField(record(), index.column())) {
        if (!value.isValid() || value.isNull() ||
            (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())) {
            stored = var(std::nullopt);
        } else if (value.typeId() == QMetaType::QString) {
            bool ok = false;
            const std::optional<double> d = parseNumber(value.toString(), &ok);
            if (!ok)
                return false;
            stored = var(d);
        }
    }
    const QVariant before = data(index);
    if (before == stored && before.isNull() == stored.isNull())
        return true;
    if (!QSqlTableModel::setData(index, stored, role))
        return false;
    if (m_computing)
        return true;
    m_computing = true;
    cellEdited(index.row(), record().fieldName(index.column()), stored);
    m_computing = false;
    return true;
}
