/*
 * Tests the copy of a firm's data file into a server database. MigrationTest opens a fresh data
 * file through openDatabase and takes a server database made by TempDb, and skips when no test
 * server is configured. fillFirm writes customers, a product, a user and delivery notes with edge
 * values: a quote in a name, a NULL debt, and numbers stored as text. The tests run
 * MigrateDataFileToServer or MigrateToServer and then check counts and sums per table, the file
 * left byte for byte unchanged, key sequences going on, and refusals, cancels and bad values
 * leaving the server as it was.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include "data/db.h"
#include "data/open_database.h"
#include "data/schema.h"
#include "data/server_migration.h"
#include "support/temp_db.h"

namespace {

// Returns an empty array when the file can't be opened, so a missing file compares unequal to any
// real hash.
QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A small firm in a data file, and an empty server database made by the schema code.
class MigrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TempDb::onServer())
            GTEST_SKIP() << "needs the test server";
        filePath = dir.filePath(QStringLiteral("trfp.db"));
        OpenDatabaseResult f = openDatabase(filePath, QStringLiteral("migration_fixture"));
        ASSERT_TRUE(f.db) << f.error.toStdString();
        file = std::move(f.db);
        server = TempDb::makeServerDatabase(true);
    }
    // The isEmpty check keeps TearDown from dropping a server database that a skipped SetUp never
    // made.
    void TearDown() override {
        closeDatabase(file);
        if (!server.database.isEmpty())
            TempDb::dropServerDatabase(server.database);
    }

    void fillFirm() {
        Db& db = *file;
        // Keys 7 and 40 are set by hand so the server's sequence must go on past 40, not past the
        // row count.
        db.exec(QStringLiteral(
            "INSERT INTO cust (psid, 客户名称, 是否打印单价, 上欠金额) VALUES (7, 'O''Neil五金', 1, 12.5)"));
        db.exec(QStringLiteral(
            "INSERT INTO cust (psid, 客户名称, 是否打印单价, 上欠金额) VALUES (40, '乙', 0, NULL)"));
        db.exec(
            QStringLiteral("INSERT INTO cp (商品编号, 名称, 库存, 售价) VALUES ('A1', '螺丝', 100, 0.35)"));
        db.exec(QStringLiteral("INSERT INTO usertable (用户, 权限) VALUES ('clerk', '录入')"));
        // The file's engine keeps a number typed as text as text.
        db.exec(QStringLiteral("INSERT INTO shdsp (送货单号, id, 数量) VALUES ('S0', '12.0', ' 3.5')"));
        // Three notes with keys 101 to 103 on days 1 to 3 at 8:30, sums of 1234.5678 times i to
        // test exact totals, and 选择 true only on the second.
        for (int i = 1; i <= 3; ++i) {
            db.exec(QStringLiteral("INSERT INTO shd (psid, 送货单号, 客户名称, 日期2, 总金额, 上欠金额, 选择)"
                                   " VALUES (:k, :no, 'O''Neil五金', :d, :sum, :debt, :sel)"),
                    {{QStringLiteral("k"), 100 + i},
                     {QStringLiteral("no"), QStringLiteral("S2026120%1").arg(i)},
                     {QStringLiteral("d"), QDateTime(QDate(2026, 12, i), QTime(8, 30))},
                     {QStringLiteral("sum"), 1234.5678 * i},
                     {QStringLiteral("debt"), 0.1 * i},
                     {QStringLiteral("sel"), i == 2}});
            db.exec(QStringLiteral("INSERT INTO shdsp (送货单号, 名称, 数量, 售价, 金额) VALUES (:no, "
                                   "'螺丝', :q, 0.35, :a)"),
                    {{QStringLiteral("no"), QStringLiteral("S2026120%1").arg(i)},
                     {QStringLiteral("q"), 10 * i},
                     {QStringLiteral("a"), 3.5 * i}});
        }
    }

    QTemporaryDir dir;
    QString filePath;
    std::unique_ptr<Db> file;
    ServerAddress server;
};

// Reads a query's single value as a double, for comparing sums across the two databases.
double scalarOf(Db& db, const QString& sql) {
    return db.scalar(sql).toDouble();
}

} // namespace

TEST_F(MigrationTest, EveryTableArrivesCountedAndSummedKeysKeptSequencesContinueFileUntouched) {
    fillFirm();
    closeDatabase(file); // the firm's program is closed; the file must stay as it is
    const QByteArray before = fileHash(filePath);
    // Hash and modification time together show the migration opened the file without writing to
    // it, not even its header.
    const QDateTime modified = QFileInfo(filePath).lastModified();

    QList<MigrationProgress> told;
    // Returning true from the progress callback lets the copy go on; the last report must have
    // done equal to total and to the rows copied.
    const MigrationResult r = MigrateDataFileToServer(filePath, server, [&](const MigrationProgress& p) {
        told << p;
        return true;
    });
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(fileHash(filePath), before);
    EXPECT_EQ(QFileInfo(filePath).lastModified(), modified);
    EXPECT_FALSE(QFile::exists(filePath + QStringLiteral("-journal")));
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told.last().done, told.last().total);
    EXPECT_EQ(told.last().done, r.rows);

    QString error;
    // Counts are read through a read-only opening of the file, so the check can't change it
    // either.
    std::unique_ptr<Db> f = openDataFileReadOnly(filePath, QStringLiteral("migration_check"), &error);
    ASSERT_TRUE(f) << error.toStdString();
    OpenDatabaseResult s = openServerDatabase(server, QStringLiteral("migration_server"));
    ASSERT_TRUE(s.db) << s.error.toStdString();
    // Each schema table must be listed in r.tables and have the same row count on both sides.
    for (const QString& table : schema::tableNames()) {
        EXPECT_TRUE(r.tables.contains(table)) << table.toStdString();
        const QString count = QStringLiteral("SELECT COUNT(*) FROM ") + SqlDialect::quoteIdentifier(table);
        EXPECT_EQ(f->scalar(count).toLongLong(), s.db->scalar(count).toLongLong()) << table.toStdString();
    }
    // Money totals must agree to within 1e-9, so a lost row or a rounded value shows up.
    for (const QString& sum :
         {QStringLiteral("SELECT SUM(总金额) FROM shd"), QStringLiteral("SELECT SUM(上欠金额) FROM shd"),
          QStringLiteral("SELECT SUM(金额) FROM shdsp"), QStringLiteral("SELECT SUM(上欠金额) FROM cust")})
        EXPECT_NEAR(scalarOf(*f, sum), scalarOf(*s.db, sum), 1e-9) << sum.toStdString();

    Db& db = *s.db;
    // Keys, booleans, dates and quotes as they were.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT 客户名称 FROM cust WHERE psid = 7")).toString(),
              QStringLiteral("O'Neil五金"));
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT 是否打印单价 FROM cust WHERE psid = 7")).toBool());
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT 上欠金额 FROM cust WHERE psid = 40")).isNull());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM shd WHERE 选择")).toInt(), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT 日期2 FROM shd WHERE psid = 103")).toDateTime(),
              QDateTime(QDate(2026, 12, 3), QTime(8, 30)));
    // Both databases start with an Admin user; after the copy there is still only one.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM usertable WHERE 用户 = 'Admin'")).toInt(), 1);
    // The text values '12.0' and ' 3.5' the file held arrive on the server as the numbers 12 and
    // 3.5.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT id FROM shdsp WHERE 送货单号 = 'S0'")).toInt(), 12);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT 数量 FROM shdsp WHERE 送货单号 = 'S0'")).toDouble(), 3.5);

    // New rows continue past the copied keys.
    const qint64 cust = db.insertReturningKey(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('丙')"), {},
                                              QStringLiteral("psid"))
                            .toLongLong();
    // 41 is one past the highest copied customer key 40; below, 104 is one past the note keys 101
    // to 103.
    EXPECT_EQ(cust, 41);
    const qint64 note = db.insertReturningKey(QStringLiteral("INSERT INTO shd (送货单号) VALUES ('S9')"), {},
                                              QStringLiteral("psid"))
                            .toLongLong();
    EXPECT_EQ(note, 104);
    const qint64 user = db.insertReturningKey(QStringLiteral("INSERT INTO usertable (用户) VALUES ('x')"), {},
                                              QStringLiteral("rid"))
                            .toLongLong();
    // usertable's rid must go past the highest one the file holds.
    EXPECT_GT(user, f->scalar(QStringLiteral("SELECT MAX(rid) FROM usertable")).toLongLong());
    closeDatabase(s.db);
    closeDatabase(f);
}

TEST_F(MigrationTest, AServerThatHoldsNotesIsRefusedUntouched) {
    fillFirm();
    OpenDatabaseResult s = openServerDatabase(server, QStringLiteral("migration_server"));
    ASSERT_TRUE(s.db) << s.error.toStdString();
    // A note written straight to the server before the copy; MigrateToServer must refuse and add
    // no customer, and the note must stay.
    s.db->exec(QStringLiteral("INSERT INTO shd (送货单号, 客户名称) VALUES ('S1', '服务器上的客户')"));

    const MigrationResult r = MigrateToServer(*file, *s.db);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral("已经有送货单")));
    EXPECT_EQ(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM cust")).toInt(), 0);
    EXPECT_EQ(s.db->scalar(QStringLiteral("SELECT 客户名称 FROM shd")).toString(),
              QStringLiteral("服务器上的客户"));
    closeDatabase(s.db);
}

// One transaction: a value that fits no server column, or a stop half-way, leaves the server as
// it was.
TEST_F(MigrationTest, AFailureHalfWayLeavesTheServerAsItWas) {
    fillFirm();
    OpenDatabaseResult s = openServerDatabase(server, QStringLiteral("migration_server"));
    ASSERT_TRUE(s.db) << s.error.toStdString();
    const int users = s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM usertable")).toInt();

    int calls = 0;
    // The callback returns true only on its first call, so the copy is cancelled at the second
    // progress report.
    MigrationResult r = MigrateToServer(*file, *s.db, [&](const MigrationProgress&) { return ++calls < 2; });
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral("取消")));

    // A second run meets a quantity no number can be read from; the error must name the table and
    // the value.
    file->exec(QStringLiteral("INSERT INTO shdsp (送货单号, 数量) VALUES ('S20261201', 'zwölf')"));
    r = MigrateToServer(*file, *s.db);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral("shdsp"))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QStringLiteral("zwölf"))) << r.error.toStdString();

    // After both failures the server holds no customer and exactly the users it started with.
    EXPECT_EQ(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM cust")).toInt(), 0);
    EXPECT_EQ(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM usertable")).toInt(), users);
    closeDatabase(s.db);
}

TEST_F(MigrationTest, AFileOfAnotherVersionIsNotRead) {
    // The file is stamped one version above currentVersion; the read-only opening and the
    // migration must both refuse it, and the server keeps no customers.
    file->exec(QStringLiteral("PRAGMA user_version = %1").arg(schema::currentVersion() + 1));
    closeDatabase(file);
    QString error;
    EXPECT_FALSE(openDataFileReadOnly(filePath, QStringLiteral("migration_check"), &error));
    EXPECT_FALSE(error.isEmpty());
    const MigrationResult r = MigrateDataFileToServer(filePath, server);
    EXPECT_FALSE(r.ok());
    OpenDatabaseResult s = openServerDatabase(server, QStringLiteral("migration_server"));
    ASSERT_TRUE(s.db);
    EXPECT_EQ(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM cust")).toInt(), 0);
    closeDatabase(s.db);
}
