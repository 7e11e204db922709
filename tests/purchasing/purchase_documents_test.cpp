/*
 * Exercises the purchase-document functions against a temporary database for both kinds in kKinds:
 * numbering, line amounts, saving, approval with its catalogue booking and reversal, guards on
 * approved documents, search, quick entry and the repair of shared numbers. The helpers write
 * headers, lines and catalogue rows straight into the tables with SQL, so none of the save rules
 * run on those writes. The table and column names in that SQL come from the kind through q, which
 * lets every test run unchanged for both kinds. open rebuilds a header and a lines model from what
 * is stored, so approval and saving see stored data plus only the edits a test makes afterwards.
 * Most cases start from a fresh TempDb so counts and numbers begin empty.
 */
#include <gtest/gtest.h>

#include "data/schema.h"
#include "purchasing/purchase_documents.h"
#include "support/refuse_writes.h"
#include "support/temp_db.h"

using namespace purchasing;

namespace {

// Both document kinds; each test loops over this array so every rule is checked once per kind,
// with the kind supplying the table and column names.
const PurchaseKind* const kKinds[] = {&GoodsPurchase(), &MaterialReceipt()};

// Fills {H}, {L}, {N}, {C} and {CAT} with the kind's header table, lines table, number column,
// code column and catalogue table. Replacing "{C}" before "{CAT}" cannot damage "{CAT}", because
// "{C}" needs the closing brace right after C.
QString q(const PurchaseKind& k, const char* sql) {
    return QString::fromUtf8(sql)
        .replace(QStringLiteral("{H}"), k.header)
        .replace(QStringLiteral("{L}"), k.lines)
        .replace(QStringLiteral("{N}"), k.number)
        .replace(QStringLiteral("{C}"), k.code)
        .replace(QStringLiteral("{CAT}"), k.catalogue);
}

// Inserts a bare header with only number and 状态. The default empty state is an unapproved
// document, and passing kApproved stores one already approved.
void storeHeader(Db& db, const PurchaseKind& k, const QString& number, const QString& state = {}) {
    db.exec(q(k, "INSERT INTO {H} ({N}, 状态) VALUES (:n, :s)"),
            {{QStringLiteral("n"), number}, {QStringLiteral("s"), state}});
}

// Writes one stored line without a model. 金额 comes from LineAmount with an invalid discount, so it
// is quantity × price undiscounted, e.g. 2 × 1 = 2. code is a QVariant so a null code can be
// stored.
void storeLine(Db& db, const PurchaseKind& k, const QString& number, const QVariant& code, double quantity,
               double price, const QString& name = QStringLiteral("螺丝")) {
    db.exec(q(k, "INSERT INTO {L} ({N}, {C}, 产品名称, 规格, 单位, 数量, 单价, 金额) "
                 "VALUES (:n, :c, :name, 'M6', '个', :q, :p, :a)"),
            {{QStringLiteral("n"), number},
             {QStringLiteral("c"), code},
             {QStringLiteral("name"), name},
             {QStringLiteral("q"), quantity},
             {QStringLiteral("p"), price},
             {QStringLiteral("a"), LineAmount(quantity, price, {})}});
}

// Adds a catalogue row with fixed 进价 1 and 售价 2. stock is a QVariant so a test can store a null
// stock.
void addCatalogue(Db& db, const PurchaseKind& k, const QString& code, const QVariant& stock,
                  const QString& name = QStringLiteral("旧货")) {
    db.exec(q(k, "INSERT INTO {CAT} (商品编号, 名称, 库存, 进价, 售价) VALUES (:c, :n, :s, 1, 2)"),
            {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}, {QStringLiteral("s"), stock}});
}

// Reads a catalogue row back by code, used to check stock and prices after approval or reversal.
Row catalogueRow(Db& db, const PurchaseKind& k, const QString& code) {
    return db.first(q(k, "SELECT * FROM {CAT} WHERE 商品编号 = :c"), {{QStringLiteral("c"), code}});
}

// The stored document opened as the window opens it.
struct Opened {
    PurchaseHeader header;
    std::unique_ptr<PurchaseLinesModel> lines;
};

// Looks up the header's rid by its number and loads the header by that key. It then points a new
// lines model at the same number, as a window opening the stored document would.
Opened open(Db& db, const PurchaseKind& k, const QString& number) {
    Opened o;
    const QVariant key =
        db.scalar(q(k, "SELECT rid FROM {H} WHERE {N} = :n"), {{QStringLiteral("n"), number}});
    o.header = LoadHeader(db, k, key);
    o.lines = std::make_unique<PurchaseLinesModel>(db, k);
    o.lines->showDocument(number);
    return o;
}

} // namespace

// The next number follows the highest number made only of digits, compared as a number.
TEST(PurchaseNumbering, NextNumberFollowsTheHighestAllDigitNumber) {
    struct Case {
        QStringList stored;
        const char* next;
    };
    const Case cases[] = {
        {{}, "000001"},
        {{"000009"}, "000010"},
        {{"000001", "000002", "000009"}, "000010"},
        {{"099999"}, "100000"},
        {{"999999"}, "1000000"},
        {{"999999", "1000000"}, "1000001"},
        // A number of another shape typed by hand never blocks numbering.
        {{"000005", "ZZ-2026-17"}, "000006"},
        {{"000005", "12A"}, "000006"},
        {{"ABC"}, "000001"},
    };
    for (const PurchaseKind* k : kKinds) {
        for (const Case& c : cases) {
            // A fresh database per case, so only that case's numbers are stored.
            TempDb t;
            for (const QString& n : c.stored)
                storeHeader(t.db(), *k, n);
            EXPECT_EQ(NextNumber(t.db(), *k), QString::fromUtf8(c.next))
                << k->header.toStdString() << c.stored.join(QLatin1Char(',')).toStdString();
        }
    }
    // NumberAfter on its own: a number that is not all digits has no successor and gives an empty
    // string. Seven zeros count as 0, so the next number is 1, padded back to six digits.
    EXPECT_EQ(NumberAfter(QStringLiteral("12A")), QString());
    EXPECT_EQ(NumberAfter(QStringLiteral("0000000")), QStringLiteral("000001"));
}

TEST(PurchaseLines, AmountIsQuantityTimesPriceTimesDiscountRoundedHalfToEven) {
    struct Case {
        QVariant quantity, price, discount;
        double amount;
    };
    // A null double, the value an empty cell holds; it differs from 0. A missing discount means
    // undiscounted, while a discount of 0 gives an amount of 0.
    const QVariant none(QMetaType(QMetaType::Double));
    // Worked: 3 × 2.5 = 7.5, and discount 90 gives 7.5 × 0.9 = 6.75. Half to even turns 0.125 into
    // 0.12 but 0.375 into 0.38. A missing quantity or price gives 0.
    const Case cases[] = {
        {3, 2.5, none, 7.5},  {3, 2.5, 90, 6.75}, {0.125, 1, none, 0.12}, {0.375, 1, none, 0.38},
        {none, 2.5, none, 0}, {3, none, 90, 0},   {2, 3, 0, 0},
    };
    // One database serves both kinds, because rows are only appended in the model and never saved.
    TempDb t;
    for (const PurchaseKind* k : kKinds) {
        PurchaseLinesModel lines(t.db(), *k);
        lines.showDocument(QStringLiteral("000001"));
        for (const Case& c : cases) {
            EXPECT_DOUBLE_EQ(LineAmount(c.quantity, c.price, c.discount), c.amount);
            // Typing the three values into a line gives the same amount.
            const int row = lines.appendRow();
            // Each case gets a new row in the same model, so earlier rows do not affect it.
            lines.setValue(row, QStringLiteral("数量"), c.quantity);
            lines.setValue(row, QStringLiteral("单价"), c.price);
            lines.setValue(row, QStringLiteral("折扣"), c.discount);
            EXPECT_DOUBLE_EQ(lines.value(row, QStringLiteral("金额")).toDouble(), c.amount);
            // The model stamps each appended row with the number given to showDocument.
            EXPECT_EQ(lines.value(row, k->number).toString(), QStringLiteral("000001"));
        }
    }
}

// Saving writes header and lines in one go; the total is the sum of the stored line amounts.
TEST(PurchaseSaving, NewDocumentDrawsItsNumberAgainAndCarriesItToItsLines) {
    for (const PurchaseKind* k : kKinds) {
        TempDb t;
        Db& db = t.db();
        // NewHeader draws 000001 from the empty table. The insert below lets another writer take
        // that number, so the save must draw again.
        PurchaseHeader h = NewHeader(db, *k, QDate(2026, 12, 13));
        EXPECT_EQ(h.number(), QStringLiteral("000001"));
        h.values.insert(QStringLiteral("供应商名称"), QStringLiteral("华南五金"));
        PurchaseLinesModel lines(db, *k);
        lines.showDocument(h.number());
        for (double quantity : {3.0, 2.0}) {
            const int r = lines.appendRow();
            lines.setValue(r, k->code, QStringLiteral("G1"));
            lines.setValue(r, QStringLiteral("数量"), quantity);
            lines.setValue(r, QStringLiteral("单价"), 2.5);
        }
        // Another workstation stored 000001 meanwhile.
        storeHeader(db, *k, QStringLiteral("000001"));
        // Expected result: number 000002 with both lines moved to it, and 订单金额 = 3 × 2.5 + 2 × 2.5
        // = 12.5.
        const Outcome out = SaveDocument(db, *k, h, lines);
        ASSERT_TRUE(out.done) << out.message.toStdString();
        EXPECT_EQ(out.message, kSaved);
        EXPECT_EQ(h.number(), QStringLiteral("000002"));
        EXPECT_EQ(db.scalar(q(*k, "SELECT COUNT(*) FROM {L} WHERE {N} = '000002'")).toInt(), 2);
        EXPECT_EQ(db.scalar(q(*k, "SELECT COUNT(*) FROM {L} WHERE {N} = '000001'")).toInt(), 0);
        EXPECT_DOUBLE_EQ(db.scalar(q(*k, "SELECT 订单金额 FROM {H} WHERE {N} = '000002'")).toDouble(), 12.5);
        EXPECT_EQ(db.scalar(q(*k, "SELECT 供应商名称 FROM {H} WHERE {N} = '000002'")).toString(),
                  QStringLiteral("华南五金"));
        // After the save the model still shows both rows.
        EXPECT_EQ(lines.rowCount(), 2);
    }
}

TEST(PurchaseSaving, StoredNumbersStayUniqueAndChangedNumbersCarryTheirLines) {
    for (const PurchaseKind* k : kKinds) {
        TempDb t;
        Db& db = t.db();
        storeHeader(db, *k, QStringLiteral("000001"));
        storeHeader(db, *k, QStringLiteral("000002"));
        storeLine(db, *k, QStringLiteral("000002"), QStringLiteral("G1"), 1, 1);

        // Typing the number of another document: refused at save and when the header is stored.
        Opened o = open(db, *k, QStringLiteral("000002"));
        // The header now carries a number that already belongs to another stored document.
        o.header.setNumber(QStringLiteral("000001"));
        Outcome out = SaveDocument(db, *k, o.header, *o.lines);
        EXPECT_FALSE(out.done);
        // The message is the kind's numberTaken text with the number filled in. StoreHeader alone
        // refuses too, and the stored line of 000002 stays where it was.
        EXPECT_EQ(out.message, k->numberTaken.arg(QStringLiteral("000001")));
        out = StoreHeader(db, *k, o.header);
        EXPECT_FALSE(out.done);
        EXPECT_EQ(db.scalar(q(*k, "SELECT COUNT(*) FROM {L} WHERE {N} = '000002'")).toInt(), 1);

        // A free number: the stored lines follow in the same transaction.
        o.header.setNumber(QStringLiteral("A-7"));
        // Renumbering to a free number moves the header and its stored line together, so no header
        // remains under 000002.
        out = SaveDocument(db, *k, o.header, *o.lines);
        ASSERT_TRUE(out.done) << out.message.toStdString();
        EXPECT_EQ(db.scalar(q(*k, "SELECT COUNT(*) FROM {L} WHERE {N} = 'A-7'")).toInt(), 1);
        EXPECT_EQ(db.scalar(q(*k, "SELECT COUNT(*) FROM {H} WHERE {N} = '000002'")).toInt(), 0);
        // The hand-typed number does not stop numbering.
        EXPECT_EQ(NextNumber(db, *k), QStringLiteral("000002"));

        // The database itself refuses a second document of one number.
        EXPECT_THROW(storeHeader(db, *k, QStringLiteral("000001")), DbError);
    }
}

// A line that cannot be written saves nothing: no header, no other line, and the message.
TEST(PurchaseSaving, FailedLineWriteSavesNothing) {
    for (const PurchaseKind* k : kKinds) {
        TempDb t;
        Db& db = t.db();
        // A trigger fails inserts into the lines table whose code is BAD. G1 can be written, but
        // the second line fails in the middle of the save.
        refuseWrites(db, QStringLiteral("refuse_line"), QStringLiteral("BEFORE INSERT ON ") + k->lines,
                     QStringLiteral("NEW.%1 = 'BAD'").arg(k->code), QStringLiteral("disk full"));
        PurchaseHeader h = NewHeader(db, *k, QDate(2026, 12, 13));
        PurchaseLinesModel lines(db, *k);
        lines.showDocument(h.number());
        for (const char* code : {"G1", "BAD"}) {
            const int r = lines.appendRow();
            lines.setValue(r, k->code, QString::fromUtf8(code));
            lines.setValue(r, QStringLiteral("数量"), 1);
        }
        // The whole save rolls back: the header and the G1 line are gone too, the header is still
        // new, and the model is still dirty.
        const Outcome out = SaveDocument(db, *k, h, lines);
        EXPECT_FALSE(out.done);
        EXPECT_EQ(out.message, kSaveFailed);
        EXPECT_EQ(db.scalar(q(*k, "SELECT COUNT(*) FROM {H}")).toInt(), 0);
        EXPECT_EQ(db.scalar(q(*k, "SELECT COUNT(*) FROM {L}")).toInt(), 0);
        EXPECT_TRUE(h.isNew());
        EXPECT_TRUE(lines.isDirty()); // kept for a second try
        // With the trigger removed, the same header and model save both lines on the retry.
        allowWrites(db, QStringLiteral("refuse_line"), k->lines);
        EXPECT_TRUE(SaveDocument(db, *k, h, lines).done);
        EXPECT_EQ(db.scalar(q(*k, "SELECT COUNT(*) FROM {L}")).toInt(), 2);
    }
}

// Approval books every line into the catalogue of its kind, by the trimmed code.
TEST(PurchaseApproval, BooksLinesIntoTheCatalogue) {
    struct Line {
        QVariant code;
        double quantity;
        double price;
    };
    struct Case {
        const char* what;
        QList<Line> lines;
        QVariant storedStock; // the catalogue row G1 before (invalid: none)
        double stock;         // G1 after
        double purchasePrice; // G1's 进价 after
    };
    const QVariant nullStock(QMetaType(QMetaType::Double));
    // Second case: stored stock 10 plus 2 and 4 gives 16, and 进价 becomes 3.25 from the later line.
    // In the last case neither the null code nor the blank code books anything, so G1 keeps stock
    // 1 and its stored 进价 1.
    const Case cases[] = {
        {"new goods get a catalogue row with the line's price as 售价", {{"G1", 5, 3.5}}, QVariant(), 5, 3.5},
        {"two lines of one code add up; the later price wins", {{"G1", 2, 3}, {"G1", 4, 3.25}}, 10, 16, 3.25},
        {"null stock counts as 0", {{"G1", 7, 2}}, nullStock, 7, 2},
        {"blanks around a code find the goods", {{"  G1 ", 3, 4}}, 1, 4, 4},
        {"a line without code books nothing",
         {{QVariant(QMetaType(QMetaType::QString)), 3, 4}, {"  ", 1, 1}},
         1,
         1,
         1},
    };
    for (const PurchaseKind* k : kKinds) {
        for (const Case& c : cases) {
            TempDb t;
            Db& db = t.db();
            // G1 exists beforehand only when the case gives a stored stock; otherwise approval has
            // to create it.
            if (c.storedStock.isValid())
                addCatalogue(db, *k, QStringLiteral("G1"), c.storedStock);
            storeHeader(db, *k, QStringLiteral("000001"));
            // Every line carries the product name 不锈钢螺丝, which a newly created catalogue row must
            // take over.
            for (const Line& l : c.lines)
                storeLine(db, *k, QStringLiteral("000001"), l.code, l.quantity, l.price,
                          QStringLiteral("不锈钢螺丝"));
            Opened o = open(db, *k, QStringLiteral("000001"));
            const Outcome out = ApproveDocument(db, *k, o.header, *o.lines);
            ASSERT_TRUE(out.done) << c.what << out.message.toStdString();
            EXPECT_EQ(StoredState(db, *k, QStringLiteral("000001")), kApproved);
            const Row g = catalogueRow(db, *k, QStringLiteral("G1"));
            EXPECT_DOUBLE_EQ(g.num(QStringLiteral("库存")), c.stock) << c.what;
            EXPECT_DOUBLE_EQ(g.num(QStringLiteral("进价")), c.purchasePrice) << c.what;
            // Exactly one catalogue row remains: blank-coded lines add no row, and trimmed codes
            // find G1.
            EXPECT_EQ(db.scalar(q(*k, "SELECT COUNT(*) FROM {CAT}")).toInt(), 1) << c.what;
            // For a row created by approval, 售价 is the line's price and 名称 is the line's product
            // name. The expected 拼音码 is the one formed from that name.
            if (!c.storedStock.isValid()) {
                EXPECT_DOUBLE_EQ(g.num(QStringLiteral("售价")), 3.5);
                EXPECT_EQ(g.text(QStringLiteral("名称")), QStringLiteral("不锈钢螺丝"));
                EXPECT_EQ(g.text(QStringLiteral("拼音码")), QStringLiteral("bxgls"));
            }
            // Approving again: the message, nothing booked twice.
            Opened again = open(db, *k, QStringLiteral("000001"));
            // A fresh open rereads the header, so the refusal comes from the stored state and not
            // from the header object used to approve.
            const Outcome second = ApproveDocument(db, *k, again.header, *again.lines);
            EXPECT_FALSE(second.done);
            EXPECT_EQ(second.message, kAlreadyApproved);
            EXPECT_DOUBLE_EQ(catalogueRow(db, *k, QStringLiteral("G1")).num(QStringLiteral("库存")), c.stock);
        }
    }
}

// A line typed but not yet saved is booked with the rest: what the window shows is what is booked.
TEST(PurchaseApproval, PendingLinesAreWrittenAndBooked) {
    for (const PurchaseKind* k : kKinds) {
        TempDb t;
        Db& db = t.db();
        addCatalogue(db, *k, QStringLiteral("G1"), 0);
        PurchaseHeader h = NewHeader(db, *k, QDate(2026, 12, 13));
        PurchaseLinesModel lines(db, *k);
        lines.showDocument(h.number());
        // This row exists only in the model. Approval must write it and the new header before
        // booking.
        const int r = lines.appendRow();
        lines.setValue(r, k->code, QStringLiteral("G1"));
        lines.setValue(r, QStringLiteral("数量"), 6);
        lines.setValue(r, QStringLiteral("单价"), 1.5);
        ASSERT_TRUE(ApproveDocument(db, *k, h, lines).done);
        EXPECT_FALSE(h.isNew());
        EXPECT_DOUBLE_EQ(catalogueRow(db, *k, QStringLiteral("G1")).num(QStringLiteral("库存")), 6);
        // 订单金额 = 6 × 1.5 = 9. After approval the model is no longer dirty.
        EXPECT_DOUBLE_EQ(db.scalar(q(*k, "SELECT 订单金额 FROM {H}")).toDouble(), 9);
        EXPECT_FALSE(lines.isDirty());
    }
}

// Goods purchases book the goods catalogue, receipts the raw materials, never the other.
TEST(PurchaseApproval, EachKindBooksItsOwnCatalogue) {
    TempDb t;
    Db& db = t.db();
    // Both catalogue tables get G1 with stock 10. Only the receipt is approved, so sp must reach
    // 10 + 5 = 15 while cp stays at 10.
    for (const char* table : {"cp", "sp"})
        db.exec(QStringLiteral("INSERT INTO %1 (商品编号, 库存) VALUES ('G1', 10)")
                    .arg(QString::fromUtf8(table)));
    const PurchaseKind& receipt = MaterialReceipt();
    storeHeader(db, receipt, QStringLiteral("000001"));
    storeLine(db, receipt, QStringLiteral("000001"), QStringLiteral("G1"), 5, 1);
    Opened o = open(db, receipt, QStringLiteral("000001"));
    ASSERT_TRUE(ApproveDocument(db, receipt, o.header, *o.lines).done);
    EXPECT_DOUBLE_EQ(db.scalar(QStringLiteral("SELECT 库存 FROM sp")).toDouble(), 15);
    EXPECT_DOUBLE_EQ(db.scalar(QStringLiteral("SELECT 库存 FROM cp")).toDouble(), 10);
}

TEST(PurchaseApproval, ReversalNeedsTheRightAndAnApprovedDocument) {
    for (const PurchaseKind* k : kKinds) {
        TempDb t;
        Db& db = t.db();
        // Null stock, and a line code with a leading blank. Approval books 4 onto the null
        // (counted as 0) and sets 进价 2; reversal takes the 4 off again, leaving 0.
        addCatalogue(db, *k, QStringLiteral("G1"), QVariant(QMetaType(QMetaType::Double)));
        storeHeader(db, *k, QStringLiteral("000001"));
        storeLine(db, *k, QStringLiteral("000001"), QStringLiteral(" G1"), 4, 2);
        const QString no = QStringLiteral("000001");

        // Before approval the refusal is kNotApproved, even for the 管理 right.
        EXPECT_EQ(ReverseApproval(db, *k, no, QStringLiteral("管理")).message, kNotApproved);
        Opened o = open(db, *k, no);
        // "财务" and "操作" approve (no right is needed) but cannot reverse.
        ASSERT_TRUE(ApproveDocument(db, *k, o.header, *o.lines).done);
        // The empty right is refused like the others; only 管理 reverses.
        for (const char* right : {"财务", "操作", ""}) {
            const Outcome out = ReverseApproval(db, *k, no, QString::fromUtf8(right));
            EXPECT_FALSE(out.done);
            EXPECT_EQ(out.message, kNoRight);
        }
        EXPECT_EQ(StoredState(db, *k, no), kApproved);
        EXPECT_TRUE(ReverseApproval(db, *k, no, QStringLiteral("管理")).done);
        const Row g = catalogueRow(db, *k, QStringLiteral("G1"));
        EXPECT_DOUBLE_EQ(g.num(QStringLiteral("库存")), 0);
        EXPECT_DOUBLE_EQ(g.num(QStringLiteral("进价")), 2); // left as the approval set it
        // Reversal clears 状态 to empty, so the next attempt meets an unapproved document and books
        // nothing.
        EXPECT_EQ(StoredState(db, *k, no), QString());
        // A second reversal (another workstation's) changes nothing.
        EXPECT_EQ(ReverseApproval(db, *k, no, QStringLiteral("管理")).message, kNotApproved);
        EXPECT_DOUBLE_EQ(catalogueRow(db, *k, QStringLiteral("G1")).num(QStringLiteral("库存")), 0);
    }
}

// A failure in the middle of the booking leaves the document unapproved and every stock as it was.
TEST(PurchaseApproval, FailedBookingChangesNothing) {
    for (const PurchaseKind* k : kKinds) {
        TempDb t;
        Db& db = t.db();
        addCatalogue(db, *k, QStringLiteral("G1"), 1);
        storeHeader(db, *k, QStringLiteral("000001"));
        storeLine(db, *k, QStringLiteral("000001"), QStringLiteral("G1"), 2, 1);
        // NEW has no catalogue row, so booking it needs an insert, which the trigger refuses. The
        // G1 booking must roll back as well, whether it ran first or not.
        storeLine(db, *k, QStringLiteral("000001"), QStringLiteral("NEW"), 2, 1);
        // An empty condition makes the trigger refuse every insert into the catalogue.
        refuseWrites(db, QStringLiteral("refuse_goods"), QStringLiteral("BEFORE INSERT ON ") + k->catalogue,
                     QString(), QStringLiteral("disk full"));
        Opened o = open(db, *k, QStringLiteral("000001"));
        const Outcome out = ApproveDocument(db, *k, o.header, *o.lines);
        EXPECT_FALSE(out.done);
        EXPECT_EQ(out.message, kSaveFailed);
        EXPECT_EQ(StoredState(db, *k, QStringLiteral("000001")), QString());
        EXPECT_DOUBLE_EQ(catalogueRow(db, *k, QStringLiteral("G1")).num(QStringLiteral("库存")), 1);
    }
}

TEST(PurchaseDocuments, ApprovedDocumentsAreNotDeletedOrChanged) {
    for (const PurchaseKind* k : kKinds) {
        TempDb t;
        Db& db = t.db();
        // 000001 is stored already approved, and 000002 is the unapproved control.
        storeHeader(db, *k, QStringLiteral("000001"), kApproved);
        storeLine(db, *k, QStringLiteral("000001"), QStringLiteral("G1"), 1, 1);
        storeHeader(db, *k, QStringLiteral("000002"));
        storeLine(db, *k, QStringLiteral("000002"), QStringLiteral("G1"), 1, 1);

        EXPECT_EQ(DeleteDocument(db, *k, QStringLiteral("000001")).message, k->deleteApproved);
        EXPECT_EQ(DeleteAllLines(db, *k, QStringLiteral("000001")).message, kRemoveAllApproved);
        Opened o = open(db, *k, QStringLiteral("000001"));
        // The change to 数量 exists only in the model. The save refuses it with editApproved, and
        // the stored 数量 stays 1.
        o.lines->setValue(0, QStringLiteral("数量"), 99);
        EXPECT_EQ(SaveDocument(db, *k, o.header, *o.lines).message, k->editApproved);
        EXPECT_EQ(db.scalar(q(*k, "SELECT 数量 FROM {L} WHERE {N} = '000001'")).toDouble(), 1);

        // Unapproved: its lines go first, then the header, leaving only the approved one.
        EXPECT_TRUE(DeleteAllLines(db, *k, QStringLiteral("000002")).done);
        EXPECT_EQ(db.scalar(q(*k, "SELECT COUNT(*) FROM {L} WHERE {N} = '000002'")).toInt(), 0);
        EXPECT_TRUE(DeleteDocument(db, *k, QStringLiteral("000002")).done);
        EXPECT_EQ(db.scalar(q(*k, "SELECT COUNT(*) FROM {H}")).toInt(), 1);
    }
}

TEST(PurchaseDocuments, SearchFindsTextInAnyColumnAndListsNewestFirst) {
    for (const PurchaseKind* k : kKinds) {
        TempDb t;
        Db& db = t.db();
        storeHeader(db, *k, QStringLiteral("000001"));
        storeHeader(db, *k, QStringLiteral("000002"));
        storeHeader(db, *k, QStringLiteral("000003"));
        // Search data: 000002 gets a supplier and a date, and 000003 gets a 采购员 containing a
        // literal percent sign.
        db.exec(q(*k, "UPDATE {H} SET 供应商名称 = '华南五金', 订单日期 = :d WHERE {N} = '000002'"),
                {{QStringLiteral("d"), QDate(2026, 3, 9)}});
        db.exec(q(*k, "UPDATE {H} SET 采购员 = '100%纯' WHERE {N} = '000003'"));
        struct Case {
            const char* text;
            QStringList numbers;
        };
        // Empty text lists every document, highest number first. "%" finds only 000003, so the
        // sign is matched as text and not as a wildcard. "0001" matches 000001 alone, and the date
        // matches in its 2026-03 text form.
        const Case cases[] = {
            {"", {"000003", "000002", "000001"}},
            {"五金", {"000002"}},
            {"0001", {"000001"}},
            {"2026-03", {"000002"}},
            {"%", {"000003"}},
        };
        for (const Case& c : cases) {
            QStringList found;
            // SearchDocuments returns SQL for the dialect; the test runs it and collects the
            // number column.
            for (const Row& r : db.rows(SearchDocuments(*k, db.dialect(), QString::fromUtf8(c.text))))
                found << r.text(k->number);
            EXPECT_EQ(found, c.numbers) << c.text;
        }
    }
}

// The quick entry adds to the first line of the goods, or makes a line.
TEST(PurchaseQuickEntry, AddsToOneLineOfTheGoods) {
    for (const PurchaseKind* k : kKinds) {
        TempDb t;
        Db& db = t.db();
        // Catalogue: M10 at 0.125, M2 at 3, M1 and M1X at 1. 铜 occurs in the names of M10 and M2.
        db.exec(
            q(*k, "INSERT INTO {CAT} (商品编号, 名称, 拼音码, 进价) VALUES ('M10', '铜线', 'tx', 0.125)"));
        db.exec(q(*k, "INSERT INTO {CAT} (商品编号, 名称, 拼音码, 进价) VALUES ('M2', '铜管', 'tg', 3)"));
        db.exec(q(*k, "INSERT INTO {CAT} (商品编号, 名称, 拼音码, 进价) VALUES ('M1', '铝线', 'lx', 1)"));
        db.exec(q(*k, "INSERT INTO {CAT} (商品编号, 名称, 拼音码, 进价) VALUES ('M1X', '铝管', 'lg', 1)"));
        PurchaseHeader h = NewHeader(db, *k, QDate(2026, 12, 13));
        PurchaseLinesModel lines(db, *k);
        lines.showDocument(h.number());

        // The same code twice without a quantity: one line of 2.
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(QuickEntry(db, *k, h, lines, QStringLiteral("M10"), QString()).done);
        // Two entries without a quantity added 1 each to the same line: 2 × 0.125 = 0.25.
        ASSERT_EQ(lines.rowCount(), 1);
        EXPECT_DOUBLE_EQ(lines.value(0, QStringLiteral("数量")).toDouble(), 2);
        EXPECT_DOUBLE_EQ(lines.value(0, QStringLiteral("金额")).toDouble(), 0.25);
        // One more: 3 × 0.125 = 0.375, rounded by the line rule.
        ASSERT_TRUE(QuickEntry(db, *k, h, lines, QStringLiteral("M10"), QStringLiteral("1")).done);
        EXPECT_DOUBLE_EQ(lines.value(0, QStringLiteral("金额")).toDouble(), 0.38);
        // Quick entry stores the document, so the header is no longer new.
        EXPECT_FALSE(h.isNew());

        // "铜" matches M10 and M2: the lowest code. "M1" is a code of its own and wins.
        ASSERT_TRUE(QuickEntry(db, *k, h, lines, QStringLiteral("铜"), QStringLiteral("5")).done);
        ASSERT_TRUE(QuickEntry(db, *k, h, lines, QStringLiteral("M1"), QStringLiteral("2.5")).done);
        ASSERT_EQ(lines.rowCount(), 2);
        // Row 0 held 3, and the entry for 铜 added 5, giving 8.
        EXPECT_DOUBLE_EQ(lines.value(0, QStringLiteral("数量")).toDouble(), 8);
        EXPECT_EQ(lines.value(1, k->code).toString(), QStringLiteral("M1"));
        EXPECT_DOUBLE_EQ(lines.value(1, QStringLiteral("数量")).toDouble(), 2.5);

        // A quantity that is not a number, or a code that matches nothing: nothing changes.
        Outcome out = QuickEntry(db, *k, h, lines, QStringLiteral("M2"), QStringLiteral("两个"));
        EXPECT_FALSE(out.done);
        EXPECT_EQ(out.message, kBadQuantity);
        out = QuickEntry(db, *k, h, lines, QStringLiteral("不存在"), QString());
        EXPECT_FALSE(out.done);
        EXPECT_TRUE(out.message.isEmpty());
        // Two stored lines prove that quick entry writes at once and that the failed entries wrote
        // nothing.
        EXPECT_EQ(db.scalar(q(*k, "SELECT COUNT(*) FROM {L}")).toInt(), 2);
        EXPECT_DOUBLE_EQ(db.scalar(q(*k, "SELECT 订单金额 FROM {H}")).toDouble(),
                         1.0 + 2.5); // 8 × 0.125 and 2.5 × 1
    }
}

// Documents that already share a number keep every row: the oldest keeps the number and the
// lines, the later ones are renamed; from then on the database refuses a shared number.
TEST(PurchaseNumbering, SharedNumbersOfOlderDatabasesAreMadeUnique) {
    for (const PurchaseKind* k : kKinds) {
        TempDb t;
        Db& db = t.db();
        // Drops the unique index on the number so duplicates can be stored. Its name comes from
        // the dialect for ux_<header>_<number>.
        db.exec(QStringLiteral("DROP INDEX ") +
                db.dialect().createdName(QStringLiteral("ux_") + k->header + QLatin1Char('_') + k->number));
        // In rid order: three rows numbered 000001, an existing 000001-2, and 000002.
        for (const char* no : {"000001", "000001", "000001-2", "000001", "000002"})
            storeHeader(db, *k, QString::fromUtf8(no));
        storeLine(db, *k, QStringLiteral("000001"), QStringLiteral("G1"), 1, 1);
        // The repair runs inside a transaction through the schema code.
        db.transaction([&](Transaction& tx) { schema::makeDocumentNumbersUnique(tx); });
        QStringList numbers;
        for (const Row& r : db.rows(q(*k, "SELECT {N} FROM {H} ORDER BY rid")))
            numbers << r.text(k->number);
        // The oldest 000001 keeps its number. The later ones become 000001-3 and 000001-4, because
        // suffix 2 is already taken, and the single line stays with the oldest.
        EXPECT_EQ(numbers, (QStringList{"000001", "000001-3", "000001-2", "000001-4", "000002"}));
        EXPECT_EQ(db.scalar(q(*k, "SELECT COUNT(*) FROM {L} WHERE {N} = '000001'")).toInt(), 1);
        // The index is back, so a duplicate throws. The suffixed numbers are not all digits, so
        // NextNumber continues after 000002.
        EXPECT_THROW(storeHeader(db, *k, QStringLiteral("000002")), DbError);
        EXPECT_EQ(NextNumber(db, *k), QStringLiteral("000003"));
    }
}
