#pragma once

#include <QTemporaryDir>
#include <memory>

#include "data/db.h"
#include "data/server_address.h"
#include "support/qstring_printer.h"

// A database made by the real schema code, removed afterwards: a file in a temporary folder,
// or, when the tests run against the server (TRFP_TEST_SERVER names the socket folder of a
// throwaway cluster, as the second ctest pass does), a database of its own on that server,
// copied from one made by the schema code once per test program.
class TempDb {
public:
    TempDb();
    ~TempDb();

    Db& db() { return *m_db; }
    // The folder the program's other files go to (also on the server).
    QString folder() const { return m_dir.path(); }
    // The database file (only on the embedded database).
    QString path() const;
    // Closes the connection (the database stays until the object dies).
    void close();
    // Opens the database again through the normal opening path.
    void reopen();

    // Whether the tests run against the server database.
    static bool onServer();
    // The server's socket folder (empty on the embedded database).
    static QString serverSocket();
    // This database on the server (for a second connection or a worker process).
    ServerAddress address() const;
    // A new, empty database on the test server (dropped by dropServerDatabase).
    static ServerAddress makeServerDatabase(bool withSchema);
    static void dropServerDatabase(const QString& name);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Db> m_db;
    QString m_name;
    QString m_serverDatabase;
};
