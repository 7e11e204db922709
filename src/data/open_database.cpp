#include "data/open_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "data/db.h"
#include "data/schema.h"

namespace {

QString failure(const QString& path, const QString& reason) {
    return QStringLiteral("无法打开数据库文件“%1”：%2").arg(QDir::toNativeSeparators(path), reason);
}

// Looks at an existing file read-only. Returns an empty text when the file may be opened
// for writing, otherwise the reason for refusing it.
QString inspectExisting(const QString& path, const QString& connectionName) {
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
                    reason = QStringLiteral("该数据库由更新版本的软件创建（版本 %1），请使用新版本软件打开。")
                                 .arg(version);
            }
            c.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return reason;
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
    c.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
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

void closeDatabase(std::unique_ptr<Db>& db) {
    if (!db)
        return;
    const QString name = db->connection().connectionName();
    db->connection().close();
    db.reset();
    QSqlDatabase::removeDatabase(name);
}
