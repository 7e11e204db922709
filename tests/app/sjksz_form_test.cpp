/*
 * Exercises the database settings dialog SjkszForm and the places Application and LoginForm use
 * it: typing a server address, testing a connection, saving the choice to kvjxc.ini with the
 * password in a separate password file, migrating the file database onto an empty server, and
 * falling back from an unreachable server at start. Each test gets a fixed clock, a temporary data
 * folder holding the ini and the password file, and ScriptedDialogs that answer modal dialogs and
 * record message boxes. Steps that need a real test server return early or skip when
 * TempDb::onServer() is false, so offline runs check only the first part.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "app/app_info.h"
#include "app/application.h"
#include "app/login_form.h"
#include "app/sjksz_form.h"
#include "data/app_context.h"
#include "data/database_settings.h"
#include "data/db.h"
#include "data/open_database.h"
#include "platform/clock.h"
#include "support/scripted_dialogs.h"
#include "support/server_login.h"
#include "support/temp_db.h"

namespace {

// The expectation names the object, so a renamed or missing widget fails with its name; the
// pointer is still returned as found.
template <typename T> T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Types an address into the dialog's boxes.
void typeAddress(SjkszForm& f, const ServerAddress& a) {
    // Choosing the server option comes first because the form keeps the server boxes disabled
    // while the file is chosen.
    child<QRadioButton>(&f, "sjkfwq")->setChecked(true);
    child<QLineEdit>(&f, "fwq")->setText(a.host);
    child<QSpinBox>(&f, "dk")->setValue(a.port);
    child<QLineEdit>(&f, "sjk")->setText(a.database);
    child<QLineEdit>(&f, "yh")->setText(a.user);
    child<QLineEdit>(&f, "mm")->setText(a.password);
}

QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A server that answers nobody: nothing listens on this port of the loopback.
ServerAddress unreachable() {
    ServerAddress a;
    a.host = QStringLiteral("127.0.0.1");
    // Port 1 on loopback refuses at once, so the attempt fails before database or user are ever
    // checked; tests look for the host text in the message.
    a.port = 1;
    a.database = QStringLiteral("trfp");
    a.user = QStringLiteral("clerk");
    return a;
}

class DatabaseSettingsFormTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 0))); }
    void TearDown() override { Clock::clearFixed(); }
    QString iniFile() const { return dir.filePath(QStringLiteral("kvjxc.ini")); }
    QString passFile() const { return dir.filePath(QStringLiteral("pgpass")); }
    // The command line Application::start takes, pointed at the temporary folder; options such as
    // --server are appended after it.
    QStringList args(const QStringList& more = {}) const {
        return QStringList{QStringLiteral("trfp"), QStringLiteral("--data-dir"), dir.path()} + more;
    }

    QTemporaryDir dir;
    // Declared after dir on purpose: members are built in declaration order, and passFile() reads
    // dir.
    PasswordFileScope scope{passFile()};
    ScriptedDialogs dialogs;
};

} // namespace

TEST_F(DatabaseSettingsFormTest, TestConnectionSaysYesOrNoWithTheReason) {
    // The third argument is whether migration is allowed, as the cases of the migration test show.
    SjkszForm f(dir.path(), DatabaseChoice{}, false);
    EXPECT_EQ(f.objectName(), QStringLiteral("sjkszForm"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("数据库设置"));
    EXPECT_EQ(child<QLineEdit>(&f, "mm")->echoMode(), QLineEdit::Password);
    // On the file the server's boxes rest.
    EXPECT_FALSE(child<QLineEdit>(&f, "fwq")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&f, "csbtn")->isEnabled());

    typeAddress(f, unreachable());
    // The failure is reported in exactly one warning that names the host and the reason, not just
    // a return value.
    EXPECT_FALSE(f.testConnection());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].icon, Dialogs::Icon::Warning);
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("127.0.0.1"))) << dialogs.lastText().toStdString();
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("服务器没有响应")))
        << dialogs.lastText().toStdString();

    // A database name is needed before anything is tried.
    dialogs.clear();
    // With the database name empty the form refuses before connecting and prompts for the name.
    child<QLineEdit>(&f, "sjk")->clear();
    EXPECT_FALSE(f.testConnection());
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("请输入数据库名称。"));

    if (!TempDb::onServer())
        return; // the rest needs the test server
    TempDb t;
    // A colon and a backslash are the characters the PostgreSQL password file escapes, so this
    // password checks the escaping written into it.
    PasswordRole role(t.db(), QStringLiteral("Pa:ss\\wort"));
    ServerAddress a = t.address();
    a.user = role.name();
    // A wrong password first, to see the bad-credentials reason rather than the unreachable one.
    a.password = QStringLiteral("falsch");
    typeAddress(f, a);
    dialogs.clear();
    EXPECT_FALSE(f.testConnection());
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("用户名或密码不正确")))
        << dialogs.lastText().toStdString();

    child<QLineEdit>(&f, "mm")->setText(QStringLiteral("Pa:ss\\wort"));
    dialogs.clear();
    EXPECT_TRUE(f.testConnection());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].icon, Dialogs::Icon::Information);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("连接成功")));

    // Saved: the choice in kvjxc.ini, the password only in the owner-only password file, from
    // which the next connection takes it.
    EXPECT_TRUE(f.save());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    const QString ini = readAll(iniFile());
    EXPECT_TRUE(ini.contains(QStringLiteral("类型=数据库服务器")));
    EXPECT_TRUE(ini.contains(role.name()));
    EXPECT_FALSE(ini.contains(QStringLiteral("Pa:ss")));
    EXPECT_TRUE(readAll(passFile()).contains(QStringLiteral("Pa\\:ss\\\\wort")));
    // stat gives the raw mode bits; 0600 means owner read and write only, which libpq requires
    // before it will use a password file.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(passFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode_t(0600));
    const DatabaseChoice saved = DatabaseSettings::load(iniFile());
    EXPECT_TRUE(saved.onServer());
    // An empty string from testServerConnection means the saved settings connect.
    EXPECT_EQ(testServerConnection(saved.server), QString());
}

TEST_F(DatabaseSettingsFormTest, MigrationIsForAdministratorsAndOntoAServer) {
    // The data file exists once the program has run on it.
    {
        // Opening the file creates trfp.db, which migration needs as its source.
        OpenDatabaseResult r =
            openDatabase(dir.filePath(QStringLiteral("trfp.db")), QStringLiteral("form_file"));
        ASSERT_TRUE(r.db);
        closeDatabase(r.db);
    }
    const struct {
        bool mayMigrate;
        bool server;
        bool enabled;
    } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto& c : cases) {
        SjkszForm f(dir.path(), DatabaseChoice{}, c.mayMigrate);
        child<QRadioButton>(&f, c.server ? "sjkfwq" : "bjsjwj")->setChecked(true);
        EXPECT_EQ(child<QPushButton>(&f, "qybtn")->isEnabled(), c.enabled) << c.mayMigrate << c.server;
    }

    // Before login, the name and password typed in the login dialog show an administrator.
    TempDb t;
    // A second user besides Admin, so a name that is not an administrator can be typed.
    t.db().exec(QStringLiteral("INSERT INTO usertable (用户, 权限) VALUES ('clerk', '录入')"));
    LoginForm login(t.db());
    const struct {
        QString user;
        QString password;
        bool admin;
    } typed[] = {{QStringLiteral("Admin"), QString(), true},
                 {QStringLiteral("admin"), QString(), true},
                 {QStringLiteral("Admin"), QStringLiteral("x"), false},
                 {QStringLiteral("clerk"), QString(), false}};
    for (const auto& c : typed) {
        login.userBox()->setEditText(c.user);
        login.passwordBox()->setText(c.password);
        EXPECT_EQ(login.administratorTyped(), c.admin) << c.user.toStdString();
    }
}

TEST_F(DatabaseSettingsFormTest, MigrationMovesTheFirmAndSwitchesThisWorkstation) {
    if (!TempDb::onServer())
        GTEST_SKIP() << "needs the test server";
    const QString file = dir.filePath(QStringLiteral("trfp.db"));
    {
        OpenDatabaseResult r = openDatabase(file, QStringLiteral("form_file"));
        ASSERT_TRUE(r.db);
        // One delivery note with a known amount: after migration it is looked up on the server,
        // and its presence makes a second migration refuse.
        r.db->exec(QStringLiteral("INSERT INTO shd (送货单号, 客户名称, 总金额) VALUES ('S1', '甲', 99.5)"));
        closeDatabase(r.db);
    }
    // The hash taken before is compared after migration to show the file was left byte for byte as
    // it was.
    const QByteArray before = QCryptographicHash::hash(readAll(file).toUtf8(), QCryptographicHash::Sha256);
    // A fresh database on the test server, dropped again at the end of the test.
    const ServerAddress empty = TempDb::makeServerDatabase(false);

    SjkszForm f(dir.path(), DatabaseChoice{}, true);
    typeAddress(f, empty);
    // The next question the dialog asks is answered yes so the migration goes ahead.
    dialogs.answerNext(true);
    EXPECT_TRUE(f.migrate()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(f.migrated());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("迁移完成")));
    EXPECT_EQ(QCryptographicHash::hash(readAll(file).toUtf8(), QCryptographicHash::Sha256), before);
    EXPECT_TRUE(DatabaseSettings::load(iniFile()).onServer());
    {
        OpenDatabaseResult s = openServerDatabase(empty, QStringLiteral("form_server"));
        ASSERT_TRUE(s.db);
        EXPECT_EQ(s.db->scalar(QStringLiteral("SELECT 总金额 FROM shd WHERE 送货单号 = 'S1'")).toDouble(),
                  99.5);
        closeDatabase(s.db);
    }

    // A second time: the server now holds notes and is refused; the settings stay on it.
    SjkszForm again(dir.path(), DatabaseSettings::load(iniFile()), true);
    dialogs.answerNext(true);
    EXPECT_FALSE(again.migrate());
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("已经有送货单")));
    TempDb::dropServerDatabase(empty.database);
}

// A server that cannot be reached at start: the message names it and says why, the login dialog
// lets the user go back to the file, and the program goes on to log in there.
TEST_F(DatabaseSettingsFormTest, AnUnreachableServerAtStartLeadsBackToTheFile) {
    DatabaseChoice c;
    c.kind = DatabaseChoice::Kind::Server;
    c.server = unreachable();
    // Saved before start, so Application reads the unreachable server from the ini as a
    // workstation would.
    ASSERT_EQ(DatabaseSettings::save(iniFile(), c), QString());

    Application app;
    ASSERT_TRUE(app.start(args(), QString()));
    // Start still succeeds but without a database; the single critical message names the host, the
    // reason and the settings dialog, and login is refused.
    EXPECT_FALSE(app.hasDatabase());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].icon, Dialogs::Icon::Critical);
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("服务器没有响应")));
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("数据库设置")));
    EXPECT_FALSE(app.loginAs(QStringLiteral("Admin"), QString(), AppInfo::modePro()));

    bool loginWasBlocked = false;
    // The responder is called for the login dialog and, nested inside it, for SjkszForm: clicking
    // the settings button opens the form modally, the form branch chooses the file and saves, and
    // control returns to login, which then logs in on the file. BitBtn4's state is read before the
    // switch.
    dialogs.onModal([&](QDialog* d) -> int {
        if (auto* form = qobject_cast<SjkszForm*>(d)) {
            child<QRadioButton>(form, "bjsjwj")->setChecked(true);
            form->save();
            return form->result();
        }
        auto* login = qobject_cast<LoginForm*>(d);
        EXPECT_NE(login, nullptr);
        loginWasBlocked = !login->findChild<QPushButton*>(QStringLiteral("BitBtn4"))->isEnabled();
        QTest::mouseClick(login->databaseSettingsButton(), Qt::LeftButton);
        login->login(AppInfo::modePro());
        return login->result();
    });
    ASSERT_TRUE(app.runLoginDialog()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(loginWasBlocked);
    ASSERT_TRUE(app.hasDatabase());
    EXPECT_TRUE(app.context()->db.isSqlite());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("trfp.db"))));
    EXPECT_EQ(app.context()->session.userName, QStringLiteral("Admin"));
    // After going back to the file the ini no longer points at the server, yet the server's host
    // is kept for later.
    EXPECT_FALSE(DatabaseSettings::load(iniFile()).onServer());
    EXPECT_TRUE(DatabaseSettings::load(iniFile()).server.host == QStringLiteral("127.0.0.1"));
}

TEST_F(DatabaseSettingsFormTest, ServerOnTheCommandLineIsForThisRunOnly) {
    {
        Application bad;
        // A malformed connection string makes start fail with a message naming the option, and no
        // data file is created.
        EXPECT_FALSE(bad.start(args({QStringLiteral("--server"), QStringLiteral("nonsense")}), QString()));
        EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("--server")));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("trfp.db"))));

    if (!TempDb::onServer())
        return; // the rest needs the test server
    TempDb t;
    const QString conninfo = t.address().connInfo();
    {
        Application app;
        // The connection string from the test server is used for this run only; afterwards neither
        // the file nor a server section in the ini exists.
        ASSERT_TRUE(app.start(args({QStringLiteral("--server"), conninfo}), QString()));
        ASSERT_TRUE(app.hasDatabase());
        EXPECT_FALSE(app.context()->db.isSqlite());
        EXPECT_EQ(app.context()->db.connection().databaseName(), t.address().database);
        ASSERT_TRUE(app.loginAs(QStringLiteral("Admin"), QString(), AppInfo::modePro()));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("trfp.db"))));
    EXPECT_FALSE(DatabaseSettings::load(iniFile()).onServer());
    EXPECT_FALSE(readAll(iniFile()).contains(DatabaseSettings::section()));
}

TEST_F(DatabaseSettingsFormTest, ChoosingTheServerInTheLoginDialogLogsInThere) {
    if (!TempDb::onServer())
        GTEST_SKIP() << "needs the test server";
    TempDb t;
    // This user exists only on the server database, so finding it in the login list proves the
    // list was reloaded from the server.
    t.db().exec(QStringLiteral("INSERT INTO usertable (用户, 权限) VALUES ('服务器用户', '录入')"));
    Application app;
    ASSERT_TRUE(app.start(args(), QString()));
    ASSERT_TRUE(app.context()->db.isSqlite());
    dialogs.onModal([&](QDialog* d) -> int {
        if (auto* form = qobject_cast<SjkszForm*>(d)) {
            typeAddress(*form, t.address());
            form->save();
            return form->result();
        }
        auto* login = qobject_cast<LoginForm*>(d);
        QTest::mouseClick(login->databaseSettingsButton(), Qt::LeftButton);
        // The user list now comes from the server.
        EXPECT_GE(login->userBox()->findText(QStringLiteral("服务器用户")), 0);
        login->userBox()->setEditText(QStringLiteral("服务器用户"));
        login->login(AppInfo::modePro());
        return login->result();
    });
    ASSERT_TRUE(app.runLoginDialog()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(app.context()->db.isSqlite());
    // The session holds that user's right, showing the login went to the server database.
    EXPECT_EQ(app.context()->session.right(), QStringLiteral("录入"));
    EXPECT_TRUE(DatabaseSettings::load(iniFile()).onServer());
}
