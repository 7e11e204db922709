#pragma once

#include <QString>
#include <QStringList>

class Db;
class Transaction;

namespace dictionaries {

// The entries of a dictionary category, each once, in the order the database returns them
// (sorted by name when sorted is true). Null entries are skipped.
QStringList entries(Db& db, const QString& category, bool sorted = false);

// Adds an entry to a category, creating the category when missing (both in the caller's
// transaction).
void addEntry(Transaction& tx, const QString& category, const QString& entry);

} // namespace dictionaries
