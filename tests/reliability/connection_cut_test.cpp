#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <climits>
#include <optional>

#include "admin/consistency.h"
#include "data/background_read.h"
#include "data/db.h"
#include "data/open_database.h"
#include "platform/clock.h"
#include "reliability/writing_operations.h"
#include "support/qstring_printer.h"
#include "support/server_relay.h"
#include "support/temp_db.h"

// The connection to the server cut in the middle of every writing operation (the server stopped,
// the network went away): the user is told that the connection was lost, the data is as before
// the operation, or as after it when the cut fell after its commit had reached the server (and
// then the user is told that it may have been saved), never half; and once the server answers
// again, the program's own connection works again without being opened anew.

namespace {

using namespace writing;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

const QString kLost = u("与服务器的连接中断，资料没有保存。");
const QString kCut = u("与服务器的连接"); // …中断，资料没有保存 (or 备份没有完成, or 可能已经保存)
const QString kMaybeSaved = u("无法确定资料是否已经保存");

// The program's connection to the test's database, through the relay.
std::unique_ptr<Db> throughRelay(const TempDb& t, const ServerRelay& relay, const QString& name) {
    ServerAddress a = t.address();
    a.host = relay.folder();
    OpenDatabaseResult r = openServerDatabase(a, name);
    if (!r.db)
        throw std::runtime_error(r.error.toStdString());
    return std::move(r.db);
}

// Every row of every table as the user sees it, in an order of its own, so that two states of the
// data compare: without the keys the server numbers (a transaction cut in the middle uses up
// numbers the next one skips), the moments the ledger's entries were written, and the test's own
// folder (where the backups go).
QString figures(Db& db, const QString& folder) {
    QStringList tables = db.connection().tables();
    tables.sort();
    QString out;
    for (const QString& table : tables) {
        QStringList columns;
        for (const Row& c :
             db.rows(u("SELECT column_name, column_default, is_identity FROM information_schema.columns"
                       " WHERE table_schema = current_schema() AND table_name = :t"
                       " ORDER BY ordinal_position"),
                     {{u("t"), table}})) {
            const bool numbered =
                c.text(u("column_default")).startsWith(u("nextval")) || c.text(u("is_identity")) == u("YES");
            const bool written = table == u("trfp_ledger") && c.text(u("column_name")) == u("时间");
            if (!numbered && !written)
                columns << SqlDialect::quoteIdentifier(c.text(u("column_name")));
        }
        QStringList rows;
        for (const Row& r :
             db.rows(u("SELECT %1 FROM %2").arg(columns.join(u(", ")), SqlDialect::quoteIdentifier(table)))) {
            QStringList values;
            for (int i = 0; i < r.record().count(); ++i)
                values << r.record().value(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
        rows.sort();
        out += table + QLatin1Char('\n') + rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    return out.replace(folder, u("<folder>"));
}

// Waits until the server has ended the session the cut left behind (rolled its transaction back,
// or finished the commit that had reached it): only then is the data what it will stay.
void waitForSessionEnd(Db& direct, qint64 pid) {
    QElapsedTimer clock;
    clock.start();
    while (direct.scalar(u("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = :p"), {{u("p"), pid}}).toInt() >
           0) {
        ASSERT_LT(clock.elapsed(), 120000) << "the server kept the cut session";
        QThread::msleep(5);
    }
}

class ConnectionCut : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TempDb::onServer())
            GTEST_SKIP() << "only the server database has a connection to lose";
        Clock::setFixed(QDateTime(kToday, QTime(10, 0)));
        m_relay = std::make_unique<ServerRelay>(TempDb::serverSocket());
    }
    void TearDown() override { Clock::clearFixed(); }

    std::unique_ptr<ServerRelay> m_relay;
};

struct CutPoint {
    enum Where { First, Middle, Last } where;
    ServerRelay::Cut how;
};

TEST_F(ConnectionCut, EveryWritingOperationLeavesTheDataAsBeforeOrAsAfter) {
    using C = ServerRelay::Cut;
    const CutPoint points[] = {
        {CutPoint::First, C::AfterSending},
        {CutPoint::Middle, C::AfterSending},
        {CutPoint::Last, C::BeforeSending},
        {CutPoint::Last, C::AfterSending},
    };
    ServerRelay& relay = *m_relay;
    int cuts = 0, committed = 0, resent = 0;
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        // How many requests the operation sends, and the data after it, with nothing cut.
        int requests = 0;
        QString after;
        {
            TempDb t;
            std::unique_ptr<Db> program = throughRelay(t, relay, u("cut_program"));
            makeFirm(*program);
            const Operate run = op.make(*program, t.folder());
            relay.arm(0, C::AfterSending);
            const Result r = run();
            requests = relay.requests();
            ASSERT_TRUE(r.ok) << r.message.toStdString();
            ASSERT_GT(requests, 0);
            after = figures(t.db(), t.folder());
            closeDatabase(program);
        }
        for (const CutPoint& p : points) {
            const int nth = p.where == CutPoint::First  ? 1
                            : p.where == CutPoint::Last ? requests
                                                        : (requests + 1) / 2;
            SCOPED_TRACE(testing::Message() << "cut " << (p.how == C::AfterSending ? "after" : "before")
                                            << " request " << nth << " of " << requests);
            TempDb t;
            std::unique_ptr<Db> program = throughRelay(t, relay, u("cut_program"));
            makeFirm(*program);
            const Operate run = op.make(*program, t.folder());
            const QString before = figures(t.db(), t.folder());
            const qint64 session = program->scalar(u("SELECT pg_backend_pid()")).toLongLong();

            relay.arm(nth, p.how);
            const Result failed = run();
            relay.disarm();
            ASSERT_TRUE(relay.didCut());
            ++cuts;
            waitForSessionEnd(t.db(), session);

            const QString now = figures(t.db(), t.folder());
            const bool asBefore = now == before;
            EXPECT_TRUE(asBefore || now == after) << "half an operation is stored";
            if (failed.ok) {
                // The cut met a statement that changes nothing, sent again on a new connection.
                ++resent;
                EXPECT_EQ(now, after);
            } else if (asBefore) {
                EXPECT_TRUE(failed.message.contains(kCut)) << failed.message.toStdString();
            } else { // saved: the user must not be told that nothing was
                ++committed;
                EXPECT_TRUE(failed.message.contains(kMaybeSaved)) << failed.message.toStdString();
            }
            const ConsistencyReport report = CheckConsistency(t.db());
            EXPECT_TRUE(report.ok()) << report.lines().join(QLatin1Char('\n')).toStdString();

            // The same connection object goes on: it connects again by itself.
            if (!failed.ok && asBefore) {
                const Result again = run();
                EXPECT_TRUE(again.ok) << again.message.toStdString();
                EXPECT_EQ(figures(t.db(), t.folder()), after);
            }
            EXPECT_EQ(program->scalar(u("SELECT COUNT(*) FROM shd")).toInt(),
                      t.db().scalar(u("SELECT COUNT(*) FROM shd")).toInt());
            EXPECT_TRUE(CheckConsistency(*program).ok());
            closeDatabase(program);
        }
    }
    RecordProperty("cuts", cuts);
    RecordProperty("committed_before_the_cut", committed);
    RecordProperty("resent_after_the_cut", resent);
}

// The server stops between two operations: the next one is refused with the message, nothing
// half-done, and the one after the server is back goes through on the same connection.
TEST_F(ConnectionCut, AStoppedServerRefusesUntilItIsBack) {
    ServerRelay& relay = *m_relay;
    TempDb t;
    std::unique_ptr<Db> program = throughRelay(t, relay, u("cut_program"));
    makeFirm(*program);
    const Operate run = operations()[1].make(*program, t.folder()); // 打印 a new note
    const QString before = figures(t.db(), t.folder());

    relay.stop();
    for (int attempt = 0; attempt < 2; ++attempt) { // and again while it is still down
        const Result refused = run();
        EXPECT_FALSE(refused.ok);
        EXPECT_TRUE(refused.message.contains(kLost)) << refused.message.toStdString();
    }
    EXPECT_EQ(figures(t.db(), t.folder()), before);
    relay.start();

    const Result again = run();
    EXPECT_TRUE(again.ok) << again.message.toStdString();
    EXPECT_NE(figures(t.db(), t.folder()), before);

    // Stopped and back again while the program stood idle: the next operation goes through at
    // the first try.
    const Operate pay = operations()[2].make(*program, t.folder()); // a note becomes 已收款
    relay.stop();
    relay.start();
    const Result paid = pay();
    EXPECT_TRUE(paid.ok) << paid.message.toStdString();
    EXPECT_TRUE(CheckConsistency(*program).ok());
    closeDatabase(program);
}

// A transaction whose connection was lost under one of its statements stays ended: a writer that
// catches the error and goes on gets it again from every later statement, whatever kind ran the
// statement that met the cut, and nothing runs on a new connection outside the transaction.
TEST_F(ConnectionCut, ATransactionCutUnderAnyStatementStaysEnded) {
    ServerRelay& relay = *m_relay;
    const std::function<void(Db&)> statements[] = {
        [&](Db& db) { // a prepared statement run many times
            PreparedStatement insert = db.prepared(u("INSERT INTO cust (客户名称) VALUES (?)"));
            insert.execInOrder({u("甲")});
            relay.arm(1, ServerRelay::Cut::BeforeSending);
            insert.execInOrder({u("乙")});
        },
        [&](Db& db) { // a list read a row at a time
            db.exec(u("INSERT INTO cust (客户名称) VALUES ('甲')"));
            Cursor rows = db.cursor({u("SELECT g FROM generate_series(1, 2000000) AS g"), {}});
            for (int i = 0; i < 10; ++i)
                ASSERT_TRUE(rows.next());
            relay.stop(); // the rest of the rows never come
            while (rows.next()) {
            }
            relay.start();
            EXPECT_TRUE(rows.broken());
        },
        [&](Db& db) { // a plain statement
            db.exec(u("INSERT INTO cust (客户名称) VALUES ('甲')"));
            relay.arm(1, ServerRelay::Cut::AfterSending);
            db.exec(u("INSERT INTO cust (客户名称) VALUES ('乙')"));
        },
    };
    for (const auto& cutUnder : statements) {
        TempDb t;
        std::unique_ptr<Db> program = throughRelay(t, relay, u("cut_program"));
        try {
            program->transaction([&](Transaction&) {
                try {
                    cutUnder(*program);
                } catch (const DbError&) {
                    // a writer that goes on regardless
                }
                relay.disarm();
                program->exec(u("INSERT INTO cust (客户名称) VALUES ('丙')"));
                ADD_FAILURE() << "a statement ran after the transaction was lost";
            });
            ADD_FAILURE() << "the lost transaction committed";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.isConnectionLost()) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(kLost)) << e.message().toStdString();
        }
        EXPECT_EQ(t.db().scalar(u("SELECT COUNT(*) FROM cust")).toInt(), 0);
        // Outside the transaction the same connection works again.
        EXPECT_EQ(program->scalar(u("SELECT COUNT(*) FROM cust")).toInt(), 0);
        closeDatabase(program);
    }
}

// A long read on a connection of its own, cut in the middle: no crash and no hang; its result
// when the server answers again at once, else none (the window then reads on the program's
// connection, which was cut as well and says that the server is gone).
TEST_F(ConnectionCut, ABackgroundReadCutInTheMiddleGivesNoResult) {
    ServerRelay& relay = *m_relay;
    TempDb t;
    std::unique_ptr<Db> program = throughRelay(t, relay, u("cut_program"));
    makeFirm(*program);
    for (const bool serverStaysDown : {false, true}) {
        SCOPED_TRACE(serverStaysDown ? "the server stays down" : "the server is back at once");
        bool done = false;
        std::optional<int> result;
        QObject context;
        background::read<int>(
            *program, &context,
            [&relay, serverStaysDown](Db& own) {
                own.scalar(u("SELECT 1"));
                if (serverStaysDown)
                    relay.stop();
                else
                    relay.arm(1, ServerRelay::Cut::AfterSending);
                return own.scalar(u("SELECT COUNT(*) FROM generate_series(1, 1000)")).toInt();
            },
            [&](std::optional<int> r) {
                result = r;
                done = true;
            });
        QElapsedTimer clock;
        clock.start();
        while (!done) {
            ASSERT_LT(clock.elapsed(), 120000) << "the background read hangs";
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // Cut at once, the read connects again by itself; with the server gone, no result.
        if (serverStaysDown)
            EXPECT_FALSE(result.has_value());
        else
            EXPECT_EQ(result.value_or(-1), 1000);
        relay.disarm();
        // What the window does without a result: the same read on the program's connection.
        try {
            EXPECT_EQ(program->scalar(u("SELECT COUNT(*) FROM generate_series(1, 1000)")).toInt(), 1000);
            EXPECT_FALSE(serverStaysDown);
        } catch (const DbError& e) {
            EXPECT_TRUE(serverStaysDown);
            EXPECT_TRUE(e.message().contains(kLost)) << e.message().toStdString();
        }
        relay.start();
    }
    EXPECT_EQ(program->scalar(u("SELECT COUNT(*) FROM cust")).toInt(), 1);
    closeDatabase(program);
}

} // namespace
