/*
 * Tests the Application lifecycle on a temporary data folder: start, login through loginAs or the
 * login dialog, closing the main window, and starting again on the same folder. Closing after
 * login writes grid layouts to kvjxc.ini under the section given when each grid was attached. It
 * also copies the database into a backup folder named for the day. A later start restores those
 * layouts only at login. Other tests cover one running copy per data folder, the login dialog's
 * password check, the waybill page fed from the customer tree, demonstration data, and the weekday
 * names.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include "app/app_info.h"
#include "app/application.h"
#include "app/login_form.h"
#include "app/main_window.h"
#include "app/user_check.h"
#include "data/app_context.h"
#include "masterdata/customer_tree_panel.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "platform/grid_registry.h"
#include "platform/inifile.h"
#include "support/read_file.h"
#include "support/scripted_dialogs.h"
#include "waybills/waybill_page.h"
#include "waybills/waybill_records_page.h"
#include "waybills/waybill_windows.h"

namespace {

// Command line for Application::start. The demo flag adds --demo, which fills only a new database
// with demonstration data.
QStringList argsFor(const QString& folder, bool demo = false) {
    QStringList a{QStringLiteral("trfp"), QStringLiteral("--data-dir"), folder};
    if (demo)
        a << QStringLiteral("--demo");
    return a;
}

// A working-list grid as the entry page shows it, over a small in-memory model.
struct WorkingGrid {
    QStandardItemModel model{2, 3};
    // Parented to the main window, so Qt deletes the grid with that window. The model is a member
    // and dies with the WorkingGrid.
    DataGrid* grid;
    explicit WorkingGrid(QWidget* parent) {
        model.setHorizontalHeaderLabels(
            {QStringLiteral("商品编号"), QStringLiteral("名称"), QStringLiteral("数量")});
        grid = new DataGrid(parent);
        grid->setObjectName(QStringLiteral("hgrid"));
        // Coded widths are 120, 160 and 80. The layout test changes 数量 from 80 to 155.
        grid->setColumns({DataGridColumn{QStringLiteral("商品编号"), QStringLiteral("商品编号"), 120},
                          DataGridColumn{QStringLiteral("名称"), QStringLiteral("名称"), 160},
                          DataGridColumn{QStringLiteral("数量"), QStringLiteral("数量"), 80}});
        grid->setSourceModel(&model);
    }
};

// Width of the field's column in the grid's current layout, or -1 when the field has no column.
int widthOf(DataGrid* grid, const QString& field) {
    for (const ColumnLayout& c : grid->currentLayout().columns)
        if (c.field == field)
            return c.width;
    return -1;
}

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 0))); }
    void TearDown() override { Clock::clearFixed(); }
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
};

} // namespace

TEST_F(ApplicationTest, LoginShowsUserAndModeAndCloseSavesLayoutsAndBacksUp) {
    {
        Application app;
        ASSERT_TRUE(app.start(argsFor(dir.path()), QString()));
        WorkingGrid w(app.mainWindow());
        // The grid is attached under section h before login. The registry saves its layout when
        // the window closes and restores it at the next login.
        app.grids()->attach(w.grid, QStringLiteral("h"));
        ASSERT_TRUE(app.loginAs(QStringLiteral("Admin"), QString(), AppInfo::modeJxc()));

        MainWindow* main = app.mainWindow();
        // Mode modeJxc sets the window title and the mode 进销存. The status labels show the user
        // with his right and the weekday of the fixed date.
        EXPECT_TRUE(main->windowTitle().startsWith(QStringLiteral("Korvane进销存送货管理软件V3.9 ---")));
        EXPECT_EQ(main->mode(), QStringLiteral("进销存"));
        EXPECT_EQ(main->pzt(), QStringLiteral("dl"));
        EXPECT_EQ(main->findChild<QLabel*>(QStringLiteral("czyh"))->text(),
                  QStringLiteral("当前用户:Admin   权限:管理"));
        EXPECT_EQ(main->findChild<QLabel*>(QStringLiteral("wk"))->text(), QStringLiteral("星期六"));

        // A width changed after login is what closing must persist.
        w.grid->setColumnWidth(QStringLiteral("数量"), 155);
        main->close();
        // Closing must show no message; if one appears, the joined texts say which.
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    }
    IniFile ini(QDir(dir.path()).filePath(QStringLiteral("kvjxc.ini")));
    ASSERT_TRUE(ini.load());
    // The key is the grid's object name joined to the field, under the attach section.
    EXPECT_FALSE(ini.value(QStringLiteral("h"), QStringLiteral("hgrid.数量")).isEmpty());
    const QString copy = QDir(dir.path()).filePath(QStringLiteral("数据备份/20261212/trfp.db"));
    EXPECT_TRUE(QFile::exists(copy));

    // The changed width is back after the next start and login.
    Application again;
    ASSERT_TRUE(again.start(argsFor(dir.path()), QString()));
    WorkingGrid w(again.mainWindow());
    again.grids()->attach(w.grid, QStringLiteral("h"));
    // Before login the grid keeps its coded width. The saved 155 arrives only with login, in a
    // different mode from the one used when saving.
    EXPECT_EQ(widthOf(w.grid, QStringLiteral("数量")), 80);
    ASSERT_TRUE(again.loginAs(QStringLiteral("Admin"), QString(), AppInfo::modePro()));
    EXPECT_EQ(widthOf(w.grid, QStringLiteral("数量")), 155);
}

TEST_F(ApplicationTest, ASecondCopyIsRefusedAndTheFirstGoesOn) {
    Application first;
    ASSERT_TRUE(first.start(argsFor(dir.path()), QString()));
    ASSERT_TRUE(first.loginAs(QStringLiteral("Admin"), QString(), AppInfo::modePro()));

    Application second;
    // A second start on the same data folder returns false and shows one critical message. The
    // first copy keeps working with its database.
    EXPECT_FALSE(second.start(argsFor(dir.path()), QString()));
    ASSERT_EQ(dialogs.messages().size(), 1);
    const Dialogs::Message& m = dialogs.messages()[0];
    EXPECT_EQ(m.icon, Dialogs::Icon::Critical);
    EXPECT_EQ(m.caption, QStringLiteral("Korvane快递单打印软件V3.9专业版"));
    EXPECT_EQ(m.text, QStringLiteral(
                          "Korvane送货单打印软件V3.8专业版 已在运行中!\n请点击任务栏的软件图标打开软件。"));

    // The first copy still works with its database.
    first.context()->db.exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('仍可用')"));
    EXPECT_EQ(first.context()->db.scalar(QStringLiteral("SELECT COUNT(*) FROM cust")).toInt(), 1);

    // Another data folder is another installation.
    QTemporaryDir other;
    Application third;
    EXPECT_TRUE(third.start(argsFor(other.path()), QString()));
}

TEST_F(ApplicationTest, TheBackupHoldsTheSettingsChangedDuringTheRun) {
    Application app;
    ASSERT_TRUE(app.start(argsFor(dir.path()), QString()));
    ASSERT_TRUE(app.loginAs(QStringLiteral("Admin"), QString(), AppInfo::modePro()));
    // A setting changed after login is written before the copy is made, so the backup holds the
    // new name.
    app.context()->settings.setValue(QStringLiteral("中文名称"), QStringLiteral("关窗前改的名称"));
    app.mainWindow()->close();
    const QString copy = QDir(dir.path()).filePath(QStringLiteral("数据备份/20261212/trfp.db"));
    EXPECT_EQ(readFromFile(copy, QStringLiteral("SELECT 中文名称 FROM 销货单位")).toString(),
              QStringLiteral("关窗前改的名称"));
    // The backup time row is added to the live database after copying. The copy's bktime is
    // therefore empty, while the live row has a bk_path.
    EXPECT_EQ(readFromFile(copy, QStringLiteral("SELECT COUNT(*) FROM bktime")).toInt(),
              0); // recorded after the copy
    EXPECT_FALSE(
        app.context()->db.first(QStringLiteral("SELECT * FROM bktime")).isNull(QStringLiteral("bk_path")));
}

TEST_F(ApplicationTest, LeavingFromTheLoginDialogKeepsTheSavedLayouts) {
    const QString iniPath = QDir(dir.path()).filePath(QStringLiteral("kvjxc.ini"));
    {
        IniFile ini(iniPath);
        // A layout entry for hgrid.数量 saved before start. Its exact bytes are compared after the
        // dialog is left.
        ini.setValue(QStringLiteral("h"), QStringLiteral("hgrid.数量"), QStringLiteral("2,155,0,1,0,0,0"));
        ASSERT_TRUE(ini.save());
    }
    QFile f(iniPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    Application app;
    ASSERT_TRUE(app.start(argsFor(dir.path()), QString()));
    WorkingGrid w(app.mainWindow());
    app.grids()->attach(w.grid, QStringLiteral("h"));
    // The hook clicks the dialog's BitBtn2 and returns whatever result that click set on the
    // dialog.
    dialogs.onModal([](QDialog* d) {
        auto* quit = d->findChild<QPushButton*>(QStringLiteral("BitBtn2"));
        quit->click();
        return d->result();
    });
    // Leaving from the login dialog returns false. With no login, no layout was loaded and none is
    // written back, so the file is unchanged.
    EXPECT_FALSE(app.runLoginDialog());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(ApplicationTest, TheLoginDialogChecksAndLogsIn) {
    Application app;
    ASSERT_TRUE(app.start(argsFor(dir.path()), QString()));
    app.context()->db.exec(
        QStringLiteral("INSERT INTO usertable (用户, 密码, 权限) VALUES ('会计', :p, '财务')"),
        {{QStringLiteral("p"), storedPasswordFor(QStringLiteral("1234"))}});
    // The hook drives the dialog itself. Showing it loads the user list, a wrong password shows a
    // message and leaves the dialog open as Rejected, and the right password accepts it.
    dialogs.onModal([&](QDialog* d) {
        auto* uid = d->findChild<QComboBox*>(QStringLiteral("UID"));
        auto* pass = d->findChild<QLineEdit*>(QStringLiteral("upass"));
        auto* express = d->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
        d->show();
        EXPECT_EQ(uid->currentText(), QStringLiteral("Admin"));
        EXPECT_EQ(uid->count(), 2); // the user list is read when the dialog shows
        uid->setEditText(QStringLiteral("会计"));
        QTest::keyClicks(pass, QStringLiteral("123"));
        express->click();
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("密码不正确,请重新输入!"));
        // Either the password box holds focus, or the dialog is not the active window and focus
        // cannot be checked.
        EXPECT_TRUE(pass->hasFocus() || !d->isActiveWindow());
        EXPECT_EQ(d->result(), QDialog::Rejected);
        pass->clear();
        QTest::keyClicks(pass, QStringLiteral("1234"));
        express->click();
        return d->result();
    });
    ASSERT_TRUE(app.runLoginDialog());
    EXPECT_EQ(app.context()->session.userName, QStringLiteral("会计"));
    EXPECT_EQ(app.context()->session.right(), QStringLiteral("财务"));
    // This login ends in mode 快递单 with the matching window title.
    EXPECT_EQ(app.mainWindow()->mode(), QStringLiteral("快递单"));
    EXPECT_TRUE(app.mainWindow()->windowTitle().startsWith(QStringLiteral("Korvane快递单打印软件V3.9 ---")));
    // The only message is the wrong-password warning, captioned 信息.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].caption, QStringLiteral("信息"));
    EXPECT_EQ(dialogs.messages()[0].icon, Dialogs::Icon::Warning);
}

// The waybill pages get their content, and a customer chosen in the tree reaches the waybill.
TEST_F(ApplicationTest, TheWaybillPagesFollowTheCustomerTree) {
    Application app;
    ASSERT_TRUE(app.start(argsFor(dir.path()), QString()));
    MainWindow* main = app.mainWindow();
    WaybillPage* page = waybillPage(*main);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(waybillRecordsPage(*main), nullptr);
    Db& db = app.context()->db;
    // A customer with a contact and a courier. psid is the id that the tree emits when the
    // customer is chosen.
    db.exec(QStringLiteral("INSERT INTO cust (客户名称, 联系人, 快递) VALUES ('快递客户', '张三', '中通')"));
    const qint64 psid =
        db.scalar(QStringLiteral("SELECT psid FROM cust WHERE 客户名称 = '快递客户'")).toLongLong();
    main->changeMode(QStringLiteral("快递单"));
    main->show();
    main->showPage(QStringLiteral("kddy"));
    ASSERT_TRUE(page->isVisible());
    // Choosing the customer sets the page's courier and fills the boxes sgs and slx from the
    // customer row.
    Q_EMIT main->customerTree()->customerActivated(psid);
    EXPECT_EQ(page->currentCourier(), QStringLiteral("中通"));
    EXPECT_EQ(page->findChild<QLineEdit*>(QStringLiteral("sgs"))->text(), QStringLiteral("快递客户"));
    EXPECT_EQ(page->findChild<QLineEdit*>(QStringLiteral("slx"))->text(), QStringLiteral("张三"));
    main->close();
}

TEST_F(ApplicationTest, TheDemonstrationFirmFillsANewDatabaseOnly) {
    {
        Application app;
        // The first --demo start on an empty folder adds two top-level customers, at least four
        // customers below them, at least twenty products, and a firm name.
        ASSERT_TRUE(app.start(argsFor(dir.path(), true), QString()));
        Db& db = app.context()->db;
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM cust WHERE fatherid = 0")).toInt(), 2);
        EXPECT_GE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM cust WHERE fatherid <> 0")).toInt(), 4);
        EXPECT_GE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM cp")).toInt(), 20);
        EXPECT_FALSE(app.context()->settings.text(QStringLiteral("中文名称")).isEmpty());
        db.exec(QStringLiteral("DELETE FROM cp"));
    }
    Application again;
    ASSERT_TRUE(again.start(argsFor(dir.path(), true), QString()));
    // After the products were deleted, a second --demo start on the same database adds none back,
    // so demonstration data goes only into a new database.
    EXPECT_EQ(again.context()->db.scalar(QStringLiteral("SELECT COUNT(*) FROM cp")).toInt(), 0);
}

TEST(Weekday, NamesEveryDay) {
    const char* const names[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期天"};
    // weekdayText takes 1 for 星期一 through 7 for 星期天, the numbering of QDate::dayOfWeek.
    for (int d = 1; d <= 7; ++d)
        EXPECT_EQ(weekdayText(d), QString::fromUtf8(names[d - 1]));
}
