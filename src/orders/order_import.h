#pragma once

#include <QString>

#include "data/db.h"
#include "masterdata/workbook_import.h"
#include "platform/sheets.h"

// "导入订单": lines of one order from a workbook (.xls, .xlsx or .csv), read from the worksheet
// named like the file. The column 订单数量 is required; 送货日期, 产品编号, 产品名称, 规格, 单位,
// 单价 and 备注 are taken when present. A row whose 订单数量 is empty or not above 0 is skipped;
// the others become lines of the order: 数量 = 订单数量, 单价, and 金额 = 订单数量 × 单价 rounded to
// cents when there is a price.
//
// As every workbook import: the file is read on a worker thread while progress is reported (and
// may cancel), then all lines are written in one transaction. A file that cannot be read, a
// missing 订单数量, a cell that is not a number where one belongs (or not a date under
// 送货日期), a text too long for its column, a cancel or a database failure leave the order's
// lines as they were, so a second try never doubles them.
ImportResult ImportOrderLines(Db& db, const QString& path, const QString& orderNumber,
                              const ImportProgress& progress = {}, const Sheets::Limits& limits = {});
