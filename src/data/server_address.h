#pragma once

#include <QString>

// Where the server database is: host (a name, an address, or a folder holding the server's
// Unix socket), port, database and user. The password is normally not held here: the client
// library reads it from the user's password file (see database_settings). A password given
// on the command line or typed into the settings dialog for a test is held only in memory.
struct ServerAddress {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;
    // Further "key=value" settings of the client library, separated by ';' (connect_timeout=…).
    QString options;

    bool isEmpty() const { return host.isEmpty() && database.isEmpty(); }
    // Reads "host=… port=… dbname=… user=… password=…" (the client library's form; values may
    // be quoted with '…'); unknown keys go to options. Empty when nothing was understood.
    static ServerAddress fromConnInfo(const QString& text);
    // The same form, without the password unless asked for.
    QString connInfo(bool withPassword = false) const;
    // "user@host:port/database", for messages and the log (never the password).
    QString describe() const;
};
