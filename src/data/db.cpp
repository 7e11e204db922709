#include "data/db.h"

#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQueryModel>
#include <QThread>

namespace {

// What the user reads first when the disk, not the work, made the write fail: the engine's
// text alone ("database or disk is full", "disk I/O error") says neither what happened in
// their words nor that the operation left the data as it was (a failed statement or
// transaction is rolled back whole).
QString diskTrouble(const QString& code) {
    bool number = false;
    const int sqlite = code.toInt(&number) & 0xff; // an extended code carries the primary one below
    if ((number && sqlite == 13 /* SQLITE_FULL */) || code == QLatin1String("53100"))
        return QStringLiteral("磁盘已满，资料没有保存。");
    if ((number && sqlite == 10 /* SQLITE_IOERR */) || code == QLatin1String("58030"))
        return QStringLiteral("读写数据文件出错，资料没有保存。");
    return {};
}

} // namespace

QString DbError::withDiskTrouble(const QString& summary) const {
    const QString trouble = diskTrouble(m_code);
    return trouble.isEmpty() ? summary : summary + QLatin1Char('\n') + trouble;
}

namespace {

DbError errorOf(const QSqlError& e, const QString& fallback = {}) {
    const QString text = e.text().trimmed().isEmpty() ? fallback : e.text();
    const QString trouble = diskTrouble(e.nativeErrorCode());
    return DbError(trouble.isEmpty() ? text : trouble + QLatin1Char('\n') + text, e.nativeErrorCode());
}

} // namespace

double Row::num(const QString& field) const {
    const QVariant v = m_record.value(field);
    if (v.isNull() || !v.isValid())
        return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

qint64 Row::integer(const QString& field) const {
    const QVariant v = m_record.value(field);
    if (v.isNull() || !v.isValid())
        return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    return static_cast<qint64>(v.toDouble());
}

QString Row::text(const QString& field) const {
    const QVariant v = m_record.value(field);
    if (v.isNull() || !v.isValid())
        return {};
    return v.toString();
}

bool Row::boolean(const QString& field) const {
    const QVariant v = m_record.value(field);
    if (v.isNull() || !v.isValid())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("-1") ||
               s == QLatin1String("t");
    }
    return v.toLongLong() != 0;
}

Db::Db(QSqlDatabase db) : m_db(std::move(db)) {}

Db::~Db() {
    if (m_depth > 0 && m_db.isOpen()) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK"));
    }
}

bool Db::isSqlite() const {
    return m_db.driverName() == QLatin1String("QSQLITE");
}

void Db::fail(const QSqlError& error, const QString& sql) {
    DbError e = errorOf(error, sql);
    if (m_depth > 0 && isSqlite() && !diskTrouble(e.code()).isEmpty())
        m_lost = std::make_unique<DbError>(e);
    throw e;
}

QSqlQuery Db::prepare(const QString& sql, const Params& params, bool forwardOnly) {
    if (m_lost)
        throw DbError(*m_lost);
    QSqlQuery q(m_db);
    q.setForwardOnly(forwardOnly);
    // A statement of its own on the data file (outside a transaction, whose retry runs the whole
    // transaction again) that waited out the busy timeout while other workstations wrote one
    // transaction after another goes in again: it has changed nothing and read nothing yet. The
    // beginning and the commit of a transaction are left to the transaction's own retry (a
    // commit kept trying would keep its locks while it waits for the others).
    const auto waitedOut = [&](const QSqlError& e) {
        return m_depth == 0 && isSqlite() && e.nativeErrorCode() == QLatin1String("5") &&
               !sql.startsWith(QLatin1String("BEGIN")) && sql != QLatin1String("COMMIT");
    };
    constexpr int kAttempts = 4;
    if (params.isEmpty()) {
        // Nothing to bind: sent as it is. The server prepares only queries, never SET, BEGIN or
        // CREATE, and a statement sent once gains nothing from being prepared.
        for (int attempt = 1; !q.exec(sql); ++attempt) {
            if (!waitedOut(q.lastError()) || attempt == kAttempts)
                fail(q.lastError(), sql);
            QThread::msleep(QRandomGenerator::global()->bounded(5, 50));
        }
        return q;
    }
    if (!q.prepare(sql))
        fail(q.lastError(), sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        QString name = it.key();
        if (!name.startsWith(QLatin1Char(':')))
            name.prepend(QLatin1Char(':'));
        q.bindValue(name, it.value());
    }
    for (int attempt = 1; !q.exec(); ++attempt) {
        if (!waitedOut(q.lastError()) || attempt == kAttempts)
            fail(q.lastError(), sql);
        QThread::msleep(QRandomGenerator::global()->bounded(5, 50));
    }
    return q;
}

int Db::exec(const QString& sql, const Params& params) {
    QSqlQuery q = prepare(sql, params);
    return q.numRowsAffected();
}

QVariant Db::scalar(const QString& sql, const Params& params) {
    QSqlQuery q = prepare(sql, params);
    if (q.next())
        return q.value(0);
    // The server hands the rows of a forward-only query over one at a time, so a failure met
    // while they come (a deadlock while locking the rows of a SELECT … FOR UPDATE, a cut
    // connection) ends the rows instead of failing the statement: it must not pass for the end
    // of the result.
    if (q.lastError().isValid())
        fail(q.lastError(), sql);
    return {};
}

QList<Row> Db::rows(const QString& sql, const Params& params) {
    QSqlQuery q = prepare(sql, params);
    QList<Row> out;
    while (q.next())
        out.append(Row(q.record()));
    if (q.lastError().isValid()) // a failure while the rows came, as above
        fail(q.lastError(), sql);
    return out;
}

Row Db::first(const QString& sql, const Params& params) {
    QSqlQuery q = prepare(sql, params);
    if (q.next())
        return Row(q.record());
    if (q.lastError().isValid()) // a failure while the rows came, as above
        fail(q.lastError(), sql);
    return Row();
}

QVariant Db::insertReturningKey(const QString& sql, const Params& params, const QString& keyColumn) {
    if (isSqlite())
        return prepare(sql, params).lastInsertId();
    // The server's driver has no last id: the statement hands the key back itself.
    QSqlQuery q =
        prepare(sql + QStringLiteral(" RETURNING ") + SqlDialect::quoteIdentifier(keyColumn), params);
    return q.next() ? q.value(0) : QVariant();
}

Cursor Db::cursor(const Statement& s) {
    auto query = std::make_shared<QSqlQuery>(prepare(s.sql, s.params));
    return Cursor(std::move(query));
}

void Db::fill(QSqlQueryModel& model, const Statement& s) {
    // A list model moves back and forth over its rows: not forward-only.
    model.setQuery(prepare(s.sql, s.params, false));
    if (model.lastError().isValid())
        throw errorOf(model.lastError(), s.sql);
}

PreparedStatement Db::prepared(const QString& sql) {
    auto query = std::make_shared<QSqlQuery>(m_db);
    query->setForwardOnly(true);
    if (!query->prepare(sql))
        throw errorOf(query->lastError(), sql);
    return PreparedStatement(std::move(query));
}

int PreparedStatement::exec(const Params& params) {
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        QString name = it.key();
        if (!name.startsWith(QLatin1Char(':')))
            name.prepend(QLatin1Char(':'));
        m_query->bindValue(name, it.value());
    }
    return run();
}

int PreparedStatement::execInOrder(std::initializer_list<QVariant> values) {
    int i = 0;
    for (const QVariant& v : values)
        m_query->bindValue(i++, v);
    return run();
}

int PreparedStatement::execInOrder(const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i)
        m_query->bindValue(i, values.at(i));
    return run();
}

int PreparedStatement::run() {
    if (!m_query->exec())
        throw errorOf(m_query->lastError(), m_query->lastQuery());
    return m_query->numRowsAffected();
}

void Db::transaction(const std::function<void(Transaction&)>& fn) {
    Transaction guard(*this);
    transaction([&] { fn(guard); });
}

void Db::transaction(const std::function<void()>& fn) {
    if (m_depth > 0) {
        runOnce(fn);
        return;
    }
    constexpr int kAttempts = 6;
    for (int attempt = 1;; ++attempt) {
        try {
            runOnce(fn);
            return;
        } catch (const DbError& e) {
            if (!e.isTransient() || attempt == kAttempts)
                throw;
        }
        // The other workstation finishes first; a random pause keeps the two from meeting again.
        QThread::msleep(QRandomGenerator::global()->bounded(5, 20 * attempt + 20));
    }
}

void Db::runOnce(const std::function<void()>& fn) {
    const bool outer = m_depth == 0;
    const QString savepoint = QStringLiteral("sp%1").arg(m_depth);
    if (outer)
        exec(isSqlite() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    else
        exec(QStringLiteral("SAVEPOINT ") + savepoint);
    ++m_depth;
    try {
        fn();
    } catch (...) {
        --m_depth;
        QSqlQuery q(m_db);
        if (outer) {
            q.exec(QStringLiteral("ROLLBACK"));
            m_lost.reset();
        } else {
            q.exec(QStringLiteral("ROLLBACK TO ") + savepoint);
            q.exec(QStringLiteral("RELEASE ") + savepoint);
        }
        throw;
    }
    --m_depth;
    try {
        if (outer && m_lost)
            throw DbError(*m_lost); // nothing is left to commit
        exec(outer ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + savepoint);
    } catch (...) {
        if (outer) {
            QSqlQuery q(m_db);
            q.exec(QStringLiteral("ROLLBACK"));
            m_lost.reset();
        }
        throw;
    }
}

QSqlRecord Db::tableRecord(const QString& table) {
    if (isSqlite())
        return m_db.record(table);
    // The server's tables have small-letter names (see SqlDialect::quoteIdentifier).
    QString name = SqlDialect::quoteIdentifier(table);
    return m_db.record(name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\"")));
}

QStringList Db::columns(const QString& table) {
    QStringList out;
    const QSqlRecord rec = tableRecord(table);
    for (int i = 0; i < rec.count(); ++i)
        out << rec.fieldName(i);
    return out;
}

bool Db::hasTable(const QString& table) {
    const QStringList tables = m_db.tables();
    for (const QString& t : tables)
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
