#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <stdexcept>

#include "data/sql_dialect.h"

// An error of the database layer; what() and message() carry the engine's own text.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }
    // A unique key refused the row (SQLite and PostgreSQL wording): another workstation stored
    // the same key first.
    bool isUniqueClash() const {
        return m_message.contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive) ||
               m_message.contains(QStringLiteral("duplicate key"), Qt::CaseInsensitive);
    }

private:
    QString m_message;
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

// The one connection to the program's database. Every statement throws DbError on failure.
class Db {
public:
    explicit Db(QSqlDatabase db);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    QSqlDatabase& connection() { return m_db; }
    bool isSqlite() const;
    SqlDialect dialect() const { return SqlDialect::forDriver(m_db.driverName()); }

    // Runs a statement without result; returns the number of rows affected.
    int exec(const QString& sql, const Params& params = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const Params& params = {});
    QList<Row> rows(const QString& sql, const Params& params = {});
    // The first row, or an empty Row (has() false everywhere) when there is none.
    Row first(const QString& sql, const Params& params = {});
    QVariant lastInsertId(const QString& sql, const Params& params = {});

    // Runs fn inside one transaction: committed when fn returns, rolled back when it throws.
    // A write transaction on SQLite begins IMMEDIATE, so a second workstation waits on the
    // busy timeout instead of failing half-way. Nested calls become savepoints.
    void transaction(const std::function<void()>& fn);
    bool inTransaction() const { return m_depth > 0; }

    // Column names of a table, in table order (empty when the table does not exist).
    QStringList columns(const QString& table);
    bool hasTable(const QString& table);

private:
    QSqlQuery prepare(const QString& sql, const Params& params);

    QSqlDatabase m_db;
    int m_depth = 0;
};
