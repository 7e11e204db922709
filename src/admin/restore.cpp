/*
 * Checks restored data and swaps it in, either for a local SQLite file or for a server database. A
 * file is checked at first sight, copied beside the live file, then fully checked on the copy:
 * header, length, a quick_check per table, application id and the required tables. A dump is
 * restored into a new database and checked there. Each path yields a DataSwap: swapIn moves the
 * live data aside under a kept name and puts the new data in its place, and putBack undoes
 * whatever swapIn completed. failureAfterSwap holds a reason until takeFailureAfterSwap reads it.
 */
#include "admin/restore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "admin/backup.h"
#include "admin/workstations.h"
#include "data/db.h"
#include "data/schema.h"
#include "data/sql_dialect.h"
#include "platform/workstation_presence.h"

void DataSwapQueue::request(std::unique_ptr<DataSwap> swap) {
    // Any swap already pending is destroyed here, so its cleanup runs. A FileSwap removes its
    // staged file, and an unfinished ServerSwap drops its new database. The callback runs after
    // the swap is stored.
    m_pending = std::move(swap);
    if (m_onRequest)
        m_onRequest();
}

namespace Restore {
namespace {

QString& failureAfterSwap() {
    // Held in a function-local static, so the reason survives the swap object.
    // takeFailureAfterSwap reads it once.
    static QString reason;
    return reason;
}

// The tables a database of this program cannot be without.
const char* const kRequiredTables[] = {"cust", "cp", "shd", "shdsp", "djno", "usertable", "销货单位"};

QString renameFile(const QString& from, const QString& to) {
    std::error_code ec;
    // The path is built from UTF-16, so Chinese file names survive. Returns the system's error
    // text, or an empty string on success.
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), ec);
    return ec ? QString::fromLocal8Bit(ec.message().c_str()) : QString();
}

QString uniqueConnection(const QString& what) {
    // The UUID gives each connection a distinct name, so connections opened at the same time in
    // several threads never share one.
    return QStringLiteral("trfp_restore_%1_").arg(what) + QUuid::createUuid().toString(QUuid::Id128);
}

// What a database holds that says whether it is one of ours, of a version this program reads.
QString checkContents(Db& db) {
    // Checks the tables in array order and reports only the first one missing.
    for (const char* t : kRequiredTables)
        if (!db.hasTable(QString::fromUtf8(t)))
            return QStringLiteral("该文件不是本软件的数据库（缺少数据表 %1）。").arg(QString::fromUtf8(t));
    const int version = schema::storedVersion(db);
    // Older schemas pass; only a stored version newer than this program's is refused.
    if (version > schema::currentVersion())
        return schema::newerSchemaMessage(version);
    return {};
}

// A connection of its own to a database on the server; closed and forgotten with the object.
class ServerConnection {
public:
    ServerConnection(const ServerAddress& a, const QString& database)
        : m_name(uniqueConnection(QStringLiteral("srv"))) {
        // A new named connection is registered per object. The destructor releases the Db before
        // removeDatabase, so nothing still refers to the connection when it is removed.
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        c.setHostName(a.host);
        c.setPort(a.port);
        c.setDatabaseName(database);
        c.setUserName(a.user);
        if (!a.password.isEmpty())
            c.setPassword(a.password);
        QStringList options = a.options.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        options << QStringLiteral("application_name=trfp-restore");
        c.setConnectOptions(options.join(QLatin1Char(';')));
        if (c.open())
            m_db = std::make_unique<Db>(c);
        else
            m_error = c.lastError().text();
    }
    ~ServerConnection() {
        if (m_db) {
            m_db->connection().close();
            m_db.reset();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    Db* db() { return m_db.get(); }
    QString error() const { return m_error; }

private:
    QString m_name;
    std::unique_ptr<Db> m_db;
    QString m_error;
};

// A connection to the server's own database, for creating, renaming and dropping databases.
std::unique_ptr<ServerConnection> maintenance(const ServerAddress& a, QString* error) {
    // Tries postgres, then template1. When both fail, error holds the last failure.
    for (const QString& name : {QStringLiteral("postgres"), QStringLiteral("template1")}) {
        auto c = std::make_unique<ServerConnection>(a, name);
        if (c->db())
            return c;
        *error = c->error();
    }
    return nullptr;
}

QString quoted(const QString& name) {
    return SqlDialect::quoteIdentifier(name);
}

// Runs pg_restore with these arguments; empty on success, else what it said.
QString runRestoreTool(const ServerAddress& a, const QStringList& args) {
    const QString tool = Backup::findClientTool(QStringLiteral("pg_restore"));
    if (tool.isEmpty())
        return QStringLiteral("找不到数据库恢复程序 pg_restore。请安装软件包 postgresql-client。");
    return Backup::runClientTool(tool, args, a, QStringLiteral("trfp-restore"),
                                 QStringLiteral("数据库恢复程序 pg_restore"));
}

// Waits a little for sessions that are just ending (this program's own, closed a moment ago),
// then names those still there.
QStringList sessionsOn(Db& server, const QString& database) {
    QStringList names;
    // Makes up to 50 tries 100 ms apart (about five seconds) and returns early once no session is
    // left. A name is the application name without "trfp@", else the client host, else 进程 and the
    // pid. Example: "trfp@前台" becomes "前台".
    for (int attempt = 0; attempt < 50; ++attempt) {
        const QList<Row> rows =
            server.rows(QStringLiteral("SELECT pid, application_name, client_hostname FROM pg_stat_activity"
                                       " WHERE datname = :d AND pid <> pg_backend_pid() ORDER BY pid"),
                        {{QStringLiteral("d"), database}});
        names.clear();
        for (const Row& r : rows) {
            QString app = r.text(QStringLiteral("application_name"));
            if (app.startsWith(QLatin1String("trfp@")))
                app = app.mid(5);
            const QString n = app.isEmpty() ? r.text(QStringLiteral("client_hostname")) : app;
            names << (n.isEmpty() ? QStringLiteral("进程 %1").arg(r.integer(QStringLiteral("pid"))) : n);
        }
        if (names.isEmpty())
            return names;
        QThread::msleep(100);
    }
    names.removeDuplicates();
    return names;
}

class FileSwap : public DataSwap {
public:
    FileSwap(QString staged, QString live, QString kept)
        : m_staged(std::move(staged)), m_live(std::move(live)), m_kept(std::move(kept)) {}
    // After a successful swapIn the staged file has become the live file, so nothing is removed
    // then.
    ~FileSwap() override {
        if (QFile::exists(m_staged))
            QFile::remove(m_staged);
    }

    QString swapIn() override {
        const QStringList others = WorkstationPresence::others(m_live);
        if (!others.isEmpty())
            return Workstations::busyMessage(others);
        // Two restores within a second keep both files.
        for (int n = 2; QFile::exists(m_kept); ++n)
            m_kept = QFileInfo(m_kept).dir().filePath(QFileInfo(m_kept).completeBaseName() +
                                                      QStringLiteral("-%1.db").arg(n));
        if (!QDir().mkpath(QFileInfo(m_kept).absolutePath()))
            return QStringLiteral("无法创建文件夹 %1")
                .arg(QDir::toNativeSeparators(QFileInfo(m_kept).absolutePath()));
        if (QString e = renameFile(m_live, m_kept); !e.isEmpty())
            return QStringLiteral("原数据文件无法移走：") + e;
        // A journal left by an interrupted write belongs to the file it was written for.
        const QString journal = m_live + QStringLiteral("-journal");
        if (QFile::exists(journal))
            renameFile(journal, m_kept + QStringLiteral("-journal"));
        // Set once the live file is gone, so putBack knows the kept file must return even if the
        // next rename fails.
        m_moved = true;
        if (QString e = renameFile(m_staged, m_live); !e.isEmpty())
            return QStringLiteral("备份数据无法放入：") + e;
        return {};
    }

    QString putBack() override {
        if (!m_moved)
            return {};
        // Whatever now sits at the live path is removed, along with its journal, before the kept
        // file and its journal are moved back.
        if (QFile::exists(m_live) && !QFile::remove(m_live))
            return QStringLiteral("恢复的数据文件无法移走");
        QFile::remove(m_live + QStringLiteral("-journal"));
        if (QFile::exists(m_kept + QStringLiteral("-journal")))
            renameFile(m_kept + QStringLiteral("-journal"), m_live + QStringLiteral("-journal"));
        if (QString e = renameFile(m_kept, m_live); !e.isEmpty())
            return QStringLiteral("原数据文件保存在 %1，无法放回：%2")
                .arg(QDir::toNativeSeparators(m_kept), e);
        m_moved = false;
        return {};
    }

    QString doneMessage() const override { return QStringLiteral("数据恢复完毕!"); }
    QString failurePrefix() const override { return QStringLiteral("数据恢复失败："); }

private:
    QString m_staged;
    QString m_live;
    QString m_kept;
    bool m_moved = false;
};

class ServerSwap : public DataSwap {
public:
    // The kept name is the prefix for the live database plus the time to the second.
    ServerSwap(ServerAddress live, QString fresh, const QDateTime& now)
        : m_live(std::move(live)), m_fresh(std::move(fresh)),
          m_kept(Backup::keptDatabasePrefix(m_live.database) +
                 now.toString(QStringLiteral("yyyyMMddHHmmss"))) {}
    ~ServerSwap() override {
        // If the swap never started, or was put back, and finished was never called, the restored
        // database is dropped. Once swapped in, m_swapped stays true and the database is kept.
        if (!m_swapped && !m_done)
            dropDatabase(m_live, m_fresh);
    }

    QString swapIn() override {
        QString error;
        auto server = maintenance(m_live, &error);
        if (!server)
            return QStringLiteral("无法连接数据库服务器：") + error;
        Db& db = *server->db();
        try {
            // PostgreSQL will not rename a database that others are connected to, so a busy
            // database is refused first.
            const QStringList others = sessionsOn(db, m_live.database);
            if (!others.isEmpty())
                return Workstations::busyMessage(others);
            db.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                        .arg(quoted(m_live.database), quoted(m_kept)));
        } catch (const DbError& e) {
            return QStringLiteral("原数据库无法改名：") + e.message();
        }
        // Set after the first rename, so putBack renames the kept database back even when the
        // second rename fails.
        m_swapped = true;
        try {
            db.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                        .arg(quoted(m_fresh), quoted(m_live.database)));
        } catch (const DbError& e) {
            return QStringLiteral("恢复的数据库无法改名：") + e.message();
        }
        m_renamed = true;
        return {};
    }

    QString putBack() override {
        if (!m_swapped)
            return {};
        QString error;
        auto server = maintenance(m_live, &error);
        if (!server)
            return QStringLiteral("无法连接数据库服务器：") + error;
        Db& db = *server->db();
        try {
            if (m_renamed) {
                // Gives closing sessions a moment, but the list is ignored and the rename is
                // attempted anyway.
                sessionsOn(db, m_live.database);
                db.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                            .arg(quoted(m_live.database), quoted(m_fresh)));
                m_renamed = false;
            }
            db.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                        .arg(quoted(m_kept), quoted(m_live.database)));
            m_swapped = false;
        } catch (const DbError& e) {
            return QStringLiteral("原数据库保存为 %1，无法改回原名：%2").arg(m_kept, e.message());
        }
        return {};
    }

    void finished() override { m_done = true; }
    QString doneMessage() const override { return QStringLiteral("数据恢复完毕!"); }
    QString failurePrefix() const override { return QStringLiteral("数据恢复失败："); }

private:
    ServerAddress m_live;
    QString m_fresh;
    QString m_kept;
    bool m_swapped = false;
    bool m_renamed = false;
    bool m_done = false;
};

} // namespace

QString keptCopyPath(const QString& base, const QString& prefix, const QDateTime& now, const QString& name) {
    // Example: prefix 恢复前, name trfp.dump and a time of 10:15:30 give <day
    // folder>/恢复前-101530-trfp.dump.
    return QDir(Backup::folderOfDay(base, now.date()))
        .filePath(prefix + QLatin1Char('-') + now.toString(QStringLiteral("HHmmss")) + QLatin1Char('-') +
                  name);
}

namespace {

// What can be told without reading the whole file: it is there, it is not the live file, and it
// begins as a database file.
QString checkFileAtFirstSight(const QString& file, const QString& liveFile) {
    const QFileInfo info(file);
    if (!info.isFile())
        return QStringLiteral("找不到文件 %1。").arg(QDir::toNativeSeparators(file));
    const QFileInfo live(liveFile);
    // Canonical paths resolve links and relative forms, so another route to the live file is still
    // caught. The comparison happens only when the live file exists.
    if (live.exists() && info.canonicalFilePath() == live.canonicalFilePath())
        return QStringLiteral("所选文件就是正在使用的数据文件，不能用它恢复。");
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("文件无法打开：") + f.errorString();
        // The 16 bytes are the standard SQLite file header.
        if (f.read(16) != QByteArray("SQLite format 3\0", 16))
            return QStringLiteral("该文件不是本软件的数据库。");
    }
    return {};
}

// A read-only connection of its own to a database file, made, used and removed in one thread.
class FileConnection {
public:
    explicit FileConnection(const QString& file) : m_name(uniqueConnection(QStringLiteral("file"))) {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        c.setDatabaseName(file);
        // Read-only, so checking a file never writes to it.
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (c.open())
            m_db = std::make_unique<Db>(c);
        else
            m_error = QStringLiteral("文件无法打开：") + c.lastError().text();
    }
    ~FileConnection() {
        m_db.reset();
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    FileConnection(const FileConnection&) = delete;
    FileConnection& operator=(const FileConnection&) = delete;
    Db* db() { return m_db.get(); }
    QString error() const { return m_error; }

private:
    QString m_name;
    std::unique_ptr<Db> m_db;
    QString m_error;
};

QString damaged(const QString& why) {
    return QStringLiteral("文件已损坏（%1）。").arg(why);
}

// The file's tables, the largest first as far as their highest row key tells, and the schema.
QStringList tablesToCheck(Db& db) {
    QList<QPair<qint64, QString>> sized;
    // MAX(rowid) serves as a size estimate. A table whose query throws counts as 0, and
    // stable_sort keeps name order among equal sizes.
    for (const Row& r :
         db.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
        const QString name = r.text(QStringLiteral("name"));
        qint64 size = 0;
        try {
            size = db.scalar(QStringLiteral("SELECT MAX(rowid) FROM ") + SqlDialect::quoteIdentifier(name))
                       .toLongLong();
        } catch (const DbError&) {
            // a table without row keys: checked last
        }
        sized.append({size, name});
    }
    std::stable_sort(sized.begin(), sized.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList out;
    for (const auto& t : sized)
        out << t.second;
    out << QStringLiteral("sqlite_master");
    return out;
}

// SQLite's quick check of every table with its indexes, on as many connections at once as the
// machine has cores to spare (the largest tables first, each connection taking the next table
// when done). A file whose first page does not give its size is damaged before any of it. Empty
// when every table passes, else the reason.
QString checkPages(const QString& file) {
    // The length check runs before the file is opened as a database.
    if (!Backup::isWholeDatabaseFile(file))
        return damaged(QStringLiteral("文件长度与数据库页数不符"));
    QStringList tables;
    {
        FileConnection c(file);
        if (!c.db())
            return c.error();
        try {
            tables = tablesToCheck(*c.db());
        } catch (const DbError& e) {
            return damaged(e.message());
        }
    }
    // Each connection takes the next index from this shared counter. The first problem found is
    // kept. Once a problem is set, every worker stops when it next finishes a table.
    std::atomic<int> next{0};
    std::mutex lock;
    QString problem;
    auto work = [&] {
        FileConnection c(file);
        if (!c.db()) {
            const std::lock_guard<std::mutex> g(lock);
            problem = c.error();
            return;
        }
        try {
            // The pages are read where the system keeps them, not copied out one by one.
            c.db()->exec(QStringLiteral("PRAGMA mmap_size = 2147483647"));
        } catch (const DbError&) {
        }
        for (int i = next++; i < tables.size(); i = next++) {
            QString result;
            try {
                result = c.db()
                             ->scalar(QStringLiteral("PRAGMA quick_check(%1)")
                                          .arg(SqlDialect::quoteIdentifier(tables[i])))
                             .toString();
            } catch (const DbError& e) {
                result = e.message();
            }
            const std::lock_guard<std::mutex> g(lock);
            // Any result other than the single value "ok" counts as damage.
            if (result != QLatin1String("ok") && problem.isEmpty())
                problem = damaged(result);
            if (!problem.isEmpty())
                return;
        }
    };
    // The helpers run beside the calling thread, giving 1 to 4 connections. Example: 8 cores give
    // 3 helpers and 4 connections; 1 core gives no helper.
    const int helpers = std::clamp(QThread::idealThreadCount() - 1, 0, 3);
    std::vector<std::thread> threads;
    for (int i = 0; i < helpers; ++i)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    return problem;
}

// What the file says of itself: ours, with our tables, of a schema this program reads.
QString checkIdentity(const QString& file) {
    FileConnection c(file);
    if (!c.db())
        return c.error();
    try {
        // The application id is checked before the tables, so a foreign SQLite file is named as
        // such.
        if (c.db()->scalar(QStringLiteral("PRAGMA application_id")).toInt() != schema::kApplicationId)
            return QStringLiteral("该文件不是本软件的数据库。");
        return checkContents(*c.db());
    } catch (const DbError& e) {
        return damaged(e.message());
    }
}

} // namespace

QString checkDataFile(const QString& file, const QString& liveFile) {
    // The cheap checks come first, so a missing or foreign file never reaches the slow page check.
    if (QString problem = checkFileAtFirstSight(file, liveFile); !problem.isEmpty())
        return problem;
    if (QString problem = checkPages(file); !problem.isEmpty())
        return problem;
    return checkIdentity(file);
}

Staged stageDataFile(const QString& source, const QString& liveFile,
                     const std::function<void(qint64, qint64)>& progress) {
    Staged s;
    s.error = checkFileAtFirstSight(source, liveFile);
    if (!s.error.isEmpty())
        return s;
    const QFileInfo live(liveFile);
    // A hidden, unique name in the live file's own folder, so the later rename stays within one
    // folder. Example: live trfp.db gives .trfp.db.restore-<uuid>.tmp.
    const QString tmp = QDir(live.absolutePath())
                            .filePath(QStringLiteral(".") + live.fileName() + QStringLiteral(".restore-") +
                                      QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp"));
    // The whole check runs once, on the copy that goes in.
    if (const QString e = Backup::copyFile(source, tmp, progress); !e.isEmpty())
        s.error = QStringLiteral("文件无法复制到数据文件夹（%1）。").arg(e);
    else
        s.error = checkDataFile(tmp, liveFile);
    // On the disk before it is renamed into the place of the live file (its writing began during
    // the copy, so this wait is short).
    if (s.error.isEmpty())
        if (const QString e = Backup::syncFile(tmp); !e.isEmpty())
            s.error = QStringLiteral("文件无法复制到数据文件夹（%1）。").arg(e);
    // Whichever step failed, the partial copy is deleted.
    if (!s.error.isEmpty()) {
        QFile::remove(tmp);
        return s;
    }
    s.file = tmp;
    return s;
}

std::unique_ptr<DataSwap> fileSwap(const QString& staged, const QString& liveFile, const QString& keptFile) {
    return std::make_unique<FileSwap>(staged, liveFile, keptFile);
}

QString checkDumpFile(const QString& file) {
    if (!QFileInfo(file).isFile())
        return QStringLiteral("找不到文件 %1。").arg(QDir::toNativeSeparators(file));
    if (!Backup::checkDumpFile(file).isEmpty())
        return QStringLiteral("该文件不是本软件服务器数据库的备份。");
    // pg_restore --list only reads the dump's table of contents. The default ServerAddress is
    // passed because no database is involved.
    const QString e = runRestoreTool(ServerAddress(), {QStringLiteral("--list"), file});
    return e.isEmpty() ? QString() : QStringLiteral("备份文件无法读取：") + e;
}

std::unique_ptr<DataSwap> prepareServerRestore(Db& db, const QString& dataFolder, const QString& dump,
                                               const QDateTime& now, QString* error) {
    // The current server data is first saved and verified as a dump, so nothing on the server
    // changes until a good copy of it exists.
    const QFileInfo kept(
        keptCopyPath(dataFolder, QStringLiteral("恢复前"), now, QStringLiteral("trfp.dump")));
    QString problem = Backup::copyDatabaseAs(db, kept.absolutePath(), kept.fileName());
    if (problem.isEmpty())
        problem = checkDumpFile(kept.filePath());
    QString fresh;
    if (problem.isEmpty())
        fresh = restoreIntoNewDatabase(Backup::serverAddressOf(db), dump, now, &problem);
    if (!problem.isEmpty()) {
        *error = problem;
        return nullptr;
    }
    return serverSwap(Backup::serverAddressOf(db), fresh, now);
}

void dropDatabase(const ServerAddress& live, const QString& database) {
    if (database.isEmpty())
        return;
    QString error;
    if (auto server = maintenance(live, &error)) {
        try {
            // WITH (FORCE) ends any sessions still on the database before dropping it.
            server->db()->exec(
                QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted(database)));
        } catch (const DbError&) {
            // An unused database left on the server; its name says where it came from.
        }
    }
}

QString restoreIntoNewDatabase(const ServerAddress& live, const QString& dump, const QDateTime& now,
                               QString* error) {
    // The new database is named after the live one, plus _restore_ and the time to the second.
    const QString fresh =
        live.database + QStringLiteral("_restore_") + now.toString(QStringLiteral("yyyyMMddHHmmss"));
    {
        QString e;
        auto server = maintenance(live, &e);
        if (!server) {
            *error = QStringLiteral("无法连接数据库服务器：") + e;
            return {};
        }
        try {
            // A leftover database with the same name is dropped first. template0 gives an empty
            // database in UTF-8.
            server->db()->exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quoted(fresh)));
            server->db()->exec(
                QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(quoted(fresh)));
        } catch (const DbError& ex) {
            *error = QStringLiteral("无法在服务器上建立新数据库：") + ex.message();
            return {};
        }
    }
    ServerAddress target = live;
    target.database = fresh;
    // The flags skip ownership and privilege statements, stop at the first error and never prompt
    // for a password.
    QString problem =
        runRestoreTool(target, {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                                QStringLiteral("--exit-on-error"), QStringLiteral("--no-password"),
                                QStringLiteral("--dbname=") + target.connInfo(), dump});
    if (problem.isEmpty()) {
        ServerConnection c(live, fresh);
        if (!c.db()) {
            problem = QStringLiteral("恢复的数据库无法打开：") + c.error();
        } else {
            try {
                // The trfp_schema table must exist before the required tables and the schema
                // version are checked.
                problem =
                    c.db()->scalar(QStringLiteral("SELECT to_regclass('trfp_schema') IS NOT NULL")).toBool()
                        ? checkContents(*c.db())
                        : QStringLiteral("该文件不是本软件服务器数据库的备份。");
            } catch (const DbError& ex) {
                problem = ex.message();
            }
        }
    }
    // On any failure after the create, the new database is dropped again.
    if (!problem.isEmpty()) {
        dropDatabase(live, fresh);
        *error = problem;
        return {};
    }
    return fresh;
}

std::unique_ptr<DataSwap> serverSwap(const ServerAddress& live, const QString& newDatabase,
                                     const QDateTime& now) {
    return std::make_unique<ServerSwap>(live, newDatabase, now);
}

void setFailureAfterSwap(const QString& reason) {
    failureAfterSwap() = reason;
}

QString takeFailureAfterSwap() {
    // The reason is returned and cleared in one step, so it is reported only once.
    return std::exchange(failureAfterSwap(), QString());
}

} // namespace Restore
