/*
 * Tests opening server databases: four workstations opening one empty database at once must leave
 * it migrated to the current version exactly once. A newer or foreign database must be refused
 * untouched, with the host named in the message, and an unreachable server must be reported with
 * its reason. RawServerConnection reaches the test server directly, outside openServerDatabase, to
 * prepare and inspect databases. The last test checks that the tables without a key get rid, and
 * that moving up from version 4 adds it with row order and indexes kept.
 */
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>

#include <thread>
#include <vector>

#include "data/db.h"
#include "data/open_database.h"
#include "data/schema.h"
#include "support/temp_db.h"

// How a database is opened, made and migrated where it lives on a server; and the key every
// table without one of its own is given, on both databases.

namespace {

// A connection of its own to a database of the test server, outside the program's opening path.
class RawServerConnection {
public:
    // Builds a QPSQL connection from the address's host, port, user and database; m_open records
    // whether it opened, and the Db is made either way.
    RawServerConnection(const ServerAddress& a, const QString& name) : m_name(name) {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        c.setHostName(a.host);
        c.setPort(a.port);
        c.setUserName(a.user);
        c.setDatabaseName(a.database);
        m_open = c.open();
        m_db = std::make_unique<Db>(c);
    }
    // The Db is closed and released before removeDatabase, so no handle to the named connection is
    // left.
    ~RawServerConnection() {
        m_db->connection().close();
        m_db.reset();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool isOpen() const { return m_open; }
    Db& db() { return *m_db; }

private:
    QString m_name;
    bool m_open = false;
    std::unique_ptr<Db> m_db;
};

} // namespace

TEST(ServerSchema, WorkstationsStartingTogetherMigrateOneAfterTheOther) {
    if (!TempDb::onServer())
        GTEST_SKIP() << "only the server has several workstations migrating one database";
    const ServerAddress empty = TempDb::makeServerDatabase(false);
    constexpr int kWorkstations = 4;
    std::vector<QString> errors(kWorkstations);
    std::vector<std::thread> threads;
    for (int i = 0; i < kWorkstations; ++i) {
        // Each thread opens under its own connection name, and writes its error into its own slot,
        // read only after every join.
        threads.emplace_back([&, i] {
            OpenDatabaseResult r = openServerDatabase(empty, QStringLiteral("ws%1").arg(i));
            errors[size_t(i)] = r.db ? QString() : r.error;
            closeDatabase(r.db);
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (const QString& e : errors)
        EXPECT_TRUE(e.isEmpty()) << e.toStdString();

    {
        RawServerConnection raw(empty, QStringLiteral("check"));
        ASSERT_TRUE(raw.isOpen());
        Db& db = raw.db();
        // Each version once, and the first rows of a new database once.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM trfp_schema")).toInt(),
                  schema::currentVersion());
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT version) FROM trfp_schema")).toInt(),
                  schema::currentVersion());
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM djno")).toInt(), 1);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM usertable")).toInt(), 1);
        // The categories must appear once, not once per workstation.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM zllb")).toInt(),
                  int(schema::dictionaryCategories().size()));
    }
    TempDb::dropServerDatabase(empty.database);
}

TEST(ServerSchema, RefusesANewerSchemaAndAnotherProgramsDatabaseWithoutTouchingThem) {
    if (!TempDb::onServer())
        GTEST_SKIP() << "the file's refusals are tested with the file";
    // One case puts version 999 into the schema table, the other makes an unknown table in a
    // database without the schema; each must be refused with its message and the host.
    struct Case {
        const char* name;
        bool withSchema;
        const char* sql;
        const char* says;
    } cases[] = {
        {"newer", true, "INSERT INTO trfp_schema (version) VALUES (999)", "更新版本"},
        {"foreign", false, "CREATE TABLE notes (x TEXT)", "不是本软件的数据库"},
    };
    for (const Case& c : cases) {
        const ServerAddress a = TempDb::makeServerDatabase(c.withSchema);
        {
            // Prepared in a block, so the raw connection is closed before the program opens the
            // database.
            RawServerConnection raw(a, QStringLiteral("prepare"));
            ASSERT_TRUE(raw.isOpen());
            raw.db().exec(QString::fromUtf8(c.sql));
        }
        OpenDatabaseResult r = openServerDatabase(a, QStringLiteral("refused"));
        EXPECT_FALSE(r.db) << c.name;
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.says))) << c.name << " " << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(a.host)) << c.name << " names the server";
        {
            RawServerConnection raw(a, QStringLiteral("after"));
            ASSERT_TRUE(raw.isOpen());
            // Nothing was migrated into it.
            EXPECT_EQ(raw.db().hasTable(QStringLiteral("cust")), c.withSchema) << c.name;
        }
        TempDb::dropServerDatabase(a.database);
    }
}

TEST(ServerSchema, AnUnreachableServerIsNamedWithTheReason) {
    ServerAddress a;
    // A host beginning with a slash is taken as a socket folder; a missing one gives a connection
    // failure.
    a.host = QStringLiteral("/nonexistent/socket/folder");
    a.database = QStringLiteral("trfp");
    a.user = QStringLiteral("postgres");
    OpenDatabaseResult r = openServerDatabase(a, QStringLiteral("unreachable"));
    EXPECT_FALSE(r.db);
    EXPECT_TRUE(r.error.contains(a.host)) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QStringLiteral("服务器没有响应"))) << r.error.toStdString();
    // testServerConnection must report the failure as a non-empty message.
    EXPECT_EQ(testServerConnection(a).isEmpty(), false);
}

// Tables without a key of their own get the column rid; a database made before it is given the
// key with its rows kept in their order.
TEST(Schema, TablesWithoutAKeyOfTheirOwnAreGivenOne) {
    TempDb t;
    for (const char* table : {"khdj", "usertable", "djno", "ZLMC", "xzcp", "sk"})
        EXPECT_TRUE(
            t.db().columns(QString::fromUtf8(table)).contains(QStringLiteral("rid"), Qt::CaseInsensitive))
            << table;

    // A database of the version before: khdj without the key, with rows.
    Db& db = t.db();
    for (const char* code : {"C", "A", "B"})
        db.exec(QStringLiteral("INSERT INTO khdj (商品编号, 客户名称, 客户价格) VALUES (:c, '甲', 1.5)"),
                {{QStringLiteral("c"), QString::fromUtf8(code)}});
    // On the file, khdj is rebuilt without rid in rid order and user_version set to 4; on the
    // server the column is dropped and the versions after 4 are forgotten.
    if (db.isSqlite()) {
        db.exec(QStringLiteral("CREATE TABLE khdj_old AS SELECT 商品编号, 客户编号, 客户名称, 客户价格, 备注 "
                               "FROM khdj ORDER BY rid"));
        db.exec(QStringLiteral("DROP TABLE khdj"));
        db.exec(QStringLiteral("ALTER TABLE khdj_old RENAME TO khdj"));
        db.exec(QStringLiteral("PRAGMA user_version = 4"));
    } else {
        db.exec(QStringLiteral("ALTER TABLE khdj DROP COLUMN rid"));
        db.exec(QStringLiteral("DELETE FROM trfp_schema WHERE version > 4"));
    }
    ASSERT_FALSE(db.columns(QStringLiteral("khdj")).contains(QStringLiteral("rid")));
    // Reopening runs the move from version 4 to the current one.
    t.reopen();
    Db& again = t.db();
    QStringList order;
    for (const Row& r : again.rows(QStringLiteral("SELECT 商品编号 FROM khdj ORDER BY rid")))
        order << r.text(QStringLiteral("商品编号"));
    EXPECT_EQ(order, (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}));
    // The key is the database's own: a new row gets the next one.
    const qint64 key = again
                           .insertReturningKey(QStringLiteral("INSERT INTO khdj (商品编号) VALUES ('D')"), {},
                                               QStringLiteral("rid"))
                           .toLongLong();
    // The three kept rows get rid 1 to 3 in their old order, so the next row gets 4.
    EXPECT_EQ(key, 4);
    // The table's lookups still have their index.
    const QString indexes =
        again.isSqlite()
            ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'khdj'")
            : QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE tablename = 'khdj'");
    // At least two indexes must remain on khdj after the rebuild.
    EXPECT_GE(again.scalar(indexes).toInt(), 2);
}
