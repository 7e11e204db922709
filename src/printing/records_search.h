#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "data/db.h"

// The lists of the records page: the newest notes, the typed search with its filters, every
// note, and the notes holding a product. Each is one statement with its values bound.
namespace records {

// What the search boxes of the records page hold.
struct SearchFilters {
    QString text;     // locedit: contained in any of the searched columns
    QString customer; // khedit
    QString state;    // ztedit
    QString signedBy; // qhedit
    QString salesman; // ywedit
    QString payment;  // skedit
    QString dateFrom; // rqedit (short date text)
    QString dateTo;   // TqEdit
};

// The columns of shd the records grid shows, with the row key and the number.
const QStringList& ListColumns();
// The columns the typed text is looked for in.
const QStringList& SearchedColumns();

// The notes before any search: the 200 newest by 日期, then 送货单号, both descending.
Statement NewestQuery(const SqlDialect& dialect, int count = 200);
// "全部": every note by 送货单号 descending.
Statement AllQuery();
// The typed search: the text in any searched column (an empty text matches every non-null
// value), 日期2 within the date range when both ends parse (both ends included), and each
// non-empty filter contained in its column; by 送货单号 descending.
Statement SearchQuery(const SqlDialect& dialect, const SearchFilters& filters);
// Notes with a line whose 商品编号, 名称 or 规格型号 contains the text, once per matching line,
// by 送货单号 descending.
Statement ProductQuery(const SqlDialect& dialect, const QString& text);

// The same notes in the order of a grid column (a title click), ties by number, descending;
// without a column the list's own order. A limited list keeps its rows.
Statement Sorted(const Statement& list, const QString& column, Qt::SortOrder order);
// Sums of number columns over every note of a list, in ten-thousandths (a null counts as 0), by
// one aggregate statement: the grid's footer without reading the rows.
QHash<QString, qint64> ListSums(Db& db, const Statement& list, const QStringList& columns);

// The distinct non-empty values of a column of shd, in order (pick lists of the filters).
QStringList DistinctValues(Db& db, const QString& column);

} // namespace records
