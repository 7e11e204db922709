#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class Db;

// System initialisation: the business data is cleared and the counters start again; the goods
// catalogue, purchases, material receipts, orders, the BOM, users, dictionaries, report formats
// and the settings stay.
namespace Initialisation {

// The tables cleared, in this order (a table the database lacks is passed over).
QStringList clearedTables();

// The safety copy made before clearing: <base>/数据备份/yyyymmdd/初始化前-hhmmss-trfp.db (.dump on a
// server), never replaced by a backup of the day.
QString safetyCopyPath(Db& db, const QString& dataFolder, const QDateTime& now);

struct Outcome {
    QString error;      // empty on success
    QString safetyCopy; // the checked copy of the data as it was
    bool ok() const { return error.isEmpty(); }
};

// Refuses while another workstation works on the data; makes the checked safety copy; then, in
// one transaction, clears the tables, adds the root customer "客户名称" and resets the counters
// (delivery notes to 1, the others to 0). Nothing is cleared when any step before fails.
Outcome InitialiseSystem(Db& db, const QString& dataFolder, const QDateTime& now);

} // namespace Initialisation
