/*
 * Tests CheckConsistency, the read-only audit of a database, in two ways. Databases built through
 * the program's own writers must pass after every step, and fixtures that each break one rule must
 * yield exactly one problem with the expected rule, table and rows. The fixture fixes the clock,
 * sets the flags in 销货单位 and puts the note counter in djno at 7 for period 202603, matching
 * kToday's month, so the numbering rules have a known counter. Per-case tests build a fresh TempDb
 * with the same counter so the cases cannot affect each other. Two server-only tests run extra
 * workstations on threads with their own connections and hold row locks to force a chosen
 * interleaving of writes.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>

#include "admin/consistency.h"
#include "data/db.h"
#include "data/demo_data.h"
#include "data/ledger.h"
#include "data/open_database.h"
#include "data/pending_rows_model.h"
#include "data/schema.h"
#include "data/settings_record.h"
#include "data/sql_dialect.h"
#include "delivery/save_note.h"
#include "documents/returns.h"
#include "masterdata/customer_tree.h"
#include "masterdata/goods_catalogue.h"
#include "masterdata/workbook_import.h"
#include "orders/orders.h"
#include "platform/clock.h"
#include "printing/batch_actions.h"
#include "printing/note_editing.h"
#include "printing/note_printing.h"
#include "printing/note_states.h"
#include "purchasing/purchase_documents.h"
#include "support/temp_db.h"

namespace {

const QDate kToday(2026, 3, 5);

// Shorthand that turns the UTF-8 literals of table names, columns and values into QString.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// One report line per row, joined so a failing expectation prints the whole report.
std::string describe(const ConsistencyReport& r) {
    return r.lines().join(QLatin1Char('\n')).toStdString();
}

// Rows typed into a list window and saved, as the customer and goods windows save them: a new
// row (no key given) or the stored row whose key column holds keyValue.
void typeRow(Db& db, const char* table, const char* keyColumn, const QVariantMap& values,
             const char* findColumn = nullptr, const QVariant& findValue = {}) {
    PendingRowsModel list(db);
    list.setTable(u(table), u(keyColumn));
    Params p;
    // Rows are ordered by the key column. When findColumn is given, the query is narrowed to
    // findColumn = findValue, and row 0, the lowest-keyed match, is the one edited.
    QString tail = u("ORDER BY ") + SqlDialect::quoteIdentifier(u(keyColumn));
    if (findColumn) {
        tail = u("WHERE ") + SqlDialect::quoteIdentifier(u(findColumn)) + u(" = :v ") + tail;
        p.insert(u("v"), findValue);
    }
    list.setQuery(tail, p);
    const int row = findColumn ? 0 : list.appendRow();
    // Fails when no stored row matched. The ASSERT returns only from typeRow, so callers continue
    // past it.
    ASSERT_LT(row, list.rowCount());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        ASSERT_TRUE(list.setValue(row, it.key(), it.value())) << it.key().toStdString();
    // writeBack reports success as an empty message.
    ASSERT_EQ(list.writeBack(), QString());
}

class ConsistencyTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setFixed(QDateTime(kToday, QTime(10, 0)));
        // 有数量 is turned on and the other flags off, giving every test the same way of saving and
        // numbering notes.
        db().exec(u("UPDATE 销货单位 SET 有数量 = :t, 是否追加 = :f, 是否删除 = :f, 是否生成单号 = :f"),
                  {{u("t"), true}, {u("f"), false}});
        db().exec(u("UPDATE djno SET 送货单号 = 7, 送货单日期 = '202603'"));
    }
    void TearDown() override { Clock::clearFixed(); }

    Db& db() { return t.db(); }

    TempDb t;
};

// A firm's day: an order and a goods purchase are saved and approved, a material has a BOM, two
// notes are printed (one crediting the order and the purchase, one with amounts of more than two
// decimals), a return is audited. Every rule holds afterwards.
TEST_F(ConsistencyTest, ADatabaseAfterRealOperationsPasses) {
    // The customer, goods and material are typed through the list model so that their debt and
    // stock get ledger entries like real window input; raw inserts would not.
    typeRow(db(), "cust", "psid", {{u("客户名称"), u("华美")}, {u("上欠金额"), 100}});
    typeRow(db(), "cp", "编号", {{u("商品编号"), u("C1")}, {u("名称"), u("杯")}, {u("库存"), 10}});
    typeRow(db(), "cp", "编号", {{u("商品编号"), u("C2")}, {u("名称"), u("壶")}, {u("库存"), 5}});
    typeRow(db(), "sp", "编号", {{u("商品编号"), u("M1")}, {u("名称"), u("塑料粒")}, {u("库存"), 100}});
    // A BOM for product C1 that uses 2.5 of material M1 per unit, so printing C1 draws material
    // stock.
    const QVariant bom =
        db().insertReturningKey(u("INSERT INTO pfm (编号, 名称) VALUES ('C1', '杯')"), {}, u("idn"));
    db().exec(u("INSERT INTO pfd (idn, 原料编号, 数量) VALUES (:i, 'M1', 2.5)"), {{u("i"), bom}});

    purchasing::PurchaseHeader order = orders::NewOrder(db(), kToday);
    order.values.insert(u("客户名称"), u("华美"));
    purchasing::PurchaseLinesModel orderLines(db(), CustomerOrder());
    orderLines.showDocument(order.number());
    const int ol = orderLines.appendRow();
    orderLines.setValue(ol, u("产品编号"), u("C1"));
    orderLines.setValue(ol, u("数量"), 5);
    orderLines.setValue(ol, u("单价"), 1.5);
    const purchasing::Outcome savedOrder = orders::SaveOrder(db(), order, orderLines);
    ASSERT_TRUE(savedOrder.done) << savedOrder.message.toStdString();

    purchasing::PurchaseHeader purchase = purchasing::NewHeader(db(), GoodsPurchase(), kToday);
    purchasing::PurchaseLinesModel purchaseLines(db(), GoodsPurchase());
    purchaseLines.showDocument(purchase.number());
    const int pl = purchaseLines.appendRow();
    purchaseLines.setValue(pl, u("商品编号"), u("C2"));
    purchaseLines.setValue(pl, u("数量"), 6);
    purchaseLines.setValue(pl, u("单价"), 1.25);
    const purchasing::Outcome approved =
        purchasing::ApproveDocument(db(), GoodsPurchase(), purchase, purchaseLines);
    ASSERT_TRUE(approved.done) << approved.message.toStdString();

    SettingsRecord settings;
    settings.load(db());
    // Puts one line in the cust_sp working list, prints it as a new note and then empties the
    // list, so each call prints exactly one line. The amount is quantity × price unrounded: 3 ×
    // 3.3333 gives 9.9999.
    const auto print = [&](const QString& number, const QString& code, double quantity, double price,
                           const QString& orderNo, const QString& purchaseNo) {
        db().exec(u("INSERT INTO cust_sp (客户名称, 商品编号, 数量, 售价, 金额, 订单号, 入库单号)"
                    " VALUES ('华美', :c, :q, :p, :a, :o, :r)"),
                  {{u("c"), code},
                   {u("q"), quantity},
                   {u("p"), price},
                   {u("a"), quantity * price},
                   {u("o"), orderNo},
                   {u("r"), purchaseNo}});
        NoteInput in;
        in.shownNumber = number;
        in.customerName = u("华美");
        in.date = kToday;
        in.dateText = u("2026年03月05日");
        in.previousDebt = u("100");
        in.delivered = u("0");
        in.userName = u("Admin");
        const SaveResult r = PrintNewNote(db(), in, SaveSettings::fromRecord(settings));
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        db().exec(u("DELETE FROM cust_sp"));
    };
    print(u("2026030007"), u("C1"), 3, 1.5, order.number(), QString());
    print(u("2026030008"), u("C2"), 3, 3.3333, QString(), purchase.number());

    // Printing 3 of C1 drew 3 × 2.5 = 7.5 of M1 through the BOM: 100 − 7.5 = 92.5.
    ASSERT_DOUBLE_EQ(db().scalar(u("SELECT 库存 FROM sp WHERE 商品编号 = 'M1'")).toDouble(), 92.5);
    returns::ReturnLinesModel returnLines(db());
    returns::ReturnHeader ret = returns::NewReturn(db(), u("张三"), kToday);
    ret.customer = u("华美");
    returnLines.open(ret.number);
    const int rl = returnLines.appendRow();
    returnLines.setValue(rl, u("商品编号"), u("M1"));
    returnLines.setValue(rl, u("数量"), 2);
    returnLines.setValue(rl, u("售价"), 1.5);
    const returns::Outcome audited = returns::AuditReturn(db(), ret, returnLines, kToday);
    ASSERT_TRUE(audited.ok()) << audited.message.toStdString();

    ASSERT_EQ(db().scalar(u("SELECT COUNT(*) FROM shd")).toInt(), 2);
    // The audited return of 2 of M1 adds them back: 92.5 + 2 = 94.5.
    ASSERT_DOUBLE_EQ(db().scalar(u("SELECT 库存 FROM sp WHERE 商品编号 = 'M1'")).toDouble(), 94.5);
    const ConsistencyReport report = CheckConsistency(db());
    EXPECT_TRUE(report.ok()) << describe(report);

    // Every further write of a debt or a stock keeps the figures checkable.
    const auto batch = [&](batch::Action action, const QStringList& numbers) {
        batch::Request request;
        request.action = action;
        request.numbers = numbers;
        request.right = u("管理");
        request.userName = u("Admin");
        const batch::Outcome out = batch::Run(db(), settings, request);
        ASSERT_TRUE(out.refusal.isEmpty()) << out.refusal.toStdString();
    };
    // Steps run in order and build on one another, so each check covers everything written so far,
    // and a failure names the step that broke it.
    const struct {
        const char* what;
        std::function<void()> run;
    } steps[] = {
        {"a note marked paid, then printed again",
         [&] {
             notes::ChangeNoteState(db(), u("2026030007"), notes::kPaid, u("Admin"));
             notes::ChangeNoteState(db(), u("2026030007"), notes::kPrinted, u("Admin"));
         }},
        {"both notes voided in a batch, then signed back",
         [&] {
             batch(batch::Action::Void, {u("2026030007"), u("2026030008")});
             batch(batch::Action::Signed, {u("2026030007"), u("2026030008")});
         }},
        {"a note set back to unprinted and edited with a receipt in the record editor",
         [&] {
             batch(batch::Action::Unprinted, {u("2026030008")});
             editing::HeaderInput header;
             header.number = u("2026030008");
             header.customer = u("华美");
             header.date = kToday;
             header.previousDebt = u("100");
             header.received = u("4.5");
             const editing::EditResult r = editing::SaveEditedNote(db(), u("2026030008"), header, {});
             ASSERT_TRUE(r.ok()) << r.message.toStdString();
         }},
        {"the debt and a stock typed over in the windows, a product added with stock",
         [&] {
             typeRow(db(), "cust", "psid", {{u("上欠金额"), 321.5}}, "客户名称", u("华美"));
             typeRow(db(), "cp", "编号", {{u("库存"), 42}}, "商品编号", u("C1"));
             typeRow(db(), "cp", "编号", {{u("商品编号"), u("C3")}, {u("库存"), 7}});
         }},
        {"a goods code typed over in the goods window",
         [&] {
             // Changes the goods code of the product added in the previous step, so the ledger has
             // to follow a key change.
             typeRow(db(), "cp", "编号", {{u("商品编号"), u("C3b")}}, "商品编号", u("C3"));
         }},
        {"the purchase's approval reversed",
         [&] {
             const purchasing::Outcome out =
                 purchasing::ReverseApproval(db(), GoodsPurchase(), purchase.number(), u("管理"));
             ASSERT_TRUE(out.done) << out.message.toStdString();
         }},
        {"a material receipt approved, adding a material it names",
         [&] {
             purchasing::PurchaseHeader receipt = purchasing::NewHeader(db(), MaterialReceipt(), kToday);
             purchasing::PurchaseLinesModel lines(db(), MaterialReceipt());
             lines.showDocument(receipt.number());
             // M2 exists in no table yet; approving the receipt creates it together with its
             // stock.
             for (const auto& [code, quantity] : {std::pair{"M1", 4}, std::pair{"M2", 3}}) {
                 const int r = lines.appendRow();
                 lines.setValue(r, MaterialReceipt().code, u(code));
                 lines.setValue(r, u("数量"), quantity);
                 lines.setValue(r, u("单价"), 2);
             }
             const purchasing::Outcome out =
                 purchasing::ApproveDocument(db(), MaterialReceipt(), receipt, lines);
             ASSERT_TRUE(out.done) << out.message.toStdString();
         }},
        {"the audited return deleted by the administrator",
         [&] {
             const returns::Outcome out = returns::DeleteReturn(db(), ret.number, u("管理"));
             ASSERT_TRUE(out.ok()) << out.message.toStdString();
         }},
        {"the customer renamed",
         [&] {
             RenameCustomer(db(),
                            db().scalar(u("SELECT psid FROM cust WHERE 客户名称 = '华美'")).toLongLong(),
                            u("华美新"));
         }},
        {"every raw material deleted", [&] { DeleteAllGoods(db(), GoodsKind::Materials); }},
    };
    for (const auto& step : steps) {
        step.run();
        const ConsistencyReport after = CheckConsistency(db());
        EXPECT_TRUE(after.ok()) << step.what << "\n" << describe(after);
    }
    // After the rename, ledger entries for cust are found under the new name, so the customer's
    // history followed it.
    EXPECT_GT(db().scalar(u("SELECT COUNT(*) FROM trfp_ledger WHERE 表 = 'cust' AND 键 = '华美新'")).toInt(),
              0);
}

// A database made before the ledger, with debts and stock in it, is brought up to date and
// passes the check at once; a figure changed afterwards behind the program's back does not.
TEST_F(ConsistencyTest, TheLedgerStartsFromTheFiguresOfAnOlderDatabase) {
    // Dropping the ledger and adding figures only by raw inserts gives a database like one made
    // before the ledger existed: duplicate customer names, a NULL debt, a negative and a
    // fractional stock.
    db().exec(u("DROP TABLE trfp_ledger"));
    db().exec(u("INSERT INTO cust (客户名称, 上欠金额) VALUES ('华美', 100.25), ('华美', 1), ('空', NULL)"));
    db().exec(u("INSERT INTO cp (商品编号, 库存) VALUES ('C1', 10), ('C2', -2.5)"));
    db().exec(u("INSERT INTO sp (商品编号, 库存) VALUES ('M1', 0.125)"));
    // Sets the schema version back by one so that migrate runs its last step again. The version is
    // kept in user_version on a file and in the trfp_schema rows on the server.
    const int previous = schema::currentVersion() - 1;
    if (db().isSqlite())
        db().exec(u("PRAGMA user_version = %1").arg(previous));
    else
        db().exec(u("DELETE FROM trfp_schema WHERE version > :v"), {{u("v"), previous}});
    // The migration seeds the ledger from the figures as they stand, so the check passes at once.
    schema::migrate(db());
    ConsistencyReport report = CheckConsistency(db());
    EXPECT_TRUE(report.ok()) << describe(report);

    // A raw update moves C1 from 10 to 9 while its ledger still sums to 10, which is exactly one
    // FigureLedger row.
    db().exec(u("UPDATE cp SET 库存 = 9 WHERE 商品编号 = 'C1'"));
    report = CheckConsistency(db());
    ASSERT_EQ(report.problems.size(), 1) << describe(report);
    EXPECT_EQ(report.problems.first().rule, ConsistencyRule::FigureLedger);
    EXPECT_EQ(report.problems.first().rows, QStringList{u("C1：库存 9，账目合计 10")});
}

// States the program itself leaves behind are no fault.
TEST_F(ConsistencyTest, LegitimateStatesAreNotReported) {
    struct Case {
        const char* what;
        std::function<void(Db&)> make;
    };
    // Each case writes directly into a fresh database a state that the program's own code paths
    // can produce, and none of them may be reported.
    const Case cases[] = {
        {"a note whose last line was deleted in the record editor",
         [](Db& db) { db.exec(u("INSERT INTO shd (送货单号, 总金额) VALUES ('2026030001', 0)")); }},
        {"documents saved before their lines were entered",
         [](Db& db) {
             db.exec(u("INSERT INTO thm (单据编号) VALUES ('TH2026030001')"));
             db.exec(u("INSERT INTO xdm (订单号) VALUES ('000001')"));
             db.exec(u("INSERT INTO cim (单据编号) VALUES ('000001')"));
             db.exec(u("INSERT INTO cginm (订单号) VALUES ('000001')"));
             db.exec(u("INSERT INTO pfm (编号, 名称) VALUES ('C1', '杯')"));
         }},
        {"two BOMs of one product",
         [](Db& db) { db.exec(u("INSERT INTO pfm (编号) VALUES ('C1'), ('C1')")); }},
        {"a total of four decimals, and one the record editor rounded to cents",
         [](Db& db) {
             // Note 2026030001 totals 9.9999, the exact sum of three 3.3333 lines; note 2026030002
             // holds the same lines rounded to cents as 10. Both must pass.
             db.exec(
                 u("INSERT INTO shd (送货单号, 总金额) VALUES ('2026030001', 9.9999), ('2026030002', 10)"));
             db.exec(
                 u("INSERT INTO shdsp (送货单号, 金额) VALUES ('2026030001', 3.3333), ('2026030001', 3.3333),"
                   " ('2026030001', 3.3333), ('2026030002', 3.3333), ('2026030002', 3.3333),"
                   " ('2026030002', 3.3333)"));
         }},
        {"a note saved on the counter's value before the counter stepped on",
         [](Db& db) { db.exec(u("INSERT INTO shd (送货单号, 总金额) VALUES ('2026030007', 0)")); }},
        {"a number of an earlier month above the counter, and one typed by hand",
         [](Db& db) {
             // 2026020099 belongs to an earlier period, and A-12 does not follow the number
             // pattern, so neither is compared with the counter.
             db.exec(u("INSERT INTO shd (送货单号, 总金额) VALUES ('2026020099', 0), ('A-12', 0)"));
         }},
        {"manual numbering with a typed number above the counter",
         [](Db& db) {
             // With 是否生成单号 on, a typed number above the counter is accepted.
             db.exec(u("UPDATE 销货单位 SET 是否生成单号 = :t"), {{u("t"), true}});
             db.exec(u("INSERT INTO shd (送货单号, 总金额) VALUES ('2026030500', 0)"));
         }},
    };
    for (const Case& c : cases) {
        TempDb fresh;
        Db& db = fresh.db();
        db.exec(u("UPDATE djno SET 送货单号 = 7, 送货单日期 = '202603'"));
        c.make(db);
        const ConsistencyReport report = CheckConsistency(db);
        EXPECT_TRUE(report.ok()) << c.what << "\n" << describe(report);
    }
}

// Removes a unique index so that fixtures can insert the duplicate numbers an older file could
// hold.
void dropIndex(Db& db, const char* name) {
    db.exec(u("DROP INDEX ") + SqlDialect::quoteIdentifier(u(name)));
}

// Each fixture breaks one rule; the report names the rule, the table and the rows concerned.
TEST_F(ConsistencyTest, EachBrokenRuleIsReportedWithItsRows) {
    struct Case {
        const char* what;
        std::function<void(Db&)> make;
        ConsistencyRule rule;
        const char* table;
        QStringList rows;
    };
    // Each case breaks exactly one rule, and rows lists the expected row texts in the order the
    // report gives them.
    const Case cases[] = {
        {"note lines without their note",
         [](Db& db) {
             db.exec(u("INSERT INTO shd (送货单号, 总金额) VALUES ('2026030001', 1)"));
             // The line under 2026030001 has its note. The two lines under 2026030002 are counted
             // together as 2 rows, and the NULL number is shown as (空).
             db.exec(u("INSERT INTO shdsp (送货单号, 金额) VALUES ('2026030001', 1), ('2026030002', 2),"
                       " ('2026030002', 3), (NULL, 4)"));
         },
         ConsistencyRule::LinesWithoutHeader,
         "shdsp",
         {u("送货单号 (空)：1 行"), u("送货单号 2026030002：2 行")}},
        {"return lines without their return",
         [](Db& db) { db.exec(u("INSERT INTO thd (单据编号, 数量) VALUES ('TH2026030009', 1)")); },
         ConsistencyRule::LinesWithoutHeader,
         "thd",
         {u("单据编号 TH2026030009：1 行")}},
        {"order lines without their order",
         [](Db& db) { db.exec(u("INSERT INTO xdd (订单号, 数量) VALUES ('000004', 1)")); },
         ConsistencyRule::LinesWithoutHeader,
         "xdd",
         {u("订单号 000004：1 行")}},
        {"purchase lines without their purchase",
         [](Db& db) { db.exec(u("INSERT INTO cid (单据编号, 数量) VALUES ('000005', 1)")); },
         ConsistencyRule::LinesWithoutHeader,
         "cid",
         {u("单据编号 000005：1 行")}},
        {"receipt lines without their receipt",
         [](Db& db) { db.exec(u("INSERT INTO cgind (订单号, 数量) VALUES ('000006', 1)")); },
         ConsistencyRule::LinesWithoutHeader,
         "cgind",
         {u("订单号 000006：1 行")}},
        {"BOM lines without their product",
         [](Db& db) { db.exec(u("INSERT INTO pfd (idn, 原料编号, 数量) VALUES (999, 'M1', 1)")); },
         ConsistencyRule::LinesWithoutHeader,
         "pfd",
         {u("idn 999：1 行")}},
        // 2026030003: the editor rounds 9.005 to even cents, 9.00, which is no fault.
        {"a total that is not the sum of the lines, and a total without lines",
         [](Db& db) {
             // 2026030001 totals 10 against lines of 4.5 + 4.5 = 9.00. 2026030002 has no lines, so
             // its sum is 0.00. Only these two are reported.
             db.exec(u("INSERT INTO shd (送货单号, 总金额) VALUES ('2026030001', 10), ('2026030002', 5),"
                       " ('2026030003', 9.00)"));
             db.exec(u("INSERT INTO shdsp (送货单号, 金额) VALUES ('2026030001', 4.5), ('2026030001', 4.5),"
                       " ('2026030003', 9.005)"));
         },
         ConsistencyRule::NoteTotal,
         "shd",
         {u("送货单号 2026030001：总金额 10.00，明细金额合计 9.00"),
          u("送货单号 2026030002：总金额 5.00，明细金额合计 0.00")}},
        {"two returns of one number",
         [](Db& db) { db.exec(u("INSERT INTO thm (单据编号) VALUES ('TH2026030001'), ('TH2026030001')")); },
         ConsistencyRule::DuplicateNumber,
         "thm",
         {u("单据编号 TH2026030001：2 张")}},
        {"two notes of one number in a file made before numbers were unique",
         [](Db& db) {
             dropIndex(db, "ix_shd_送货单号");
             db.exec(u("INSERT INTO shd (送货单号, 总金额) VALUES ('2026030001', 0), ('2026030001', 0)"));
         },
         ConsistencyRule::DuplicateNumber,
         "shd",
         {u("送货单号 2026030001：2 张")}},
        {"three orders of one number",
         [](Db& db) {
             dropIndex(db, "ux_xdm_订单号");
             db.exec(u("INSERT INTO xdm (订单号) VALUES ('000001'), ('000001'), ('000001'), ('000002')"));
         },
         ConsistencyRule::DuplicateNumber,
         "xdm",
         {u("订单号 000001：3 张")}},
        {"two purchases of one number",
         [](Db& db) {
             dropIndex(db, "ux_cim_单据编号");
             db.exec(u("INSERT INTO cim (单据编号) VALUES ('000001'), ('000001')"));
         },
         ConsistencyRule::DuplicateNumber,
         "cim",
         {u("单据编号 000001：2 张")}},
        {"two receipts of one number",
         [](Db& db) {
             dropIndex(db, "ux_cginm_订单号");
             db.exec(u("INSERT INTO cginm (订单号) VALUES ('000003'), ('000003')"));
         },
         ConsistencyRule::DuplicateNumber,
         "cginm",
         {u("订单号 000003：2 张")}},
        {"the counter behind this month's highest number",
         [](Db& db) {
             // The highest number this period is 2026030012, ahead of counter 7. 2026030009 is
             // also ahead, but only the maximum is shown.
             db.exec(u("INSERT INTO shd (送货单号, 总金额) VALUES ('2026030012', 0), ('2026030009', 0)"));
         },
         ConsistencyRule::CounterBehind,
         "djno",
         {u("计数器 7，期间 202603，最大单号 2026030012")}},
        {"a running counter behind this month's highest number",
         [](Db& db) {
             // 月天格式 3 with an empty stored period. The expected row still reports period 202603
             // and takes 2026030011 as the highest number over 2026031.
             db.exec(u("UPDATE 销货单位 SET 月天格式 = 3"));
             db.exec(u("UPDATE djno SET 送货单日期 = ''"));
             db.exec(u("INSERT INTO shd (送货单号, 总金额) VALUES ('2026031', 0), ('2026030011', 0)"));
         },
         ConsistencyRule::CounterBehind,
         "djno",
         {u("计数器 7，期间 202603，最大单号 2026030011")}},
        {"a debt written behind the program's back, beside one typed in the customer window",
         [](Db& db) {
             // 华美's typed debt of 50 is in the ledger, and the raw update to 50.5 breaks it. 远大
             // was inserted raw, so its ledger sum is 0. Both appear in one problem for cust.
             typeRow(db, "cust", "psid", {{u("客户名称"), u("华美")}, {u("上欠金额"), 50}});
             db.exec(u("INSERT INTO cust (客户名称, 上欠金额) VALUES ('远大', 5)"));
             db.exec(u("UPDATE cust SET 上欠金额 = 50.5 WHERE 客户名称 = '华美'"));
         },
         ConsistencyRule::FigureLedger,
         "cust",
         {u("华美：上欠金额 50.5，账目合计 50"), u("远大：上欠金额 5，账目合计 0")}},
        {"a product's stock emptied behind the program's back",
         [](Db& db) {
             typeRow(db, "cp", "编号", {{u("商品编号"), u("C1")}, {u("库存"), 3}});
             // A NULL stock is read as 0 against the ledger's 3.
             db.exec(u("UPDATE cp SET 库存 = NULL"));
         },
         ConsistencyRule::FigureLedger,
         "cp",
         {u("C1：库存 0，账目合计 3")}},
        {"a material deleted with its stock behind the program's back",
         [](Db& db) {
             typeRow(db, "sp", "编号", {{u("商品编号"), u("M1")}, {u("库存"), 2.5}});
             // A deleted row counts as stock 0 while its ledger entries still sum to 2.5.
             db.exec(u("DELETE FROM sp"));
         },
         ConsistencyRule::FigureLedger,
         "sp",
         {u("M1：库存 0，账目合计 2.5")}},
    };
    for (const Case& c : cases) {
        TempDb fresh;
        Db& db = fresh.db();
        db.exec(u("UPDATE djno SET 送货单号 = 7, 送货单日期 = '202603'"));
        c.make(db);
        const ConsistencyReport report = CheckConsistency(db);
        // ASSERT rather than EXPECT, so that reading problems.first() below never runs on an empty
        // report.
        ASSERT_EQ(report.problems.size(), 1) << c.what << "\n" << describe(report);
        const ConsistencyProblem& p = report.problems.first();
        EXPECT_EQ(p.rule, c.rule) << c.what;
        EXPECT_EQ(p.table, u(c.table)) << c.what;
        EXPECT_EQ(p.rows, c.rows) << c.what;
        EXPECT_FALSE(p.description.isEmpty()) << c.what;
    }
}

// Writers of whole rows that bring debts and stock: the workbook imports, the deletion of one
// customer and the demo firm all leave the figures checkable.
TEST_F(ConsistencyTest, ImportsDeletionsAndTheDemoFirmKeepTheLedger) {
    QTemporaryDir dir;
    // A .csv named like the worksheet the import reads; the first row holds the plan's columns.
    const auto importCsv = [&](const ImportSpec& plan, const char* file, const QList<QVariantMap>& rows) {
        QStringList header;
        for (const ImportColumn& c : plan.columns)
            header << c.sheetColumn;
        QString text = header.join(QLatin1Char(',')) + QLatin1Char('\n');
        for (const QVariantMap& r : rows) {
            QStringList cells;
            for (const QString& h : std::as_const(header))
                cells << r.value(h).toString();
            text += cells.join(QLatin1Char(',')) + QLatin1Char('\n');
        }
        const QString path = dir.filePath(u(file));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("\xEF\xBB\xBF" + text.toUtf8());
        f.close();
        const ImportResult r = ImportWorkbook(db(), path, plan);
        ASSERT_TRUE(r.ok) << r.detail.toStdString();
    };
    // Looks the customer up by name and requires that DeleteCustomer actually deletes it.
    const auto deleteCustomer = [&](const char* name) {
        const qint64 psid =
            db().scalar(u("SELECT psid FROM cust WHERE 客户名称 = :n"), {{u("n"), u(name)}}).toLongLong();
        ASSERT_EQ(DeleteCustomer(db(), psid), DeleteOutcome::Deleted) << name;
    };
    typeRow(db(), "cust", "psid", {{u("客户名称"), u("华美")}, {u("上欠金额"), 100}});
    // A debt of 0.00003, below a ten-thousandth, which the deletion step later has to handle.
    typeRow(db(), "cust", "psid", {{u("客户名称"), u("永盛")}, {u("上欠金额"), 0.00003}});
    typeRow(db(), "cust", "psid", {{u("客户名称"), u("鑫源")}, {u("上欠金额"), 40}});
    // Types 鑫源's debt back from 40 to 0, so it has ledger entries that sum to zero.
    typeRow(db(), "cust", "psid", {{u("上欠金额"), 0}}, "客户名称", u("鑫源"));
    typeRow(db(), "cp", "编号", {{u("商品编号"), u("C1")}, {u("名称"), u("杯")}, {u("库存"), 10}});
    typeRow(db(), "sp", "编号", {{u("商品编号"), u("M1")}, {u("名称"), u("塑料粒")}, {u("库存"), 100}});

    const struct {
        const char* what;
        std::function<void()> run;
    } steps[] = {
        {"customers imported: one new, one matched by name",
         [&] {
             importCsv(CustomerImportSpec(), "客户资料.csv",
                       {{{u("客户名称"), u("华美")}, {u("送货地址"), u("佛山")}},
                        {{u("客户编号"), u("K9")}, {u("客户名称"), u("安居")}}});
         }},
        {"goods imported: a new product with stock, one already there (skipped), one without stock",
         [&] {
             importCsv(GoodsImportSpec(u("cp")), "产品资料.csv",
                       {{{u("产品编号"), u("C1")}, {u("产品名称"), u("杯")}, {u("库存"), 3.5}},
                        {{u("产品编号"), u("C2")}, {u("产品名称"), u("壶")}, {u("库存"), 12}},
                        {{u("产品编号"), u("C3")}, {u("产品名称"), u("碗")}}});
         }},
        {"materials imported over a material and beside it",
         [&] {
             importCsv(
                 GoodsImportSpec(u("sp")), "原料资料.csv",
                 {{{u("产品编号"), u("M1")}, {u("库存"), 0}}, {{u("产品编号"), u("M2")}, {u("库存"), 7}}});
         }},
        {"a customer whose debt went back to 0 deleted", [&] { deleteCustomer("鑫源"); }},
        {"a customer with a debt below a ten-thousandth deleted", [&] { deleteCustomer("永盛"); }},
    };
    for (const auto& step : steps) {
        step.run();
        const ConsistencyReport after = CheckConsistency(db());
        EXPECT_TRUE(after.ok()) << step.what << "\n" << describe(after);
    }
    // C2 came only from the import, so its stock of 12 shows that the import wrote it.
    EXPECT_DOUBLE_EQ(db().scalar(u("SELECT 库存 FROM cp WHERE 商品编号 = 'C2'")).toDouble(), 12);
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM cust WHERE 客户名称 IN ('鑫源', '永盛')")).toInt(), 0);

    // A separate database filled with the demo firm must have ledger entries and pass the check.
    TempDb demo;
    fillDemoFirm(demo.db());
    ASSERT_GT(demo.db().scalar(u("SELECT COUNT(*) FROM trfp_ledger")).toInt(), 0);
    const ConsistencyReport report = CheckConsistency(demo.db());
    EXPECT_TRUE(report.ok()) << "the demo firm\n" << describe(report);
}

// Another workstation on the server: a connection of its own in a thread of its own, which
// tells its server process's id (or -1 when it could not connect) and then does its work.
std::thread workstation(const ServerAddress& address, const QString& name, std::atomic<int>& pid,
                        std::function<void(Db&)> work) {
    // address, name and work are copied into the thread, while pid is shared by reference. pid
    // stays 0 until the connection is open, so a watcher can tell "not yet" from "failed" (-1).
    return std::thread([address, &pid, name, work = std::move(work)] {
        OpenDatabaseResult opened = openServerDatabase(address, name);
        if (!opened.db) {
            pid = -1;
            return;
        }
        pid = opened.db->scalar(u("SELECT pg_backend_pid()")).toInt();
        work(*opened.db);
        // The thread closes its own connection after the work, so nothing it opened outlives it.
        closeDatabase(opened.db);
    });
}

// Whether that workstation waits for a lock (asked on db); gives up after half a minute.
bool waitsForLock(Db& db, const std::atomic<int>& pid) {
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms until the workstation shows an ungranted lock in pg_locks. It stops early
    // once pid is -1, and it skips the query while pid is still 0.
    while (clock.elapsed() < 30'000 && pid >= 0) {
        if (pid > 0 && db.scalar(u("SELECT COUNT(*) FROM pg_locks WHERE pid = :p AND NOT granted"),
                                 {{u("p"), pid.load()}})
                               .toInt() > 0)
            return true;
        QThread::msleep(20);
    }
    return false;
}

// On the server, a rename of a customer and a note of that customer saved on two workstations
// at once: the rename holds the customer until it is stored, and the note, waiting for it, finds
// the lines gone with the old name and stores nothing, instead of a note whose lines went with
// the rename. The rename is kept waiting inside its transaction by a lock on the working list,
// until the note waits for the customer.
TEST_F(ConsistencyTest, ARenameAndANoteOfTheSameCustomerDoNotCross) {
    // On a file there is only one writer at a time, so the race cannot be built there.
    if (!TempDb::onServer())
        GTEST_SKIP() << "on the file one workstation writes at a time";
    typeRow(db(), "cust", "psid", {{u("客户名称"), u("华美")}, {u("上欠金额"), 100}});
    db().exec(u("INSERT INTO cust_sp (客户名称, 商品编号, 名称, 数量, 售价, 金额)"
                " VALUES ('华美', 'C1', '杯', 3, 10, 30)"));
    const qint64 psid = db().scalar(u("SELECT psid FROM cust WHERE 客户名称 = '华美'")).toLongLong();
    SettingsRecord settings;
    settings.load(db());
    const SaveSettings saveSettings = SaveSettings::fromRecord(settings);
    const ServerAddress address = t.address();

    std::atomic<int> renamePid{0}, notePid{0};
    SaveResult saved;
    QString renameError;
    std::thread rename, note;
    // This transaction locks 华美's working-list rows FOR UPDATE. The rename is then made to wait
    // for those rows after it has already taken the customer inside its own transaction.
    db().transaction([&] {
        db().exec(u("SELECT id FROM cust_sp WHERE 客户名称 = '华美' FOR UPDATE"));
        rename = workstation(address, u("rename"), renamePid, [&](Db& other) {
            try {
                RenameCustomer(other, psid, u("华美新"));
            } catch (const DbError& e) {
                renameError = e.message();
            }
        });
        // The note starts only once the rename waits, so the note in turn waits for the customer
        // that the rename holds.
        ASSERT_TRUE(waitsForLock(db(), renamePid));
        note = workstation(address, u("note"), notePid, [&](Db& other) {
            NoteInput in;
            in.shownNumber = u("2026030007");
            in.customerName = u("华美");
            in.date = kToday;
            in.dateText = u("2026年03月05日");
            in.previousDebt = u("100");
            in.delivered = u("30");
            in.userName = u("Admin");
            saved = SaveNote(other, in, saveSettings, QDateTime(kToday, QTime(10, 0)));
        });
        // Once both are waiting, this transaction ends and releases the list. The rename finishes
        // first, and then the note runs and finds no lines under the old name.
        ASSERT_TRUE(waitsForLock(db(), notePid));
    });
    // The threads are joined only after the transaction has committed, because until then both are
    // blocked on it.
    if (rename.joinable())
        rename.join();
    if (note.joinable())
        note.join();

    EXPECT_EQ(renameError, QString());
    // The note stores nothing, and the single working-list line has moved to the new name with the
    // rename.
    EXPECT_EQ(saved.outcome, SaveResult::Outcome::NothingToSave) << saved.message.toStdString();
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM shd")).toInt(), 0);
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM cust_sp WHERE 客户名称 = '华美新'")).toInt(), 1);
    const ConsistencyReport report = CheckConsistency(db());
    EXPECT_TRUE(report.ok()) << describe(report);
}

// On the server, a stock typed in the goods window while a note printed on another workstation
// moves the same stock: the save waits for the print and records only its own change. Another
// entry, stored after the print's began and before the save, is what misled a save that
// compared the whole table before and after.
TEST_F(ConsistencyTest, AStockTypedWhileAPrintMovesItIsRecordedOnce) {
    if (!TempDb::onServer())
        GTEST_SKIP() << "on the file one workstation writes at a time";
    // The fixture's two products are typed in so both stocks have ledger entries before the race.
    typeRow(db(), "cp", "编号", {{u("商品编号"), u("C1")}, {u("库存"), 10}});
    typeRow(db(), "cp", "编号", {{u("商品编号"), u("C2")}, {u("库存"), 5}});
    OpenDatabaseResult third = openServerDatabase(t.address(), u("third"));
    ASSERT_TRUE(third.db) << third.error.toStdString();
    std::atomic<int> savePid{0};
    QString saveError;
    std::thread save;
    // Inside this open transaction: C1 moves by −3 with an uncommitted entry, a third connection
    // commits a +1 on C2, and the save thread then blocks on C1.
    db().transaction([&](Transaction& tx) {
        // The print: its stock moved and its entry written, not yet stored.
        ledger::move(tx, ledger::Figure::GoodsStock, u("C1"), -3, ledger::source::note, u("2026030007"));
        // Another workstation's change, stored meanwhile.
        third.db->transaction([&](Transaction& other) {
            ledger::move(other, ledger::Figure::GoodsStock, u("C2"), 1, ledger::source::returns);
        });
        save = workstation(t.address(), u("save"), savePid, [&](Db& other) {
            PendingRowsModel list(other);
            list.setTable(u("cp"), u("编号"));
            list.setQuery(u("ORDER BY 编号"), {});
            // Row 0 in 编号 order is expected to be C1, as the final check of C1's stock assumes.
            // The write of 50 waits for the open transaction.
            list.setValue(0, u("库存"), 50);
            saveError = list.writeBack();
        });
        ASSERT_TRUE(waitsForLock(db(), savePid));
    });
    if (save.joinable())
        save.join();
    closeDatabase(third.db);
    EXPECT_EQ(saveError, QString());
    // The typed value wins over the print's −3, and the ledger still matches both stocks.
    EXPECT_DOUBLE_EQ(db().scalar(u("SELECT 库存 FROM cp WHERE 商品编号 = 'C1'")).toDouble(), 50);
    const ConsistencyReport report = CheckConsistency(db());
    EXPECT_TRUE(report.ok()) << describe(report);
}

// The check reads only: a broken database is reported twice alike and left as it was.
TEST_F(ConsistencyTest, CheckingChangesNothing) {
    // Empty djno and 销货单位, plus a note of 3 with no lines and a line under X with no note. The
    // expected result is two problems.
    db().exec(u("DELETE FROM djno"));
    db().exec(u("DELETE FROM 销货单位"));
    db().exec(u("INSERT INTO shd (送货单号, 总金额) VALUES ('2026030001', 3)"));
    db().exec(u("INSERT INTO shdsp (送货单号, 金额) VALUES ('X', 1)"));
    const ConsistencyReport first = CheckConsistency(db());
    EXPECT_EQ(first.problems.size(), 2) << describe(first);
    // A second run gives the same lines, and the emptied tables stay empty, so the check neither
    // writes nor recreates settings rows.
    EXPECT_EQ(CheckConsistency(db()).lines(), first.lines());
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM djno")).toInt(), 0);
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM 销货单位")).toInt(), 0);
}

} // namespace
