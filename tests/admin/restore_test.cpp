/*
 * Tests restoring the data from a backup, both for the local data file and for a server database.
 * The file tests first stage an offered copy with Restore::stageDataFile, which must refuse
 * unusable copies while leaving the data folder and the live rows as they were. They then swap a
 * good copy in through a DataSwap that keeps the old file at keptCopyPath and can put it back. The
 * server tests restore a dump into a new database and switch over by name, and another open
 * session must block that switch. Each test inserts one live customer and backs up a copy that
 * holds a second, so the customer list shows which data is in place.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QUuid>

#include "admin/backup.h"
#include "admin/restore.h"
#include "admin/workstations.h"
#include "data/open_database.h"
#include "data/schema.h"
#include "platform/data_files.h"
#include "support/read_file.h"
#include "support/temp_db.h"

namespace {

// A fixed clock makes the kept-copy path and the server names derived from it predictable: the
// kept path puts the day of kNow in the folder name and its time in the file name.
const QDateTime kNow(QDate(2026, 12, 12), QTime(11, 12, 13));

// Returns the customer names as one comma-joined string, e.g. "a,b", so a whole table is compared
// in one check; sorting again in Qt makes the string independent of the order the database itself
// returned.
QString customers(Db& db) {
    QStringList names;
    for (const Row& r : db.rows(QStringLiteral("SELECT 客户名称 FROM cust ORDER BY 客户名称")))
        names << r.text(QStringLiteral("客户名称"));
    names.sort();
    return names.join(QLatin1Char(','));
}

// A checked copy of the data as it is now, with one customer in it.
QString copyWith(TempDb& t, const QString& folder, const QString& customer) {
    // The customer exists only while the copy is taken, so afterwards the copy holds it and the
    // live data does not.
    t.db().exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES (:n)"), {{QStringLiteral("n"), customer}});
    // An empty string from copyDatabaseTo means the copy succeeded.
    EXPECT_EQ(Backup::copyDatabaseTo(t.db(), folder), QString());
    t.db().exec(QStringLiteral("DELETE FROM cust WHERE 客户名称 = :n"), {{QStringLiteral("n"), customer}});
    // The path is rebuilt from copyName, the name the backup gives its copy inside the folder.
    return QDir(folder).filePath(Backup::copyName(t.db()));
}

// Files in the data folder other than the live file (a refused copy leaves nothing behind).
QStringList strayFiles(const QString& folder) {
    // Hidden files are listed too, so no leftover of any kind escapes the check.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.removeAll(QStringLiteral("trfp.db"));
    return files;
}

// ASSERT_TRUE in a void helper returns only from this helper, not from the calling test, so a
// failed open leaves the file unwritten and the test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A SQLite file of another program.
void makeForeignFile(const QString& path) {
    // A unique connection name lets the helper add and remove its own connection without touching
    // the connection the test uses.
    const QString name = QStringLiteral("foreign_") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(path);
        ASSERT_TRUE(c.open());
        Db db(c);
        db.exec(QStringLiteral("CREATE TABLE notes (id INTEGER, text TEXT)"));
        c.close();
    }
    // removeDatabase comes after the block, once the handle c is out of scope; Qt warns if a
    // connection is removed while a handle to it still exists.
    QSqlDatabase::removeDatabase(name);
}

// A copy of ours whose schema was written by a newer program.
void makeNewerCopy(TempDb& t, const QString& path) {
    // The backup writes its copy into the target's folder as trfp.db, which is opened next and
    // later renamed to path.
    ASSERT_EQ(Backup::copyDatabaseTo(t.db(), QFileInfo(path).path()), QString());
    const QString name = QStringLiteral("newer_") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(QDir(QFileInfo(path).path()).filePath(QStringLiteral("trfp.db")));
        ASSERT_TRUE(c.open());
        Db db(c);
        // The schema version is set five past the current one; the newer case builds its expected
        // message from that same number.
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(schema::currentVersion() + 5));
        c.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Moving the copy to the offered path leaves no trfp.db beside it in that folder.
    QFile::rename(QDir(QFileInfo(path).path()).filePath(QStringLiteral("trfp.db")), path);
}

// A copy of ours whose table of customers has a page of garbage, the file whole in length.
void makeDamagedCopy(const QByteArray& bytes, const QString& path) {
    // The damage starts from the good copy's bytes, so apart from one page the file is a valid
    // copy.
    writeFile(path, bytes);
    const QString name = QStringLiteral("damaged_") + QUuid::createUuid().toString(QUuid::Id128);
    qint64 page = 0, pageSize = 0;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(path);
        ASSERT_TRUE(c.open());
        Db db(c);
        // rootpage is the 1-based number of the page holding the root of the cust table.
        page =
            db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'cust'")).toLongLong();
        pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        c.close();
    }
    QSqlDatabase::removeDatabase(name);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Pages are numbered from 1, so page n starts at byte (n-1)*pageSize; e.g. root page 3 with
    // 4096-byte pages starts at byte 8192.
    f.seek((page - 1) * pageSize);
    // Exactly one page is overwritten with a repeated filler byte, so the length stays a whole
    // number of pages and only a check of the content can find the damage.
    f.write(QByteArray(int(pageSize), char(0x5a)));
}

} // namespace

// Each case offers a file that must not replace the data: staging must return no file and an error
// holding the expected fragment, add nothing beside the live file and leave the live customers as
// they were.
TEST(RestoreFile, CopiesThatCannotTakeThePlaceOfTheDataAreRefusedUntouched) {
    // These cases concern the data file, so they are skipped when the tests run against the
    // server.
    if (TempDb::onServer())
        GTEST_SKIP() << "the data file only";
    TempDb t;
    QTemporaryDir elsewhere;
    t.db().exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('现在的客户')"));
    const QString good = copyWith(t, elsewhere.path(), QStringLiteral("备份客户"));
    QFile g(good);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    // The bytes of a good copy are the starting point for the truncated and damaged cases.
    const QByteArray bytes = g.readAll();

    struct Case {
        const char* what;
        std::function<QString()> make; // the file offered
        const char* says;
    };
    const QString dir = elsewhere.path();
    const std::vector<Case> cases = {
        {"truncated",
         [&] {
             const QString p = dir + QStringLiteral("/cut.db");
             // Half of a good copy: the header is intact but the file is short.
             writeFile(p, bytes.left(bytes.size() / 2));
             return p;
         },
         "损坏"},
        {"a damaged page",
         [&] {
             const QString p = dir + QStringLiteral("/damaged.db");
             makeDamagedCopy(bytes, p);
             return p;
         },
         "损坏"},
        {"text file",
         [&] {
             const QString p = dir + QStringLiteral("/note.db");
             writeFile(p, "not a database");
             return p;
         },
         "不是本软件的数据库"},
        {"foreign",
         [&] {
             const QString p = dir + QStringLiteral("/foreign.db");
             makeForeignFile(p);
             return p;
         },
         "不是本软件的数据库"},
        {"newer",
         [&] {
             const QString p = dir + QStringLiteral("/newer.db");
             makeNewerCopy(t, p);
             return p;
         },
         ""},
        {"live file", [&] { return t.path(); }, "正在使用"},
        {"missing", [&] { return dir + QStringLiteral("/none.db"); }, "找不到"},
    };
    for (const Case& c : cases) {
        const QString file = c.make();
        const Restore::Staged s = Restore::stageDataFile(file, t.path());
        EXPECT_TRUE(s.file.isEmpty()) << c.what;
        EXPECT_FALSE(s.error.isEmpty()) << c.what;
        // An empty expected fragment marks the newer case, whose message is built from the version
        // makeNewerCopy wrote.
        const QString says = QByteArray(c.says).isEmpty()
                                 ? schema::newerSchemaMessage(schema::currentVersion() + 5)
                                 : QString::fromUtf8(c.says);
        EXPECT_TRUE(s.error.contains(says)) << c.what << ": " << s.error.toStdString();
        // A refused copy must leave no staged file in the data folder.
        EXPECT_EQ(strayFiles(t.folder()), QStringList()) << c.what;
        EXPECT_EQ(customers(t.db()), QStringLiteral("现在的客户")) << c.what;
    }
}

TEST(RestoreFile, AGoodCopyTakesThePlaceAndTheOldDataIsKept) {
    if (TempDb::onServer())
        GTEST_SKIP() << "the data file only";
    TempDb t;
    QTemporaryDir elsewhere;
    t.db().exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('现在的客户')"));
    const QString good = copyWith(t, elsewhere.path(), QStringLiteral("备份客户"));

    // On success, s.file names the staged copy that fileSwap later moves into place.
    const Restore::Staged s = Restore::stageDataFile(good, t.path());
    ASSERT_EQ(s.error, QString());
    const QString kept =
        Restore::keptCopyPath(t.folder(), QStringLiteral("恢复前"), kNow, QStringLiteral("trfp.db"));
    EXPECT_TRUE(kept.endsWith(QStringLiteral("数据备份/20261212/恢复前-111213-trfp.db")));
    // The swap takes the staged file, the live path and where the old data is kept.
    std::unique_ptr<DataSwap> swap = Restore::fileSwap(s.file, t.path(), kept);
    // The test's connection is closed before swapIn so the live file is not open while it is
    // replaced, and it is reopened only after the swap.
    t.close();
    ASSERT_EQ(swap->swapIn(), QString());
    t.reopen();
    // The copy was taken while both customers existed, so both are now live.
    EXPECT_EQ(customers(t.db()), QStringLiteral("备份客户,现在的客户"));
    // The kept file is the old live data, holding only the current customer.
    EXPECT_EQ(readFromFile(kept, QStringLiteral("SELECT COUNT(*) FROM cust")).toInt(), 1);
    swap->finished();
    swap.reset();
    // After finished, no staged or temporary file remains, while the kept copy of the old data
    // stays.
    EXPECT_EQ(strayFiles(t.folder()), QStringList());
    EXPECT_TRUE(QFileInfo::exists(kept));
}

TEST(RestoreFile, PutBackBringsTheOldDataBack) {
    if (TempDb::onServer())
        GTEST_SKIP() << "the data file only";
    TempDb t;
    QTemporaryDir elsewhere;
    t.db().exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('现在的客户')"));
    const QString good = copyWith(t, elsewhere.path(), QStringLiteral("备份客户"));
    const Restore::Staged s = Restore::stageDataFile(good, t.path());
    const QString kept =
        Restore::keptCopyPath(t.folder(), QStringLiteral("恢复前"), kNow, QStringLiteral("trfp.db"));
    std::unique_ptr<DataSwap> swap = Restore::fileSwap(s.file, t.path(), kept);
    t.close();
    ASSERT_EQ(swap->swapIn(), QString());
    // putBack right after swapIn returns the old file to its place and removes the kept copy.
    ASSERT_EQ(swap->putBack(), QString());
    t.reopen();
    EXPECT_EQ(customers(t.db()), QStringLiteral("现在的客户"));
    EXPECT_FALSE(QFileInfo::exists(kept));
}

TEST(RestoreServer, ADumpIsRestoredBesideAndSwitchedOverByName) {
    if (!TempDb::onServer())
        GTEST_SKIP() << "needs the test server";
    TempDb t;
    QTemporaryDir elsewhere;
    t.db().exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('现在的客户')"));
    const QString dump = copyWith(t, elsewhere.path(), QStringLiteral("备份客户"));
    // An empty result means the dump file was accepted for restoring.
    ASSERT_EQ(Restore::checkDumpFile(dump), QString());
    const ServerAddress live = Backup::serverAddressOf(t.db());

    QString error;
    // On success this returns the name of a freshly restored database; an empty name means
    // failure, with the reason in error.
    const QString fresh = Restore::restoreIntoNewDatabase(live, dump, kNow, &error);
    ASSERT_FALSE(fresh.isEmpty()) << error.toStdString();
    // The switch is made by database name, so the live address stays as it is.
    std::unique_ptr<DataSwap> swap = Restore::serverSwap(live, fresh, kNow);
    t.close();
    ASSERT_EQ(swap->swapIn(), QString());
    swap->finished();
    t.reopen();
    EXPECT_EQ(customers(t.db()), QStringLiteral("备份客户,现在的客户"));

    const QString prefix = Backup::keptDatabasePrefix(live.database);
    // Counts databases whose names start with the kept prefix; left(datname, n) compares just the
    // first n characters.
    const auto keptCount = [&] {
        return t.db()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE left(datname, :n) = :p"),
                    {{QStringLiteral("n"), prefix.size()}, {QStringLiteral("p"), prefix}})
            .toInt();
    };
    // The swap keeps exactly one old database under the prefix.
    EXPECT_EQ(keptCount(), 1);
    // The next backup drops the database kept by the restore.
    ASSERT_EQ(Backup::copyDatabaseTo(t.db(), elsewhere.path()), QString());
    EXPECT_EQ(keptCount(), 0);
}

TEST(RestoreServer, AnotherSessionBlocksTheSwitchAndIsNamed) {
    if (!TempDb::onServer())
        GTEST_SKIP() << "needs the test server";
    TempDb t;
    QTemporaryDir elsewhere;
    t.db().exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('现在的客户')"));
    const QString dump = copyWith(t, elsewhere.path(), QStringLiteral("备份客户"));
    const ServerAddress live = Backup::serverAddressOf(t.db());

    // A second session opened under another workstation name stands in for a colleague still
    // connected.
    OpenDatabaseResult other = openServerDatabase(t.address(), QStringLiteral("other_workstation"));
    ASSERT_TRUE(other.db) << other.error.toStdString();
    // Workstations::others must find just that other session, and busyMessage must name it.
    const QStringList names = Workstations::others(t.db(), t.folder());
    ASSERT_EQ(names.size(), 1);
    EXPECT_TRUE(Workstations::busyMessage(names).contains(names[0]));

    QString error;
    const QString fresh = Restore::restoreIntoNewDatabase(live, dump, kNow, &error);
    ASSERT_FALSE(fresh.isEmpty()) << error.toStdString();
    std::unique_ptr<DataSwap> swap = Restore::serverSwap(live, fresh, kNow);
    t.close();
    // swapIn refuses while the other session is open, and its message names that session.
    const QString refused = swap->swapIn();
    EXPECT_TRUE(refused.contains(names[0])) << refused.toStdString();
    // putBack after the refused switch succeeds and leaves the live database in use.
    EXPECT_EQ(swap->putBack(), QString());
    swap.reset(); // drops the unused new database
    closeDatabase(other.db);
    t.reopen();
    // The live data still has only the current customer, so the refused switch changed nothing.
    EXPECT_EQ(customers(t.db()), QStringLiteral("现在的客户"));
}
