#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "admin/backup.h"
#include "admin/restore.h"
#include "app/app_info.h"
#include "app/application.h"
#include "app/main_window.h"
#include "data/app_context.h"
#include "platform/clock.h"
#include "platform/data_files.h"
#include "platform/workstation_presence.h"
#include "support/scripted_dialogs.h"

namespace {

class DataSwapTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
        ASSERT_TRUE(app.start({QStringLiteral("trfp"), QStringLiteral("--data-dir"), dir.path()}, QString()));
        ASSERT_TRUE(app.loginAs(QStringLiteral("Admin"), QString(), AppInfo::modeJxc()));
        // A copy holding "备份客户", and the data going on with "后来的客户".
        db().exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('备份客户')"));
        ASSERT_EQ(Backup::copyDatabaseTo(db(), copies.path()), QString());
        db().exec(QStringLiteral("DELETE FROM cust WHERE 客户名称 = '备份客户'"));
        db().exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('后来的客户')"));
    }
    void TearDown() override {
        Restore::setFailureAfterSwap(QString());
        Clock::clearFixed();
    }
    Db& db() { return app.context()->db; }
    bool has(const QString& customer) {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM cust WHERE 客户名称 = :n"),
                           {{QStringLiteral("n"), customer}})
                   .toInt() > 0;
    }
    // The restore as the window leaves it: the checked copy staged, the swap requested.
    void requestRestore() {
        const QString live = DataFiles::database(dir.path());
        const Restore::Staged s =
            Restore::stageDataFile(QDir(copies.path()).filePath(QStringLiteral("trfp.db")), live);
        ASSERT_EQ(s.error, QString());
        app.dataSwaps().request(Restore::fileSwap(
            s.file, live, Restore::keptCopyPath(dir.path(), QStringLiteral("恢复前"), Clock::now(), QStringLiteral("trfp.db"))));
    }

    QTemporaryDir dir;
    QTemporaryDir copies;
    ScriptedDialogs dialogs;
    Application app;
};

} // namespace

TEST_F(DataSwapTest, TheRestoredDataIsOpenedAgainForTheSameUser) {
    MainWindow* before = app.mainWindow();
    requestRestore();
    // The swap waits for the program's own loop.
    QTRY_VERIFY(!app.dataSwaps().pending());
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据恢复完毕!"));
    EXPECT_TRUE(has(QStringLiteral("备份客户")));
    EXPECT_FALSE(has(QStringLiteral("后来的客户")));
    ASSERT_NE(app.mainWindow(), nullptr);
    EXPECT_NE(app.mainWindow(), before);
    EXPECT_EQ(app.context()->session.userName, QStringLiteral("Admin"));
    EXPECT_EQ(app.mainWindow()->mode(), QStringLiteral("进销存"));
    // The data it replaced is kept beside the day's backup.
    EXPECT_TRUE(QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("数据备份/20261212/恢复前-090000-trfp.db"))));
    ASSERT_NE(app.presence(), nullptr);
    EXPECT_TRUE(app.presence()->isHeld());
}

TEST_F(DataSwapTest, AFailureAfterTheSwapBringsTheOldDataBack) {
    Restore::setFailureAfterSwap(QStringLiteral("模拟的故障"));
    requestRestore();
    app.carryOutDataSwap();
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("模拟的故障"))) << dialogs.lastText().toStdString();
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("原来的数据已经恢复")));
    EXPECT_FALSE(dialogs.texts().contains(QStringLiteral("数据恢复完毕!")));
    EXPECT_TRUE(has(QStringLiteral("后来的客户")));
    EXPECT_FALSE(has(QStringLiteral("备份客户")));
    EXPECT_NE(app.mainWindow(), nullptr);
    EXPECT_EQ(app.context()->session.userName, QStringLiteral("Admin"));
}
