#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QUuid>

#include "admin/backup.h"
#include "support/read_file.h"
#include "support/temp_db.h"

namespace {

const QDateTime kNow(QDate(2026, 12, 12), QTime(15, 30, 5));

} // namespace

TEST(Backup, CopiesIntoBothDatedFoldersAndRecordsTheFirst) {
    TempDb t;
    QTemporaryDir second;
    t.db().exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('备份客户')"));

    const Backup::Result r = Backup::automaticBackup(t.db(), t.folder(), second.path(), kNow);
    ASSERT_TRUE(r.ok()) << r.errors.join(QLatin1Char('\n')).toStdString();

    const QString first = QDir(t.folder()).filePath(QStringLiteral("数据备份/20261212/trfp.db"));
    const QString other = QDir(second.path()).filePath(QStringLiteral("数据备份/20261212/trfp.db"));
    EXPECT_EQ(r.copies, QStringList({first, other}));
    for (const QString& f : {first, other})
        EXPECT_EQ(readFromFile(f, QStringLiteral("SELECT 客户名称 FROM cust")).toString(),
                  QStringLiteral("备份客户"))
            << f.toStdString();

    const Row bk = t.db().first(QStringLiteral("SELECT * FROM bktime"));
    EXPECT_EQ(bk.text(QStringLiteral("bk_time")), QStringLiteral("2026/12/12 15:30:05"));
    EXPECT_EQ(bk.text(QStringLiteral("bk_path")), QDir::toNativeSeparators(QFileInfo(first).path()));
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM bktime")).toInt(), 1);
    // No temporary files are left behind.
    EXPECT_EQ(QDir(QFileInfo(first).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("trfp.db")});
}

TEST(Backup, ASecondBackupTheSameDayReplacesTheCopy) {
    TempDb t;
    Backup::automaticBackup(t.db(), t.folder(), QString(), kNow);
    t.db().exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('后来的客户')"));
    const Backup::Result r = Backup::automaticBackup(t.db(), t.folder(), QString(), kNow.addSecs(3600));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.copies.size(), 1);
    EXPECT_EQ(readFromFile(r.copies[0], QStringLiteral("SELECT COUNT(*) FROM cust")).toInt(), 1);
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

    const Backup::Result r = Backup::automaticBackup(t.db(), t.folder(), blocked, kNow);
    EXPECT_FALSE(r.ok());
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_EQ(r.copies.size(), 1);
    EXPECT_FALSE(t.db().first(QStringLiteral("SELECT * FROM bktime")).isNull(QStringLiteral("bk_time")));

    // When no copy succeeds, bktime is not written.
    TempDb u;
    const Backup::Result none = Backup::automaticBackup(u.db(), blocked, QString(), kNow);
    EXPECT_FALSE(none.ok());
    EXPECT_TRUE(none.copies.isEmpty());
    EXPECT_EQ(u.db().scalar(QStringLiteral("SELECT COUNT(*) FROM bktime")).toInt(), 0);
}

TEST(Backup, AnEarlierGoodCopySurvivesAFailedOne) {
    TempDb t;
    const QString folder = Backup::folderOfDay(t.folder(), kNow.date());
    ASSERT_TRUE(Backup::copyDatabaseTo(t.db(), folder).isEmpty());
    const QString copy = QDir(folder).filePath(QStringLiteral("trfp.db"));
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    // A copy that cannot be written (an open transaction forbids it) leaves the old one in place.
    t.db().exec(QStringLiteral("BEGIN"));
    EXPECT_FALSE(Backup::copyDatabaseTo(t.db(), folder).isEmpty());
    t.db().exec(QStringLiteral("ROLLBACK"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), good);
}
