/*
 * Tests the main window: the right check behind each launcher, mode-dependent tiles, pages and
 * toolbar, the page and date restored on reactivation, menus, status bar, panels, tab-key
 * navigation, Chinese localisation and layout at small screen sizes. The fixture starts the
 * application in a temporary data folder with a fixed clock and adds users whose rights are 财务,
 * 操作, empty and null. Most tests log in through `login()`. `FreshWindow` exposes the fixture so
 * one test can start a separate program for each case.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/app_info.h"
#include "app/application.h"
#include "app/help_actions.h"
#include "app/main_window.h"
#include "app/rights.h"
#include "app/start_page.h"
#include "app/user_check.h"
#include "data/app_context.h"
#include "data/db.h"
#include "delivery/entry_page.h"
#include "delivery/xzcp_form.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "support/scripted_dialogs.h"

namespace {

// The notice an admitted launch shows when no window is registered for it; tests use it to tell an
// admitted launch from a refused one.
const QString kInDevelopment = QStringLiteral("此功能尚在开发中。");

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
        ASSERT_TRUE(app.start({QStringLiteral("trfp"), QStringLiteral("--data-dir"), dir.path()}, QString()));
        Db& db = app.context()->db;
        // Inserts u_财务, u_操作 and u_ (empty right); the next statement adds u_null, whose right
        // column is left unset.
        for (const char* right : {"财务", "操作", ""})
            db.exec(QStringLiteral("INSERT INTO usertable (用户, 权限) VALUES (:u, :r)"),
                    {{QStringLiteral("u"), QStringLiteral("u_") + QString::fromUtf8(right)},
                     {QStringLiteral("r"), QString::fromUtf8(right)}});
        db.exec(QStringLiteral("INSERT INTO usertable (用户) VALUES ('u_null')"));
    }
    void TearDown() override { Clock::clearFixed(); }

    // Logs in without a password, in the professional mode unless a mode is given.
    void login(const QString& user, const QString& mode = AppInfo::modePro()) {
        ASSERT_TRUE(app.loginAs(user, QString(), mode));
    }
    MainWindow* main() { return app.mainWindow(); }
    // The object name of the tab page in front, such as p1 or kddy.
    QString currentPage() { return main()->pages()->currentWidget()->objectName(); }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    Application app;
};

} // namespace

// rightAdmits compares whole strings: class None admits any right, A only 管理, and B 管理 or 财务. A
// trailing space, a longer word, an empty string or a null string is refused.
TEST(Rights, ExactComparison) {
    struct Case {
        const char* right;
        bool a, b;
    };
    const Case cases[] = {
        {"管理", true, true}, {"财务", false, true},   {"操作", false, false},
        {"", false, false},   {"管理 ", false, false}, {"财务员", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(rightAdmits(QString::fromUtf8(c.right), RightClass::None)) << c.right;
        EXPECT_EQ(rightAdmits(QString::fromUtf8(c.right), RightClass::A), c.a) << c.right;
        EXPECT_EQ(rightAdmits(QString::fromUtf8(c.right), RightClass::B), c.b) << c.right;
    }
    EXPECT_FALSE(rightAdmits(QString(), RightClass::B));
}

// Launches every entry under each right and checks the one message it shows: the in-development
// notice when admitted, or the entry's own refusal text.
TEST_F(MainWindowTest, EveryEntryRunsTheRightCheckWithItsExactMessage) {
    struct Case {
        const char* id;
        const char* admin; // what each right sees: "" = opens (here: the in-development notice)
        const char* finance;
        const char* operator_;
    };
    const char* dev = "此功能尚在开发中。";
    const char* general = "您没有权限使用此功能！";
    const char* goods = "管理权限才能打开产品资料！";
    const Case cases[] = {
        {"B2", dev, dev, general},
        {"Label24", dev, dev, general},
        {"B3", dev, dev, dev},
        {"B4", dev, dev, general},
        {"B5", dev, dev, dev},
        {"B6", dev, dev, goods},
        {"B7", dev, "管理权限用户才能打开客户资料!", "管理权限用户才能打开客户资料!"},
        {"kh", dev, "管理权限用户才能打开客户资料!", "管理权限用户才能打开客户资料!"},
        {"B8", dev, dev, dev},
        {"B9", dev, "管理权限用户才能打开用户管理!", "管理权限用户才能打开用户管理!"},
        {"yh", dev, "管理权限用户才能打开用户管理!", "管理权限用户才能打开用户管理!"},
        {"B10", dev, "管理权限用户才能打开系统设置!", "管理权限用户才能打开系统设置!"},
        {"xt", dev, "管理权限用户才能打开系统设置!", "管理权限用户才能打开系统设置!"},
        {"B11", dev, "管理权限才能打开界面设置!", "管理权限才能打开界面设置!"},
        {"B12", dev, dev, dev},
        {"B13", dev, dev, dev},
        {"dd", dev, dev, dev},
        {"jh", dev, dev, dev},
        {"B14", dev, dev, dev},
        {"bom", dev, dev, dev},
        {"B15", dev, dev, goods},
        {"ycl", dev, dev, goods},
        {"B16", dev, dev, dev},
        {"ycjh", dev, dev, dev},
        {"Image4", dev, dev, general},
        {"Label22", dev, dev, general},
        {"Label27", dev, dev, general},
        {"Image2", dev, dev, general},
        {"Label28", dev, dev, general},
        {"Label29", dev, dev, general},
        {"Label32", dev, dev, general},
        {"Label36", dev, dev, general},
        {"Label35", dev, dev, general},
        {"Label33", dev, dev, general},
        {"Label34", dev, dev, dev},
        {"sjl", dev, dev, dev},
        {"sjm", dev, dev, dev},
        {"cjl", dev, dev, dev},
        {"Label40", dev, dev, dev},
        {"Image1", dev, dev, dev},
    };
    // Maps each user to the expected column: 0 admin, 1 finance, 2 operator. Empty and null rights
    // fall in the operator column.
    const std::pair<const char*, int> users[] = {
        {"Admin", 0}, {"u_财务", 1}, {"u_操作", 2}, {"u_", 2}, {"u_null", 2}};
    for (const auto& [user, column] : users) {
        Application& a = app;
        // Swaps only the session's user, looked up through CheckUser, so the same window is
        // checked under each right without logging in again.
        a.context()->session.user = CheckUser(a.context()->db, QString::fromUtf8(user), QString()).user;
        for (const Case& c : cases) {
            // Cleared before each launch so every entry is judged by its own messages only.
            dialogs.clear();
            main()->launch(QString::fromUtf8(c.id));
            // Picks the expected text for this user's column; for example u_财务 on B7 expects the
            // customer-data refusal.
            const char* expected = column == 0 ? c.admin : column == 1 ? c.finance : c.operator_;
            // An admitted entry whose window exists opens it instead of the notice.
            if (QString::fromUtf8(expected) == kInDevelopment &&
                main()->isWindowRegistered(Launchers::find(QString::fromUtf8(c.id))->window)) {
                // An admitted entry with a registered window shows no message at all.
                EXPECT_TRUE(dialogs.messages().isEmpty()) << user << " " << c.id;
                continue;
            }
            ASSERT_EQ(dialogs.messages().size(), 1) << user << " " << c.id;
            const Dialogs::Message& m = dialogs.messages()[0];
            EXPECT_EQ(m.text, QString::fromUtf8(expected)) << user << " " << c.id;
            EXPECT_EQ(m.caption, QStringLiteral("信息"));
            // The notice uses the information icon, while every refusal uses the warning icon.
            EXPECT_EQ(m.icon, QString::fromUtf8(expected) == kInDevelopment ? Dialogs::Icon::Information
                                                                            : Dialogs::Icon::Warning);
        }
    }
}

// Under the finance right, B4 reaches its registered window once; B7 is refused, so its registered
// callback never runs and the count stays at 1.
TEST_F(MainWindowTest, ARegisteredWindowOpensAfterTheRightCheck) {
    login(QStringLiteral("u_财务"));
    int opened = 0;
    main()->registerWindow(QStringLiteral("SkForm"), [&] { ++opened; });
    main()->registerWindow(QStringLiteral("custForm"), [&] { ++opened; });
    main()->launch(QStringLiteral("B4"));
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    main()->launch(QStringLiteral("B7"));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("管理权限用户才能打开客户资料!"));
}

// Each row gives a control's visibility in the professional, jxc and BOM modes; every mode change
// also brings p1 to the front.
TEST_F(MainWindowTest, TilesPagesAndToolbarFollowTheMode) {
    login(QStringLiteral("Admin"));
    struct Expect {
        const char* name;
        bool pro, jxc, bom;
    };
    const Expect expects[] = {
        {"B1", true, true, true},    {"B5", false, true, true},     {"B13", false, true, true},
        {"B14", false, false, true}, {"B15", false, false, true},   {"B16", false, false, true},
        {"sjl", false, true, true},  {"cjl", false, true, true},    {"bom", false, false, true},
        {"ycl", false, false, true}, {"ycjh", false, false, true},  {"dd", false, true, true},
        {"jh", false, true, true},   {"xt", false, false, false},   {"yh", false, false, false},
        {"kh", false, false, false}, {"hlp", true, true, true},     {"tc", true, true, true},
        {"p1", true, true, true},    {"p2", true, true, true},      {"p3", true, true, true},
        {"p4", true, true, true},    {"kddy", false, false, false}, {"p6", false, false, false},
    };
    const std::pair<QString, int> modes[] = {
        {AppInfo::modePro(), 0}, {AppInfo::modeJxc(), 1}, {AppInfo::modeBom(), 2}};
    for (const auto& [mode, col] : modes) {
        main()->changeMode(mode);
        EXPECT_EQ(main()->mode(), mode);
        EXPECT_EQ(currentPage(), QStringLiteral("p1"));
        for (const Expect& e : expects) {
            const bool want = col == 0 ? e.pro : col == 1 ? e.jxc : e.bom;
            EXPECT_EQ(main()->isControlShown(QString::fromUtf8(e.name)), want)
                << mode.toStdString() << " " << e.name;
        }
    }
    // A mode change leaves the caption as the login set it.
    EXPECT_TRUE(main()->windowTitle().startsWith(QStringLiteral("Korvane送货单打印软件V3.9 专业版 ---")));

    // The express mode swaps the delivery pages p1–p4 for kddy and p6, brings kddy to the front
    // and hides bom, dd, jh and jkd.
    main()->changeMode(AppInfo::modeExpress());
    EXPECT_EQ(currentPage(), QStringLiteral("kddy"));
    for (const char* p : {"p1", "p2", "p3", "p4"})
        EXPECT_FALSE(main()->isControlShown(QString::fromUtf8(p))) << p;
    for (const char* shown : {"kddy", "p6", "xt", "yh", "kh", "hlp"})
        EXPECT_TRUE(main()->isControlShown(QString::fromUtf8(shown))) << shown;
    for (const char* hidden : {"bom", "dd", "jh", "jkd"})
        EXPECT_FALSE(main()->isControlShown(QString::fromUtf8(hidden))) << hidden;
    // Tiles keep what the delivery mode gave them.
    EXPECT_TRUE(main()->isControlShown(QStringLiteral("B14")));

    // Back in jxc, jkd is shown; checking the express box adds kddy and p6 beside p1–p4, and
    // unchecking it hides kddy again.
    main()->changeMode(AppInfo::modeJxc());
    EXPECT_TRUE(main()->isControlShown(QStringLiteral("jkd")));
    EXPECT_FALSE(main()->expressCheck()->isChecked());
    main()->expressCheck()->setChecked(true);
    for (const char* p : {"p1", "p2", "p3", "p4", "kddy", "p6"})
        EXPECT_TRUE(main()->isControlShown(QString::fromUtf8(p))) << p;
    main()->expressCheck()->setChecked(false);
    EXPECT_FALSE(main()->isControlShown(QStringLiteral("kddy")));
}

// Logging in straight into the express mode opens on kddy with p2 and jkd hidden, under the
// express caption.
TEST_F(MainWindowTest, TheExpressModeOpensOnTheWaybillPage) {
    login(QStringLiteral("Admin"), AppInfo::modeExpress());
    EXPECT_EQ(currentPage(), QStringLiteral("kddy"));
    EXPECT_FALSE(main()->isControlShown(QStringLiteral("p2")));
    EXPECT_FALSE(main()->isControlShown(QStringLiteral("jkd")));
    EXPECT_TRUE(main()->windowTitle().startsWith(QStringLiteral("Korvane快递单打印软件V3.9 ---")));
}

namespace {
// One run of the program per case, its insides open to the case.
struct FreshWindow : MainWindowTest {
    // Defined because gtest's TestBody is pure virtual; the cases construct this fixture by hand
    // and call SetUp and TearDown themselves.
    void TestBody() override {}
    using MainWindowTest::app;
    using MainWindowTest::currentPage;
    using MainWindowTest::login;
    using MainWindowTest::main;
    using MainWindowTest::SetUp;
    using MainWindowTest::TearDown;
};
} // namespace

// Each case starts a fresh program, logs in, performs the clerk's action and reactivates the
// window. It then checks which page is in front and which delivery date the kp field holds.
TEST(MainWindowReturn, TheStartPageAndTodaysDateComeBackOnlyWhenTheyShould) {
    const QDate today(2026, 12, 12), backDated(2026, 12, 1);
    struct Case {
        const char* name;
        std::function<void(FreshWindow&)> before; // what the clerk did before the window became active again
        const char* page;                         // the page in front afterwards
        QDate date;                               // the delivery date afterwards
    };
    const Case cases[] = {
        {"first activation after login", [](FreshWindow&) {}, "p1", today},
        {"a page opened from the toolbar", [](FreshWindow& t) { t.main()->launch(QStringLiteral("B1")); },
         "p2", today},
        {"a page chosen on its tab",
         [](FreshWindow& t) { t.main()->pages()->setCurrentWidget(t.main()->page(QStringLiteral("p3"))); },
         "p3", today},
        {"a window opened (and closed)",
         [](FreshWindow& t) {
             t.main()->launch(QStringLiteral("B12"));
             EXPECT_EQ(t.main()->pzt(), QString());
         },
         "p1", today},
        {"a message box closed while back-dated",
         [&](FreshWindow& t) {
             t.main()->launch(QStringLiteral("B1"));
             t.main()->entryPage()->setDeliveryDate(backDated);
         },
         "p2", backDated},
        {"a note saved while back-dated",
         [&](FreshWindow& t) {
             Db& db = t.app.context()->db;
             db.exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('甲公司')"));
             t.main()->launch(QStringLiteral("B1"));
             DeliveryEntryPage* p2 = t.main()->entryPage();
             ASSERT_TRUE(p2->setCurrentCustomerByName(QStringLiteral("甲公司")));
             db.exec(QStringLiteral("INSERT INTO cust_sp (客户名称, 商品编号, 数量, 售价, 金额) VALUES "
                                    "('甲公司', 'A1', 1, 5, 5)"));
             p2->setCurrentCustomerByName(QStringLiteral("甲公司"));
             p2->setDeliveryDate(backDated);
             ASSERT_TRUE(p2->saveNote());
             EXPECT_EQ(db.scalar(QStringLiteral("SELECT 日期 FROM shd")).toString(),
                       QStringLiteral("2026年12月01日"));
         },
         "p2", today},
        {"midnight passed while back-dated",
         [&](FreshWindow& t) {
             t.main()->launch(QStringLiteral("B1"));
             t.main()->entryPage()->setDeliveryDate(backDated);
             Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(0, 5)));
         },
         "p2", QDate(2026, 12, 13)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshWindow t;
        // SetUp and TearDown are called by hand; TearDown also clears the clock that the midnight
        // case moved.
        t.SetUp();
        t.login(QStringLiteral("Admin"));
        EXPECT_EQ(t.currentPage(), QStringLiteral("p1"));
        c.before(t);
        t.main()->formActivate();
        EXPECT_EQ(t.currentPage(), QString::fromUtf8(c.page));
        EXPECT_EQ(t.main()->entryPage()->findChild<QDateEdit*>(QStringLiteral("kp"))->date(), c.date);
        t.TearDown();
    }
}

// The workflow menu holds 17 entries, with a blank entry at index 4; the mode menu lists four
// modes; the help menu holds help, a separator, the calculator and the about entry.
TEST_F(MainWindowTest, MenusHoldTheirEntries) {
    login(QStringLiteral("Admin"));
    const QList<QAction*> lc = main()->workflowMenu()->actions();
    ASSERT_EQ(lc.size(), 17);
    EXPECT_EQ(lc[0]->text(),
              QStringLiteral("快捷3步： &①建立客户 --> ②打印送货单 --> ③打印客户对账单(月结单)"));
    EXPECT_EQ(lc[4]->text(), QStringLiteral(" "));
    EXPECT_EQ(
        lc[16]->text(),
        QStringLiteral(
            "&快递单版本： "
            "简单快捷，自动记忆打印设置，自由增加模版，支持各种快递单打印。可以和其它软件版本一起使用。"));
    QStringList modes;
    for (QAction* a : main()->modeMenu()->actions())
        modes << a->text();
    EXPECT_EQ(modes, QStringList({QStringLiteral("送货单 专业版"), QStringLiteral("送货单 进销存版"),
                                  QStringLiteral("送货单 生产BOM版"), QStringLiteral("快递单版")}));
    QStringList help;
    for (QAction* a : main()->helpMenu()->actions())
        help << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(help, QStringList({QStringLiteral("帮助"), QStringLiteral("-"), QStringLiteral("计算器"),
                                 QStringLiteral("关于")}));

    // "关于" shows the about window modally.
    QString aboutTitle;
    // Intercepts the modal about window, records its title and returns 0 (QDialog::Rejected)
    // instead of showing it.
    dialogs.onModal([&](QDialog* d) {
        aboutTitle = d->windowTitle();
        return 0;
    });
    // Index 3 is 关于, because the separator takes index 1.
    main()->helpMenu()->actions()[3]->trigger();
    EXPECT_EQ(aboutTitle, QStringLiteral("关于"));

    // The help document is our own, written into the data folder.
    const QString helpFile = HelpActions::helpDocumentPath(dir.path());
    QFile f(helpFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("快捷3步")));
}

TEST_F(MainWindowTest, StatusBarAndStartPicture) {
    // Points the background setting at a missing file before login, so loading it at start fails.
    app.context()->settings.setValue(QStringLiteral("更换背景"),
                                     QDir(dir.path()).filePath(QStringLiteral("missing.png")));
    login(QStringLiteral("u_操作"));
    // The status bar shows the user and, when there is one, the right: 当前用户:u_操作   权限:操作.
    EXPECT_EQ(main()->findChild<QLabel*>(QStringLiteral("czyh"))->text(),
              QStringLiteral("当前用户:u_操作   权限:操作"));
    // A picture this workstation cannot load is skipped quietly at start; the built-in one stays.
    EXPECT_FALSE(main()->startPage()->hasCustomPicture());
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.texts().join(QLatin1Char('\n')).toStdString();

    // A 40×30 red picture saved as a real file; applyBackground loads it and the start page then
    // reports a custom picture.
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString picture = QDir(dir.path()).filePath(QStringLiteral("背景.png"));
    ASSERT_TRUE(img.save(picture));
    app.context()->settings.setValue(QStringLiteral("更换背景"), picture);
    EXPECT_TRUE(main()->applyBackground());
    EXPECT_TRUE(main()->startPage()->hasCustomPicture());

    // A user without a right shows no right in the status bar.
    Application other;
    QTemporaryDir d2;
    ASSERT_TRUE(other.start({QStringLiteral("trfp"), QStringLiteral("--data-dir"), d2.path()}, QString()));
    other.context()->db.exec(QStringLiteral("INSERT INTO usertable (用户) VALUES ('无权限')"));
    ASSERT_TRUE(other.loginAs(QStringLiteral("无权限"), QString(), AppInfo::modePro()));
    EXPECT_EQ(other.mainWindow()->findChild<QLabel*>(QStringLiteral("czyh"))->text(),
              QStringLiteral("当前用户:无权限"));
}

// The setting 显示列表 works inverted: true hides the customer panel and false shows it, after
// applyPanels re-reads it.
TEST_F(MainWindowTest, TheCustomerPanelFollowsTheSetting) {
    app.context()->settings.setValue(QStringLiteral("显示列表"), true);
    login(QStringLiteral("Admin"));
    EXPECT_TRUE(main()->customerPanel()->isHidden());
    app.context()->settings.setValue(QStringLiteral("显示列表"), false);
    main()->applyPanels();
    EXPECT_FALSE(main()->customerPanel()->isHidden());
}

// For hide true and then false, the xt entry opens the maximised settings window; the handler
// flips the checkbox and presses OK. The panel must change at once, and 销货单位 must store the new
// value.
TEST_F(MainWindowTest, TheSettingsWindowHidesAndShowsTheCustomerTreeAtOnce) {
    login(QStringLiteral("Admin"));
    ASSERT_FALSE(main()->customerPanel()->isHidden());
    for (const bool hide : {true, false}) {
        bool shown = false;
        dialogs.onModal([&](QDialog* d) {
            shown = d->objectName() == QLatin1String("xhdwform");
            EXPECT_TRUE(d->windowState() & Qt::WindowMaximized);
            auto* box = d->findChild<QCheckBox*>(QStringLiteral("显示列表"));
            // Before the click the box shows the opposite of the state being set.
            EXPECT_NE(box->isChecked(), hide);
            box->click();
            d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
            return d->result();
        });
        main()->launch(QStringLiteral("xt"));
        EXPECT_TRUE(shown);
        EXPECT_EQ(main()->customerPanel()->isHidden(), hide);
        EXPECT_EQ(app.context()->db.scalar(QStringLiteral("SELECT 显示列表 FROM 销货单位")).toBool(), hide);
    }
    EXPECT_FALSE(dialogs.texts().contains(kInDevelopment));
}

// Triggers the mode entries from last to first, so the loop ends in the professional mode. Setting
// TRFP_SHOTS to a folder also saves a screenshot of each mode there.
TEST_F(MainWindowTest, TheModeMenuSwitchesModes) {
    login(QStringLiteral("Admin"));
    const QList<QAction*> entries = main()->modeMenu()->actions();
    const QStringList modes = {AppInfo::modePro(), AppInfo::modeJxc(), AppInfo::modeBom(),
                               AppInfo::modeExpress()};
    const QByteArray out = qgetenv("TRFP_SHOTS");
    if (!out.isEmpty()) {
        main()->resize(1280, 760);
        main()->show();
    }
    for (int i = entries.size() - 1; i >= 0; --i) {
        entries[i]->trigger();
        EXPECT_EQ(main()->mode(), modes[i]);
        EXPECT_EQ(currentPage(),
                  modes[i] == AppInfo::modeExpress() ? QStringLiteral("kddy") : QStringLiteral("p1"));
        if (!out.isEmpty()) {
            QApplication::processEvents(); // let the toolbar lay itself out again
            main()->grab().save(
                QDir(QString::fromLocal8Bit(out)).filePath(QStringLiteral("mode_%1.png").arg(i)));
        }
    }
    // The caption stays as the login set it.
    EXPECT_TRUE(main()->windowTitle().startsWith(QStringLiteral("Korvane送货单打印软件V3.9 专业版 ---")));
}

// In the professional mode kddy and p6 are hidden, so Ctrl+Tab and Ctrl+PageDown wrap from p4 to
// p1 and the backward keys from p1 to p4.
TEST_F(MainWindowTest, TheKeyboardNeverReachesAPageTheModeHides) {
    login(QStringLiteral("Admin")); // kddy and p6 are hidden in this mode
    QTabWidget* pages = main()->pages();
    const struct {
        const char* from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* to;
    } cases[] = {
        {"p4", Qt::Key_Tab, Qt::ControlModifier, "p1"},
        {"p4", Qt::Key_PageDown, Qt::ControlModifier, "p1"},
        {"p1", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "p4"},
        {"p1", Qt::Key_PageUp, Qt::ControlModifier, "p4"},
        {"p2", Qt::Key_Tab, Qt::ControlModifier, "p3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        pages->setCurrentWidget(main()->page(QString::fromUtf8(c.from)));
        QTest::keyClick(pages, c.key, c.modifiers);
        EXPECT_EQ(currentPage(), QString::fromUtf8(c.to));
    }
}

// Qt's own buttons must carry Chinese text, the application display name must stay empty so
// nothing is added to captions, and the default locale must be Chinese.
TEST_F(MainWindowTest, QtsOwnDialogsSpeakChineseAndCaptionsStandAlone) {
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Open)->text(), QStringLiteral("打开"));
    // Nothing is appended to a window's caption by the desktop.
    EXPECT_TRUE(QGuiApplication::applicationDisplayName().isEmpty());
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
}

// Typing the pinyin ygs in the tree search and pressing Enter must choose 乙公司, bring p2 forward
// and focus the quick-entry field sp.
TEST_F(MainWindowTest, EnterInTheTreeSearchChoosesTheCustomerAndReadiesTheQuickEntry) {
    Db& db = app.context()->db;
    db.exec(QStringLiteral("INSERT INTO cust (客户名称, 拼音) VALUES ('甲公司', 'jgs'), ('乙公司', 'ygs')"));
    login(QStringLiteral("Admin"));
    main()->show();
    QApplication::setActiveWindow(main());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main()));
    auto* search = main()->findChild<QLineEdit*>(QStringLiteral("Lnode"));
    ASSERT_TRUE(search);
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("ygs"));
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(currentPage(), QStringLiteral("p2"));
    EXPECT_EQ(main()->entryPage()->currentCustomerName(), QStringLiteral("乙公司"));
    auto* quick = main()->entryPage()->findChild<QLineEdit*>(QStringLiteral("sp"));
    EXPECT_EQ(QApplication::focusWidget(), quick);

    // After a saved note the cursor is back in 快捷输入 for the next one.
    QTest::keyClicks(quick, QStringLiteral("A1"));
    QTest::keyClick(quick, Qt::Key_Return);
    // Focus is moved to the grid on purpose, so the save itself must return it to the quick-entry
    // field.
    main()->entryPage()->grid()->view()->setFocus();
    ASSERT_TRUE(main()->entryPage()->saveNote());
    EXPECT_EQ(QApplication::focusWidget(), quick);
}

TEST_F(MainWindowTest, TheEntryPageFitsTheScreensOfSmallOffices) {
    login(QStringLiteral("Admin"));
    main()->launch(QStringLiteral("B1"));
    DeliveryEntryPage* p2 = main()->entryPage();
    // True when the text fits the box with 4 pixels to spare inside its contents rectangle.
    const auto whole = [](QLineEdit* box, const QString& text) {
        return box->fontMetrics().horizontalAdvance(text) <= box->contentsRect().width() - 4;
    };
    // The window's inside on a maximised 1366×768 and 1024×768 desktop, below title and taskbar.
    for (const QSize size : {QSize(1366, 700), QSize(1024, 700)}) {
        SCOPED_TRACE(size.width());
        main()->resize(size);
        main()->show();
        QApplication::processEvents();
        // Each amount box must show a value as wide as -999999999999.99 in full at both widths.
        for (const char* name : {"sqje", "bcje", "bcsk", "ljqk"})
            EXPECT_TRUE(
                whole(p2->findChild<QLineEdit*>(QString::fromUtf8(name)), QStringLiteral("-999999999999.99")))
                << name;
        EXPECT_TRUE(
            whole(p2->findChild<QLineEdit*>(QStringLiteral("kpdate")), QStringLiteral("2026年12月31日")));
        // Only at 1366 pixels must the 金额 column's right edge lie within the grid's viewport.
        if (size.width() == 1366) {
            QTableView* view = p2->grid()->view();
            QHeaderView* header = view->horizontalHeader();
            int amount = -1;
            // Finds the 金额 column by its header text; if several match, the last one wins.
            for (int i = 0; i < header->count(); ++i)
                if (view->model()->headerData(i, Qt::Horizontal).toString() == QStringLiteral("金额"))
                    amount = i;
            ASSERT_GE(amount, 0);
            EXPECT_LE(header->sectionViewportPosition(amount) + header->sectionSize(amount),
                      view->viewport()->width());
        }
    }
}
