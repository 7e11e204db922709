#include "admin/backup.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QUuid>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "data/db.h"
#include "data/server_address.h"
#include "platform/clock.h"
#include "platform/data_files.h"

namespace Backup {
namespace {

const QString kCopyName = QStringLiteral("trfp.db");
const QString kDumpName = QStringLiteral("trfp.dump");
// The copy of a file reads and writes in steps of this size.
constexpr qint64 kCopyChunk = 4 * 1024 * 1024;

std::optional<QStringList>& dumpFoldersOverride() {
    static std::optional<QStringList> folders;
    return folders;
}

QString findDumpTool() {
    const QStringList folders = dumpToolFolders();
    // An empty list would make the lookup search PATH.
    return folders.isEmpty() ? QString() : QStandardPaths::findExecutable(QStringLiteral("pg_dump"), folders);
}

// A dump in pg_dump's custom format begins with these bytes.
QString checkDump(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.read(5) != QByteArray("PGDMP"))
        return QStringLiteral("备份文件校验失败");
    return {};
}

// Runs pg_dump into file. Returns an empty text on success, else the reason.
QString dumpServer(Db& db, const QString& file) {
    const QString tool = findDumpTool();
    if (tool.isEmpty())
        return missingDumpToolMessage();
    QSqlDatabase& c = db.connection();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!c.password().isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), c.password());
    env.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("trfp-backup"));
    QProcess dump;
    dump.setProcessEnvironment(env);
    dump.setProgram(tool);
    dump.setArguments({QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                       QStringLiteral("--file=") + file,
                       QStringLiteral("--dbname=") + serverAddressOf(db).connInfo()});
    dump.start();
    if (!dump.waitForStarted())
        return QStringLiteral("数据库备份程序 pg_dump 无法启动：") + dump.errorString();
    dump.waitForFinished(-1);
    if (dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(dump.readAllStandardError()).trimmed();
        return QStringLiteral("数据库备份程序 pg_dump 出错：") +
               (said.isEmpty() ? QStringLiteral("退出代码 %1").arg(dump.exitCode()) : said);
    }
    return {};
}

// Opens the file read-only on a connection of its own and runs SQLite's quick check.
QString checkCopy(const QString& file) {
    const QString name =
        QStringLiteral("trfp_backup_check_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString problem;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(file);
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!c.open()) {
            problem = QStringLiteral("备份文件无法打开");
        } else {
            Db copy(c);
            try {
                if (copy.scalar(QStringLiteral("PRAGMA quick_check")).toString() != QLatin1String("ok"))
                    problem = QStringLiteral("备份文件校验失败");
            } catch (const DbError&) {
                problem = QStringLiteral("备份文件校验失败");
            }
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
}

QString replaceFile(const QString& from, const QString& to) {
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), ec);
    if (ec) {
        QFile::remove(from);
        return QString::fromLocal8Bit(ec.message().c_str());
    }
    return {};
}

QString tempNameIn(const QString& folder, const QString& name) {
    return QDir(folder).filePath(QStringLiteral(".") + name + QStringLiteral(".") +
                                 QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp"));
}

// Checks a copy of the kind its final name says.
QString checkFile(const QString& file, const QString& name) {
    return name.endsWith(QLatin1String(".dump")) ? checkDump(file) : checkCopy(file);
}

// Copies an already checked backup file to a second folder, again through a temporary file.
QString copyFileTo(const QString& source, const QString& folder) {
    const QString name = QFileInfo(source).fileName();
    const QString tmp = tempNameIn(folder, name);
    if (!QFile::copy(source, tmp)) {
        QFile::remove(tmp);
        return QStringLiteral("复制文件失败");
    }
    const QString problem = checkFile(tmp, name);
    if (!problem.isEmpty()) {
        QFile::remove(tmp);
        return problem;
    }
    return replaceFile(tmp, QDir(folder).filePath(name));
}

} // namespace

ServerAddress serverAddressOf(Db& db) {
    QSqlDatabase& c = db.connection();
    ServerAddress a;
    a.host = c.hostName();
    if (c.port() > 0)
        a.port = c.port();
    a.database = c.databaseName();
    a.user = c.userName();
    a.password = c.password();
    // Each program names itself to the server; a tool started for this one names itself again.
    QStringList options;
    for (const QString& o : c.connectOptions().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!o.trimmed().startsWith(QLatin1String("application_name")))
            options << o.trimmed();
    a.options = options.join(QLatin1Char(';'));
    return a;
}

QString folderOfDay(const QString& base, const QDate& day) {
    return QDir(DataFiles::backupRoot(base)).filePath(day.toString(QStringLiteral("yyyyMMdd")));
}

bool prepareFolderOfDay(const QString& base, const QDate& day) {
    if (base.isEmpty())
        return false;
    return QDir().mkpath(folderOfDay(base, day));
}

QString copyName(const Db& db) {
    return db.isSqlite() ? kCopyName : kDumpName;
}

QStringList dumpToolFolders() {
    if (dumpFoldersOverride())
        return *dumpFoldersOverride();
    QStringList folders = qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    const QDir clients(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = clients.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(),
              [&](const QString& a, const QString& b) { return numeric.compare(a, b) > 0; });
    for (const QString& v : versions)
        folders << clients.filePath(v + QStringLiteral("/bin"));
    return folders;
}

void setDumpToolFolders(const QStringList& folders) {
    dumpFoldersOverride() = folders;
}

void useDefaultDumpToolFolders() {
    dumpFoldersOverride().reset();
}

QString missingDumpToolMessage() {
    return QStringLiteral(
        "找不到数据库备份程序 pg_dump，服务器数据库无法备份。请安装软件包 postgresql-client。");
}

QString copyDatabaseTo(Db& db, const QString& folder, const Progress& progress) {
    const QString problem = copyDatabaseAs(db, folder, copyName(db), progress);
    if (problem.isEmpty() && !db.isSqlite())
        dropKeptDatabases(db);
    return problem;
}

QString keptDatabasePrefix(const QString& database) {
    return database + QStringLiteral("_before_restore_");
}

void dropKeptDatabases(Db& db) {
    try {
        const QString prefix = keptDatabasePrefix(db.connection().databaseName());
        const QList<Row> kept =
            db.rows(QStringLiteral("SELECT datname FROM pg_database WHERE left(datname, :n) = :p"
                                   " ORDER BY datname"),
                    {{QStringLiteral("n"), prefix.size()}, {QStringLiteral("p"), prefix}});
        for (const Row& r : kept)
            db.exec(QStringLiteral("DROP DATABASE IF EXISTS ") +
                    db.dialect().quoteIdentifier(r.text(QStringLiteral("datname"))));
    } catch (const DbError&) {
        // Kept for the next backup to try again.
    }
}

QString dumpDatabaseTo(Db& db, const QString& file) {
    return dumpServer(db, file);
}

QString checkDumpFile(const QString& file) {
    return checkDump(file);
}

QString copyFile(const QString& from, const QString& to, const Progress& progress) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QStringLiteral("文件无法打开：") + in.errorString();
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return QStringLiteral("文件无法写入：") + out.errorString();
    const qint64 total = in.size();
    qint64 done = 0;
    QByteArray chunk(kCopyChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(chunk.data(), chunk.size());
        if (n < 0)
            return QStringLiteral("文件读取失败：") + in.errorString();
        if (n == 0)
            break;
        if (out.write(chunk.constData(), n) != n)
            return QStringLiteral("文件写入失败：") + out.errorString();
        done += n;
        if (progress)
            progress(done, total);
    }
    if (!out.flush())
        return QStringLiteral("文件写入失败：") + out.errorString();
    // A failure of the last write shows at close.
    out.close();
    if (out.error() != QFileDevice::NoError)
        return QStringLiteral("文件写入失败：") + out.errorString();
    return {};
}

QString copyDatabaseAs(Db& db, const QString& folder, const QString& name, const Progress& progress) {
    if (!QDir().mkpath(folder))
        return QStringLiteral("无法创建文件夹");
    const QString tmp = tempNameIn(folder, name);
    if (db.isSqlite()) {
        if (db.inTransaction()) {
            QFile::remove(tmp);
            return QStringLiteral("数据正在写入，无法备份");
        }
        // The file is copied as it lies while this connection holds the write lock: no
        // workstation can change it meanwhile (their writes wait), and nothing is rebuilt, so
        // the copy costs little more than copying the file.
        QString problem;
        try {
            db.transaction([&] { problem = copyFile(db.connection().databaseName(), tmp, progress); });
        } catch (const DbError& e) {
            problem = e.message();
        }
        if (!problem.isEmpty()) {
            QFile::remove(tmp);
            return problem;
        }
    } else if (const QString problem = dumpServer(db, tmp); !problem.isEmpty()) {
        QFile::remove(tmp);
        return problem;
    }
    const QString problem = checkFile(tmp, name);
    if (!problem.isEmpty()) {
        QFile::remove(tmp);
        return problem;
    }
    return replaceFile(tmp, QDir(folder).filePath(name));
}

void recordBackup(Db& db, const QDateTime& at, const QString& folder) {
    const Params p{{QStringLiteral("t"), Clock::shortDateTime(at)},
                   {QStringLiteral("p"), QDir::toNativeSeparators(folder)}};
    db.transaction([&] {
        if (db.exec(QStringLiteral("UPDATE bktime SET bk_time = :t, bk_path = :p"), p) == 0)
            db.exec(QStringLiteral("INSERT INTO bktime (bk_time, bk_path) VALUES (:t, :p)"), p);
    });
}

Result automaticBackup(Db& db, const QString& dataFolder, const QString& secondBase, const QDateTime& now) {
    Result result;
    QString firstFolder;
    QString firstCopy;

    const QString folder = folderOfDay(dataFolder, now.date());
    QString problem = prepareFolderOfDay(dataFolder, now.date()) ? copyDatabaseTo(db, folder)
                                                                 : QStringLiteral("无法创建文件夹");
    if (problem.isEmpty()) {
        firstFolder = folder;
        firstCopy = QDir(folder).filePath(copyName(db));
        result.copies << firstCopy;
    } else {
        result.errors << QDir::toNativeSeparators(folder) + QStringLiteral("：") + problem;
    }

    const QString second = secondBase.trimmed();
    if (!second.isEmpty()) {
        const QString folder2 = folderOfDay(second, now.date());
        if (!prepareFolderOfDay(second, now.date()))
            problem = QStringLiteral("无法创建文件夹");
        else if (!firstCopy.isEmpty())
            problem = copyFileTo(firstCopy, folder2);
        else
            problem = copyDatabaseTo(db, folder2);
        if (problem.isEmpty()) {
            result.copies << QDir(folder2).filePath(copyName(db));
            if (firstFolder.isEmpty())
                firstFolder = folder2;
        } else {
            result.errors << QDir::toNativeSeparators(folder2) + QStringLiteral("：") + problem;
        }
    }

    if (!firstFolder.isEmpty()) {
        try {
            recordBackup(db, now, firstFolder);
        } catch (const DbError& e) {
            result.errors << QStringLiteral("备份记录无法写入：") + e.message();
        }
    }
    return result;
}

} // namespace Backup
