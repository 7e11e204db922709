#include "data/db.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQueryModel>
#include <QThread>

namespace {

// What the user reads first when the disk or the connection to the server, not the work, made
// the write fail: the engine's text alone ("database or disk is full", "disk I/O error", "server
// closed the connection unexpectedly") says neither what happened in their words nor that the
// operation left the data as it was (a failed statement or transaction is rolled back whole).
QString diskTrouble(const QString& code) {
    bool number = false;
    const int sqlite = code.toInt(&number) & 0xff; // an extended code carries the primary one below
    if ((number && sqlite == 13 /* SQLITE_FULL */) || code == QLatin1String("53100"))
        return QStringLiteral("磁盘已满，资料没有保存。");
    if ((number && sqlite == 10 /* SQLITE_IOERR */) || code == QLatin1String("58030"))
        return QStringLiteral("读写数据文件出错，资料没有保存。");
    if (code == DbError::connectionLostCode())
        return QStringLiteral("与服务器的连接中断，资料没有保存。");
    if (code == DbError::commitUnknownCode())
        return QStringLiteral(
            "与服务器的连接在保存的最后一步中断，无法确定资料是否已经保存，请查看后再操作。");
    return {};
}

} // namespace

QString DbError::withDiskTrouble(const QString& summary) const {
    // A text refused for its column says which and why, as the disk's trouble does.
    const QString trouble = m_code == QLatin1String("22001") ? m_message : diskTrouble(m_code);
    return trouble.isEmpty() ? summary : summary + QLatin1Char('\n') + trouble;
}

namespace {

// The server's refusal of a text too long for its column ("value too long for type character
// varying(50)") in the user's words. The writes check their texts first (schema::checkTexts) and
// name the column; this is for a text that reached the server unchecked.
QString tooLongText(const QString& engineText) {
    static const QRegularExpression size(QStringLiteral("varying\\((\\d+)\\)"));
    const QRegularExpressionMatch m = size.match(engineText);
    return m.hasMatch()
               ? QStringLiteral("有一项文字超过了它那一栏的长度（最多%1个字符），资料没有保存，请改短一些。")
                     .arg(m.captured(1))
               : QStringLiteral("有一项文字超过了它那一栏的长度，资料没有保存，请改短一些。");
}

DbError errorOf(const QSqlError& e, const QString& fallback = {}) {
    if (e.nativeErrorCode() == QLatin1String("22001"))
        return DbError(tooLongText(e.text()), e.nativeErrorCode());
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
    if (m_depth > 0)
        undo(QStringLiteral("ROLLBACK"));
}

bool Db::isSqlite() const {
    return m_db.driverName() == QLatin1String("QSQLITE");
}

DbError Db::failure(const QSqlError& error, const QString& sql) {
    DbError e = errorOf(error, sql);
    if (!isSqlite() && !m_db.isOpen()) {
        // The server went away: its own words (often none, or only "server closed the
        // connection") under the plain sentence, with one code whatever the cause.
        const QString text = error.text().trimmed();
        e = DbError(diskTrouble(DbError::connectionLostCode()) +
                        (text.isEmpty() ? QString() : QLatin1Char('\n') + text),
                    DbError::connectionLostCode());
    }
    if (m_depth > 0 && (e.isConnectionLost() || (isSqlite() && !diskTrouble(e.code()).isEmpty())))
        m_lost = std::make_unique<DbError>(e);
    return e;
}

void Db::ready() {
    if (m_lost)
        throw DbError(*m_lost);
    if (m_depth == 0 && !isSqlite() && !m_db.isOpen())
        reconnect();
}

// The same server, database and user as before; the password, when there is one, comes from the
// client library's password file as it did the first time (or is the one held for this session).
// Never inside a transaction: what it had sent before is gone with the old connection.
void Db::reconnect() {
    m_db.close();
    if (!m_db.open())
        fail(m_db.lastError(), QString());
    for (const QString& sql : std::as_const(m_sessionSetup)) {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            fail(q.lastError(), sql);
    }
}

void Db::setUpSession(const QStringList& statements) {
    for (const QString& sql : statements)
        exec(sql);
    m_sessionSetup = statements;
}

void Db::undo(const QString& sql) {
    if (!m_db.isOpen())
        return;
    QSqlQuery q(m_db);
    q.exec(sql);
}

namespace {

// Runs sql with its parameters on q; false when the engine refused.
bool send(QSqlQuery& q, const QString& sql, const Params& params) {
    if (params.isEmpty()) {
        // Nothing to bind: sent as it is. The server prepares only queries, never SET, BEGIN or
        // CREATE, and a statement sent once gains nothing from being prepared.
        return q.exec(sql);
    }
    if (!q.prepare(sql))
        return false;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        QString name = it.key();
        if (!name.startsWith(QLatin1Char(':')))
            name.prepend(QLatin1Char(':'));
        q.bindValue(name, it.value());
    }
    return q.exec();
}

// A statement that, sent twice, does no more than sent once: what a transaction begins with, a
// read, a session setting.
bool changesNothing(const QString& sql) {
    const QString text = sql.trimmed();
    qsizetype end = 0;
    while (end < text.size() && text.at(end).isLetter())
        ++end;
    const QString head = text.left(end).toUpper();
    return head == QLatin1String("BEGIN") || head == QLatin1String("SELECT") ||
           head == QLatin1String("SET") || head == QLatin1String("SHOW");
}

} // namespace

QSqlQuery Db::prepare(const QString& sql, const Params& params, bool forwardOnly) {
    ready();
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
    // (A query on a closed connection fails without an error of its own: the outcome of send()
    // is what tells.)
    for (int attempt = 1;; ++attempt) {
        if (send(q, sql, params))
            return q;
        if (!waitedOut(q.lastError()) || attempt == kAttempts)
            break;
        QThread::msleep(QRandomGenerator::global()->bounded(5, 50));
        q = QSqlQuery(m_db);
        q.setForwardOnly(forwardOnly);
    }
    // The connection was lost while the program stood idle (the server restarted overnight, the
    // network went away a while): the first statement of the next operation finds out. Outside a
    // transaction, one that changes nothing is sent again on a new connection; a write never is,
    // for the server may have done it before the connection went.
    if (m_depth == 0 && !isSqlite() && !m_db.isOpen() && changesNothing(sql)) {
        reconnect();
        q = QSqlQuery(m_db);
        q.setForwardOnly(forwardOnly);
        if (send(q, sql, params))
            return q;
    }
    fail(q.lastError(), sql);
}

// The server hands the rows of a forward-only query over one at a time, so a failure met while
// they come (a deadlock while locking the rows of a SELECT … FOR UPDATE, a cut connection) ends
// the rows instead of failing the statement: it must not pass for the end of the result.
void Db::endOfRows(const QSqlQuery& q, const QString& sql) {
    if (q.lastError().isValid())
        fail(q.lastError(), sql);
}

int Db::exec(const QString& sql, const Params& params) {
    QSqlQuery q = prepare(sql, params);
    return q.numRowsAffected();
}

QVariant Db::scalar(const QString& sql, const Params& params) {
    QSqlQuery q = prepare(sql, params);
    if (q.next())
        return q.value(0);
    endOfRows(q, sql);
    return {};
}

QList<Row> Db::rows(const QString& sql, const Params& params) {
    QSqlQuery q = prepare(sql, params);
    QList<Row> out;
    while (q.next())
        out.append(Row(q.record()));
    endOfRows(q, sql);
    return out;
}

Row Db::first(const QString& sql, const Params& params) {
    QSqlQuery q = prepare(sql, params);
    if (q.next())
        return Row(q.record());
    endOfRows(q, sql);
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
    return Cursor(this, std::move(query));
}

void Db::fill(QSqlQueryModel& model, const Statement& s) {
    // A list model moves back and forth over its rows: not forward-only.
    model.setQuery(prepare(s.sql, s.params, false));
    if (model.lastError().isValid())
        fail(model.lastError(), s.sql);
}

PreparedStatement Db::prepared(const QString& sql) {
    ready();
    auto query = std::make_shared<QSqlQuery>(m_db);
    query->setForwardOnly(true);
    if (!query->prepare(sql))
        fail(query->lastError(), sql);
    return PreparedStatement(this, std::move(query));
}

bool Cursor::next() {
    if (!m_query)
        return false;
    if (m_query->next())
        return true;
    // A reading that failed inside a transaction may have ended it (see Db::m_lost); the caller
    // learns of the failure itself from broken().
    if (m_db && m_query->lastError().isValid())
        m_db->failure(m_query->lastError(), m_query->lastQuery());
    return false;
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
    if (m_db->m_lost)
        throw DbError(*m_db->m_lost);
    if (!m_query->exec())
        m_db->fail(m_query->lastError(), m_query->lastQuery());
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
        if (outer) {
            undo(QStringLiteral("ROLLBACK"));
            m_lost.reset();
        } else if (!m_lost) {
            undo(QStringLiteral("ROLLBACK TO ") + savepoint);
            undo(QStringLiteral("RELEASE ") + savepoint);
        }
        throw;
    }
    --m_depth;
    try {
        if (outer && m_lost)
            throw DbError(*m_lost); // nothing is left to commit
        try {
            exec(outer ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + savepoint);
        } catch (const DbError& e) {
            // The commit went out and no answer came back: the server may have committed the
            // whole transaction. Telling the user that nothing was saved could make them enter it
            // all again.
            if (!outer || !e.isConnectionLost())
                throw;
            const QString text = e.message().section(QLatin1Char('\n'), 1);
            throw DbError(diskTrouble(DbError::commitUnknownCode()) +
                              (text.isEmpty() ? QString() : QLatin1Char('\n') + text),
                          DbError::commitUnknownCode());
        }
    } catch (...) {
        if (outer) {
            undo(QStringLiteral("ROLLBACK"));
            m_lost.reset();
        }
        throw;
    }
}

// The driver reads the catalog on its own and answers "no such table" when the connection is
// gone: read once more on a new connection outside a transaction, else fail as a statement would.
void Db::fromCatalog(const std::function<void()>& read) {
    ready();
    read();
    if (isSqlite() || m_db.isOpen())
        return;
    if (m_depth == 0) {
        reconnect();
        read();
        if (m_db.isOpen())
            return;
    }
    fail(m_db.lastError(), QString());
}

QSqlRecord Db::tableRecord(const QString& table) {
    QString name = table;
    if (!isSqlite()) {
        // The server's tables have small-letter names (see SqlDialect::quoteIdentifier).
        name = SqlDialect::quoteIdentifier(table);
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    }
    QSqlRecord record;
    fromCatalog([&] { record = m_db.record(name); });
    return record;
}

QStringList Db::columns(const QString& table) {
    QStringList out;
    const QSqlRecord rec = tableRecord(table);
    for (int i = 0; i < rec.count(); ++i)
        out << rec.fieldName(i);
    return out;
}

bool Db::hasTable(const QString& table) {
    QStringList tables;
    fromCatalog([&] { tables = m_db.tables(); });
    for (const QString& t : tables)
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
