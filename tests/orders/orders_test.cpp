/*
 * Checks the order rules directly on the database: numbering, line amounts, saving, auditing,
 * deleting, searching, quick entry, repair of shared numbers, importing lines from workbooks, and
 * taking order lines into a customer's working list. Each test builds its own TempDb. storeOrder
 * and storeLine write headers and lines straight into xdm and xdd. open() loads a stored order as
 * a header plus an OrderLinesModel for the calls under test, and linesOf reads xdd back as short
 * text for comparison. refuseWrites sets up a rule that fails chosen writes with a message, and
 * allowWrites removes it; together they show that a failed save, delete or import leaves nothing
 * half written.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "data/schema.h"
#include "delivery/working_list_model.h"
#include "orders/order_chooser.h"
#include "orders/order_import.h"
#include "orders/orders.h"
#include "printing/delivery_effects.h"
#include "support/refuse_writes.h"
#include "support/temp_db.h"

using namespace orders;

namespace {

// Writes only a header, with no lines; the customer defaults to 甲商行 and the state to empty.
void storeOrder(Db& db, const QString& number, const QString& customer = QStringLiteral("甲商行"),
                const QString& state = {}) {
    db.exec(QStringLiteral("INSERT INTO xdm (订单号, 客户名称, 状态) VALUES (:n, :c, :s)"),
            {{QStringLiteral("n"), number}, {QStringLiteral("c"), customer}, {QStringLiteral("s"), state}});
}

qint64 storeLine(Db& db, const QString& number, const QString& code, double quantity, double price,
                 const QVariant& discount = {}, const QVariant& delivered = {}) {
    // An absent discount or delivered quantity is bound as a NULL of type double.
    const auto nullable = [](const QVariant& v) {
        return v.isValid() ? v : QVariant(QMetaType(QMetaType::Double));
    };
    return db
        .insertReturningKey(
            QStringLiteral("INSERT INTO xdd (订单号, 产品编号, 产品名称, 规格, 单位, 数量, 单价, 折扣,"
                           " 金额, 送货数量) VALUES (:n, :c, :m, '大号', '个', :q, :p, :d, :a, :s)"),
            {{QStringLiteral("n"), number},
             {QStringLiteral("c"), code},
             {QStringLiteral("m"), code + QStringLiteral("名")},
             {QStringLiteral("q"), quantity},
             {QStringLiteral("p"), price},
             {QStringLiteral("d"), nullable(discount)},
             {QStringLiteral("a"), purchasing::LineAmount(quantity, price, discount)},
             {QStringLiteral("s"), nullable(delivered)}},
            QStringLiteral("ID"))
        .toLongLong();
}

struct Opened {
    OrderHeader header;
    std::unique_ptr<OrderLinesModel> lines;
};

// Finds the header by its rid and loads it, then shows the lines model for the same number, so
// both describe one stored order.
Opened open(Db& db, const QString& number) {
    Opened o;
    o.header = LoadOrder(db, db.scalar(QStringLiteral("SELECT rid FROM xdm WHERE 订单号 = :n"),
                                       {{QStringLiteral("n"), number}}));
    o.lines = std::make_unique<OrderLinesModel>(db, CustomerOrder());
    o.lines->showDocument(number);
    return o;
}

// The lines of an order as "code quantity amount".
QStringList linesOf(Db& db, const QString& number) {
    QStringList out;
    // Lines are ordered by ID, so they compare in insertion order. Numbers print through
    // QString::arg, so 7.5 reads '7.5' and 2.0 reads '2'.
    for (const Row& r : db.rows(QStringLiteral("SELECT * FROM xdd WHERE 订单号 = :n ORDER BY ID"),
                                {{QStringLiteral("n"), number}}))
        out << QStringLiteral("%1 %2 %3")
                   .arg(r.text(QStringLiteral("产品编号")))
                   .arg(r.num(QStringLiteral("数量")))
                   .arg(r.num(QStringLiteral("金额")));
    return out;
}

} // namespace

// Each case starts from an empty database. Numbers that are not all digits are ignored, new
// numbers are six digits wide, and 999999 grows to 1000000.
TEST(OrderNumbering, FollowsTheHighestAllDigitNumber) {
    struct Case {
        QStringList stored;
        const char* next;
    };
    const Case cases[] = {
        {{}, "000001"},
        {{"000041"}, "000042"},
        {{"000041", "A-17"}, "000042"}, // a hand-typed number never blocks numbering
        {{"A-17"}, "000001"},
        {{"999999"}, "1000000"},
    };
    for (const Case& c : cases) {
        TempDb t;
        for (const QString& n : c.stored)
            storeOrder(t.db(), n);
        EXPECT_EQ(NextOrderNumber(t.db()), QString::fromUtf8(c.next)) << c.stored.join(',').toStdString();
    }
}

TEST(OrderLines, AmountFollowsTheLineRule) {
    TempDb t;
    OrderLinesModel lines(t.db(), CustomerOrder());
    // The model is shown for 000001 first, so every appended row takes that number.
    lines.showDocument(QStringLiteral("000001"));
    struct Case {
        QVariant discount;
        double amount;
    };
    // 3 × 2.5 = 7.5 before discount. Discount 80 gives 7.5 × 0.8 = 6, no discount keeps 7.5, and
    // 33 gives 2.475, which comes out rounded to 2.48.
    for (const Case& c : {Case{80.0, 6.0}, Case{QVariant(), 7.5}, Case{33.0, 2.48}}) {
        const int r = lines.appendRow();
        lines.setValue(r, QStringLiteral("数量"), 3);
        lines.setValue(r, QStringLiteral("单价"), 2.5);
        lines.setValue(r, QStringLiteral("折扣"), c.discount);
        EXPECT_DOUBLE_EQ(lines.value(r, QStringLiteral("金额")).toDouble(), c.amount);
        EXPECT_EQ(lines.value(r, QStringLiteral("订单号")).toString(), QStringLiteral("000001"));
    }
}

// Two workstations showing the same new number: the second save draws the next one and its
// lines follow it.
TEST(OrderSaving, NewOrdersSavedOnOneDrawnNumberGetTwoNumbers) {
    TempDb t;
    Db& db = t.db();
    // NewOrder does not reserve its number, so two drafts taken before either is saved both show
    // 000001.
    OrderHeader first = NewOrder(db, QDate(2026, 12, 13));
    OrderHeader second = NewOrder(db, QDate(2026, 12, 13));
    ASSERT_EQ(first.number(), second.number());
    OrderLinesModel firstLines(db, CustomerOrder()), secondLines(db, CustomerOrder());
    for (auto [h, lines] : {std::pair{&first, &firstLines}, std::pair{&second, &secondLines}}) {
        h->values.insert(QStringLiteral("客户名称"), QStringLiteral("甲商行"));
        lines->showDocument(h->number());
        const int r = lines->appendRow();
        lines->setValue(r, QStringLiteral("产品编号"), QStringLiteral("P1"));
        lines->setValue(r, QStringLiteral("数量"), 3);
        lines->setValue(r, QStringLiteral("单价"), 2.5);
    }
    // The orders are saved in turn. The first keeps 000001; the second finds that number taken,
    // draws 000002 and writes its lines under the new number.
    for (auto [h, lines] : {std::pair{&first, &firstLines}, std::pair{&second, &secondLines}}) {
        const Outcome out = SaveOrder(db, *h, *lines);
        ASSERT_TRUE(out.done) << out.message.toStdString();
        EXPECT_EQ(out.message, kSaved);
    }
    EXPECT_EQ(first.number(), QStringLiteral("000001"));
    EXPECT_EQ(second.number(), QStringLiteral("000002"));
    for (const char* no : {"000001", "000002"}) {
        EXPECT_EQ(linesOf(db, QString::fromUtf8(no)), QStringList{QStringLiteral("P1 3 7.5")});
        EXPECT_DOUBLE_EQ(db.scalar(QStringLiteral("SELECT 订单金额 FROM xdm WHERE 订单号 = :n"),
                                   {{QStringLiteral("n"), QString::fromUtf8(no)}})
                             .toDouble(),
                         7.5);
    }
    // The column is unique: a stored order taking another's number is refused.
    Opened o = open(db, QStringLiteral("000002"));
    // Renaming a stored order to a number in use is refused with a message naming that number. A
    // direct insert of 000001 throws DbError from the unique index.
    o.header.setNumber(QStringLiteral("000001"));
    const Outcome clash = SaveOrder(db, o.header, *o.lines);
    EXPECT_FALSE(clash.done);
    EXPECT_EQ(clash.message, QStringLiteral("订单号000001已经有了，请换一个单号！"));
    EXPECT_THROW(storeOrder(db, QStringLiteral("000001")), DbError);
    // A renumbered order carries its lines.
    o.header.setNumber(QStringLiteral("A-9"));
    // Renaming to a free, non-digit number moves the P1 line to A-9 and leaves none under 000002.
    ASSERT_TRUE(SaveOrder(db, o.header, *o.lines).done);
    EXPECT_EQ(linesOf(db, QStringLiteral("A-9")), QStringList{QStringLiteral("P1 3 7.5")});
    EXPECT_TRUE(linesOf(db, QStringLiteral("000002")).isEmpty());
}

TEST(OrderSaving, FailedLineWriteSavesNothing) {
    TempDb t;
    Db& db = t.db();
    // Only the insert of the BAD line fails. Yet no header and no P1 line remain afterwards, so
    // the whole save is undone together.
    refuseWrites(db, QStringLiteral("refuse_line"), QStringLiteral("BEFORE INSERT ON xdd"),
                 QStringLiteral("NEW.产品编号 = 'BAD'"), QStringLiteral("disk full"));
    OrderHeader h = NewOrder(db, QDate(2026, 12, 13));
    OrderLinesModel lines(db, CustomerOrder());
    lines.showDocument(h.number());
    for (const char* code : {"P1", "BAD"}) {
        const int r = lines.appendRow();
        lines.setValue(r, QStringLiteral("产品编号"), QString::fromUtf8(code));
        lines.setValue(r, QStringLiteral("数量"), 1);
    }
    const Outcome out = SaveOrder(db, h, lines);
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.message, kSaveFailed);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM xdm")).toInt(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM xdd")).toInt(), 0);
    // The lines model stays dirty, so the entered lines are still there to save again.
    EXPECT_TRUE(lines.isDirty());
}

TEST(OrderAudit, LocksTheOrderAndOnlyManagementTakesItBack) {
    TempDb t;
    Db& db = t.db();
    db.exec(QStringLiteral("INSERT INTO cp (商品编号, 名称, 售价) VALUES ('P1', '水杯', 1)"));
    storeOrder(db, QStringLiteral("000001"));
    storeLine(db, QStringLiteral("000001"), QStringLiteral("P1"), 2, 1);
    Opened o = open(db, QStringLiteral("000001"));
    // Auditing succeeds once; from then on the stored state is kAudited.
    ASSERT_TRUE(AuditOrder(db, o.header, *o.lines).done);
    EXPECT_EQ(StoredOrderState(db, QStringLiteral("000001")), kAudited);
    // Every change of an audited order is refused, and nothing changes.
    EXPECT_EQ(AuditOrder(db, o.header, *o.lines).message, kAlreadyAudited);
    EXPECT_EQ(SaveOrder(db, o.header, *o.lines).message, kEditAudited);
    EXPECT_EQ(DeleteOrder(db, QStringLiteral("000001")).message, kDeleteAudited);
    EXPECT_FALSE(DeleteAllOrderLines(db, QStringLiteral("000001")).done);
    EXPECT_EQ(OrderQuickEntry(db, o.header, *o.lines, QStringLiteral("P1"), {}).message, kEditAudited);
    EXPECT_EQ(linesOf(db, QStringLiteral("000001")), QStringList{QStringLiteral("P1 2 2")});
    struct Case {
        const char* right;
        bool done;
        QString message;
    };
    // The cases run in sequence on the same order. 一般 and an empty right are refused, the first 管理
    // call takes the audit back with no message, and the second 管理 call finds the order no longer
    // audited.
    const Case cases[] = {
        {"一般", false, kNoRight}, {"", false, kNoRight}, {"管理", true, {}}, {"管理", false, kNotAudited}};
    for (const Case& c : cases) {
        const Outcome out = UnauditOrder(db, QStringLiteral("000001"), QString::fromUtf8(c.right));
        EXPECT_EQ(out.done, c.done) << c.right;
        EXPECT_EQ(out.message, c.message) << c.right;
    }
    EXPECT_TRUE(StoredOrderState(db, QStringLiteral("000001")).isEmpty());
}

TEST(OrderDeleting, RemovesLinesAndHeaderTogether) {
    TempDb t;
    Db& db = t.db();
    storeOrder(db, QStringLiteral("000001"));
    storeOrder(db, QStringLiteral("000002"));
    storeLine(db, QStringLiteral("000001"), QStringLiteral("P1"), 2, 1);
    storeLine(db, QStringLiteral("000002"), QStringLiteral("P1"), 2, 1);
    // A header that cannot go keeps its lines too.
    refuseWrites(db, QStringLiteral("refuse_head"), QStringLiteral("BEFORE DELETE ON xdm"), {},
                 QStringLiteral("locked"));
    // The rule refuses the header delete, and the line of 000001 is still there: lines and header
    // go in one step or not at all.
    EXPECT_FALSE(DeleteOrder(db, QStringLiteral("000001")).done);
    EXPECT_EQ(linesOf(db, QStringLiteral("000001")).size(), 1);
    // allowWrites drops the rule on xdm, and then the delete goes through; 000002's line is
    // untouched.
    allowWrites(db, QStringLiteral("refuse_head"), QStringLiteral("xdm"));
    EXPECT_TRUE(DeleteOrder(db, QStringLiteral("000001")).done);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM xdm WHERE 订单号 = '000001'")).toInt(), 0);
    EXPECT_TRUE(linesOf(db, QStringLiteral("000001")).isEmpty());
    EXPECT_EQ(linesOf(db, QStringLiteral("000002")).size(), 1);
}

TEST(OrderSearch, FindsTextInAnyColumnNewestFirst) {
    TempDb t;
    Db& db = t.db();
    storeOrder(db, QStringLiteral("000001"), QStringLiteral("甲商行"));
    storeOrder(db, QStringLiteral("000002"), QStringLiteral("乙公司"));
    // Only 000002 gets a salesman and a date, which the 张三 and 2026-12 cases match.
    db.exec(QStringLiteral("UPDATE xdm SET 业务员 = '张三', 订单日期 = :d WHERE 订单号 = '000002'"),
            {{QStringLiteral("d"), QDate(2026, 12, 13)}});
    struct Case {
        const char* text;
        QStringList numbers;
    };
    // Empty text lists both orders, 000002 first. '0001' matches only inside 000001. A literal %
    // matches nothing, so it is not taken as a wildcard.
    const Case cases[] = {{"", {"000002", "000001"}}, {"甲", {"000001"}},   {"张三", {"000002"}},
                          {"2026-12", {"000002"}},    {"0001", {"000001"}}, {"%", {}}};
    for (const Case& c : cases) {
        QStringList got;
        for (const Row& r : db.rows(SearchOrders(db.dialect(), QString::fromUtf8(c.text))))
            got << r.text(QStringLiteral("订单号"));
        EXPECT_EQ(got, c.numbers) << c.text;
    }
}

// The quick entry adds to the first line of the code, by the line rule, and makes a new line
// for a product not yet on the order; it looks goods up among the products (cp).
TEST(OrderQuickEntry, AddsToTheFirstLineOfTheCode) {
    TempDb t;
    Db& db = t.db();
    // P1 and P2 are cp products with 拼音码 SB and CH; M1 exists only in sp.
    db.exec(QStringLiteral("INSERT INTO cp (商品编号, 名称, 规格型号, 单位, 售价, 拼音码) VALUES"
                           " ('P1', '水杯', '大', '个', 2.5, 'SB'), ('P2', '茶壶', '小', '个', 1.25, 'CH')"));
    db.exec(QStringLiteral("INSERT INTO sp (商品编号, 名称, 售价) VALUES ('M1', '原料', 9)"));
    storeOrder(db, QStringLiteral("000001"));
    // Two P1 lines: 3 at 2.5 with discount 80 (amount 6), and 1 at 2.5 (amount 2.5).
    storeLine(db, QStringLiteral("000001"), QStringLiteral("P1"), 3, 2.5, 80.0);
    storeLine(db, QStringLiteral("000001"), QStringLiteral("P1"), 1, 2.5);
    Opened o = open(db, QStringLiteral("000001"));
    struct Case {
        const char* code;
        const char* quantity;
        bool done;
        QString message;
        QStringList lines;
    };
    // An empty quantity adds 1 to the first P1 line: 4 × 2.5 × 0.8 = 8. Lower-case sb still finds
    // P1 by its 拼音码; adding 0.333 makes 4.333, and 8.666 is rounded to 8.67. P2 has no line yet,
    // so it comes in new at its price 1.25: 3 × 1.25 = 3.75.
    const Case cases[] = {
        {"P1", "", true, {}, {"P1 4 8", "P1 1 2.5"}},
        {"sb", "0.333", true, {}, {"P1 4.333 8.67", "P1 1 2.5"}},
        {"CH", "3", true, {}, {"P1 4.333 8.67", "P1 1 2.5", "P2 3 3.75"}},
        {"P1", "两个", false, purchasing::kBadQuantity, {"P1 4.333 8.67", "P1 1 2.5", "P2 3 3.75"}},
        {"M1", "", false, {}, {"P1 4.333 8.67", "P1 1 2.5", "P2 3 3.75"}},
    };
    // Every case runs against the same order, so each expected list carries on from the one
    // before; the refused cases, a non-numeric quantity and the sp-only M1, leave the lines as
    // they were.
    for (const Case& c : cases) {
        const Outcome out =
            OrderQuickEntry(db, o.header, *o.lines, QString::fromUtf8(c.code), QString::fromUtf8(c.quantity));
        EXPECT_EQ(out.done, c.done) << c.code;
        EXPECT_EQ(out.message, c.message) << c.code;
        EXPECT_EQ(linesOf(db, QStringLiteral("000001")), c.lines) << c.code;
    }
    // The header total follows the lines: 8.67 + 2.5 + 3.75 = 14.92.
    EXPECT_DOUBLE_EQ(db.scalar(QStringLiteral("SELECT 订单金额 FROM xdm")).toDouble(), 14.92);
}

// Older databases whose orders share a number: the first keeps it and the lines, the others are
// renamed; the column is unique from then on.
TEST(OrderNumbering, SharedNumbersOfOlderDatabasesAreMadeUnique) {
    TempDb t;
    Db& db = t.db();
    // With the unique index dropped, two headers can share 000001.
    db.exec(QStringLiteral("DROP INDEX ") + db.dialect().createdName(QStringLiteral("ux_xdm_订单号")));
    for (const char* no : {"000001", "000001", "000002"})
        storeOrder(db, QString::fromUtf8(no));
    storeLine(db, QStringLiteral("000001"), QStringLiteral("P1"), 1, 1);
    // The repair runs in a transaction. Taken in rid order, the first 000001 keeps its number and
    // the second becomes 000001-2.
    db.transaction([&](Transaction& tx) { schema::makeDocumentNumbersUnique(tx); });
    QStringList numbers;
    for (const Row& r : db.rows(QStringLiteral("SELECT 订单号 FROM xdm ORDER BY rid")))
        numbers << r.text(QStringLiteral("订单号"));
    EXPECT_EQ(numbers, (QStringList{"000001", "000001-2", "000002"}));
    // The line stays with 000001, and the unique index is back, so a second 000002 throws.
    EXPECT_EQ(linesOf(db, QStringLiteral("000001")).size(), 1);
    EXPECT_THROW(storeOrder(db, QStringLiteral("000002")), DbError);
}

// ---------------------------------------------------------------- import

namespace {

// Writes a workbook named like its worksheet.
QString workbook(const QTemporaryDir& dir, const QString& name, const QStringList& header,
                 const QList<QStringList>& rows) {
    const QString path = dir.filePath(name);
    Sheets::Output out;
    // The sheet is named after the file without its extension, so 订单.xlsx gets the sheet 订单.
    out.sheetName = QFileInfo(name).completeBaseName();
    out.header = header;
    out.rows = rows;
    // A non-empty result from Sheets::write is an error, and it fails the calling test.
    EXPECT_TRUE(Sheets::write(path, Sheets::formatForPath(path), out).isEmpty());
    return path;
}

} // namespace

TEST(OrderImport, TakesRowsWithAQuantityFromEachKindOfFile) {
    QTemporaryDir dir;
    const QStringList header = {"产品编号", "产品名称", "规格",     "单位",
                                "订单数量", "单价",     "送货日期", "备注"};
    // P1 has quantity 3 and a price, P2 has 0, P3 has none, and P4 has 2 with no price. Only P1
    // and P4 are taken: two added, two skipped.
    const QList<QStringList> rows = {{"P1", "水杯", "大", "个", "3", "2.5", "2026-12-20", "急"},
                                     {"P2", "茶壶", "", "个", "0", "9", "", ""},
                                     {"P3", "碗", "", "个", "", "9", "", ""},
                                     {"P4", "碟", "", "个", "2", "", "", ""}};
    QStringList files = {workbook(dir, QStringLiteral("订单.xlsx"), header, rows),
                         workbook(dir, QStringLiteral("订单.csv"), header, rows)};
    files << QStringLiteral(TRFP_FIXTURES) + QStringLiteral("/订单.xls"); // the same rows, saved as .xls
    // Each file is imported into a fresh database that holds the empty order 000001.
    for (const QString& path : files) {
        TempDb t;
        Db& db = t.db();
        storeOrder(db, QStringLiteral("000001"));
        const ImportResult r = ImportOrderLines(db, path, QStringLiteral("000001"));
        ASSERT_TRUE(r.ok) << path.toStdString() << r.detail.toStdString();
        EXPECT_EQ(r.added, 2);
        EXPECT_EQ(r.skipped, 2);
        // P4 comes in with a NULL price and amount 0, so the header total is P1's 3 × 2.5 = 7.5.
        // The first line keeps its 送货日期 and 备注.
        EXPECT_EQ(linesOf(db, QStringLiteral("000001")), (QStringList{"P1 3 7.5", "P4 2 0"}))
            << path.toStdString();
        const Row first = db.first(QStringLiteral("SELECT * FROM xdd ORDER BY ID"));
        EXPECT_EQ(purchasing::DateText(first.value(QStringLiteral("送货日期"))),
                  QStringLiteral("2026-12-20"));
        EXPECT_EQ(first.text(QStringLiteral("备注")), QStringLiteral("急"));
        EXPECT_TRUE(db.first(QStringLiteral("SELECT 单价 FROM xdd WHERE 产品编号 = 'P4'"))
                        .isNull(QStringLiteral("单价")));
        EXPECT_DOUBLE_EQ(db.scalar(QStringLiteral("SELECT 订单金额 FROM xdm")).toDouble(), 7.5);
    }
}

// A file at fault, a cancel or a refused write leave the order's lines as they were: trying
// again never doubles them.
TEST(OrderImport, AFailedImportLeavesNoLines) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QStringList header;
        QList<QStringList> rows;
        const char* detail;
    };
    // The first file has 数量 but no 订单数量. The others fail on a later row after a good one, and
    // still nothing is written, not even the good first row.
    const Case cases[] = {
        {"缺列.csv", {"产品编号", "数量"}, {{"P1", "3"}}, "缺少列：订单数量"},
        {"坏数.csv", {"产品编号", "订单数量"}, {{"P1", "3"}, {"P2", "三"}}, "不是数字"},
        {"坏价.csv", {"产品编号", "订单数量", "单价"}, {{"P1", "3", "2"}, {"P2", "1", "x"}}, "不是数字"},
        {"坏日期.csv", {"订单数量", "送货日期"}, {{"3", "2026-12-01"}, {"1", "明天"}}, "不是日期"},
    };
    for (const Case& c : cases) {
        TempDb t;
        storeOrder(t.db(), QStringLiteral("000001"));
        const ImportResult r = ImportOrderLines(
            t.db(), workbook(dir, QString::fromUtf8(c.name), c.header, c.rows), QStringLiteral("000001"));
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_TRUE(r.detail.contains(QString::fromUtf8(c.detail))) << r.detail.toStdString();
        EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM xdd")).toInt(), 0) << c.name;
    }
    TempDb t;
    Db& db = t.db();
    storeOrder(db, QStringLiteral("000001"));
    const QString path =
        workbook(dir, QStringLiteral("好.csv"), {"产品编号", "订单数量"}, {{"P1", "1"}, {"BAD", "2"}});
    // Cancelled while writing.
    const ImportResult cancelled =
        ImportOrderLines(db, path, QStringLiteral("000001"), [](ImportStage stage, qint64 done, qint64) {
            return !(stage == ImportStage::Writing && done == 2);
        });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM xdd")).toInt(), 0);
    // With the BAD line refused, the import reports databaseFailed and leaves no P1 line either.
    refuseWrites(db, QStringLiteral("refuse_line"), QStringLiteral("BEFORE INSERT ON xdd"),
                 QStringLiteral("NEW.产品编号 = 'BAD'"), QStringLiteral("disk full"));
    EXPECT_TRUE(ImportOrderLines(db, path, QStringLiteral("000001")).databaseFailed);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM xdd")).toInt(), 0);
    allowWrites(db, QStringLiteral("refuse_line"), QStringLiteral("xdd"));
    // With the rule removed, the same file imports both lines; neither has a price, so both
    // amounts are 0.
    EXPECT_TRUE(ImportOrderLines(db, path, QStringLiteral("000001")).ok);
    EXPECT_EQ(linesOf(db, QStringLiteral("000001")), (QStringList{"P1 1 0", "BAD 2 0"}));
}

// ---------------------------------------------------------------- the order chooser

namespace {

class OrderChooserTest : public ::testing::Test {
protected:
    // Lines still to deliver are a (P1, all 3) and b (P2, 6 of 10). c and the line of 000002 are
    // fully delivered, and 000003 belongs to 乙公司.
    void SetUp() override {
        psid = db().insertReturningKey(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('甲商行')"), {},
                                       QStringLiteral("psid"))
                   .toLongLong();
        storeOrder(db(), QStringLiteral("000001"));
        storeOrder(db(), QStringLiteral("000002"));
        storeOrder(db(), QStringLiteral("000003"), QStringLiteral("乙公司"));
        a = storeLine(db(), QStringLiteral("000001"), QStringLiteral("P1"), 3, 2.5, 80.0);
        b = storeLine(db(), QStringLiteral("000001"), QStringLiteral("P2"), 10, 1, {}, 4.0);
        c = storeLine(db(), QStringLiteral("000001"), QStringLiteral("P3"), 2, 1, {}, 2.0); // delivered
        storeLine(db(), QStringLiteral("000002"), QStringLiteral("P1"), 5, 1, {}, 5.0);     // delivered
        storeLine(db(), QStringLiteral("000003"), QStringLiteral("P1"), 5, 1);
        // An empty row of this customer and one of another customer.
        db().exec(
            QStringLiteral("INSERT INTO cust_sp (客户名称, psid) VALUES ('甲商行', :p), ('乙公司', 99)"),
            {{QStringLiteral("p"), psid}});
        // The working list is bound to 甲商行 and its psid, which the rows taken later carry.
        list.setCustomer(QStringLiteral("甲商行"), psid);
    }
    Db& db() { return temp.db(); }
    // search() must report success; the rows' 订单号 values are returned in model order.
    QStringList listed(const QString& customer, const QString& text) {
        ChooserOrdersModel m(db());
        EXPECT_TRUE(m.search(customer, text));
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.value(r, QStringLiteral("订单号")).toString();
        return out;
    }
    // The working list as "customer code qty price discount amount psid order".
    QStringList workingLines() {
        QStringList out;
        for (const Row& r : db().rows(QStringLiteral("SELECT * FROM cust_sp ORDER BY id"))) {
            // NULL numbers print as '-', so an empty working row reads as dashes.
            const auto n = [&](const char* f) {
                return r.isNull(QString::fromUtf8(f)) ? QStringLiteral("-")
                                                      : QString::number(r.num(QString::fromUtf8(f)));
            };
            out << QStringList{r.text(QStringLiteral("客户名称")),
                               r.text(QStringLiteral("商品编号")),
                               n("数量"),
                               n("售价"),
                               n("折扣"),
                               n("金额"),
                               QString::number(r.integer(QStringLiteral("psid"))),
                               r.text(QStringLiteral("订单号"))}
                       .join(QLatin1Char(' '));
        }
        return out;
    }

    TempDb temp;
    qint64 psid = 0, a = 0, b = 0, c = 0;
    // Built from temp.db(); this relies on temp being declared, and so constructed, before list.
    WorkingListModel list{temp.db()};
};

} // namespace

TEST_F(OrderChooserTest, ListsTheCustomersOrdersWithSomethingLeft) {
    // Only 000001 gets the salesman 张三, which the second and third cases search for.
    db().exec(QStringLiteral("UPDATE xdm SET 业务员 = '张三' WHERE 订单号 = '000001'"));
    struct Case {
        const char* customer;
        const char* text;
        QStringList numbers;
    };
    // 丙 matches no customer, so nothing is listed.
    const Case cases[] = {
        {"甲商行", "", {"000001"}}, // 000002 is fully delivered
        {"甲商行", "张三", {"000001"}}, {"甲商行", "李四", {}}, {"乙公司", "", {"000003"}}, {"丙", "", {}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(listed(QString::fromUtf8(k.customer), QString::fromUtf8(k.text)), k.numbers) << k.text;
}

// Ticked lines come in at what is left, at the order's discounted price; the customer's empty
// rows go, another customer's stay; the note printed credits the order lines.
TEST_F(OrderChooserTest, TakesTheRestAtTheOrderPriceAndPrintingCreditsTheOrder) {
    // Three ids are ticked, but c is fully delivered, so two lines are taken.
    EXPECT_EQ(TakeOrderLines(db(), list, QStringLiteral("000001"), {a, b, c}), 2);
    const QString p = QString::number(psid);
    // 乙公司's empty row stays and 甲商行's goes. P1 comes in at the 3 left, price 2.5, discount 80,
    // amount 3 × 2.5 × 0.8 = 6. P2 comes in at 10 − 4 = 6, price 1, no discount, amount 6. Both
    // rows carry the psid and 000001.
    EXPECT_EQ(workingLines(), (QStringList{QStringLiteral("乙公司  - - - - 99 "),
                                           QStringLiteral("甲商行 P1 3 2.5 80 6 %1 000001").arg(p),
                                           QStringLiteral("甲商行 P2 6 1 - 6 %1 000001").arg(p)}));
    EXPECT_EQ(list.rowCount(), 2);
    // The ticks never touch xdd.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM xdd WHERE 选择 = TRUE")).toInt(), 0);
    // Delivery note N1 is built from the taken rows and keeps each 订单号, so its effects can credit
    // the order lines.
    db().exec(QStringLiteral(
        "INSERT INTO shdsp (送货单号, 商品编号, 数量, 订单号)"
        " SELECT 'N1', 商品编号, 数量, 订单号 FROM cust_sp WHERE 客户名称 = '甲商行' ORDER BY id"));
    ApplyDeliveryEffects(db(), QStringLiteral("N1"));
    QStringList credited;
    for (const Row& r : db().rows(QStringLiteral(
             "SELECT 产品编号, 送货数量, 剩余数量 FROM xdd WHERE 订单号 = '000001' ORDER BY ID")))
        credited << QStringLiteral("%1 %2 %3")
                        .arg(r.text(QStringLiteral("产品编号")))
                        .arg(r.num(QStringLiteral("送货数量")))
                        .arg(r.num(QStringLiteral("剩余数量")));
    // P1 goes from 0 to 3 delivered, and P2 from 4 + 6 to 10, leaving nothing; P3 was already
    // complete. The customer therefore has no open order left to list.
    EXPECT_EQ(credited, (QStringList{"P1 3 0", "P2 10 0", "P3 2 0"}));
    EXPECT_TRUE(listed(QStringLiteral("甲商行"), {}).isEmpty());
}
