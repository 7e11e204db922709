#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "data/db.h"

class SettingsRecord;

// The customer statement: every delivered line of the notes that are not voided (a note without
// lines as one row with empty line columns) and every returned line, a return counting
// negatively, so that the sums of 数量 and 金额 are what the customer got net. Shown in the
// statistics window under the report type kStatementType.
namespace statement {

// The report type the statistics window shows the statement under (its mode marker).
inline const QString kStatementType = QStringLiteral("送货对账单");
// The state a return row carries.
inline const QString kReturnState = QStringLiteral("退货");
// The report format the statement prints through, and its dataset.
inline const QString kFormatName = QStringLiteral("客户对账单");
inline const QString kDataset = QStringLiteral("dzdbdst");

// What the filter boxes hold. Each applies only when it holds text.
struct Filters {
    QString dateFrom; // fedit, short date text: from that day on
    QString dateTo;   // tedit: up to and including that day
    QString customer; // khedit
    // The customer box names a known customer: only that customer's rows, not those of every
    // name containing it ("华美" without "华美五金").
    bool customerExact = false;
    QString product;  // hpedit: 名称 contains
    QString model;    // ggedit: 规格型号 contains
    QString plate;    // cpEdit: 送货车牌 contains (deliveries only)
    QString salesman; // ywEdit: 业务员 contains (deliveries only)
};

// The two sides the statement and the summaries are made of, with the filters: " FROM … WHERE …"
// of the notes with their lines (voided notes left out) and of the returns with their lines, the
// parameters shared. everyNote: a note without lines takes part, its line columns empty.
// returnsThroughNote: the plate and salesman boxes reach a return through the note it names
// (thd.送货单号), and a return naming no stored note is left out while either holds text;
// otherwise those two boxes limit the notes alone.
struct Sides {
    QString deliveries;
    QString returns;
    Params params;
};
Sides FilteredSides(const SqlDialect& dialect, const Filters& filters, bool everyNote,
                    bool returnsThroughNote);

// The columns of a statement row, in order.
const QStringList& ResultColumns();

// Why a filter set cannot run: the caption of a date box whose text is not a date ("日期 从",
// "到"), else empty. Either box alone limits its side of the period.
QString InvalidDateBox(const Filters& filters);

// The statement's rows: deliveries and returns combined, identical rows kept, ordered by number,
// line id, date and customer (returns, numbered "TH…", after the notes). Run InvalidDateBox
// first: a date box that does not parse is left out here.
Statement Query(const SqlDialect& dialect, const Filters& filters);

// The net sums of 数量 and 金额 of the rows Query gives, in ten-thousandths, by one aggregate
// statement (the grid's footer without reading the rows).
QHash<QString, qint64> Sums(Db& db, const Filters& filters);

// Whether a name is a customer's: one of cust, or found on a note or a return.
bool NamesCustomer(Db& db, const QString& name);

// The filters as the boxes hold them, the customer matched exactly when it names one.
Filters Resolved(Db& db, Filters filters);

// The drop-down lists of the filter boxes: customers, plates and salesmen of the stored notes,
// product names and models (规格型号) of their lines; distinct, non-empty, sorted.
enum class PickList { Customers, Plates, Salesmen, Products, Models };
QStringList PickListValues(Db& db, PickList list);

// The distinct customers the statement's rows belong to, sorted.
QStringList MatchedCustomers(Db& db, const Filters& filters);

// What the printed statement's objects get: name -> text. The customer's telephone, fax and
// address come from cust when one customer was matched, else (and when not set) they are empty.
QHash<QString, QString> PrintObjects(Db& db, const SettingsRecord& seller, const Filters& filters);

} // namespace statement
