#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "data/db.h"
#include "statistics/statement.h"

// The delivery summaries: delivered quantities and amounts added up per product within a key
// (customer, plate, salesman, month or product), and the returns added up beside them as rows of
// their own with negative sums, over the statement's filters. Shown in the statistics window
// under their report type; the four with a month also as a bar chart.
namespace summaries {

// What the first column is made of.
enum class Key { Customer, Plate, Salesman, None, Product };

struct ReportType {
    QString name;     // the window's mode marker, the chart's label and the export's title
    Key key;          // the first column's source; the returns give their customer there
    QString keyTitle; // the first column's grid title (empty: no first column)
    bool month;       // grouped by the note's month "yyyy-mm", shown under 月份
    bool product;     // grouped by the product's name, shown under 名称
    bool chart;       // the chart page shows the rows as bars
};

// The eight summaries, in the order of the statistics page.
const QList<ReportType>& Types();
// The summary of that report type, nullptr for any other text (the statement's).
const ReportType* Find(const QString& name);

// The columns of a summary's rows, in order: 客户名称 (the first column, absent without one),
// 月份 (empty text without a month), 名称 (absent in the product summary), 数量, 金额.
QStringList ResultColumns(const ReportType& type);

// The summary's rows: the notes' lines (voided notes left out, a note without lines as a row with
// empty name and sums) grouped by the type's keys, then the return lines grouped by the same
// keys with the return's customer as the first column, each part's sums of its own. Every row is
// listed, also two equal ones. Ordered by the first column, the month, the notes' rows before the
// returns', then the product name, so bars run in time. The plate and salesman boxes reach a
// return through the note it names. Run statement::InvalidDateBox first.
Statement Query(const SqlDialect& dialect, const ReportType& type, const statement::Filters& filters);

// The net sums of 数量 and 金额 of Query's rows, in ten-thousandths, without reading them.
QHash<QString, qint64> Sums(Db& db, const statement::Filters& filters);

} // namespace summaries
