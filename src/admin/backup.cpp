#include "admin/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QUuid>
#include <filesystem>
#include <system_error>

#include "data/db.h"
#include "platform/clock.h"
#include "platform/data_files.h"

namespace Backup {
namespace {

const QString kCopyName = QStringLiteral("trfp.db");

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

QString tempNameIn(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral(".") + kCopyName + QStringLiteral(".") +
                                 QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp"));
}

// Copies an already checked backup file to a second folder, again through a temporary file.
QString copyFileTo(const QString& source, const QString& folder) {
    const QString tmp = tempNameIn(folder);
    if (!QFile::copy(source, tmp)) {
        QFile::remove(tmp);
        return QStringLiteral("复制文件失败");
    }
    const QString problem = checkCopy(tmp);
    if (!problem.isEmpty()) {
        QFile::remove(tmp);
        return problem;
    }
    return replaceFile(tmp, QDir(folder).filePath(kCopyName));
}

} // namespace

QString folderOfDay(const QString& base, const QDate& day) {
    return QDir(DataFiles::backupRoot(base)).filePath(day.toString(QStringLiteral("yyyyMMdd")));
}

bool prepareFolderOfDay(const QString& base, const QDate& day) {
    if (base.isEmpty())
        return false;
    return QDir().mkpath(folderOfDay(base, day));
}

QString copyDatabaseTo(Db& db, const QString& folder) {
    if (!QDir().mkpath(folder))
        return QStringLiteral("无法创建文件夹");
    const QString tmp = tempNameIn(folder);
    try {
        if (db.isSqlite()) {
            db.exec(QStringLiteral("VACUUM INTO :f"), {{QStringLiteral("f"), tmp}});
        } else {
            return QStringLiteral("服务器数据库请在服务器上备份");
        }
    } catch (const DbError& e) {
        QFile::remove(tmp);
        return e.message();
    }
    const QString problem = checkCopy(tmp);
    if (!problem.isEmpty()) {
        QFile::remove(tmp);
        return problem;
    }
    return replaceFile(tmp, QDir(folder).filePath(kCopyName));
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
        firstCopy = QDir(folder).filePath(kCopyName);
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
            result.copies << QDir(folder2).filePath(kCopyName);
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
