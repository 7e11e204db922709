#pragma once

#include <QString>
#include <QStringList>

#include "data/db.h"

class SqlDialect;

// Every customer's account: what was delivered, received and given back, and what is still
// owed, read from the views szkh (every name found among customers, notes, receipts and returns,
// so a renamed or deleted customer's debt stays listed), zje, zsk and thk.
namespace accounts {

// The report's columns: 客户名称, zje (delivered), zsk1 (received), thk (audited returns) and
// qk = zje − zsk1 − thk, a missing figure counted as 0; ordered by name. customer, when not
// empty, selects that one customer by its exact name; text holding the wildcards % or _ is
// matched as typed ("like", letter case ignored).
Statement Report(const SqlDialect& dialect, const QString& customer);

// The names the customer box offers: every name of szkh, in order.
QStringList ReportedCustomers(Db& db);

} // namespace accounts
