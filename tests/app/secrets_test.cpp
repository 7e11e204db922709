#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "admin/backup.h"
#include "admin/users.h"
#include "app/user_check.h"
#include "data/database_settings.h"
#include "data/open_database.h"
#include "data/pending_rows_model.h"
#include "data/schema.h"
#include "support/server_login.h"
#include "support/temp_db.h"

// After logins, password changes and backups, no password may be found in plain text in
// anything the program writes: the database (its file byte for byte and its tables), the
// settings files of the data folder, its messages and the backup copies. The server's password
// lives only in the client library's password file.

namespace {

const QDateTime kNow(QDate(2026, 12, 13), QTime(18, 5, 0));

// Messages the program writes (qWarning and the like) while a test runs.
QStringList g_messages;
void keepMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    g_messages << text;
}
struct MessageCapture {
    MessageCapture() : previous(qInstallMessageHandler(keepMessage)) { g_messages.clear(); }
    ~MessageCapture() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

// A password as its bytes may stand in a file: UTF-8 (the database, the ini), UTF-16 and the
// Chinese ANSI code page of older settings files.
QList<QByteArray> spellings(const QString& password) {
    QList<QByteArray> out{password.toUtf8()};
    for (const char* name : {"UTF-16LE", "UTF-16BE", "GB18030"}) {
        QStringEncoder e(name);
        if (e.isValid())
            out << QByteArray(e.encode(password));
    }
    return out;
}

// Where among bytes named what one of the passwords stands: "what: password" per find.
QStringList findsIn(const QByteArray& bytes, const QString& what, const QStringList& passwords) {
    QStringList out;
    for (const QString& p : passwords)
        for (const QByteArray& s : spellings(p))
            if (bytes.contains(s)) {
                out << what + QStringLiteral(": ") + p;
                break;
            }
    return out;
}

// Every file below folder, hidden ones too.
QStringList filesBelow(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

QByteArray bytesOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text of a server dump as pg_restore writes it out (the dump itself is compressed).
QByteArray dumpText(const QString& dump) {
    const QString tool = Backup::findClientTool(QStringLiteral("pg_restore"));
    if (tool.isEmpty())
        return {};
    QProcess p;
    p.start(tool, {QStringLiteral("--file=-"), dump});
    p.waitForFinished(120000);
    return p.readAllStandardOutput();
}

QStringList findsInFiles(const QString& folder, const QStringList& passwords) {
    QStringList out;
    for (const QString& file : filesBelow(folder)) {
        out << findsIn(bytesOf(file), file, passwords);
        if (file.endsWith(QLatin1String(".dump"))) {
            const QByteArray text = dumpText(file);
            EXPECT_FALSE(text.isEmpty()) << "pg_restore read nothing from " << file.toStdString();
            out << findsIn(text, file + QStringLiteral(" (restored)"), passwords);
        }
    }
    return out;
}

QStringList tablesOf(Db& db) {
    if (db.isSqlite())
        return schema::tableNames();
    QStringList out;
    for (const Row& r : db.rows(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                               "table_schema = 'public' AND table_type = 'BASE TABLE' "
                                               "ORDER BY table_name")))
        out << r.text(QStringLiteral("table_name"));
    return out;
}

// Every value of every table, read through SQL.
QStringList findsInTables(Db& db, const QStringList& passwords) {
    QStringList out;
    for (const QString& table : tablesOf(db)) {
        for (const Row& r : db.rows(QStringLiteral("SELECT * FROM ") + SqlDialect::quoteIdentifier(table))) {
            for (int i = 0; i < r.record().count(); ++i) {
                const QVariant v = r.record().value(i);
                const QByteArray bytes =
                    v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
                out << findsIn(bytes, table + QLatin1Char('.') + r.record().fieldName(i), passwords);
            }
        }
    }
    return out;
}

QStringList findsInMessages(const QStringList& passwords) {
    return findsIn(g_messages.join(QLatin1Char('\n')).toUtf8(), QStringLiteral("messages"), passwords);
}

void setUserPassword(Db& db, const QString& name, const QString& password) {
    PendingRowsModel list(db);
    users::OpenUserList(list);
    int row = -1;
    for (int r = 0; r < list.rowCount(); ++r)
        if (list.value(r, QStringLiteral("用户")).toString() == name)
            row = r;
    if (row < 0) {
        row = list.appendRow();
        list.setValue(row, QStringLiteral("用户"), name);
        list.setValue(row, QStringLiteral("权限"), QStringLiteral("操作"));
    }
    users::SetPassword(list, row, password);
    const users::SaveOutcome outcome = users::SaveUsers(db, list);
    ASSERT_TRUE(outcome.ok()) << outcome.refusal.toStdString() << outcome.error.toStdString();
}

// Stores a password as typed, as a database made by hand or by an older version holds it.
void addPlainUser(Db& db, const QString& name, const QString& password) {
    db.exec(QStringLiteral("INSERT INTO usertable (用户, 密码, 权限) VALUES (:u, :p, '操作')"),
            {{QStringLiteral("u"), name}, {QStringLiteral("p"), password}});
}

// Makes the database older than the program, so that the next opening brings it up
// to date again as it does an older firm's data.
void stepVersionBack(Db& db) {
    // Back before plain passwords were hashed; the debts' and stock's ledger came after that.
    const int previous = schema::currentVersion() - 2;
    if (db.isSqlite())
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(previous));
    else
        db.exec(QStringLiteral("DELETE FROM trfp_schema WHERE version > :v"),
                {{QStringLiteral("v"), previous}});
}

void expectNone(const QStringList& finds) {
    EXPECT_TRUE(finds.isEmpty()) << finds.join(QLatin1Char('\n')).toStdString();
}

} // namespace

TEST(Secrets, NoUserPasswordInPlainTextAfterLoginsChangesAndBackups) {
    MessageCapture messages;
    TempDb t;
    QTemporaryDir second;
    Db* db = &t.db();

    const QString first = QStringLiteral("Pw-甲乙-7734");
    const QString changed = QStringLiteral("Pw-丙丁-9051");
    const QString fromOlderData = QStringLiteral("Pw-戊己-3310");
    const QString neverUsed = QStringLiteral("Pw-庚辛-4482");
    const QString adminPassword = QStringLiteral("Pw-壬癸-6625");
    const QStringList all{first, changed, fromOlderData, neverUsed, adminPassword};

    // The settings file of the data folder, as a workstation keeps it.
    DatabaseChoice choice;
    ASSERT_EQ(DatabaseSettings::save(QDir(t.folder()).filePath(QStringLiteral("kvjxc.ini")), choice),
              QString());

    // Passwords of an older database, kept as typed; one of the users never logs in again.
    addPlainUser(*db, QStringLiteral("老用户"), QStringLiteral(" ") + fromOlderData);
    addPlainUser(*db, QStringLiteral("休假"), neverUsed);
    stepVersionBack(*db);
    t.reopen();
    db = &t.db();

    setUserPassword(*db, QStringLiteral("会计"), first);
    EXPECT_TRUE(CheckUser(*db, QStringLiteral("会计"), first).ok());
    setUserPassword(*db, QStringLiteral("会计"), changed);
    EXPECT_FALSE(CheckUser(*db, QStringLiteral("会计"), first).ok());
    EXPECT_TRUE(CheckUser(*db, QStringLiteral("会计"), changed).ok());
    setUserPassword(*db, QStringLiteral("Admin"), adminPassword);
    EXPECT_TRUE(CheckUser(*db, QStringLiteral("admin"), adminPassword).ok());
    // The older users still log in with what they typed, blanks around it not counting.
    EXPECT_TRUE(CheckUser(*db, QStringLiteral("老用户"), fromOlderData).ok());

    const Backup::Result backup = Backup::automaticBackup(*db, t.folder(), second.path(), kNow);
    ASSERT_TRUE(backup.ok()) << backup.errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(backup.copies.size(), 2);

    expectNone(findsInTables(*db, all));
    // The plain passwords replaced above are overwritten in the file, not left in its free
    // space, whatever the SQLite build's default.
    if (db->isSqlite()) {
        EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA secure_delete")).toInt(), 1);
    }
    // The file as it lies on the disk, with nothing held back by the connection.
    t.close();
    expectNone(findsInFiles(t.folder(), all));
    expectNone(findsInFiles(second.path(), all));
    expectNone(findsInMessages(all));

    // The user who never logged in since still logs in with what was typed for him.
    t.reopen();
    EXPECT_FALSE(CheckUser(t.db(), QStringLiteral("休假"), fromOlderData).ok());
    EXPECT_TRUE(
        CheckUser(t.db(), QStringLiteral("休假"), QStringLiteral(" ") + neverUsed + QStringLiteral(" "))
            .ok());
}

// The server's password is given once (in the settings dialog or on the command line) and
// then kept only in the client library's password file, or only in memory.
TEST(Secrets, TheServerPasswordLivesOnlyInThePasswordFile) {
    if (!TempDb::onServer())
        GTEST_SKIP() << "the data file has no password of its own";
    MessageCapture messages;
    TempDb t;
    const QString password = QStringLiteral("Pw-服务器-5520");
    const QString typedForThisRun = QStringLiteral("Pw-命令行-8841");
    PasswordRole role(t.db(), password);
    // The firm's login may work on everything of its database.
    for (const char* grant :
         {"GRANT ALL ON SCHEMA public TO %1", "GRANT ALL ON ALL TABLES IN SCHEMA public TO %1",
          "GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %1"})
        t.db().exec(QString::fromUtf8(grant).arg(role.name()));

    QTemporaryDir home; // the user's home, where the password file lives: not the data folder
    const QString passFile = QDir(home.path()).filePath(QStringLiteral("pgpass"));
    PasswordFileScope scope{passFile};
    const QString ini = QDir(t.folder()).filePath(QStringLiteral("kvjxc.ini"));

    DatabaseChoice choice;
    choice.kind = DatabaseChoice::Kind::Server;
    choice.server = t.address();
    choice.server.user = role.name();
    choice.server.password = password;
    ASSERT_EQ(DatabaseSettings::save(ini, choice), QString());

    const DatabaseChoice saved = DatabaseSettings::load(ini);
    ASSERT_TRUE(saved.onServer());
    EXPECT_TRUE(saved.server.password.isEmpty());
    EXPECT_EQ(DatabaseSettings::storedPassword(saved.server), password);
    EXPECT_EQ(QFile::permissions(passFile) &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());

    {
        OpenDatabaseResult opened = openServerDatabase(saved.server, QStringLiteral("secrets"));
        ASSERT_TRUE(opened.db) << opened.error.toStdString();
        EXPECT_TRUE(CheckUser(*opened.db, QStringLiteral("Admin"), QString()).ok());
        const Backup::Result backup = Backup::automaticBackup(*opened.db, t.folder(), QString(), kNow);
        EXPECT_TRUE(backup.ok()) << backup.errors.join(QLatin1Char('\n')).toStdString();
        closeDatabase(opened.db);
    }

    // A password given on the command line is used for this run and written nowhere.
    QFile::remove(passFile);
    QString error;
    const DatabaseChoice forRun = DatabaseSettings::forThisRun(
        ini, saved.server.connInfo() + QStringLiteral(" password='") + password + QLatin1Char('\''), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    {
        OpenDatabaseResult opened = openServerDatabase(forRun.server, QStringLiteral("secrets"));
        ASSERT_TRUE(opened.db) << opened.error.toStdString();
        const Backup::Result backup =
            Backup::automaticBackup(*opened.db, t.folder(), QString(), kNow.addDays(1));
        EXPECT_TRUE(backup.ok()) << backup.errors.join(QLatin1Char('\n')).toStdString();
        closeDatabase(opened.db);
    }
    EXPECT_FALSE(QFile::exists(passFile));
    // A wrong password typed for a run is not kept either.
    ServerAddress wrong = saved.server;
    wrong.password = typedForThisRun;
    const QString refusal = testServerConnection(wrong);
    EXPECT_FALSE(refusal.isEmpty());
    EXPECT_FALSE(refusal.contains(typedForThisRun)) << refusal.toStdString();

    const QStringList secrets{password, typedForThisRun};
    expectNone(findsInTables(t.db(), secrets));
    expectNone(findsInFiles(t.folder(), secrets));
    expectNone(findsInMessages(secrets));
}
