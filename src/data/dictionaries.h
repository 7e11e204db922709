#pragma once

#include <QString>
#include <QStringList>

class Db;
class Transaction;

namespace dictionaries {

// What a list does with an entry that has no text.
enum class NullEntries {
    Skip,        // the unit and colour columns
    AsEmptyLine, // the header lists of a note offer it as an empty line
};

// The entries of a dictionary category, each once, in the order the database returns them
// (sorted by name when sorted is true). Every reader of a category goes through here.
QStringList entries(Db& db, const QString& category, bool sorted = false,
                    NullEntries nulls = NullEntries::Skip);

// Adds an entry to a category, creating the category when missing (both in the caller's
// transaction).
void addEntry(Transaction& tx, const QString& category, const QString& entry);

} // namespace dictionaries
