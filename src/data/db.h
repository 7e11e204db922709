#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>

#include "data/sql_dialect.h"

class QSqlQueryModel;
class Db;

// An error of the database layer; what() and message() carry the engine's own text.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, const QString& code = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_code(code) {}
    QString message() const { return m_message; }
    // The engine's code: the server's five-character SQLSTATE, the embedded database's number.
    QString code() const { return m_code; }
    // A unique key refused the row (SQLite and PostgreSQL wording): another workstation stored
    // the same key first.
    bool isUniqueClash() const {
        return m_code == QLatin1String("23505") ||
               m_message.contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive) ||
               m_message.contains(QStringLiteral("duplicate key"), Qt::CaseInsensitive);
    }
    // The server gave up on the transaction because of another workstation's (a serialization
    // failure or a deadlock), or the data file stayed busy with another workstation's long write
    // (a large import, a restore) past the whole busy timeout: the same work run again from the
    // start will go through.
    // The user's words for a failure of the disk beneath the database (full, or failing to read
    // or write), or for a text its column cannot take, which the operation's own summary must
    // not hide: summary alone when the engine refused for another reason, else summary and
    // those words on the next line.
    QString withDiskTrouble(const QString& summary) const;
    // The connection to the server was lost (the server stopped, the network went away): what
    // the open transaction had written is gone with it, and the next statement outside a
    // transaction connects again.
    // When it was lost while the server committed, the server may have committed or not.
    bool isConnectionLost() const { return m_code == connectionLostCode() || m_code == commitUnknownCode(); }
    static QString connectionLostCode() { return QStringLiteral("08006"); }
    static QString commitUnknownCode() { return QStringLiteral("08007"); }
    bool isTransient() const {
        return m_code == QLatin1String("40001") || m_code == QLatin1String("40P01") ||
               m_code == QLatin1String("55P03") || m_code == QLatin1String("5") /* SQLITE_BUSY */;
    }

private:
    QString m_message;
    QString m_code;
};

// One row of a result. Reading by column name follows the null rules:
// a null number reads 0, a null text reads empty.
class Row {
public:
    Row() = default;
    explicit Row(const QSqlRecord& record) : m_record(record) {}

    double num(const QString& field) const;
    qint64 integer(const QString& field) const;
    QString text(const QString& field) const;
    bool boolean(const QString& field) const;
    QVariant value(const QString& field) const { return m_record.value(field); }
    bool isNull(const QString& field) const { return m_record.isNull(field); }
    bool has(const QString& field) const { return m_record.indexOf(field) >= 0; }
    const QSqlRecord& record() const { return m_record; }

private:
    QSqlRecord m_record;
};

// Parameters are bound by name (":name" in the statement, "name" or ":name" as key);
// values are never pasted into SQL text.
using Params = QVariantMap;

// A statement: SQL text with its named parameters. Logic that builds SQL hands it on as one of
// these; only Db runs it.
struct Statement {
    QString sql;
    Params params;
};

// The rows of a statement read one at a time as the caller asks (a long list reads a batch at a
// time). Only Db makes one; it stays valid while the Db lives.
class Cursor {
public:
    Cursor() = default;
    // Moves to the next row; false after the last one.
    bool next();
    Row row() const { return Row(m_query->record()); }
    QSqlRecord record() const { return m_query->record(); }
    QVariant value(int column) const { return m_query->value(column); }
    QVariant value(const QString& column) const { return m_query->value(column); }
    // The columns of the result (also when it has no rows).
    QSqlRecord columns() const { return m_query ? m_query->record() : QSqlRecord(); }
    bool isOpen() const { return m_query && m_query->isActive(); }
    // Whether the rows stopped coming because reading failed, not because there were no more:
    // the server ends a statement's reading when another statement runs on the connection.
    bool broken() const { return m_query && m_query->lastError().isValid(); }

private:
    friend class Db;
    Cursor(Db* db, std::shared_ptr<QSqlQuery> query) : m_db(db), m_query(std::move(query)) {}
    Db* m_db = nullptr;
    std::shared_ptr<QSqlQuery> m_query;
};

// One statement prepared once and run many times with new values: for a loop of thousands of
// rows (an import, a generator), where preparing the text again for each row would cost more
// than the row. Only Db makes one; it stays valid while the Db lives.
class PreparedStatement {
public:
    PreparedStatement() = default;
    // Runs the statement with these values bound by name; returns the rows affected.
    int exec(const Params& params);
    // Runs the statement with these values bound in the order of its "?" placeholders.
    int execInOrder(std::initializer_list<QVariant> values);
    int execInOrder(const QVariantList& values);
    // The rows of the last run, one at a time; false after the last one.
    bool next() { return m_query && m_query->next(); }
    QVariant value(int column) const { return m_query->value(column); }
    QVariant lastInsertId() const { return m_query ? m_query->lastInsertId() : QVariant(); }
    // Lets go of the last run's rows before the next run (it stays prepared).
    void finish() {
        if (m_query)
            m_query->finish();
    }

private:
    friend class Db;
    PreparedStatement(Db* db, std::shared_ptr<QSqlQuery> query) : m_db(db), m_query(std::move(query)) {}
    int run();
    Db* m_db = nullptr;
    std::shared_ptr<QSqlQuery> m_query;
};

// The guard of an open transaction, handed to the function Db::transaction runs. A writer that
// sends several statements takes it as a parameter, so it cannot be called outside a
// transaction. A normal return of that function commits (a nested one releases its savepoint,
// whose writes then commit or roll back with the enclosing transaction); a throw rolls back.
// Nothing is committed or rolled back through the guard itself.
class Transaction {
public:
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    Db& db() const { return m_db; }

private:
    friend class Db;
    explicit Transaction(Db& db) : m_db(db) {}
    Db& m_db;
};

// The one connection to the program's database. Every statement throws DbError on failure.
class Db {
public:
    explicit Db(QSqlDatabase db);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    QSqlDatabase& connection() { return m_db; }
    // Statements that set up each session on the server (SET …): run now, and again whenever the
    // connection is made anew after it was lost.
    void setUpSession(const QStringList& statements);
    bool isSqlite() const;
    SqlDialect dialect() const { return SqlDialect::forDriver(m_db.driverName()); }

    // Runs a statement without result; returns the number of rows affected.
    int exec(const QString& sql, const Params& params = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const Params& params = {});
    QList<Row> rows(const QString& sql, const Params& params = {});
    // The first row, or an empty Row (has() false everywhere) when there is none.
    Row first(const QString& sql, const Params& params = {});
    // Runs an INSERT and returns the key the database gave the new row (keyColumn names it).
    QVariant insertReturningKey(const QString& sql, const Params& params, const QString& keyColumn);

    int exec(const Statement& s) { return exec(s.sql, s.params); }
    QVariant scalar(const Statement& s) { return scalar(s.sql, s.params); }
    QList<Row> rows(const Statement& s) { return rows(s.sql, s.params); }
    Row first(const Statement& s) { return first(s.sql, s.params); }
    // The rows of a statement, read as the caller moves on.
    Cursor cursor(const Statement& s);
    // Shows the rows of a statement in a read-only list model.
    void fill(QSqlQueryModel& model, const Statement& s);
    // Prepares a statement to be run many times (PreparedStatement::exec, execInOrder).
    PreparedStatement prepared(const QString& sql);

    // Runs fn inside one transaction: committed when fn returns, rolled back when it throws.
    // A write transaction on SQLite begins IMMEDIATE, so a second workstation waits on the
    // busy timeout instead of failing half-way. Nested calls become savepoints. On the server,
    // a transaction another workstation's made fail (a deadlock, a serialization failure) is
    // rolled back and fn runs again from the start, a few times, before the error is thrown; so
    // is one on the data file that waited out the whole busy timeout. fn must therefore keep
    // nothing from a failed run outside the database.
    void transaction(const std::function<void()>& fn);
    // The same, handing fn the transaction's guard for the writers it calls.
    void transaction(const std::function<void(Transaction&)>& fn);
    bool inTransaction() const { return m_depth > 0; }
    // Whether an error caught around a transaction must be thrown on rather than reported: the
    // server gave up on the enclosing transaction as a whole (see isTransient), and the outermost
    // transaction runs its work again.
    bool belongsToEnclosing(const DbError& e) const { return e.isTransient() && m_depth > 0; }

    // The columns of a table with their types, in table order (empty when there is no such
    // table). The name is looked up as a statement would find it, whatever its letter case.
    QSqlRecord tableRecord(const QString& table);
    // Column names of a table, in table order (empty when the table does not exist).
    QStringList columns(const QString& table);
    bool hasTable(const QString& table);

private:
    friend class Cursor;
    friend class PreparedStatement;

    QSqlQuery prepare(const QString& sql, const Params& params, bool forwardOnly = true);
    // Before a statement: throws the error that ended the open transaction, if one did; outside a
    // transaction, connects to the server again when the connection was lost.
    void ready();
    void fromCatalog(const std::function<void()>& read);
    void endOfRows(const QSqlQuery& q, const QString& sql);
    void reconnect();
    // The database layer's error for a failed statement; a transaction it ended is remembered.
    DbError failure(const QSqlError& error, const QString& sql);
    [[noreturn]] void fail(const QSqlError& error, const QString& sql) { throw failure(error, sql); }
    void runOnce(const std::function<void()>& fn);
    // Ends the open transaction (or goes back to a savepoint), unless the connection is gone.
    void undo(const QString& sql);

    QSqlDatabase m_db;
    int m_depth = 0;
    QStringList m_sessionSetup;
    // The error that ended the open transaction under its writers: the data file failed to
    // write or sync, and SQLite rolled the whole transaction back at once; or the connection to
    // the server was lost, and the server rolled it back. Every later statement of that
    // transaction, its commit included, throws it again, so that a writer which caught the error
    // and went on neither writes outside the transaction (on a new connection) nor hides the
    // reason.
    std::unique_ptr<DbError> m_lost;
};
