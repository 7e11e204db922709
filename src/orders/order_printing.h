#pragma once

#include <QString>

#include "data/db.h"

class SettingsRecord;
namespace report {
struct PreparedReport;
} // namespace report

// Printing an order with the format "客户订单" of the category "其它": the stored header and
// lines as the datasets xdmdbt and xdddbt, the customer's 电话 in the object khtel, the seller's
// name in gsmc.

// The message when the format is missing or holds no template.
QString MissingOrderFormatMessage();

// Lays out the stored order of that number. Returns an empty text and the pages, or why not (the
// format missing or empty, no such order). Throws DbError.
QString PrepareOrderPrintout(Db& db, const SettingsRecord& seller, const QString& number,
                             report::PreparedReport* pages);
