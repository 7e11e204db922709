#pragma once

#include <QString>

#include "purchasing/purchase_documents.h"

class SettingsRecord;
namespace report {
class Report;
struct PreparedReport;
} // namespace report

// Printing a purchase or a material receipt with its format of the category "其它" (产品入库单,
// 入库单): the stored header and lines as the datasets the format reads, the supplier's 电话 and
// 传真 in the objects gystel and gysfax, the seller's name in gsmc. Prices and amounts are left
// out for a user who may not see them.

// Whether this user may see purchase prices: not when 不显示单价 is set, unless the right is 管理.
bool PurchasePricesShown(const SettingsRecord& settings, const QString& right);

// The message when the kind's format is missing or holds no template.
QString MissingFormatMessage(const PurchaseKind& kind);

// Lays out the stored document of that number. Returns an empty text and the pages, or why not
// (the format missing or empty, no such document). Throws DbError.
QString PreparePurchasePrintout(Db& db, const SettingsRecord& seller, const PurchaseKind& kind,
                                const QString& number, bool showPrices, report::PreparedReport* pages);
