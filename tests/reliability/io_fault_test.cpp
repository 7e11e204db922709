#include <gtest/gtest.h>

#include <QStringList>
#include <climits>
#include <functional>

#include "admin/consistency.h"
#include "data/db.h"
#include "platform/clock.h"
#include "reliability/writing_operations.h"
#include "support/fault_vfs.h"
#include "support/qstring_printer.h"
#include "support/temp_db.h"

// Every writing operation against a disk that fails under it: a write or a sync fails once or
// from then on, or the disk is full. The user is told (a full disk in so many words), nothing of
// the operation is left in the data, the data stays consistent, and once the disk works again
// the same operation goes through.

namespace {

using namespace writing;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

struct FaultPoint {
    FaultVfs::Fault fault;
    FaultVfs::Repeat repeat;
    enum Where { First, Middle, Last } where;
};

class IoFaults : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FaultVfs::install(); }
    void SetUp() override {
        if (TempDb::onServer())
            GTEST_SKIP() << "a file layer exists only under the embedded database";
        Clock::setFixed(QDateTime(kToday, QTime(10, 0)));
    }
    void TearDown() override {
        FaultVfs::disarm();
        Clock::clearFixed();
    }
};

TEST_F(IoFaults, EveryWritingOperationSurvivesAFailingDisk) {
    using F = FaultVfs::Fault;
    using R = FaultVfs::Repeat;
    const FaultPoint points[] = {
        {F::WriteError, R::Once, FaultPoint::First},      {F::WriteError, R::Once, FaultPoint::Middle},
        {F::WriteError, R::Once, FaultPoint::Last},       {F::WriteError, R::FromThenOn, FaultPoint::Middle},
        {F::DiskFull, R::Once, FaultPoint::First},        {F::DiskFull, R::FromThenOn, FaultPoint::Last},
        {F::SyncError, R::Once, FaultPoint::First},       {F::SyncError, R::Once, FaultPoint::Last},
        {F::SyncError, R::FromThenOn, FaultPoint::First},
    };
    int injected = 0;
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        // How many writes and syncs the operation makes on a working disk.
        int writes = 0, syncs = 0;
        {
            TempDb t;
            makeFirm(t.db());
            const Operate run = op.make(t.db(), t.folder());
            FaultVfs::arm(F::WriteError, INT_MAX, R::Once);
            const Result r = run();
            writes = FaultVfs::writes();
            syncs = FaultVfs::syncs();
            FaultVfs::disarm();
            ASSERT_TRUE(r.ok) << r.message.toStdString();
            ASSERT_GT(writes, 0);
            ASSERT_GT(syncs, 0);
        }
        for (const FaultPoint& p : points) {
            const int count = p.fault == F::SyncError ? syncs : writes;
            const int nth = p.where == FaultPoint::First  ? 1
                            : p.where == FaultPoint::Last ? count
                                                          : (count + 1) / 2;
            SCOPED_TRACE(testing::Message() << "fault " << int(p.fault) << " repeat " << int(p.repeat)
                                            << " at " << nth << " of " << count);
            TempDb t;
            Db& db = t.db();
            makeFirm(db);
            const Operate run = op.make(db, t.folder());
            const QString before = contents(db);

            FaultVfs::arm(p.fault, nth, p.repeat);
            const Result failed = run();
            const int failures = FaultVfs::failures();
            FaultVfs::disarm();
            ASSERT_GT(failures, 0);
            ++injected;

            EXPECT_FALSE(failed.ok);
            EXPECT_TRUE(failed.message.contains(p.fault == F::DiskFull ? u("磁盘已满，资料没有保存。")
                                                                       : u("资料没有保存")))
                << failed.message.toStdString();
            EXPECT_EQ(contents(db), before);
            const ConsistencyReport report = CheckConsistency(db);
            EXPECT_TRUE(report.ok()) << report.lines().join(QLatin1Char('\n')).toStdString();

            const Result again = run();
            EXPECT_TRUE(again.ok) << again.message.toStdString();
            EXPECT_NE(contents(db), before);
            EXPECT_TRUE(CheckConsistency(db).ok());
        }
    }
    // The count of fault points a run injects, for the record of a soak.
    RecordProperty("fault_points", injected);
}

} // namespace

namespace {

// A write of a prepared statement that the disk fails in the middle of a transaction ends the
// whole transaction (SQLite rolls it back at once). A writer that catches the error and goes on
// must get it again from its next statement, not write that statement on its own outside any
// transaction, and the commit must fail with the disk's words.
TEST_F(IoFaults, ATransactionTheDiskEndedUnderAPreparedStatementStaysEnded) {
    TempDb t;
    Db& db = t.db();
    db.exec(u("PRAGMA cache_size = 5")); // the rows go to the disk before the commit
    const QString filler(240, QLatin1Char('x'));
    try {
        db.transaction([&](Transaction&) {
            PreparedStatement insert =
                db.prepared(u("INSERT INTO cust (客户名称, 送货地址, 备注) VALUES (?, ?, ?)"));
            insert.execInOrder({u("甲"), filler, filler});
            FaultVfs::arm(FaultVfs::Fault::WriteError, 1, FaultVfs::Repeat::FromThenOn);
            try {
                for (int i = 0; i < 5000; ++i)
                    insert.execInOrder({u("乙%1").arg(i), filler, filler});
                ADD_FAILURE() << "no write reached the disk";
            } catch (const DbError&) {
                // a writer that goes on regardless
            }
            FaultVfs::disarm();
            db.exec(u("INSERT INTO cust (客户名称) VALUES ('丙')"));
            ADD_FAILURE() << "a statement ran after the transaction was lost";
        });
        ADD_FAILURE() << "the lost transaction committed";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(u("读写数据文件出错，资料没有保存。"))) << e.message().toStdString();
    }
    FaultVfs::disarm();
    EXPECT_EQ(db.scalar(u("SELECT COUNT(*) FROM cust")).toInt(), 0);
    EXPECT_TRUE(CheckConsistency(db).ok());
}

} // namespace
