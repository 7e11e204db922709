#pragma once

#include <QString>
#include <QStringList>

class Db;

namespace dictionaries {

// The entries of a dictionary category, each once, in the order the database returns them
// (sorted by name when sorted is true). Null entries are skipped.
QStringList entries(Db& db, const QString& category, bool sorted = false);

// Adds an entry to a category, creating the category when missing.
void addEntry(Db& db, const QString& category, const QString& entry);

} // namespace dictionaries
