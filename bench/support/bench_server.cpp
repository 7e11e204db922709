/*
 * Gives benchmarks a PostgreSQL server, either the one whose socket is named in TRFP_BENCH_SERVER
 * or a cluster it starts itself through scripts/pg-cluster and stops and removes on destruction.
 * BenchServer is a process-wide object reached through instance() and ended by shutdown(), which
 * share one pointer. createDatabase and dropDatabase run their statements over a lazily opened
 * admin connection to the postgres database, and address() and openBenchServerDatabase turn a
 * database name into an open Db. Every failure here ends the process with qFatal, so callers never
 * see an error value.
 */
#include "support/bench_server.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>
#include <algorithm>
#include <cstdio>

#include "data/db.h"
#include "data/open_database.h"

namespace {

// Returns the command's standard output, trimmed, or an empty string if popen fails or the command
// exits non-zero. The constructor relies on that empty result to detect a failed start.
QString run(const QString& command) {
    QString out;
    if (FILE* p = popen(command.toLocal8Bit().constData(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, p))
            out += QString::fromLocal8Bit(buffer);
        if (pclose(p) != 0)
            out.clear();
    }
    return out.trimmed();
}

} // namespace

// One pointer shared by instance() and shutdown(). After shutdown() resets it, the next instance()
// creates a new server.
BenchServer*& BenchServer::current() {
    static BenchServer* server = nullptr;
    return server;
}

BenchServer& BenchServer::instance() {
    if (!current())
        current() = new BenchServer;
    return *current();
}

void BenchServer::shutdown() {
    delete current();
    current() = nullptr;
}

BenchServer::BenchServer() {
    // When a socket is given, m_ownCluster stays empty, so the destructor neither stops nor
    // removes anything.
    m_socket = qEnvironmentVariable("TRFP_BENCH_SERVER");
    if (m_socket.isEmpty()) {
        // One folder for every run: a cluster left by a run that died is removed by the next.
        m_ownCluster = QDir::temp().filePath(QStringLiteral("trfp-bench-pg"));
        std::fprintf(stderr, "starting a PostgreSQL cluster in %s\n", qPrintable(m_ownCluster));
        m_socket = run(QStringLiteral("TRFP_PG_DURABLE=1 '%1/scripts/pg-cluster' start '%2'")
                           .arg(QString::fromUtf8(TRFP_SOURCE_DIR), m_ownCluster));
        if (m_socket.isEmpty())
            qFatal("could not start a PostgreSQL cluster with scripts/pg-cluster");
    }
}

// The admin connection is closed before the cluster it talks to is stopped and its folder removed.
BenchServer::~BenchServer() {
    closeDatabase(m_admin);
    if (!m_ownCluster.isEmpty()) {
        run(QStringLiteral("'%1/scripts/pg-cluster' stop '%2'")
                .arg(QString::fromUtf8(TRFP_SOURCE_DIR), m_ownCluster));
        QDir(m_ownCluster).removeRecursively();
    }
}

ServerAddress BenchServer::address(const QString& database) const {
    ServerAddress a;
    // The host is the socket path that pg-cluster prints or the environment names. The port is
    // fixed at 5432 for both cases.
    a.host = m_socket;
    a.port = 5432;
    a.user = QStringLiteral("postgres");
    a.database = database;
    return a;
}

void BenchServer::administer(const QString& sql) {
    // The admin connection is opened on first use under a fixed connection name. A failure to open
    // it, or any failing statement, ends the process.
    if (!m_admin) {
        QSqlDatabase c =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("trfp_bench_admin"));
        c.setHostName(m_socket);
        c.setPort(5432);
        c.setUserName(QStringLiteral("postgres"));
        c.setDatabaseName(QStringLiteral("postgres"));
        if (!c.open())
            qFatal("benchmark server: %s", qPrintable(c.lastError().text()));
        m_admin = std::make_unique<Db>(c);
    }
    try {
        m_admin->exec(sql);
    } catch (const DbError& e) {
        qFatal("benchmark server: %s", qPrintable(e.message()));
    }
}

ServerAddress BenchServer::createDatabase(const QString& prefix) {
    // The name is the prefix plus the first 12 of the UUID's 32 hex digits, with no braces or
    // dashes, so it can stand unquoted in CREATE DATABASE.
    const QString name = prefix + QUuid::createUuid().toString(QUuid::Id128).left(12);
    administer(QStringLiteral("CREATE DATABASE ") + name);
    return address(name);
}

void BenchServer::dropDatabase(const QString& name) {
    // WITH (FORCE) ends any sessions still using the database, so the drop does not fail on an
    // open connection.
    administer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

QString BenchServer::tool(const QString& name) const {
    // The newest installed server's programs, as scripts/pg-cluster starts that one.
    QDir lib(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Sorting is numeric and descending, so "16" comes before "9". If no version has the program,
    // the bare name is returned for a PATH lookup.
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versions) {
        const QString path = lib.filePath(v + QStringLiteral("/bin/") + name);
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return name;
}

// Ends the process if the database cannot be opened, so callers always get a non-null Db.
std::unique_ptr<Db> openBenchServerDatabase(const ServerAddress& address, const QString& connectionName) {
    OpenDatabaseResult r = openServerDatabase(address, connectionName);
    if (!r.db)
        qFatal("%s", qPrintable(r.error));
    return std::move(r.db);
}
