#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "data/db.h"

// Profit statistics: every line of the delivered notes (neither voided nor unprinted, a note
// without lines as one row with empty line columns) with what it earned. A line earns what the
// customer was charged for it (its 金额, so the area formula and the discount count) less the
// purchase price times the quantity it moved (数量 plus the loose pieces, as stock counts them).
// The audited returns booked against the note for the line's goods code are added up and taken
// off the first line of that code in the note, in proportion: the returned share of the line
// earns nothing.
namespace profit {

// What the filter boxes hold. Each applies only when it holds text.
struct Filters {
    QString dateFrom; // Fqedit, short date text: from that day on
    QString dateTo;   // TqEdit: up to and including that day
    QString customer; // khedit: 客户名称 contains
    QString plate;    // cpedit: 送货车牌 contains
    QString salesman; // ywedit: 业务员 contains
    QString state;    // ztedit: 状态 contains
};

// The columns of a result row, in order.
const QStringList& ResultColumns();

// Why a filter set cannot run: the caption of a date box whose text is not a date ("日期从",
// "到"), else empty. Either box alone limits its side of the period.
QString InvalidDateBox(const Filters& filters);

// The rows, ordered by note number, line and customer. Run InvalidDateBox first: a date box that
// does not parse is left out here.
Statement Query(const SqlDialect& dialect, const Filters& filters);

// The sums of 数量, 退货数量 and 利润 over the rows Query gives, in ten-thousandths, by one
// aggregate statement; empty values count for nothing.
QHash<QString, qint64> Sums(Db& db, const Filters& filters);

// The drop-down lists of the filter boxes: the distinct non-empty values of the stored notes,
// sorted.
enum class PickList { Customers, Plates, Salesmen, States };
QStringList PickListValues(Db& db, PickList list);

} // namespace profit
