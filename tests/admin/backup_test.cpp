/*
 * Tests the backup functions on a temporary database, which is either a local file or a server
 * reached through pg_dump and pg_restore. The tests check where dated copies land and that bktime
 * records only a successful backup. They also check that a failed copy keeps an earlier one and
 * leaves no stray files, and that a missing dump tool is reported. A large file copy must report
 * its progress up to the file's size. Tests that need the server skip themselves when none is
 * present.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <optional>

#include "admin/backup.h"
#include "support/read_file.h"
#include "support/temp_db.h"

namespace {

// A fixed moment keeps the dated folder name and the bk_time text predictable in every test.
const QDateTime kNow(QDate(2026, 12, 12), QTime(15, 30, 5));

// Runs a tool of the server's client programs; its output, or nothing when it failed.
std::optional<QString> runClientTool(const QString& name, const QStringList& args) {
    // The search uses only Backup's dump tool folders, so a test that empties them hides
    // pg_restore here as well.
    const QString tool = QStandardPaths::findExecutable(name, Backup::dumpToolFolders());
    if (tool.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(tool, args);
    // The tool gets two minutes, and must exit normally with code 0; anything else yields nothing.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The customer names a backup copy holds: read from the copied file, or from the server's dump
// through pg_restore.
QString customersIn(const QString& copy) {
    // Both branches give an empty text on failure, so a contains check fails instead of crashing.
    if (!TempDb::onServer())
        return readFromFile(copy, QStringLiteral("SELECT group_concat(客户名称, ',') FROM cust")).toString();
    return runClientTool(QStringLiteral("pg_restore"),
                         {QStringLiteral("--data-only"), QStringLiteral("--table=cust"),
                          QStringLiteral("--file=-"), copy})
        .value_or(QString());
}

// Puts the search for pg_dump back after a test that moved it.
struct DumpToolFolders {
    explicit DumpToolFolders(const QStringList& folders) { Backup::setDumpToolFolders(folders); }
    // The destructor restores the default folders even when an ASSERT ends the test early.
    ~DumpToolFolders() { Backup::useDefaultDumpToolFolders(); }
};

} // namespace

TEST(Backup, CopiesIntoBothDatedFoldersAndRecordsTheFirst) {
    TempDb t;
    QTemporaryDir second;
    t.db().exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('备份客户')"));

    const Backup::Result r = Backup::automaticBackup(t.db(), t.folder(), second.path(), kNow);
    ASSERT_TRUE(r.ok()) << r.errors.join(QLatin1Char('\n')).toStdString();

    const QString name = Backup::copyName(t.db());
    EXPECT_EQ(name, TempDb::onServer() ? QStringLiteral("trfp.dump") : QStringLiteral("trfp.db"));
    const QString first = QDir(t.folder()).filePath(QStringLiteral("数据备份/20261212/") + name);
    const QString other = QDir(second.path()).filePath(QStringLiteral("数据备份/20261212/") + name);
    // The copies come in order: the program folder first, then the second base.
    EXPECT_EQ(r.copies, QStringList({first, other}));
    for (const QString& f : {first, other})
        EXPECT_TRUE(customersIn(f).contains(QStringLiteral("备份客户"))) << f.toStdString();

    const Row bk = t.db().first(QStringLiteral("SELECT * FROM bktime"));
    EXPECT_EQ(bk.text(QStringLiteral("bk_time")), QStringLiteral("2026/12/12 15:30:05"));
    // bktime points at the folder of the first copy, not the second.
    EXPECT_EQ(bk.text(QStringLiteral("bk_path")), QDir::toNativeSeparators(QFileInfo(first).path()));
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM bktime")).toInt(), 1);
    // No temporary files are left behind.
    EXPECT_EQ(QDir(QFileInfo(first).path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

TEST(Backup, ASecondBackupTheSameDayReplacesTheCopy) {
    TempDb t;
    Backup::automaticBackup(t.db(), t.folder(), QString(), kNow);
    t.db().exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('后来的客户')"));
    // One hour later on the same day, so the same folder is used: the copy is replaced, and the
    // single bktime row moves on by an hour.
    const Backup::Result r = Backup::automaticBackup(t.db(), t.folder(), QString(), kNow.addSecs(3600));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.copies.size(), 1);
    EXPECT_TRUE(customersIn(r.copies[0]).contains(QStringLiteral("后来的客户")));
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM bktime")).toInt(), 1);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT bk_time FROM bktime")).toString(),
              QStringLiteral("2026/12/12 16:30:05"));
}

TEST(Backup, AFailedDestinationIsReportedAndKeepsTheGoodCopy) {
    TempDb t;
    QTemporaryDir tmp;
    // A file where the second base folder should be: its dated folder cannot be made.
    const QString blocked = QDir(tmp.path()).filePath(QStringLiteral("not-a-folder"));
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    // The program folder still works, so there is one copy and one error, and bktime is written.
    const Backup::Result r = Backup::automaticBackup(t.db(), t.folder(), blocked, kNow);
    EXPECT_FALSE(r.ok());
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_EQ(r.copies.size(), 1);
    EXPECT_FALSE(t.db().first(QStringLiteral("SELECT * FROM bktime")).isNull(QStringLiteral("bk_time")));

    // When no copy succeeds, bktime is not written.
    TempDb u;
    // Here the blocked path is the only base, so nothing is copied.
    const Backup::Result none = Backup::automaticBackup(u.db(), blocked, QString(), kNow);
    EXPECT_FALSE(none.ok());
    EXPECT_TRUE(none.copies.isEmpty());
    EXPECT_EQ(u.db().scalar(QStringLiteral("SELECT COUNT(*) FROM bktime")).toInt(), 0);
}

TEST(Backup, AnEarlierGoodCopySurvivesAFailedOne) {
    TempDb t;
    const QString folder = Backup::folderOfDay(t.folder(), kNow.date());
    // A good copy is made first, to compare against after the failed attempt.
    ASSERT_TRUE(Backup::copyDatabaseTo(t.db(), folder).isEmpty());
    const QString copy = QDir(folder).filePath(Backup::copyName(t.db()));
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    if (TempDb::onServer()) {
        // A dump tool that leaves half a file behind and fails.
        QTemporaryDir tools;
        const QString fake = QDir(tools.path()).filePath(QStringLiteral("pg_dump"));
        QFile script(fake);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes a partial file to the path given as --file=, prints to stderr and
        // exits 1, so the returned message must carry that stderr text.
        script.write(
            "#!/bin/sh\nfor a; do case \"$a\" in --file=*) echo PGDMP-half > \"${a#--file=}\";; esac; "
            "done\necho 'connection lost' >&2\nexit 1\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Scoped to this branch, so the default folders come back at its end.
        const DumpToolFolders only({tools.path()});
        const QString problem = Backup::copyDatabaseTo(t.db(), folder);
        EXPECT_TRUE(problem.contains(QStringLiteral("connection lost"))) << problem.toStdString();
    } else {
        // A copy that cannot be written (an open transaction forbids it) leaves the old one in place.
        t.db().exec(QStringLiteral("BEGIN"));
        // Inside an open transaction the local copy fails and returns a message.
        EXPECT_FALSE(Backup::copyDatabaseTo(t.db(), folder).isEmpty());
        t.db().exec(QStringLiteral("ROLLBACK"));
    }
    // The same bytes and a single file show that the failed copy neither overwrote the good one
    // nor left a temporary file behind.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), good);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{Backup::copyName(t.db())});
}

TEST(Backup, TheServersDumpIsReadByPgRestore) {
    if (!TempDb::onServer())
        GTEST_SKIP() << "needs the test server";
    TempDb t;
    t.db().exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('服务器客户')"));
    const Backup::Result r = Backup::automaticBackup(t.db(), t.folder(), QString(), kNow);
    ASSERT_TRUE(r.ok()) << r.errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(r.copies.size(), 1);
    EXPECT_EQ(r.copies[0], QDir(t.folder()).filePath(QStringLiteral("数据备份/20261212/trfp.dump")));
    // --list prints the archive's table of contents, which must include the data of cust and shd.
    const std::optional<QString> list =
        runClientTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), r.copies[0]});
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(list->contains(QStringLiteral("TABLE DATA public cust"))) << list->toStdString();
    EXPECT_TRUE(list->contains(QStringLiteral("TABLE DATA public shd"))) << list->toStdString();
    EXPECT_TRUE(customersIn(r.copies[0]).contains(QStringLiteral("服务器客户")));
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT bk_path FROM bktime")).toString(),
              QDir::toNativeSeparators(QFileInfo(r.copies[0]).path()));
}

TEST(Backup, WithoutTheDumpToolTheMessageNamesThePackageAndTheLastBackupStands) {
    if (!TempDb::onServer())
        GTEST_SKIP() << "needs the test server";
    TempDb t;
    QTemporaryDir second;
    // A backup one day earlier gives bktime a row that must stay unchanged.
    Backup::recordBackup(t.db(), kNow.addDays(-1), t.folder());
    const Row before = t.db().first(QStringLiteral("SELECT bk_time, bk_path FROM bktime"));
    // With no folders to search, pg_dump cannot be found, so each of the two destinations reports
    // it.
    const DumpToolFolders none({});
    const Backup::Result r = Backup::automaticBackup(t.db(), t.folder(), second.path(), kNow);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.copies.isEmpty());
    ASSERT_EQ(r.errors.size(), 2);
    for (const QString& e : r.errors)
        EXPECT_TRUE(e.contains(QStringLiteral("pg_dump")) && e.contains(QStringLiteral("postgresql-client")))
            << e.toStdString();
    const Row after = t.db().first(QStringLiteral("SELECT bk_time, bk_path FROM bktime"));
    EXPECT_EQ(after.text(QStringLiteral("bk_time")), before.text(QStringLiteral("bk_time")));
    EXPECT_EQ(after.text(QStringLiteral("bk_path")), before.text(QStringLiteral("bk_path")));
    // Still one row: a failed backup adds none.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM bktime")).toInt(), 1);
    // Nothing half-made is left in the folders of the day.
    EXPECT_TRUE(
        QDir(Backup::folderOfDay(t.folder(), kNow.date())).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(Backup, AFileOfSeveralStepsIsCopiedWholeTellingProgressToTheEnd) {
    if (TempDb::onServer())
        GTEST_SKIP() << "a file copy, the same on both";
    QTemporaryDir dir;
    // Two full steps of 4 MiB and a part of one.
    QByteArray bytes(9 * 1024 * 1024 + 123, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919) >> 3);
    const QString from = dir.filePath(QStringLiteral("from.bin"));
    const QString to = dir.filePath(QStringLiteral("to.bin"));
    QFile f(from);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    // Every progress call is recorded; the values must rise and end at the file size.
    QList<qint64> told;
    ASSERT_EQ(Backup::copyFile(from, to,
                               [&](qint64 done, qint64 total) {
                                   EXPECT_EQ(total, bytes.size());
                                   told << done;
                               }),
              QString());
    // syncFile returns an empty text on success, as copyFile does.
    EXPECT_EQ(Backup::syncFile(to), QString());
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told.last(), bytes.size());
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    QFile copy(to);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The whole content is compared byte for byte.
    EXPECT_TRUE(copy.readAll() == bytes);
}
