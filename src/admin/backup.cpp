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
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "data/db.h"
#include "data/server_address.h"
#include "platform/clock.h"
#include "platform/data_files.h"

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace Backup {
namespace {

const QString kCopyName = QStringLiteral("trfp.db");
const QString kDumpName = QStringLiteral("trfp.dump");
// The copy of a file reads and writes in steps of this size.
constexpr qint64 kCopyChunk = 4 * 1024 * 1024;

// A 64-bit digest of a stream of bytes fed in pieces of any size (four lanes mixed in the manner
// of xxHash64): the copy of a data file is read back and must give the digest of the bytes read
// from the data file while it was copied.
class Digest {
public:
    void add(const char* data, qint64 n) {
        m_length += quint64(n);
        if (m_pending > 0) {
            const qint64 take = std::min<qint64>(n, kStripe - m_pending);
            std::memcpy(m_buffer + m_pending, data, size_t(take));
            m_pending += take;
            data += take;
            n -= take;
            if (m_pending < kStripe)
                return;
            stripe(m_buffer);
            m_pending = 0;
        }
        for (; n >= kStripe; data += kStripe, n -= kStripe)
            stripe(data);
        std::memcpy(m_buffer, data, size_t(n));
        m_pending = n;
    }

    quint64 value() const {
        quint64 h = rotl(m_lane[0], 1) + rotl(m_lane[1], 7) + rotl(m_lane[2], 12) + rotl(m_lane[3], 18);
        for (const quint64 lane : m_lane)
            h = (h ^ round(0, lane)) * kPrime1 + kPrime4;
        h += m_length;
        for (qint64 i = 0; i < m_pending; ++i)
            h = rotl(h ^ (quint64(quint8(m_buffer[i])) * kPrime5), 11) * kPrime1;
        h ^= h >> 33;
        h *= kPrime2;
        h ^= h >> 29;
        h *= kPrime3;
        return h ^ (h >> 32);
    }

private:
    static constexpr qint64 kStripe = 32;
    static constexpr quint64 kPrime1 = 0x9E3779B185EBCA87ULL;
    static constexpr quint64 kPrime2 = 0xC2B2AE3D27D4EB4FULL;
    static constexpr quint64 kPrime3 = 0x165667B19E3779F9ULL;
    static constexpr quint64 kPrime4 = 0x85EBCA77C2B2AE63ULL;
    static constexpr quint64 kPrime5 = 0x27D4EB2F165667C5ULL;

    static quint64 rotl(quint64 x, int r) { return (x << r) | (x >> (64 - r)); }
    static quint64 round(quint64 acc, quint64 input) { return rotl(acc + input * kPrime2, 31) * kPrime1; }

    void stripe(const char* p) {
        for (int i = 0; i < 4; ++i) {
            quint64 w;
            std::memcpy(&w, p + 8 * i, 8);
            m_lane[i] = round(m_lane[i], w);
        }
    }

    quint64 m_lane[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    char m_buffer[kStripe];
    qint64 m_pending = 0;
    quint64 m_length = 0;
};

// Asks the system to start writing this part of the file to the disk without waiting for it, so
// that the wait for the whole file at the end (flushToDisk) is short.
void startWriteBack(QFile& f, qint64 offset, qint64 n) {
#ifdef Q_OS_LINUX
    ::sync_file_range(f.handle(), offset, n, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(f);
    Q_UNUSED(offset);
    Q_UNUSED(n);
#endif
}

// Waits until everything written to the open file is on the disk.
bool flushToDisk(QFile& f) {
#ifdef Q_OS_WIN
    return ::_commit(f.handle()) == 0;
#else
    return ::fsync(f.handle()) == 0;
#endif
}

QString closeCopy(QFile& out) {
    if (!out.flush())
        return QStringLiteral("文件写入失败：") + out.errorString();
    // A failure of the last write shows at close.
    out.close();
    if (out.error() != QFileDevice::NoError)
        return QStringLiteral("文件写入失败：") + out.errorString();
    return {};
}

// Copies from into to, telling progress and feeding every byte read to digest when given. The
// bytes are on their way to the disk, not yet known to be there (syncFile).
// The same from a file open already, from its start; the file stays open.
QString copyBytes(QFile& in, const QString& to, const Progress& progress, Digest* digest) {
    if (!in.seek(0))
        return QStringLiteral("文件读取失败：") + in.errorString();
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return QStringLiteral("文件无法写入：") + out.errorString();
    const qint64 total = in.size();
    qint64 done = 0;
#ifdef Q_OS_LINUX
    // Without a digest the system copies the bytes itself, without passing them through here.
    while (!digest) {
        const ssize_t n =
            ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr, size_t(kCopyChunk), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && done == 0 &&
            (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            break; // not between these files: copied below
        if (n < 0)
            return QStringLiteral("文件写入失败：") + QString::fromLocal8Bit(std::strerror(errno));
        if (n == 0)
            return closeCopy(out);
        startWriteBack(out, done, n);
        done += n;
        if (progress)
            progress(done, total);
    }
#endif
    QByteArray chunk(kCopyChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(chunk.data(), chunk.size());
        if (n < 0)
            return QStringLiteral("文件读取失败：") + in.errorString();
        if (n == 0)
            break;
        if (out.write(chunk.constData(), n) != n)
            return QStringLiteral("文件写入失败：") + out.errorString();
        startWriteBack(out, done, n);
        if (digest)
            digest->add(chunk.constData(), n);
        done += n;
        if (progress)
            progress(done, total);
    }
    return closeCopy(out);
}

QString copyBytes(const QString& from, const QString& to, const Progress& progress, Digest* digest) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QStringLiteral("文件无法打开：") + in.errorString();
    return copyBytes(in, to, progress, digest);
}

// The digest of a whole file open already, from its start, or nothing when it cannot be read.
std::optional<quint64> digestOf(QFile& in) {
    if (!in.seek(0))
        return std::nullopt;
    Digest digest;
    QByteArray chunk(kCopyChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(chunk.data(), chunk.size());
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return digest.value();
        digest.add(chunk.constData(), n);
    }
}

// The digest of a whole file, or nothing when it cannot be read.
std::optional<quint64> digestOf(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    return digestOf(in);
}

quint32 bigEndian(const QByteArray& bytes, int at, int size) {
    quint32 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | quint8(bytes[at + i]);
    return v;
}

// What the file's first page says about it, without reading further: it is a database file whose
// size is its page size times its page count.
bool wholeDatabaseFile(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = f.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return false;
    const quint32 stored = bigEndian(header, 16, 2);
    const qint64 pageSize = stored == 1 ? 65536 : stored;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return false;
    // The page count in the header holds only when written by the same change as the counter.
    const qint64 pages = bigEndian(header, 28, 4);
    const bool countHolds = pages > 0 && bigEndian(header, 24, 4) == bigEndian(header, 92, 4);
    return f.size() > 0 && f.size() % pageSize == 0 && (!countHolds || f.size() == pages * pageSize);
}

// The copy of the data file, checked against what was read from the data file: the same size and
// page count on its first page, and read back, the same bytes. Empty when it holds.
QString checkAgainstSource(const QString& copy, quint64 digest) {
    if (!wholeDatabaseFile(copy))
        return QStringLiteral("备份文件校验失败");
    const std::optional<quint64> read = digestOf(copy);
    if (!read)
        return QStringLiteral("备份文件无法打开");
    return *read == digest ? QString() : QStringLiteral("备份文件校验失败");
}

// The copy of the data file made while no one can change it, and the digest of the data file's
// bytes then.
QString copyUnderLock(QFile& from, const QString& to, const Progress& progress, quint64* source) {
    if (QString problem = copyBytes(from, to, progress, nullptr); !problem.isEmpty())
        return problem;
    const std::optional<quint64> read = digestOf(from);
    if (!read)
        return QStringLiteral("数据文件无法读取");
    *source = *read;
    return {};
}

std::optional<QStringList>& dumpFoldersOverride() {
    static std::optional<QStringList> folders;
    return folders;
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
    const QString tool = findClientTool(QStringLiteral("pg_dump"));
    if (tool.isEmpty())
        return missingDumpToolMessage();
    const ServerAddress a = serverAddressOf(db);
    return runClientTool(tool,
                         {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                          QStringLiteral("--file=") + file, QStringLiteral("--dbname=") + a.connInfo()},
                         a, QStringLiteral("trfp-backup"), QStringLiteral("数据库备份程序 pg_dump"));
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

// Copies an already checked backup file to a second folder, again through a temporary file that
// must match what was read and be on the disk before it replaces an earlier copy.
QString copyFileTo(const QString& source, const QString& folder) {
    const QString name = QFileInfo(source).fileName();
    const QString tmp = tempNameIn(folder, name);
    Digest digest;
    QString problem = copyBytes(source, tmp, {}, &digest);
    if (problem.isEmpty())
        problem =
            name.endsWith(QLatin1String(".dump")) ? checkDump(tmp) : checkAgainstSource(tmp, digest.value());
    if (problem.isEmpty())
        problem = syncFile(tmp);
    if (!problem.isEmpty()) {
        QFile::remove(tmp);
        return problem;
    }
    return replaceFile(tmp, QDir(folder).filePath(name));
}

} // namespace

QString findClientTool(const QString& name) {
    const QStringList folders = dumpToolFolders();
    // An empty list would make the lookup search PATH.
    return folders.isEmpty() ? QString() : QStandardPaths::findExecutable(name, folders);
}

QString runClientTool(const QString& tool, const QStringList& args, const ServerAddress& a,
                      const QString& appName, const QString& label) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!a.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), a.password);
    env.insert(QStringLiteral("PGAPPNAME"), appName);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(tool, args);
    if (!p.waitForStarted())
        return label + QStringLiteral(" 无法启动：") + p.errorString();
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        // The server stopped or the network went away in the middle: plain words first.
        const bool cut = said.contains(QLatin1String("server closed the connection unexpectedly")) ||
                         said.contains(QLatin1String("terminating connection")) ||
                         said.contains(QLatin1String("no connection to the server"));
        return (cut ? QStringLiteral("与服务器的连接中断，备份没有完成。\n") : QString()) + label +
               QStringLiteral(" 出错：") +
               (said.isEmpty() ? QStringLiteral("退出代码 %1").arg(p.exitCode()) : said.left(400));
    }
    return {};
}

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
    return copyBytes(from, to, progress, nullptr);
}

bool isWholeDatabaseFile(const QString& file) {
    return wholeDatabaseFile(file);
}

QString syncFile(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite))
        return QStringLiteral("文件无法写入：") + f.errorString();
    if (!flushToDisk(f))
        return QStringLiteral("文件写入失败：") + QString::fromLocal8Bit(std::strerror(errno));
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
        // the copy costs little more than copying the file. The copy is then read back and must
        // give the bytes read from the data file; the lock is no longer needed for that.
        QString problem;
        quint64 source = 0;
        // The data file is opened before the transaction and closed only after it: closing any
        // descriptor of a file drops every lock this process holds on it, SQLite's included, and
        // another workstation would then write while this one believes it holds the file.
        QFile data(db.connection().databaseName());
        if (!data.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            QFile::remove(tmp);
            return QStringLiteral("文件无法打开：") + data.errorString();
        }
        try {
            db.transaction([&] { problem = copyUnderLock(data, tmp, progress, &source); });
        } catch (const DbError& e) {
            problem = e.message();
        }
        data.close();
        if (problem.isEmpty())
            problem = checkAgainstSource(tmp, source);
        if (!problem.isEmpty()) {
            QFile::remove(tmp);
            return problem;
        }
    } else {
        QString problem = dumpServer(db, tmp);
        if (problem.isEmpty())
            problem = checkDump(tmp);
        if (!problem.isEmpty()) {
            QFile::remove(tmp);
            return problem;
        }
    }
    // On the disk before it takes the place of an earlier copy.
    if (const QString problem = syncFile(tmp); !problem.isEmpty()) {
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
