/*
 * Sorts the grid through keyOf, which puts each cell value into a kind and a comparable key.
 * valueLessThan orders by kind first and compares within a kind only after that. The sort role is
 * EditRole, which DataGridModel passes through unformatted, so numbers are compared as values
 * rather than as display text. Dynamic sorting is off, so edited or added rows keep their place
 * until the next sort.
 */
#include "platform/datagrid_sortproxy.h"

#include "platform/datagrid_model.h"

#include <QDateTime>

#include <cmath>

namespace {

// Values fall into kinds that never interleave, so the ordering stays a strict weak ordering
// (the sort algorithm relies on that) even in a column that mixes numbers and words.
enum class Kind { Empty, Number, Date, Text };

struct SortKey {
    Kind kind = Kind::Empty;
    double number = 0;
    QDateTime date;
    QString text;
};

// Bools sort as 0 and 1 among numbers, and NaN counts as empty. A time alone is placed on one
// fixed day so that times compare with each other. Text that parses as a number after trimming,
// such as " 12 ", sorts as the number 12.
SortKey keyOf(const QVariant& v) {
    SortKey k;
    if (!v.isValid() || v.isNull())
        return k;
    const int type = v.metaType().id();
    if (DataGridModel::isNumberType(v) || type == QMetaType::Bool) {
        k.number = v.toDouble();
        k.kind = std::isnan(k.number) ? Kind::Empty : Kind::Number;
        return k;
    }
    if (type == QMetaType::QDate || type == QMetaType::QDateTime || type == QMetaType::QTime) {
        k.kind = Kind::Date;
        k.date = type == QMetaType::QDate   ? v.toDate().startOfDay()
                 : type == QMetaType::QTime ? QDateTime(QDate(2000, 1, 1), v.toTime())
                                            : v.toDateTime();
        return k;
    }
    k.text = v.toString();
    const QString trimmed = k.text.trimmed();
    if (trimmed.isEmpty()) {
        k.kind = Kind::Empty;
        return k;
    }
    bool ok = false;
    const double d = trimmed.toDouble(&ok);
    if (ok && !std::isnan(d)) {
        k.kind = Kind::Number;
        k.number = d;
        return k;
    }
    k.kind = Kind::Text;
    return k;
}

} // namespace

DataGridSortProxy::DataGridSortProxy(QObject* parent) : QSortFilterProxyModel(parent) {
    setDynamicSortFilter(false);
    setSortRole(Qt::EditRole);
}

bool DataGridSortProxy::valueLessThan(const QVariant& left, const QVariant& right) {
    const SortKey l = keyOf(left);
    const SortKey r = keyOf(right);
    // Kinds order as Empty, Number, Date, Text, and two empty values are equal.
    if (l.kind != r.kind)
        return l.kind < r.kind;
    switch (l.kind) {
    case Kind::Empty:
        return false;
    case Kind::Number:
        return l.number < r.number;
    case Kind::Date:
        return l.date < r.date;
    case Kind::Text:
        return QString::localeAwareCompare(l.text, r.text) < 0;
    }
    return false;
}

bool DataGridSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    return valueLessThan(left.data(sortRole()), right.data(sortRole()));
}
