/*
 * Tests Initialisation::InitialiseSystem. fill seeds one default row in each cleared and kept
 * table, plus a named customer, nonzero document counters and three ledger movements. The first
 * test checks what is emptied, what keeps its rows, how the counters restart, where the safety
 * copy goes and that the ledger stays consistent. The other two check that another workstation
 * blocks the run and leftover locks do not. That workstation shows up either as a second server
 * connection or as a lock file beside the data file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include "admin/backup.h"
#include "admin/consistency.h"
#include "admin/initialisation.h"
#include "data/ledger.h"
#include "data/open_database.h"
#include "data/sql_dialect.h"
#include "platform/data_files.h"
#include "platform/workstation_presence.h"
#include "support/read_file.h"
#include "support/temp_db.h"

namespace {

// A fixed moment makes the safety copy's name predictable: 10:20:30 becomes the 102030 in the name
// expected below.
const QDateTime kNow(QDate(2026, 12, 12), QTime(10, 20, 30));

// Table names include Chinese identifiers, so they are quoted through SqlDialect before being
// spliced into the SQL.
int count(Db& db, const QString& table) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + SqlDialect::quoteIdentifier(table)).toInt();
}

// One row in every table the initialisation clears and in those it keeps.
const QStringList kKept = {QStringLiteral("cp"),    QStringLiteral("cim"),   QStringLiteral("cid"),
                           QStringLiteral("cginm"), QStringLiteral("cgind"), QStringLiteral("xdm"),
                           QStringLiteral("xdd"),   QStringLiteral("pfm"),   QStringLiteral("pfd"),
                           QStringLiteral("ZLMC")};

// Names the schema lacks are skipped; DEFAULT VALUES gives exactly one row per table, which the
// kept-table check expects to survive as 1.
void fill(Db& db) {
    for (const QString& t : Initialisation::clearedTables() + kKept)
        if (db.hasTable(t))
            db.exec(QStringLiteral("INSERT INTO ") + SqlDialect::quoteIdentifier(t) +
                    QStringLiteral(" DEFAULT VALUES"));
    // The customer whose debt is booked below and whose name the safety copy must still contain.
    db.exec(QStringLiteral("INSERT INTO cust (fatherid, 客户名称) VALUES (0, '老客户')"));
    // Nonzero counters so the test can see them restart: 送货单号 at 1, the rest at 0.
    db.exec(QStringLiteral(
        "UPDATE djno SET 送货单号 = 57, 进仓单号 = 3, 订单单号 = 4, 采购单号 = 5, 退货单号 = 6"));
    // A debt, a stock of goods and one of materials, with their ledger.
    db.exec(QStringLiteral("UPDATE cp SET 商品编号 = 'C1'"));
    db.exec(QStringLiteral("UPDATE sp SET 商品编号 = 'M1'"));
    // Debt 12.5, goods stock 7 and material stock 3, booked together in one transaction.
    db.transaction([&](Transaction& tx) {
        ledger::move(tx, ledger::Figure::Debt, QStringLiteral("老客户"), 12.5, ledger::source::typed);
        ledger::move(tx, ledger::Figure::GoodsStock, QStringLiteral("C1"), 7, ledger::source::typed);
        ledger::move(tx, ledger::Figure::MaterialStock, QStringLiteral("M1"), 3, ledger::source::typed);
    });
}

// A lock as another computer's running program leaves it beside the data file.
void otherComputerWorks(const QString& dataFolder, const QString& computer, int minutesAgo = 0) {
    // The lock folder is derived from the database path and may not exist yet.
    const QString folder = WorkstationPresence::folderFor(DataFiles::database(dataFolder));
    QDir().mkpath(folder);
    // The file is named after the computer and pid 4242, and its lines hold the pid, trfp and the
    // computer name.
    QFile f(QDir(folder).filePath(computer + QStringLiteral("-4242.lock")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("4242\ntrfp\n%1\n").arg(computer).toUtf8());
    f.flush();
    // Back-dates the modification time by minutesAgo, so a caller can fake a lock that has not
    // been renewed (60 minutes in LocksLeftBehindDoNotBlock).
    f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime);
}

} // namespace

TEST(Initialisation, ClearsTheBusinessDataKeepsTheRestAndLeavesACheckedCopy) {
    TempDb t;
    Db& db = t.db();
    fill(db);
    // Counted after fill, so the comparison holds whatever rows the fixture seeds into these
    // tables.
    const int users = count(db, QStringLiteral("usertable"));
    const int settings = count(db, QStringLiteral("销货单位"));
    const int formats = count(db, QStringLiteral("bbmc"));
    // The day's backup made before stays as it was.
    ASSERT_TRUE(Backup::automaticBackup(db, t.folder(), QString(), kNow).ok());
    const QString dayCopy = QDir(Backup::folderOfDay(t.folder(), kNow.date())).filePath(Backup::copyName(db));
    // Recorded so the test can later confirm that initialisation did not rewrite the day's backup.
    const QDateTime dayCopyTime = QFileInfo(dayCopy).lastModified();

    const Initialisation::Outcome out = Initialisation::InitialiseSystem(db, t.folder(), kNow);
    ASSERT_TRUE(out.ok()) << out.error.toStdString();

    // cust is skipped because it keeps one row, checked separately below.
    for (const QString& table : Initialisation::clearedTables())
        if (db.hasTable(table) && table != QLatin1String("cust")) {
            EXPECT_EQ(count(db, table), 0) << table.toStdString();
        }
    for (const QString& table : kKept)
        if (db.hasTable(table)) {
            EXPECT_EQ(count(db, table), 1) << table.toStdString();
        }
    EXPECT_EQ(count(db, QStringLiteral("usertable")), users);
    EXPECT_EQ(count(db, QStringLiteral("销货单位")), settings);
    EXPECT_EQ(count(db, QStringLiteral("bbmc")), formats);

    const QList<Row> customers = db.rows(QStringLiteral("SELECT fatherid, 客户名称 FROM cust"));
    ASSERT_EQ(customers.size(), 1);
    EXPECT_EQ(customers[0].integer(QStringLiteral("fatherid")), 0);
    // The one remaining customer is a row whose name equals the column title, not the old
    // customer.
    EXPECT_EQ(customers[0].text(QStringLiteral("客户名称")), QStringLiteral("客户名称"));

    const Row counters = db.first(QStringLiteral("SELECT * FROM djno"));
    EXPECT_EQ(counters.integer(QStringLiteral("送货单号")), 1);
    for (const char* c : {"进仓单号", "订单单号", "采购单号", "退货单号"})
        EXPECT_EQ(counters.integer(QString::fromUtf8(c)), 0) << c;

    // The safety copy sits in the same day folder as the daily backup, under the prefix 初始化前 and
    // the time, so it never replaces that copy.
    const QString expected = QDir(Backup::folderOfDay(t.folder(), kNow.date()))
                                 .filePath(QStringLiteral("初始化前-102030-") + Backup::copyName(db));
    EXPECT_EQ(out.safetyCopy, expected);
    ASSERT_TRUE(QFileInfo::exists(expected));
    // The copy is read as a file only for a local database; there it must still hold 老客户.
    if (!TempDb::onServer()) {
        EXPECT_EQ(
            readFromFile(expected, QStringLiteral("SELECT COUNT(*) FROM cust WHERE 客户名称 = '老客户'"))
                .toInt(),
            1);
    }
    EXPECT_EQ(QFileInfo(dayCopy).lastModified(), dayCopyTime);

    // The goods keep their stock and its ledger; the cleared debts and materials leave theirs.
    // (The fixture's blank lines of kept documents have no header; only the figures matter here.)
    for (const ConsistencyProblem& p : CheckConsistency(db).problems)
        EXPECT_NE(p.rule, ConsistencyRule::FigureLedger) << p.rows.join(QLatin1Char('\n')).toStdString();
    // Only the ledger rows for cp survive, matching the kept goods stock.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM trfp_ledger WHERE 表 <> 'cp'")).toInt(), 0);
}

TEST(Initialisation, IsRefusedWhileAnotherWorkstationWorksOnTheData) {
    TempDb t;
    Db& db = t.db();
    fill(db);
    std::unique_ptr<Db> other;
    // On a server, a second connection under the application name other_workstation stands for the
    // other computer; locally a lock file does.
    if (TempDb::onServer()) {
        OpenDatabaseResult r = openServerDatabase(t.address(), QStringLiteral("other_workstation"));
        ASSERT_TRUE(r.db) << r.error.toStdString();
        other = std::move(r.db);
    } else {
        otherComputerWorks(t.folder(), QStringLiteral("KAIPIAO-2"));
    }

    const Initialisation::Outcome out = Initialisation::InitialiseSystem(db, t.folder(), kNow);
    EXPECT_FALSE(out.ok());
    // The server names the computer by the program's application name.
    const QString name =
        TempDb::onServer() ? WorkstationPresence::computerName().left(10) : QStringLiteral("KAIPIAO-2");
    EXPECT_TRUE(out.error.contains(name)) << out.error.toStdString();
    // Nothing changed: shd keeps its row, cust keeps both rows (fill's default row and 老客户), and
    // no day folder was made, so the refusal comes before the safety copy.
    EXPECT_EQ(count(db, QStringLiteral("shd")), 1);
    EXPECT_EQ(count(db, QStringLiteral("cust")), 2);
    EXPECT_FALSE(QDir(Backup::folderOfDay(t.folder(), kNow.date())).exists());
    // Called in both branches; locally other was never set.
    closeDatabase(other);
}

TEST(Initialisation, LocksLeftBehindDoNotBlock) {
    if (TempDb::onServer())
        GTEST_SKIP() << "locks belong to the data file";
    TempDb t;
    fill(t.db());
    // Another computer's lock not renewed for an hour, and one of a program of this computer
    // that is no longer running.
    otherComputerWorks(t.folder(), QStringLiteral("OLD-PC"), 60);
    const QString folder = WorkstationPresence::folderFor(t.path());
    QFile dead(QDir(folder).filePath(QStringLiteral("dead.lock")));
    ASSERT_TRUE(dead.open(QIODevice::WriteOnly));
    // A pid of 999999 with this machine's host name stands for a program of this computer that is
    // no longer running.
    dead.write(QStringLiteral("999999\ntrfp\n%1\n").arg(QSysInfo::machineHostName()).toUtf8());
    dead.close();
    // This program's own lock does not count either.
    WorkstationPresence own(t.path());
    ASSERT_TRUE(own.acquire());

    const Initialisation::Outcome out = Initialisation::InitialiseSystem(t.db(), t.folder(), kNow);
    EXPECT_TRUE(out.ok()) << out.error.toStdString();
}
