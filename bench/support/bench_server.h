#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "data/server_address.h"

class Db;

// The PostgreSQL server the server benchmarks run on: the running cluster whose socket folder
// TRFP_BENCH_SERVER names, else a cluster of their own, started with scripts/pg-cluster in a
// temporary folder (keeping the server's own durability settings, like the data file, which
// waits for the disk at every commit) and stopped by shutdown().
class BenchServer {
public:
    static BenchServer& instance();
    // Closes the connection and stops the cluster started here; call before the program ends.
    static void shutdown();
    ~BenchServer();
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    QString socket() const { return m_socket; }
    ServerAddress address(const QString& database) const;
    // A new, empty database with a name of its own.
    ServerAddress createDatabase(const QString& prefix);
    void dropDatabase(const QString& name);
    // A statement on the server's maintenance database (CREATE DATABASE and the like).
    void administer(const QString& sql);
    // The path of one of the server's programs (pg_dump, pg_restore), of the cluster's version.
    QString tool(const QString& name) const;

private:
    BenchServer();
    static BenchServer*& current();
    QString m_socket;
    QString m_ownCluster; // the folder of the cluster started here, empty for TRFP_BENCH_SERVER
    std::unique_ptr<Db> m_admin;
};

// Opens a database of the server through the program's own opening path (its tables made by
// the schema code when new); exits the program with the message when it cannot.
std::unique_ptr<Db> openBenchServerDatabase(const ServerAddress& address, const QString& connectionName);
