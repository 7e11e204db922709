#include "delivery/working_list_model.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include "data/db.h"

namespace {

bool isNumberField(const QSqlRecord& rec, int column) {
    const QMetaType::Type t = static_cast<QMetaType::Type>(rec.field(column).metaType().id());
    return t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Float;
}

QVariant var(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double)); }

} // namespace

WorkingListModel::WorkingListModel(Db& db, QObject* parent) : BatchTableModel(db, QStringLiteral("cust_sp"), QStringLiteral("id"), parent) {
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

LineValues WorkingListModel::lineValues(int row) const {
    return ReadLine([&](const QString& f) { return data(index(row, fieldIndex(f))); });
}

void WorkingListModel::applyLine(int row, const LineValues& computed) {
    using namespace LineFields;
    auto put = [&](const QString& f, const std::optional<double>& value) {
        const QModelIndex i = index(row, fieldIndex(f));
        const QVariant current = data(i);
        const bool same = (current.isNull() && !value) || (!current.isNull() && value && current.toDouble() == *value);
        if (!same)
            QSqlTableModel::setData(i, var(value), Qt::EditRole);
    };
    put(price, computed.price);
    put(tax, computed.tax);
    put(amount, computed.amount);
    put(area, computed.area);
}

void WorkingListModel::recompute(int row, LineTrigger trigger) {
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
    applyLine(row, line);
}

bool WorkingListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid())
        return QSqlTableModel::setData(index, value, role);
    QVariant stored = value;
    if (isNumberField(record(), index.column())) {
        if (!value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())) {
            stored = QVariant(QMetaType(QMetaType::Double));
        } else if (value.typeId() == QMetaType::QString) {
            bool ok = false;
            const std::optional<double> d = parseNumber(value.toString(), &ok);
            if (!ok)
                return false;
            stored = d ? QVariant(*d) : QVariant(QMetaType(QMetaType::Double));
        }
    }
    const QVariant before = data(index);
    if (before == stored && before.isNull() == stored.isNull())
        return true;
    if (!QSqlTableModel::setData(index, stored, role))
        return false;
    // A line touched by the user belongs to the current customer.
    const int nameCol = fieldIndex(QStringLiteral("客户名称"));
    if (index.column() != nameCol && data(this->index(index.row(), nameCol)).toString().isEmpty() && !m_customer.isEmpty())
        QSqlTableModel::setData(this->index(index.row(), nameCol), m_customer, Qt::EditRole);
    if (!m_computing) {
        m_computing = true;
        recompute(index.row(), triggerOf(record().fieldName(index.column())));
        m_computing = false;
    }
    return true;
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
