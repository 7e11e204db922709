/*
 * Tests the administration windows reached through a fully started Application. These are the main
 * window's launchers, the user window EpassForm, the interface-settings window SetlmForm, and how
 * saved interface settings retitle, show and hide grid columns and labels. The fixture starts the
 * application on a temporary data folder with a fixed clock, and the tests log in through loginAs.
 * ScriptedDialogs records the messages and runs a callback for each modal dialog. The fixture's
 * members are built in declaration order, so the folder and the dialog recorder exist before the
 * Application and outlive it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include "admin/epass_form.h"
#include "admin/interface_settings.h"
#include "admin/setlm_form.h"
#include "app/app_info.h"
#include "app/application.h"
#include "app/main_window.h"
#include "data/app_context.h"
#include "data/db.h"
#include "data/pending_rows_model.h"
#include "delivery/entry_page.h"
#include "delivery/xzcp_form.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "printing/records_page.h"
#include "printing/shdxg_form.h"
#include "support/scripted_dialogs.h"

namespace {

class AdminWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixed time so the run does not depend on the real clock. TearDown frees it again so
        // later tests use the real clock.
        Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
        // start takes command-line style arguments. --data-dir points the database and the
        // settings at the temporary folder, and a false result stops the test before any login.
        ASSERT_TRUE(app.start({QStringLiteral("trfp"), QStringLiteral("--data-dir"), dir.path()}, QString()));
    }
    void TearDown() override { Clock::clearFixed(); }

    Db& db() { return app.context()->db; }
    MainWindow* main() { return app.mainWindow(); }
    // Logs in with an empty password in mode AppInfo::modePro(). Admin has no password in a new
    // database.
    void login(const QString& user = QStringLiteral("Admin")) {
        ASSERT_TRUE(app.loginAs(user, QString(), AppInfo::modePro()));
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    Application app;
};

} // namespace

TEST_F(AdminWindowsTest, TheLaunchersOpenTheUserWindowOnceAndTheSettingsWindowModally) {
    login();
    // Both launcher ids lead to the user window. The second launch reuses the existing one, so
    // exactly one EpassForm exists, and it is visible and not modal.
    for (const char* id : {"B9", "yh"}) {
        main()->launch(QString::fromUtf8(id));
        EXPECT_TRUE(dialogs.messages().isEmpty()) << id;
    }
    const QList<EpassForm*> forms = main()->findChildren<EpassForm*>(QStringLiteral("epassForm"));
    ASSERT_EQ(forms.size(), 1);
    EXPECT_TRUE(forms[0]->isVisible());
    EXPECT_FALSE(forms[0]->isModal());

    QString modal;
    // The hook receives each modal dialog and returns its result. Rejecting the dialog lets launch
    // return once the test has noted which window was shown modally.
    dialogs.onModal([&](QDialog* d) {
        modal = d->objectName();
        return int(QDialog::Rejected);
    });
    main()->launch(QStringLiteral("B11"));
    EXPECT_EQ(modal, QStringLiteral("setlm_Form"));
    // Admin holds 管理, so B11 opens without a refusal message.
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(AdminWindowsTest, TheRightReadAtLoginStaysWhateverIsSavedForTheUser) {
    // A second administrator lets SaveUsers accept Admin's demotion.
    db().exec(QStringLiteral("INSERT INTO usertable (用户, 权限) VALUES ('老板', '管理')"));
    login();
    main()->launch(QStringLiteral("B9"));
    auto* form = main()->findChild<EpassForm*>(QStringLiteral("epassForm"));
    ASSERT_TRUE(form);
    PendingRowsModel* list = form->model();
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->value(r, QStringLiteral("用户")).toString() == QLatin1String("Admin"))
            list->setValue(r, QStringLiteral("权限"), QStringLiteral("操作"));
    ASSERT_TRUE(form->save());
    dialogs.clear();
    main()->launch(QStringLiteral("B11"));
    // The session keeps the right read at login. B11 still opens after Admin's stored right has
    // become 操作.
    EXPECT_TRUE(dialogs.messages().isEmpty()); // still "管理" until the next login
}

TEST_F(AdminWindowsTest, LoginSavingAndTheChooserApplyTheCustomisation) {
    // The new database's row: the price titled 单价 and shown; 散数 hidden.
    login();
    DataGrid* hgrid = main()->grid(QStringLiteral("hgrid"));
    ASSERT_TRUE(hgrid);
    EXPECT_EQ(hgrid->titleOf(QStringLiteral("售价")), QStringLiteral("单价"));
    EXPECT_TRUE(hgrid->isColumnVisible(QStringLiteral("售价")));
    EXPECT_FALSE(hgrid->isColumnVisible(QStringLiteral("散数")));
    // Labels take their text from the same settings as the grid titles.
    EXPECT_EQ(main()->findChild<QLabel*>(QStringLiteral("llxdh"))->text(), QStringLiteral("电话"));
    EXPECT_EQ(main()->findChild<QLabel*>(QStringLiteral("sskfs"))->text(), QStringLiteral("付款方式"));
    DataGrid* cpgrid = main()->grid(QStringLiteral("cpgrid"));
    ASSERT_TRUE(cpgrid);
    EXPECT_EQ(cpgrid->titleOf(QStringLiteral("售价")), QStringLiteral("单价"));

    // "确定 &T" of the settings window applies at once.
    dialogs.onModal([](QDialog* d) {
        auto* form = qobject_cast<SetlmForm*>(d);
        if (!form)
            return int(QDialog::Rejected);
        form->nameEdit(QStringLiteral("散数s"))->setText(QStringLiteral("零数"));
        form->showBox(QStringLiteral("散数"))->setChecked(true);
        form->nameEdit(QStringLiteral("联系电话"))->setText(QStringLiteral("座机"));
        form->confirm();
        return int(QDialog::Accepted);
    });
    main()->launch(QStringLiteral("B11"));
    // The main grid and the label change without a new login.
    EXPECT_EQ(hgrid->titleOf(QStringLiteral("散数")), QStringLiteral("零数"));
    EXPECT_TRUE(hgrid->isColumnVisible(QStringLiteral("散数")));
    EXPECT_EQ(main()->findChild<QLabel*>(QStringLiteral("llxdh"))->text(), QStringLiteral("座机"));

    // Each opening of the chooser applies the settings as they now stand.
    XzcpForm* chooser = main()->entryPage()->productChooser();
    // Settings saved directly, without the window. The chooser applies them when prepare runs, and
    // afterwards the main grid shows the new title as well.
    InterfaceSettings::SaveSettings(
        db(), {{QStringLiteral("颜色"), true}, {QStringLiteral("颜色s"), QStringLiteral("色号")}});
    chooser->prepare(QStringLiteral("shd"));
    EXPECT_TRUE(chooser->grid()->isColumnVisible(QStringLiteral("颜色")));
    EXPECT_EQ(chooser->grid()->titleOf(QStringLiteral("颜色")), QStringLiteral("色号"));
    EXPECT_EQ(hgrid->titleOf(QStringLiteral("颜色")), QStringLiteral("色号"));
}

TEST_F(AdminWindowsTest, TheProductWindowMadeAfterLoginIsCustomised) {
    login();
    // Settings saved after login still reach the product window, because B6 builds it at launch.
    InterfaceSettings::SaveSettings(
        db(), {{QStringLiteral("产地"), true}, {QStringLiteral("产地s"), QStringLiteral("品牌")}});
    main()->launch(QStringLiteral("B6")); // made now, shown modally (rejected here)
    DataGrid* spgrid = nullptr;
    // More than one grid may be named spgrid, so the one inside the window cpForm is picked.
    for (DataGrid* g : main()->findChildren<DataGrid*>(QStringLiteral("spgrid")))
        if (g->window()->objectName() == QLatin1String("cpForm"))
            spgrid = g;
    ASSERT_TRUE(spgrid);
    EXPECT_EQ(spgrid->titleOf(QStringLiteral("产地")), QStringLiteral("品牌"));
    EXPECT_TRUE(spgrid->isColumnVisible(QStringLiteral("产地")));
    // A column not named in the saved settings keeps its default, and 类别 is hidden.
    EXPECT_FALSE(spgrid->isColumnVisible(QStringLiteral("类别")));
}

TEST_F(AdminWindowsTest, TheRecordEditorMadeAfterLoginIsCustomised) {
    // One record for the records page to list and edit. 日期 holds text, while 日期2 is bound as a
    // QDateTime.
    db().exec(
        QStringLiteral(
            "INSERT INTO shd (送货单号, 日期, 日期2, 客户名称, 状态) VALUES ('A0001', '2026年12月12日', "
            ":d, '甲公司', '未打印')"),
        {{QStringLiteral("d"), QDateTime(QDate(2026, 12, 12), QTime(9, 0))}});
    login();
    InterfaceSettings::SaveSettings(
        db(), {{QStringLiteral("散数"), true}, {QStringLiteral("散数s"), QStringLiteral("零数")}});
    auto* page = main()->findChild<RecordsPage*>();
    ASSERT_TRUE(page);
    // All records are listed before selectNumber looks for A0001.
    page->showAll();
    ASSERT_TRUE(page->selectNumber(QStringLiteral("A0001")));
    page->editCurrent(); // the editor is made now, shown modally (rejected here)
    auto* editor = main()->findChild<ShdxgForm*>(QStringLiteral("ShdxgForm"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->grid()->titleOf(QStringLiteral("散数")), QStringLiteral("零数"));
    EXPECT_TRUE(editor->grid()->isColumnVisible(QStringLiteral("散数")));
    EXPECT_EQ(editor->grid()->titleOf(QStringLiteral("售价")), QStringLiteral("单价"));
    // Columns not in the saved settings keep their defaults: 售价 is titled 单价 and 税率 is hidden.
    EXPECT_FALSE(editor->grid()->isColumnVisible(QStringLiteral("税率")));
}

TEST_F(AdminWindowsTest, Screenshot) {
    const QByteArray out = qgetenv("TRFP_SHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "set TRFP_SHOTS to a folder to write screenshots";
    // Settings are saved before login, so the main window shows the customised titles from the
    // start.
    InterfaceSettings::SaveSettings(db(), {{QStringLiteral("联系电话"), QStringLiteral("座机号码")},
                                           {QStringLiteral("送货车牌"), QStringLiteral("车号")},
                                           {QStringLiteral("颜色"), true},
                                           {QStringLiteral("颜色s"), QStringLiteral("色号")}});
    login();
    main()->resize(1280, 760);
    main()->show();
    for (const char* page : {"p2", "p3"}) {
        main()->showPage(QString::fromUtf8(page));
        // Events are processed before each grab so the newly shown page appears in the image.
        QApplication::processEvents();
        main()->grab().save(QDir(QString::fromLocal8Bit(out))
                                .filePath(QStringLiteral("customised_%1.png").arg(QString::fromUtf8(page))));
    }
}
