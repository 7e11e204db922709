/*
 * Builds each test's database: without TRFP_TEST_SERVER, a file in the object's temporary folder;
 * with it, a fresh database on the test cluster, made over one admin connection to the cluster's
 * own database. Server databases are copied from a template that the schema code fills once per
 * test program. The constructor opens the copy through the program's normal opening path, and the
 * destructor closes it and then drops it.
 */
#include "support/temp_db.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <stdexcept>

#include "data/open_database.h"

namespace {

ServerAddress serverAt(const QString& database) {
    ServerAddress a;
    a.host = TempDb::serverSocket();
    a.port = 5432;
    a.user = QStringLiteral("postgres");
    a.database = database;
    return a;
}

// Statements that create and drop databases, sent over a connection to the server's own database.
void administer(const QString& sql) {
    // Added once under this connection name and reused by every later create or drop.
    const QString name = QStringLiteral("trfp_test_admin");
    if (!QSqlDatabase::contains(name)) {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        const ServerAddress a = serverAt(QStringLiteral("postgres"));
        c.setHostName(a.host);
        c.setPort(a.port);
        c.setUserName(a.user);
        c.setDatabaseName(a.database);
        if (!c.open())
            throw std::runtime_error("test server: " + c.lastError().text().toStdString());
    }
    QSqlQuery q(QSqlDatabase::database(name));
    if (!q.exec(sql))
        throw std::runtime_error("test server: " + q.lastError().text().toStdString());
}

QString uniqueName(const QString& prefix) {
    // Id128 gives 32 hex digits with no braces or dashes; keeping 20 gives "t_" plus 20, a
    // 22-character name usable without quotes.
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(20);
}

// The database every test database of this program is copied from: the schema code runs once.
QString templateDatabase() {
    // Cached after the first success; a throw leaves it empty, so the next call builds a new
    // template.
    static QString name;
    if (!name.isEmpty())
        return name;
    const QString t = uniqueName(QStringLiteral("tmpl_"));
    administer(QStringLiteral("CREATE DATABASE ") + t);
    OpenDatabaseResult r = openServerDatabase(serverAt(t), QStringLiteral("trfp_test_template"));
    if (!r.db)
        throw std::runtime_error(r.error.toStdString());
    // The template's connection is closed so CREATE DATABASE … TEMPLATE finds no other session on
    // it.
    closeDatabase(r.db);
    name = t;
    return name;
}

} // namespace

bool TempDb::onServer() {
    return !serverSocket().isEmpty();
}

QString TempDb::serverSocket() {
    return qEnvironmentVariable("TRFP_TEST_SERVER");
}

ServerAddress TempDb::makeServerDatabase(bool withSchema) {
    const QString name = uniqueName(QStringLiteral("t_"));
    administer(withSchema ? QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY")
                                .arg(name, templateDatabase())
                          : QStringLiteral("CREATE DATABASE ") + name);
    return serverAt(name);
}

void TempDb::dropServerDatabase(const QString& name) {
    try {
        // FORCE ends sessions still connected, such as a second connection or worker left open.
        administer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    } catch (const std::exception&) {
        // The cluster is thrown away after the run anyway.
    }
}

// m_name is a connection name unique to each object, so several TempDbs can be open at once.
TempDb::TempDb() : m_name(QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::Id128)) {
    if (onServer())
        m_serverDatabase = makeServerDatabase(true).database;
    reopen();
}

TempDb::~TempDb() {
    close();
    if (!m_serverDatabase.isEmpty())
        dropServerDatabase(m_serverDatabase);
}

QString TempDb::path() const {
    return QDir(m_dir.path()).filePath(QStringLiteral("trfp.db"));
}

ServerAddress TempDb::address() const {
    return m_serverDatabase.isEmpty() ? ServerAddress() : serverAt(m_serverDatabase);
}

void TempDb::close() {
    closeDatabase(m_db);
}

void TempDb::reopen() {
    close();
    OpenDatabaseResult r =
        m_serverDatabase.isEmpty() ? openDatabase(path(), m_name) : openServerDatabase(address(), m_name);
    if (!r.db)
        throw std::runtime_error(r.error.toStdString());
    m_db = std::move(r.db);
}
