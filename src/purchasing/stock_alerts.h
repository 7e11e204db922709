#pragma once

#include <QString>
#include <QStringList>

#include "data/db.h"

// The stock alerts: the raw materials (sp) whose stock has fallen below their lower limit or
// risen above their upper limit. A material never received has no stock yet and counts as 0, as
// everywhere else; a material without the limit is in neither list, one whose stock equals the
// limit neither. The goods of cp are not examined.
namespace purchasing {

enum class AlertList { BelowLower, AboveUpper };

// The list's title, as the window's hidden label ptype holds it and the export's first row shows.
QString AlertTitle(AlertList list);

// The limit the list compares with (库存下限 / 库存上限); the other limit's column is hidden.
QString AlertLimitColumn(AlertList list);

// The columns of a list row, in the grid's order.
const QStringList& AlertColumns();

// The materials of the list, by class and code.
Statement AlertQuery(AlertList list);

} // namespace purchasing
