/*
 * Tests that a data swap (a restore or a system initialisation) replaces the live database and
 * reopens the program on the swapped data. The fixture starts the application in a temporary data
 * folder with a fixed clock and logs in as Admin. It then writes a copy of the database holding
 * one customer, removes that customer and adds another, so `has()` shows which data is open.
 * `requestRestore()` stages the copy and queues a file swap on `app.dataSwaps()`. That swap runs
 * later from the event loop, which the tests await with QTRY_VERIFY, or at once through
 * `carryOutDataSwap()`.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "admin/backup.h"
#include "admin/backup_windows.h"
#include "admin/restore.h"
#include "app/app_info.h"
#include "app/application.h"
#include "app/main_window.h"
#include "data/app_context.h"
#include "delivery/entry_page.h"
#include "masterdata/customer_tree_panel.h"
#include "platform/clock.h"
#include "platform/data_files.h"
#include "platform/workstation_presence.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

namespace {

class DataSwapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixed clock of 2026-12-12 09:00 makes the kept copy's path predictable:
        // 数据备份/20261212/恢复前-090000-trfp.db.
        Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
        ASSERT_TRUE(app.start({QStringLiteral("trfp"), QStringLiteral("--data-dir"), dir.path()}, QString()));
        ASSERT_TRUE(app.loginAs(QStringLiteral("Admin"), QString(), AppInfo::modeJxc()));
        // A copy holding "备份客户", and the data going on with "后来的客户".
        db().exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('备份客户')"));
        // The asserts read an empty string from copyDatabaseTo as success and any other text as
        // its error.
        ASSERT_EQ(Backup::copyDatabaseTo(db(), copies.path()), QString());
        // After these two statements the copy holds 备份客户 and the live data holds 后来的客户, so each
        // name tells which database is open.
        db().exec(QStringLiteral("DELETE FROM cust WHERE 客户名称 = '备份客户'"));
        db().exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('后来的客户')"));
    }
    void TearDown() override {
        // Clears the injected failure so a test that set one does not carry it into the next test.
        Restore::setFailureAfterSwap(QString());
        Clock::clearFixed();
    }
    // The database is read through app.context() on each call, as the server test also does after
    // its swap, so checks made after a swap see the database that is then open.
    Db& db() { return app.context()->db; }
    // Counts rows with the bound name and is true for one or more, so a duplicate customer still
    // counts as present.
    bool has(const QString& customer) {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM cust WHERE 客户名称 = :n"),
                           {{QStringLiteral("n"), customer}})
                   .toInt() > 0;
    }
    // The restore as the window leaves it: the checked copy staged, the swap requested.
    void requestRestore() {
        // Path of the live database file inside the data folder, which is the target of the swap.
        const QString live = DataFiles::database(dir.path());
        // Stages the copy from the copies folder against the live file; an empty error means the
        // staged file in s.file is ready.
        const Restore::Staged s =
            Restore::stageDataFile(QDir(copies.path()).filePath(QStringLiteral("trfp.db")), live);
        ASSERT_EQ(s.error, QString());
        // Only queues the swap. It replaces the live file with the staged one and keeps the
        // replaced data under a name built from 恢复前, the clock time and the file name.
        app.dataSwaps().request(
            Restore::fileSwap(s.file, live,
                              Restore::keptCopyPath(dir.path(), QStringLiteral("恢复前"), Clock::now(),
                                                    QStringLiteral("trfp.db"))));
    }

    QTemporaryDir dir;
    QTemporaryDir copies;
    ScriptedDialogs dialogs;
    Application app;
};

} // namespace

// A restore that runs through the event loop must leave the copy's data open, a new main window,
// the same user and mode, the replaced file kept, and the workstation presence held again.
TEST_F(DataSwapTest, TheRestoredDataIsOpenedAgainForTheSameUser) {
    MainWindow* before = app.mainWindow();
    requestRestore();
    // The swap waits for the program's own loop.
    QTRY_VERIFY(!app.dataSwaps().pending());
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据恢复完毕!"));
    EXPECT_TRUE(has(QStringLiteral("备份客户")));
    EXPECT_FALSE(has(QStringLiteral("后来的客户")));
    ASSERT_NE(app.mainWindow(), nullptr);
    // The reopened program builds a new main window, so a pointer taken before the swap no longer
    // refers to the window in use.
    EXPECT_NE(app.mainWindow(), before);
    EXPECT_EQ(app.context()->session.userName, QStringLiteral("Admin"));
    EXPECT_EQ(app.mainWindow()->mode(), QStringLiteral("进销存"));
    // The data it replaced is kept beside the day's backup.
    EXPECT_TRUE(QFileInfo::exists(
        QDir(dir.path()).filePath(QStringLiteral("数据备份/20261212/恢复前-090000-trfp.db"))));
    // The presence marker is taken again when the swapped data is reopened.
    ASSERT_NE(app.presence(), nullptr);
    EXPECT_TRUE(app.presence()->isHeld());
}

TEST_F(DataSwapTest, AFailureAfterTheSwapBringsTheOldDataBack) {
    // Injects a failure that strikes after the files have been swapped, forcing the path that puts
    // the old data back.
    Restore::setFailureAfterSwap(QStringLiteral("模拟的故障"));
    requestRestore();
    // Runs the queued swap synchronously instead of waiting for the event loop.
    app.carryOutDataSwap();
    // The message must carry both the injected failure text and the notice that the original data
    // was restored; the success text must never appear.
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("模拟的故障")))
        << dialogs.lastText().toStdString();
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("原来的数据已经恢复")));
    EXPECT_FALSE(dialogs.texts().contains(QStringLiteral("数据恢复完毕!")));
    // The live data, not the copy, is open again, and the window and user survive the failed swap.
    EXPECT_TRUE(has(QStringLiteral("后来的客户")));
    EXPECT_FALSE(has(QStringLiteral("备份客户")));
    EXPECT_NE(app.mainWindow(), nullptr);
    EXPECT_EQ(app.context()->session.userName, QStringLiteral("Admin"));
}

// An initialisation clears the notes and the number counter; the entry page must show the first
// number again and the customer tree must keep only its root.
TEST_F(DataSwapTest, AnInitialisationOpensTheClearedDataWithTheRootNodeAndTheFirstNumber) {
    MainWindow* main = app.mainWindow();
    // Records the first note number so the reset can be compared against it after the
    // initialisation.
    const QString firstNumber = main->entryPage()->shownNumber();
    db().exec(QStringLiteral("INSERT INTO shd (送货单号, 客户名称) VALUES ('X1', '后来的客户')"));
    // Moves the counter to 57 so the shown number visibly differs from the first one before the
    // initialisation.
    db().exec(QStringLiteral("UPDATE djno SET 送货单号 = 57"));
    main->showNextNumber();
    ASSERT_NE(main->entryPage()->shownNumber(), firstNumber);

    // Scripts a yes to the confirmation question that runSystemInitialisation asks first.
    dialogs.answerNext(true);
    // Asks the question, then queues the clearing swap; QTRY_VERIFY below waits for the loop to
    // carry it out.
    runSystemInitialisation(main, *app.context(), *main, app.dataSwaps());
    EXPECT_EQ(dialogs.messages().first().text,
              QStringLiteral("您是否确定要进行系统初始化操作，初始化后资料将被清除?"));
    QTRY_VERIFY(!app.dataSwaps().pending());
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("系统已初始化！"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM shd")).toInt(), 0);
    EXPECT_EQ(app.mainWindow()->entryPage()->shownNumber(), firstNumber);
    QTreeWidget* tree = app.mainWindow()->customerTree()->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    // Exactly one top-level item, the 客户名称 root, with no customer children left.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("客户名称"));
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0);
    // The clerk is on the entry page, as before the question.
    EXPECT_EQ(app.mainWindow()->pages()->currentWidget()->objectName(), QStringLiteral("p2"));
}

// Repeats the restore against a database server, where the copy is a dump and the restore window
// requests the swap.
TEST(ServerRestore, TheWindowAndTheProgramSwitchToTheRestoredDatabase) {
    // Skipped when no test server is configured.
    if (!TempDb::onServer())
        GTEST_SKIP() << "needs the test server";
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
    QTemporaryDir dir;
    QTemporaryDir copies;
    ScriptedDialogs dialogs;
    TempDb t;
    // The connection string is taken before the temporary handle is closed; the application then
    // connects with it through --server.
    const QString conninfo = t.address().connInfo();
    t.close();
    {
        Application app;
        ASSERT_TRUE(app.start({QStringLiteral("trfp"), QStringLiteral("--data-dir"), dir.path(),
                               QStringLiteral("--server"), conninfo},
                              QString()));
        ASSERT_TRUE(app.loginAs(QStringLiteral("Admin"), QString(), AppInfo::modePro()));
        Db* db = &app.context()->db;
        db->exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('备份客户')"));
        ASSERT_EQ(Backup::copyDatabaseTo(*db, copies.path()), QString());
        db->exec(QStringLiteral("DELETE FROM cust WHERE 客户名称 = '备份客户'"));

        SjhfForm form(*app.context(), app.dataSwaps());
        // Scripts the file dialog's answer, which the click on fileButton then picks as the dump
        // to restore.
        dialogs.chooseNext(QDir(copies.path()).filePath(QStringLiteral("trfp.dump")));
        QTest::mouseClick(form.findChild<QAbstractButton*>(QStringLiteral("fileButton")), Qt::LeftButton);
        // Confirms the restore question; form.restore() then only queues the swap, and the assert
        // shows the last message if it did not.
        dialogs.answerNext(true);
        form.restore();
        ASSERT_TRUE(app.dataSwaps().pending()) << dialogs.lastText().toStdString();
        // The data it replaces was dumped first.
        EXPECT_TRUE(QFileInfo::exists(
            QDir(dir.path()).filePath(QStringLiteral("数据备份/20261212/恢复前-090000-trfp.dump"))));
        QTRY_VERIFY(!app.dataSwaps().pending());
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据恢复完毕!"));
        // Re-reads the database from the context because the swap reopens the connection.
        db = &app.context()->db;
        // The program must reconnect to the same server database, which now holds the restored
        // customer.
        EXPECT_EQ(db->connection().databaseName(), t.address().database);
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM cust WHERE 客户名称 = '备份客户'")).toInt(),
                  1);
    }
    Clock::clearFixed();
}
