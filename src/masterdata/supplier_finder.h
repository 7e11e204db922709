#pragma once

#include <QString>

#include "data/db.h"

// What the supplier finder "供应商查找" lists: every supplier by 编号 and 名称, or those whose
// 编号, 名称, 地址, 电话 or pinyin code 拼音 contains a typed text.

namespace SupplierFinderMode {
inline const QString goodsPurchase = QStringLiteral("pin");   // the goods purchase header (cim)
inline const QString materialReceipt = QStringLiteral("cin"); // the material receipt header (cginm)
} // namespace SupplierFinderMode

// Whether a double click in this mode writes the supplier into a caller's header.
bool SupplierFinderTakes(const QString& mode);

Statement SupplierFinderAll();
Statement SupplierFinderSearch(const SqlDialect& dialect, const QString& text);
