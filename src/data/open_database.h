#pragma once

#include <QString>
#include <memory>

#include "data/server_address.h"

class Db;

struct OpenDatabaseResult {
    std::unique_ptr<Db> db; // null when the file could not be opened
    QString error;          // a message naming the file and the reason
    bool created = false;   // the file was new and has just been given its tables
};

// Opens (creating when missing) the program's SQLite database at path and brings its
// schema up to date. A file that is no database, or a database of another program or of a
// newer version of this one, is refused without being touched.
OpenDatabaseResult openDatabase(const QString& path, const QString& connectionName = QStringLiteral("trfp"));

// Connects to the program's database on a server and brings its schema up to date (several
// workstations starting at once migrate one after the other). A server that cannot be reached,
// a wrong password, a database of another program or of a newer version of this one: no
// connection, and a message naming the server and the reason.
OpenDatabaseResult openServerDatabase(const ServerAddress& address,
                                      const QString& connectionName = QStringLiteral("trfp"));
// Only whether the server answers and lets the user in: empty when it does, else the message.
QString testServerConnection(const ServerAddress& address);

// Closes and forgets a connection opened by openDatabase.
void closeDatabase(std::unique_ptr<Db>& db);
