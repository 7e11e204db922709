#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QStringList>
#include <climits>
#include <functional>
#include <memory>

#include "admin/backup.h"
#include "admin/consistency.h"
#include "data/db.h"
#include "data/ledger.h"
#include "data/settings_record.h"
#include "delivery/save_note.h"
#include "documents/returns.h"
#include "masterdata/workbook_import.h"
#include "orders/orders.h"
#include "platform/clock.h"
#include "printing/note_editing.h"
#include "printing/note_printing.h"
#include "printing/note_states.h"
#include "purchasing/purchase_documents.h"
#include "support/fault_vfs.h"
#include "support/qstring_printer.h"
#include "support/temp_db.h"

// Every writing operation against a disk that fails under it: a write or a sync fails once or
// from then on, or the disk is full. The user is told (a full disk in so many words), nothing of
// the operation is left in the data, the data stays consistent, and once the disk works again
// the same operation goes through.

namespace {

const QDate kToday(2026, 3, 5);

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// What an operation reports: done or not, and the message the window shows.
struct Result {
    bool ok = false;
    QString message;
};
using Operate = std::function<Result()>;

SaveSettings settingsOf(Db& db) {
    SettingsRecord record;
    record.load(db);
    return SaveSettings::fromRecord(record);
}

NoteInput noteInput(const QString& number) {
    NoteInput in;
    in.shownNumber = number;
    in.customerName = u("华美");
    in.date = kToday;
    in.dateText = u("2026年03月05日");
    in.previousDebt = u("100");
    in.delivered = u("0");
    in.userName = u("Admin");
    return in;
}

void addLine(Db& db, const QString& code, double quantity, double price) {
    db.exec(u("INSERT INTO cust_sp (客户名称, 商品编号, 名称, 数量, 售价, 金额) VALUES ('华美', :c, :c, :q, "
              ":p, :a)"),
            {{u("c"), code}, {u("q"), quantity}, {u("p"), price}, {u("a"), quantity * price}});
}

Result ofSave(const SaveResult& r) {
    return {r.ok(), r.message};
}

// The small firm every case starts from: a customer with a debt, goods and a raw material, an
// unprinted note and a printed one.
void makeFirm(Db& db) {
    db.exec(u("UPDATE 销货单位 SET 有数量 = :t, 是否追加 = :f, 是否删除 = :f, 是否生成单号 = :f"),
            {{u("t"), true}, {u("f"), false}});
    db.exec(u("UPDATE djno SET 送货单号 = 0, 送货单日期 = '202603'"));
    // The opening figures go in with their ledger entries, as the program writes a typed figure.
    db.transaction([](Transaction& tx) {
        Db& d = tx.db();
        d.exec(u("INSERT INTO cust (客户名称, 上欠金额) VALUES ('华美', 100)"));
        d.exec(u(
            "INSERT INTO cp (商品编号, 名称, 库存, 售价) VALUES ('C1', '杯', 10, 1.5), ('C2', '壶', 5, 3)"));
        d.exec(u("INSERT INTO sp (商品编号, 名称, 库存) VALUES ('M1', '塑料粒', 100)"));
        ledger::record(tx, ledger::Figure::Debt, u("华美"), 100, ledger::source::opening);
        ledger::record(tx, ledger::Figure::GoodsStock, u("C1"), 10, ledger::source::opening);
        ledger::record(tx, ledger::Figure::GoodsStock, u("C2"), 5, ledger::source::opening);
        ledger::record(tx, ledger::Figure::MaterialStock, u("M1"), 100, ledger::source::opening);
    });
    addLine(db, u("C1"), 2, 1.5);
    ASSERT_TRUE(SaveNote(db, noteInput(u("2026030001")), settingsOf(db)).ok());
    db.exec(u("DELETE FROM cust_sp"));
    addLine(db, u("C2"), 1, 3);
    ASSERT_TRUE(PrintNewNote(db, noteInput(u("2026030002")), settingsOf(db)).ok());
    db.exec(u("DELETE FROM cust_sp"));
}

// The number of the firm's note in this state.
QString noteIn(Db& db, const QString& state) {
    return db.scalar(u("SELECT 送货单号 FROM shd WHERE 状态 = :s"), {{u("s"), state}}).toString();
}

struct Operation {
    const char* name;
    // Prepares the operation's input on the firm (before the disk fails) and returns the
    // operation; it is run once under the fault and, unchanged, again once the disk works.
    std::function<Operate(Db& db, const QString& folder)> make;
};

const Operation kOperations[] = {
    {"保存 a new note",
     [](Db& db, const QString&) -> Operate {
         addLine(db, u("C1"), 3, 1.5);
         return [&db] { return ofSave(SaveNote(db, noteInput(u("2026030003")), settingsOf(db))); };
     }},
    {"打印 a new note (stock and debt move)",
     [](Db& db, const QString&) -> Operate {
         addLine(db, u("C1"), 3, 1.5);
         addLine(db, u("C2"), 1, 3);
         return [&db] { return ofSave(PrintNewNote(db, noteInput(u("2026030003")), settingsOf(db))); };
     }},
    {"a note's state becomes 已收款 (a receipt is booked)",
     [](Db& db, const QString&) -> Operate {
         return [&db] {
             try {
                 notes::ChangeNoteState(db, noteIn(db, u("已打印")), notes::kPaid, u("Admin"));
                 return Result{true, {}};
             } catch (const DbError& e) {
                 return Result{false, e.message()};
             }
         };
     }},
    {"the record editor saves a note's header",
     [](Db& db, const QString&) -> Operate {
         return [&db] {
             const QString number = noteIn(db, u("未打印"));
             editing::HeaderInput h;
             h.number = number;
             h.customer = u("华美");
             h.date = kToday;
             h.previousDebt = u("100");
             h.received = u("1.5");
             const editing::EditResult r = editing::SaveEditedNote(db, number, h, PendingChanges());
             return Result{r.ok(), r.message};
         };
     }},
    {"a return is audited into stock",
     [](Db& db, const QString&) -> Operate {
         auto lines = std::make_shared<returns::ReturnLinesModel>(db);
         auto header = std::make_shared<returns::ReturnHeader>(returns::NewReturn(db, u("张三"), kToday));
         header->customer = u("华美");
         lines->open(header->number);
         const int r = lines->appendRow();
         lines->setValue(r, u("商品编号"), u("M1"));
         lines->setValue(r, u("数量"), 2);
         lines->setValue(r, u("售价"), 1.5);
         return [&db, lines, header] {
             const returns::Outcome o = returns::AuditReturn(db, *header, *lines, kToday);
             return Result{o.ok(), o.message};
         };
     }},
    {"a goods purchase is approved",
     [](Db& db, const QString&) -> Operate {
         auto header =
             std::make_shared<purchasing::PurchaseHeader>(purchasing::NewHeader(db, GoodsPurchase(), kToday));
         auto lines = std::make_shared<purchasing::PurchaseLinesModel>(db, GoodsPurchase());
         lines->showDocument(header->number());
         const int r = lines->appendRow();
         lines->setValue(r, u("商品编号"), u("C2"));
         lines->setValue(r, u("数量"), 6);
         lines->setValue(r, u("单价"), 1.25);
         return [&db, lines, header] {
             const purchasing::Outcome o = purchasing::ApproveDocument(db, GoodsPurchase(), *header, *lines);
             return Result{o.done, o.message};
         };
     }},
    {"an order is saved",
     [](Db& db, const QString&) -> Operate {
         auto header = std::make_shared<orders::OrderHeader>(orders::NewOrder(db, kToday));
         header->values.insert(u("客户名称"), u("华美"));
         auto lines = std::make_shared<orders::OrderLinesModel>(db, CustomerOrder());
         lines->showDocument(header->number());
         const int r = lines->appendRow();
         lines->setValue(r, u("产品编号"), u("C1"));
         lines->setValue(r, u("数量"), 5);
         lines->setValue(r, u("单价"), 1.5);
         return [&db, lines, header] {
             const purchasing::Outcome o = orders::SaveOrder(db, *header, *lines);
             return Result{o.done, o.message};
         };
     }},
    {"customers are imported from a file",
     [](Db& db, const QString& folder) -> Operate {
         const QString file = QDir(folder).filePath(u("客户资料.csv"));
         QFile f(file);
         EXPECT_TRUE(f.open(QIODevice::WriteOnly));
         f.write(u("客户编号,客户名称,送货地址,联系人,联系电话,手机,传真,QQ,EMAIL,备注\n"
                   "K1,新光,,,,,,,,\nK2,远大,,,,,,,,\nK3,金星,,,,,,,,\n")
                     .toUtf8());
         f.close();
         return [&db, file] {
             const ImportResult r = ImportWorkbook(db, file, CustomerImportSpec());
             return Result{r.ok, r.ok ? QString() : ImportFailureText(r)};
         };
     }},
    {"the backup of the day is made and recorded",
     [](Db& db, const QString& folder) -> Operate {
         const QString base = QDir(folder).filePath(u("备份"));
         return [&db, base] {
             const Backup::Result r = Backup::automaticBackup(db, base, QString(), Clock::now());
             return Result{r.ok(), r.errors.join(QLatin1Char('\n'))};
         };
     }},
};

// Every row of every table, in an order of its own, so that two states of the data compare.
QString contents(Db& db) {
    QStringList tables = db.connection().tables();
    tables.sort();
    QString out;
    for (const QString& table : tables) {
        QStringList rows;
        for (const Row& r : db.rows(QStringLiteral("SELECT * FROM ") + SqlDialect::quoteIdentifier(table))) {
            QStringList values;
            for (int i = 0; i < r.record().count(); ++i)
                values << r.record().value(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
        rows.sort();
        out += table + QLatin1Char('\n') + rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    return out;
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
    for (const Operation& op : kOperations) {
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
