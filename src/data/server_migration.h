#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "data/server_address.h"

class Db;

// Moving a firm from its data file onto a server database. The file is only read.
struct MigrationProgress {
    QString table;    // the table being copied
    qint64 done = 0;  // rows copied so far, over every table
    qint64 total = 0; // rows to copy, over every table
};
// Told after every batch; returns false to stop (the server then keeps nothing).
using MigrationProgressFn = std::function<bool(const MigrationProgress&)>;

struct MigrationResult {
    QString error;      // empty when the firm is on the server
    QStringList tables; // the tables copied
    qint64 rows = 0;    // the rows copied
    bool ok() const { return error.isEmpty(); }
};

// Copies every table of the file database onto the server database (made by the schema code,
// at the same schema version) in one server transaction: what the server's tables held before
// (the first rows a new database gets) is replaced by the file's rows, keys included. Then the
// row counts and the sums of every number column are compared table by table, and every key
// sequence is set past the highest key copied. A server database that already holds delivery
// notes is refused untouched; a difference found by the comparison rolls everything back.
// Throws DbError when the server fails, with the table being copied in the message.
MigrationResult MigrateToServer(Db& file, Db& server, const MigrationProgressFn& progress = {});

// Opens the data file read-only (nothing, not even its journal, is written), refusing a file
// that is no database of this program or is not at this program's schema version. Null, with
// error set, when it cannot be used.
std::unique_ptr<Db> openDataFileReadOnly(const QString& path, const QString& connectionName, QString* error);

// The whole move as the settings window runs it: the file opened read-only, the server database
// opened (given its tables when new), the copy, both connections closed.
MigrationResult MigrateDataFileToServer(const QString& filePath, const ServerAddress& server,
                                        const MigrationProgressFn& progress = {});
