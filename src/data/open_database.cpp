#include "data/open_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>

#include "data/db.h"
#include "data/schema.h"

namespace {

QString failure(const QString& path, const QString& reason) {
    return QStringLiteral("无法打开数据库文件“%1”：%2").arg(QDir::toNativeSeparators(path), reason);
}

// Looks at an existing file read-only. Returns an empty text when the file may be opened
// for writing, otherwise the reason for refusing it.
QString inspectReadOnly(const QString& path, const QString& connectionName) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return f.errorString();
    const QByteArray head = f.read(16);
    f.close();
    if (head.isEmpty())
        return {}; // an empty file becomes a new database
    if (head != QByteArray("SQLite format 3\0", 16))
        return QStringLiteral("该文件不是本软件的数据库。");

    QString reason;
    const QString name = connectionName + QStringLiteral("_inspect");
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(path);
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!c.open()) {
            reason = c.lastError().text();
        } else {
            QSqlQuery q(c);
            int appId = 0, version = 0;
            if (q.exec(QStringLiteral("PRAGMA application_id")) && q.next())
                appId = q.value(0).toInt();
            else
                reason = q.lastError().text();
            if (reason.isEmpty() && q.exec(QStringLiteral("PRAGMA user_version")) && q.next())
                version = q.value(0).toInt();
            if (reason.isEmpty()) {
                const bool hasTables = !c.tables().isEmpty();
                if (appId != schema::kApplicationId && (appId != 0 || hasTables))
                    reason = QStringLiteral("该文件不是本软件的数据库。");
                else if (version > schema::currentVersion())
                    reason = schema::newerSchemaMessage(version);
            }
            c.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return reason;
}

// A workstation that went off in the middle of a write (a power cut, a killed program) leaves
// the file with a journal beside it, which holds the pages as they were before that write. A
// read-only connection cannot put them back and refuses to read the file at all, so the program
// would never open again. A connection that may write puts them back as soon as it reads; the
// file is then as it was before the interrupted write and is looked at again.
void rollBackInterruptedWrite(const QString& path, const QString& connectionName) {
    const QString name = connectionName + QStringLiteral("_recover");
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(path);
        c.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
        if (c.open()) {
            QSqlQuery q(c);
            q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
            q.finish();
            c.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

QString inspectExisting(const QString& path, const QString& connectionName) {
    const QString reason = inspectReadOnly(path, connectionName);
    if (reason.isEmpty() || !QFileInfo::exists(path + QStringLiteral("-journal")))
        return reason;
    rollBackInterruptedWrite(path, connectionName);
    return inspectReadOnly(path, connectionName);
}

} // namespace

OpenDatabaseResult openDatabase(const QString& path, const QString& connectionName) {
    OpenDatabaseResult result;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        result.error = failure(path, QStringLiteral("缺少 SQLite 数据库驱动。"));
        return result;
    }
    const QFileInfo info(path);
    const bool existed = info.exists();
    if (existed) {
        if (!info.isFile()) {
            result.error = failure(path, QStringLiteral("该路径不是文件。"));
            return result;
        }
        const QString reason = inspectExisting(path, connectionName);
        if (!reason.isEmpty()) {
            result.error = failure(path, reason);
            return result;
        }
    } else if (!QDir().mkpath(info.absolutePath())) {
        result.error = failure(path, QStringLiteral("无法创建文件夹。"));
        return result;
    }

    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    c.setDatabaseName(path);
    // Another workstation's write holds the file only briefly, but on a slow shared folder with
    // several clerks saving at once a turn can take long: wait up to half a minute for it rather
    // than fail the save.
    c.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    if (!c.open()) {
        result.error = failure(path, c.lastError().text());
        c = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        return result;
    }
    auto db = std::make_unique<Db>(c);
    c = QSqlDatabase();
    try {
        // A rollback journal: the file may live on a shared folder, where WAL does not work.
        db->scalar(QStringLiteral("PRAGMA journal_mode=DELETE"));
        db->exec(QStringLiteral("PRAGMA synchronous=FULL"));
        db->exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        // What a change or a deletion leaves behind is overwritten with zeros rather than left in
        // the file's free space (and so in every copy of the file), where an old password or a
        // deleted customer could still be read. Builds of SQLite differ in the default.
        db->scalar(QStringLiteral("PRAGMA secure_delete=ON"));
        result.created = db->scalar(QStringLiteral("PRAGMA user_version")).toInt() == 0;
        schema::migrate(*db);
    } catch (const DbError& e) {
        result.error = failure(path, e.message());
        closeDatabase(db);
        return result;
    }
    result.db = std::move(db);
    return result;
}

namespace {

QString serverFailure(const ServerAddress& a, const QString& reason) {
    return QStringLiteral("无法连接数据库服务器“%1”（端口 %2，数据库 %3）：%4")
        .arg(a.host.isEmpty() ? QStringLiteral("本机") : a.host)
        .arg(a.port)
        .arg(a.database, reason.trimmed());
}

// The client library's own words, with a plain sentence before the usual cases.
QString connectionReason(const QSqlError& error) {
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    if (text.contains(QLatin1String("password authentication failed")) ||
        text.contains(QLatin1String("no password supplied")))
        return QStringLiteral("用户名或密码不正确。") + QLatin1Char('(') + text.trimmed() + QLatin1Char(')');
    if (text.contains(QLatin1String("does not exist")) && text.contains(QLatin1String("database")))
        return QStringLiteral("服务器上没有这个数据库。") + QLatin1Char('(') + text.trimmed() +
               QLatin1Char(')');
    if (text.contains(QLatin1String("could not connect")) ||
        text.contains(QLatin1String("Connection refused")) ||
        (text.contains(QLatin1String("connection to server")) && text.contains(QLatin1String("failed"))) ||
        text.contains(QLatin1String("could not translate host name")) ||
        text.contains(QLatin1String("timeout")))
        return QStringLiteral("服务器没有响应。") + QLatin1Char('(') + text.trimmed() + QLatin1Char(')');
    return text;
}

QSqlDatabase serverConnection(const ServerAddress& a, const QString& name) {
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    c.setHostName(a.host);
    c.setPort(a.port);
    c.setDatabaseName(a.database);
    c.setUserName(a.user);
    if (!a.password.isEmpty())
        c.setPassword(a.password);
    QStringList options = a.options.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    bool timeout = false;
    for (const QString& o : options)
        timeout = timeout || o.startsWith(QLatin1String("connect_timeout"));
    if (!timeout)
        options << QStringLiteral("connect_timeout=5");
    // The sessions name the computer, so that a restore can name the workstations still connected.
    QString computer = QSysInfo::machineHostName();
    computer.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    options << QStringLiteral("application_name=trfp@") + computer.left(50);
    c.setConnectOptions(options.join(QLatin1Char(';')));
    return c;
}

// Whether the database holds tables that are not ours (then it is refused untouched).
bool holdsForeignTables(Db& db) {
    const bool ours = db.scalar(QStringLiteral("SELECT to_regclass('trfp_schema') IS NOT NULL")).toBool();
    if (ours)
        return false;
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables"
                                    " WHERE table_schema = current_schema()"))
               .toInt() > 0;
}

} // namespace

OpenDatabaseResult openServerDatabase(const ServerAddress& address, const QString& connectionName) {
    OpenDatabaseResult result;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        result.error =
            serverFailure(address, QStringLiteral("缺少 PostgreSQL 数据库驱动（软件包 libqt6sql6-psql）。"));
        return result;
    }
    QSqlDatabase c = serverConnection(address, connectionName);
    if (!c.open()) {
        result.error = serverFailure(address, connectionReason(c.lastError()));
        c = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        return result;
    }
    auto db = std::make_unique<Db>(c);
    c = QSqlDatabase();
    try {
        // The program's statements are short; where the server misjudges how many rows a view
        // gives, compiling a statement to machine code took longer than running it (the customer
        // accounts over every customer: seconds). A connection made anew is set up the same way.
        db->setUpSession(
            {QStringLiteral("SET client_min_messages = warning"), QStringLiteral("SET jit = off")});
        // A workstation making the tables right now is waited for, not taken for a stranger.
        schema::MigrationLock lock(*db);
        if (holdsForeignTables(*db))
            throw DbError(QStringLiteral("该数据库不是本软件的数据库。"));
        result.created =
            !db->scalar(QStringLiteral("SELECT to_regclass('trfp_schema') IS NOT NULL")).toBool() ||
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM trfp_schema")).toInt() == 0;
        schema::migrate(*db);
    } catch (const DbError& e) {
        result.error = serverFailure(address, e.message());
        closeDatabase(db);
        return result;
    }
    result.db = std::move(db);
    return result;
}

QString testServerConnection(const ServerAddress& address) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return serverFailure(address,
                             QStringLiteral("缺少 PostgreSQL 数据库驱动（软件包 libqt6sql6-psql）。"));
    const QString name = QStringLiteral("trfp_test_connection");
    QString error;
    {
        QSqlDatabase c = serverConnection(address, name);
        if (!c.open())
            error = serverFailure(address, connectionReason(c.lastError()));
        c.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

void closeDatabase(std::unique_ptr<Db>& db) {
    if (!db)
        return;
    const QString name = db->connection().connectionName();
    db->connection().close();
    db.reset();
    QSqlDatabase::removeDatabase(name);
}
