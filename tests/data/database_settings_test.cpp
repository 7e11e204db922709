/*
 * Checks DatabaseSettings, which saves the database choice to an ini file and the server password
 * to the client library's password file. That file holds lines "host:port:database:user:password",
 * with ':' and '\' escaped inside fields. PasswordFileTest builds a PasswordFileScope from a path
 * in a temporary folder, so the stores here write there. The helpers read and write whole files
 * and read permission bits. The last test, skipped without the test server, logs in through the
 * file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "data/database_settings.h"
#include "data/db.h"
#include "data/open_database.h"
#include "support/server_login.h"
#include "support/temp_db.h"

namespace {

QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Only the permission bits (mask 0777), or 0 when stat fails, as for a missing file.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

ServerAddress address(const QString& host, int port, const QString& database, const QString& user,
                      const QString& password = {}) {
    ServerAddress a;
    a.host = host;
    a.port = port;
    a.database = database;
    a.user = user;
    a.password = password;
    return a;
}

// The client library's password file in a temporary folder for the test.
class PasswordFileTest : public ::testing::Test {
protected:
    QString passFile() const { return dir.filePath(QStringLiteral("pgpass")); }
    QString iniFile() const { return dir.filePath(QStringLiteral("kvjxc.ini")); }

    QTemporaryDir dir;
    // Declared after dir because members are built in order, and passFile needs dir to exist
    // already.
    PasswordFileScope scope{passFile()};
};

} // namespace

// A colon becomes \: and a backslash \\, e.g. "a:b" gives "a\:b". A null value stays empty.
TEST(PasswordFileLine, FieldsEscapeColonAndBackslashAndSplitBack) {
    const struct {
        QString value;
        QString escaped;
    } cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("a:b"), QStringLiteral("a\\:b")},
        {QStringLiteral("c:\\dir"), QStringLiteral("c\\:\\\\dir")},
        {QStringLiteral("密码:\\:"), QStringLiteral("密码\\:\\\\\\:")},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DatabaseSettings::escapedPasswordField(c.value), c.escaped) << c.value.toStdString();
        // Puts the escaped value into the database and password slots. passwordLineFields must
        // split only at unescaped colons, giving five fields, and undo the escaping.
        const QString line = QStringLiteral("h:5432:") + c.escaped + QStringLiteral(":u:") + c.escaped;
        const QStringList fields = DatabaseSettings::passwordLineFields(line);
        ASSERT_EQ(fields.size(), 5) << line.toStdString();
        EXPECT_EQ(fields.at(2), c.value);
        EXPECT_EQ(fields.at(4), c.value);
    }
}

TEST_F(PasswordFileTest, StoringReplacesOnlyTheMatchingLineAndKeepsTheFileOwnerOnly) {
    // Three entries that differ from the stored address only in port or user. Only the line
    // matching host, port, database and user may change, and the comment line stays.
    writeAll(passFile(), "# the firm's servers\n"
                         "db1:5432:trfp:clerk:old\\:pw\n"
                         "db1:5433:trfp:clerk:other-port\n"
                         "db1:5432:trfp:boss:boss-pw\n");
    ::chmod(QFile::encodeName(passFile()).constData(), 0644); // left wider by someone

    ASSERT_EQ(DatabaseSettings::storePassword(address(QStringLiteral("db1"), 5432, QStringLiteral("trfp"),
                                                      QStringLiteral("clerk"), QStringLiteral("new:pw\\x"))),
              QString());
    EXPECT_EQ(readAll(passFile()), QStringLiteral("# the firm's servers\n"
                                                  "db1:5432:trfp:clerk:new\\:pw\\\\x\n"
                                                  "db1:5433:trfp:clerk:other-port\n"
                                                  "db1:5432:trfp:boss:boss-pw\n"));
    // The store also narrowed the permissions from 0644 to owner read and write.
    EXPECT_EQ(modeOf(passFile()), mode_t(0600));
    EXPECT_EQ(DatabaseSettings::storedPassword(
                  address(QStringLiteral("db1"), 5432, QStringLiteral("trfp"), QStringLiteral("clerk"))),
              QStringLiteral("new:pw\\x"));

    // A host given as a socket folder, and no host at all (the local server is "localhost").
    ASSERT_EQ(DatabaseSettings::storePassword(address(QStringLiteral("/run/pg"), 5432, QStringLiteral("a"),
                                                      QStringLiteral("b"), QStringLiteral("p1"))),
              QString());
    ASSERT_EQ(DatabaseSettings::storePassword(
                  address(QString(), 5432, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("p2"))),
              QString());
    const QString text = readAll(passFile());
    EXPECT_TRUE(text.contains(QStringLiteral("\n/run/pg:5432:a:b:p1\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nlocalhost:5432:a:b:p2\n")));
    // Four original lines plus two appended ones make six newlines.
    EXPECT_EQ(text.count(QLatin1Char('\n')), 6);
}

TEST_F(PasswordFileTest, ANewPasswordFileIsOwnerOnlyWhateverTheUmask) {
    // Umask 0 would let a plain create come out world-readable. The file must still be 0600, and
    // the old mask is restored right after.
    const mode_t old = ::umask(0);
    const QString error = DatabaseSettings::storePassword(
        address(QStringLiteral("h"), 5432, QStringLiteral("d"), QStringLiteral("u"), QStringLiteral("p")));
    ::umask(old);
    ASSERT_EQ(error, QString());
    EXPECT_EQ(modeOf(passFile()), mode_t(0600));
    EXPECT_EQ(readAll(passFile()), QStringLiteral("h:5432:d:u:p\n"));

    // A line break would smuggle a second entry into the file.
    EXPECT_FALSE(DatabaseSettings::storePassword(address(QStringLiteral("h"), 5432, QStringLiteral("d"),
                                                         QStringLiteral("u"), QStringLiteral("p\n*:*:*:*:x")))
                     .isEmpty());
    // The refused store returns an error and leaves the file as it was.
    EXPECT_EQ(readAll(passFile()), QStringLiteral("h:5432:d:u:p\n"));
}

TEST_F(PasswordFileTest, SavedChoiceKeepsThePasswordOutOfTheSettingsFile) {
    // A grid layout line that save must keep.
    writeAll(iniFile(), "[h]\nhgrid.数量=1,2,3,4,5,6,7\n");
    DatabaseChoice c;
    c.kind = DatabaseChoice::Kind::Server;
    c.server = address(QStringLiteral("srv.local"), 5433, QStringLiteral("trfp"), QStringLiteral("clerk"),
                       QStringLiteral("Geheim:42"));
    ASSERT_EQ(DatabaseSettings::save(iniFile(), c), QString());

    const QString ini = readAll(iniFile());
    EXPECT_FALSE(ini.contains(QStringLiteral("Geheim")));
    EXPECT_TRUE(ini.contains(QStringLiteral("hgrid.数量=1,2,3,4,5,6,7"))); // the grids' layouts stay
    EXPECT_TRUE(ini.contains(QStringLiteral("类型=数据库服务器")));
    EXPECT_TRUE(readAll(passFile()).contains(QStringLiteral("srv.local:5433:trfp:clerk:Geheim\\:42")));
    EXPECT_EQ(modeOf(passFile()), mode_t(0600));

    const DatabaseChoice back = DatabaseSettings::load(iniFile());
    EXPECT_TRUE(back.onServer());
    EXPECT_EQ(back.server.host, QStringLiteral("srv.local"));
    EXPECT_EQ(back.server.port, 5433);
    EXPECT_EQ(back.server.database, QStringLiteral("trfp"));
    EXPECT_EQ(back.server.user, QStringLiteral("clerk"));
    // The loaded choice holds no password. The login takes it from the password file instead.
    EXPECT_EQ(back.server.password, QString());

    // Back to the file: the server's address is kept for the next switch.
    c.kind = DatabaseChoice::Kind::File;
    // A file choice carries no password, but the server address stays for a later switch.
    c.server.password.clear();
    ASSERT_EQ(DatabaseSettings::save(iniFile(), c), QString());
    const DatabaseChoice file = DatabaseSettings::load(iniFile());
    EXPECT_FALSE(file.onServer());
    EXPECT_EQ(file.server.host, QStringLiteral("srv.local"));

    // A server without database or user is not saved.
    c.kind = DatabaseChoice::Kind::Server;
    c.server.user.clear();
    // Save refuses with this message, and the earlier file choice stays saved.
    EXPECT_EQ(DatabaseSettings::save(iniFile(), c), QStringLiteral("请输入数据库用户名。"));
    EXPECT_FALSE(DatabaseSettings::load(iniFile()).onServer());
}

TEST_F(PasswordFileTest, ServerOptionOverridesTheSavedChoiceForOneRun) {
    const struct {
        QString option; // null: not given
        bool server;
        bool error;
    } cases[] = {
        {QString(), false, false},
        {QStringLiteral("host=/tmp/s port=5439 dbname=firm user=clerk password=x"), true, false},
        {QStringLiteral(""), false, true},
        {QStringLiteral("host=/tmp/s"), false, true}, // no database named
    };
    for (const auto& c : cases) {
        QString error;
        const DatabaseChoice choice = DatabaseSettings::forThisRun(iniFile(), c.option, &error);
        EXPECT_EQ(choice.onServer(), c.server) << c.option.toStdString();
        EXPECT_EQ(!error.isEmpty(), c.error) << c.option.toStdString();
        if (c.server) {
            EXPECT_EQ(choice.server.port, 5439);
            EXPECT_EQ(choice.server.database, QStringLiteral("firm"));
            EXPECT_EQ(choice.server.password, QStringLiteral("x"));
        }
    }
    // forThisRun writes nothing: neither file exists afterwards.
    EXPECT_FALSE(QFile::exists(iniFile())); // nothing saved
    EXPECT_FALSE(QFile::exists(passFile()));
}

// The password saved in the password file is what the client library logs in with.
TEST_F(PasswordFileTest, ServerLoginWithThePasswordFileAndAWrongPasswordRefused) {
    if (!TempDb::onServer())
        GTEST_SKIP() << "needs the test server";
    TempDb t;
    // A login role whose password contains a colon, so the escaping is tested through the real
    // client.
    PasswordRole role(t.db(), QStringLiteral("Richtig:1"));
    ServerAddress a = t.address();
    a.user = role.name();

    // Without a password, given or stored, the login fails.
    EXPECT_TRUE(testServerConnection(a).contains(QStringLiteral("用户名或密码不正确")));
    a.password = QStringLiteral("Falsch");
    EXPECT_TRUE(testServerConnection(a).contains(QStringLiteral("用户名或密码不正确")));
    a.password = QStringLiteral("Richtig:1");
    EXPECT_EQ(testServerConnection(a), QString());

    ASSERT_EQ(DatabaseSettings::storePassword(a), QString());
    // The address now holds no password, so the client must find it in the file just stored.
    a.password.clear();
    EXPECT_EQ(testServerConnection(a), QString()) << "read from the password file";
}
