/*
 * Tests the product-picking path of a delivery working list against a temporary database. Scanned
 * or typed text goes through QuickEntry, optionally via the ProductFinder index, and ends up as
 * cust_sp lines for the customer the fixture selects. Each test seeds cp, sp and khdj rows with
 * the fixture helpers and drives one entry point: QuickEntry, PickFromList, AddChosenMaterial, the
 * chooser-table functions or WriteChosenIntoLine. It then reads the stored lines back in id order
 * and checks quantities, prices and amounts. OtherWorkstation opens a second connection to the
 * same database. It is used where a test needs another connection's chooser table or a change the
 * finder did not make itself.
 */
#include <gtest/gtest.h>

#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>
#include <memory>

#include "data/open_database.h"
#include "delivery/product_finder.h"
#include "delivery/product_picking.h"
#include "delivery/working_list_model.h"
#include "support/temp_db.h"

namespace {

// Every literal in the file goes through this, so Chinese table names, column names and values are
// decoded as UTF-8.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

class PickingTest : public ::testing::Test {
protected:
    // Two customers are inserted so tests can show that one customer's remembered prices never
    // reach the other. psid is read back because the row gets it from the database, not from this
    // insert. The model is bound to the first customer before any scan.
    void SetUp() override {
        db().exec(u("INSERT INTO cust (客户名称, 客户编号) VALUES ('甲公司', 'K1'), ('乙公司', 'K2')"));
        psid = db().scalar(u("SELECT psid FROM cust WHERE 客户名称 = '甲公司'")).toLongLong();
        list = std::make_unique<WorkingListModel>(db());
        list->setCustomer(u("甲公司"), psid);
    }

    Db& db() { return t.db(); }

    // A product of cp; the columns are the test's own.
    void product(const QVariantMap& values, const QString& table = QStringLiteral("cp")) {
        QStringList cols, marks;
        Params p;
        int i = 0;
        for (auto it = values.cbegin(); it != values.cend(); ++it, ++i) {
            cols << it.key();
            marks << QStringLiteral(":v%1").arg(i);
            p.insert(QStringLiteral("v%1").arg(i), it.value());
        }
        db().exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, cols.join(u(",")), marks.join(u(","))),
                  p);
    }
    // Adds a remembered customer price; several rows for one code may exist, and the chooser test
    // relies on that.
    void price(const char* customer, const char* code, double value) {
        db().exec(u("INSERT INTO khdj (客户名称, 商品编号, 客户价格) VALUES (:c, :p, :v)"),
                  {{u("c"), u(customer)}, {u("p"), u(code)}, {u("v"), value}});
    }
    // Ordered by id, so index 0 is always the first line stored for the customer.
    QList<Row> lines() { return db().rows(u("SELECT * FROM cust_sp WHERE 客户名称 = '甲公司' ORDER BY id")); }
    // Always passes the fixture's finder, so scans take the index path; WhatATypedTextMatches also
    // calls QuickEntry with no finder.
    QuickEntryResult scan(const QString& text) { return QuickEntry(db(), *list, text, &finder); }

    // Declared before finder on purpose: members are initialised in declaration order, and finder
    // is built from t.db().
    TempDb t;
    ProductFinder finder{t.db()};
    std::unique_ptr<WorkingListModel> list;
    qint64 psid = 0;
};

// Another workstation on the same database (the file, or the server).
struct OtherWorkstation {
    // Opens a second named connection to the same file or server; the destructor closes it, so a
    // scoped instance ends its session at the closing brace.
    explicit OtherWorkstation(TempDb& t)
        : db(TempDb::onServer() ? openServerDatabase(t.address(), QStringLiteral("other_workstation")).db
                                : openDatabase(t.path(), QStringLiteral("other_workstation")).db) {}
    ~OtherWorkstation() { closeDatabase(db); }
    std::unique_ptr<Db> db;
};

} // namespace

TEST_F(PickingTest, ScanningTheSameCodeAddsToOneLineRecomputedAndRounded) {
    product({{u("商品编号"), u("P100")}, {u("名称"), u("膨胀螺丝")}, {u("售价"), 0.333}});
    const QuickEntryResult first = scan(u("P100"));
    EXPECT_EQ(first.outcome, QuickEntryOutcome::OneMatch);
    EXPECT_TRUE(first.line.added);
    // The operator gives the line a tax rate; every later scan must recompute with it.
    ASSERT_TRUE(list->setData(list->index(first.line.row, list->fieldColumn(u("税率"))), 13));
    scan(u("P100"));
    const QuickEntryResult third = scan(u("P100"));
    // The third scan reuses the row the first one added instead of appending.
    EXPECT_FALSE(third.line.added);
    EXPECT_EQ(third.line.row, first.line.row);

    const QList<Row> l = lines();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].num(u("数量")), 3);
    // 3 × 0.333 = 0.999, tax 13% 0.12987: rounded to the cent like every other line.
    EXPECT_DOUBLE_EQ(l[0].num(u("税额")), 0.13);
    // 金额 includes the tax: 0.999 plus 0.13 gives 1.129, stored as 1.13, so the amount is rounded
    // to the cent as well.
    EXPECT_DOUBLE_EQ(l[0].num(u("金额")), 1.13);
    EXPECT_EQ(l[0].integer(u("psid")), psid);
}

TEST_F(PickingTest, ScanningFollowsTheAreaFormula) {
    // With the area formula, 长 1200 and 宽 800 give an area of 0.96, and the amount is the area
    // times 售价: 0.96 × 50 = 48.
    list->setFormula(AmountFormula::Area);
    product({{u("商品编号"), u("GL1")}, {u("名称"), u("钢化玻璃")}, {u("售价"), 50.0}});
    const int row = scan(u("GL1")).line.row;
    list->setData(list->index(row, list->fieldColumn(u("长"))), 1200);
    list->setData(list->index(row, list->fieldColumn(u("宽"))), 800);
    EXPECT_DOUBLE_EQ(list->lineValues(row).area.value_or(-1), 0.96);
    EXPECT_DOUBLE_EQ(list->lineValues(row).amount.value_or(-1), 48.0);

    scan(u("GL1"));
    const QList<Row> l = lines();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].num(u("数量")), 2);
    // After the second scan the amount is 2 × 0.96 × 50 = 96, so incrementing recomputes through
    // the formula.
    EXPECT_DOUBLE_EQ(l[0].num(u("金额")), 96.0); // not 2 × 50
}

TEST_F(PickingTest, ATextThatMatchesNothingBecomesACodeOfItsOwn) {
    product({{u("商品编号"), u("A1")}, {u("名称"), u("螺丝")}, {u("售价"), 2.0}});
    // NoMatch still adds a line: the typed text becomes its 商品编号 with 数量 1 and no name or price.
    EXPECT_EQ(scan(u("X-999")).outcome, QuickEntryOutcome::NoMatch);
    QList<Row> l = lines();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].text(u("商品编号")), u("X-999"));
    EXPECT_EQ(l[0].num(u("数量")), 1);
    EXPECT_TRUE(l[0].isNull(u("名称")));
    EXPECT_TRUE(l[0].isNull(u("售价")));

    // The same code again, with blanks around it, finds its line.
    const QuickEntryResult again = scan(u(" X-999 "));
    EXPECT_FALSE(again.line.added);
    l = lines();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].num(u("数量")), 2);
}

TEST_F(PickingTest, IncrementAddsToTheFirstLineOfTheCodeOnly) {
    product({{u("商品编号"), u("D1")}, {u("名称"), u("合页")}, {u("售价"), 8.5}});
    db().exec(u("INSERT INTO cust_sp (客户名称, psid, 商品编号, 数量, 售价, 金额) VALUES"
                " ('甲公司', :p, 'D1', 2, 8.5, 17), ('甲公司', :p, 'D1', 5, 8.5, 42.5)"),
              {{u("p"), psid}});
    // The two D1 lines were inserted behind the model's back, so setting the customer again
    // reloads them.
    list->setCustomer(u("甲公司"), psid);
    scan(u("D1"));
    const QList<Row> l = lines();
    ASSERT_EQ(l.size(), 2);
    // Only the first D1 line grows: 3 × 8.5 = 25.5, while the second keeps 5 and 42.5.
    EXPECT_EQ(l[0].num(u("数量")), 3);
    EXPECT_DOUBLE_EQ(l[0].num(u("金额")), 25.5);
    EXPECT_EQ(l[1].num(u("数量")), 5);
    EXPECT_DOUBLE_EQ(l[1].num(u("金额")), 42.5);
}

TEST_F(PickingTest, WhatATypedTextMatches) {
    product({{u("商品编号"), u("B10")}, {u("名称"), u("联塑PPR冷水管")}, {u("拼音码"), u("lspprlsg")}});
    product({{u("商品编号"), u("B100")},
             {u("名称"), u("日丰PPR热水管")},
             {u("拼音码"), u("rfpprrsg")},
             {u("五笔码"), u("JDRW")}});
    product({{u("商品编号"), u("C7")}, {u("名称"), u("铜球阀")}});
    // A product whose code is NULL must still be found by its name.
    product({{u("商品编号"), QVariant()}, {u("名称"), u("生料带")}});
    product({{u("商品编号"), u("D_1")}, {u("名称"), u("三通")}});
    product({{u("商品编号"), u("DX1")}, {u("名称"), u("弯头")}});
    struct Case {
        const char* text;
        QuickEntryOutcome outcome;
    };
    const Case cases[] = {
        {"B100", QuickEntryOutcome::OneMatch},      // the longer code only
        {"b100", QuickEntryOutcome::OneMatch},      // latin letters without regard to case
        {"B10", QuickEntryOutcome::SeveralMatches}, // part of both codes
        {"PPR", QuickEntryOutcome::SeveralMatches}, // in both names
        {"lsg", QuickEntryOutcome::OneMatch},       // pinyin code
        {"jdrw", QuickEntryOutcome::OneMatch},      // shape code
        {"铜球", QuickEntryOutcome::OneMatch},      // two characters: part of a name
        {"生料带", QuickEntryOutcome::OneMatch},    // a product without code
        {"C_", QuickEntryOutcome::NoMatch},         // a typed _ is a character, no wildcard
        {"B1%0", QuickEntryOutcome::NoMatch},       // likewise a typed %
        {"D_1", QuickEntryOutcome::OneMatch},       // the code holding it, not DX1
        {"PPR冷热", QuickEntryOutcome::NoMatch},
    };
    for (const Case& c : cases) {
        // Each text runs twice, once through the query (null finder) and once through the index,
        // and both must give the same outcome.
        for (ProductFinder* f : {static_cast<ProductFinder*>(nullptr), &finder}) {
            const int before = static_cast<int>(lines().size());
            const QuickEntryResult r = QuickEntry(db(), *list, u(c.text), f);
            EXPECT_EQ(r.outcome, c.outcome) << c.text << (f ? " (index)" : " (query)");
            // SeveralMatches adds nothing. Otherwise a line is added only when added is true. The
            // second run of a text often finds the line the first run made, so the count stays the
            // same then.
            EXPECT_EQ(lines().size(),
                      before + (r.outcome == QuickEntryOutcome::SeveralMatches || !r.line.added ? 0 : 1))
                << c.text;
        }
    }
}

TEST_F(PickingTest, TheCustomersRememberedPriceStandsInTheChooser) {
    product({{u("商品编号"), u("C1")}, {u("名称"), u("角阀")}, {u("售价"), 10.0}});
    product({{u("商品编号"), u("C2")}, {u("名称"), u("软管")}, {u("售价"), 7.5}});
    product({{u("商品编号"), u("C3")}, {u("名称"), u("地漏")}, {u("售价"), 25.0}});
    price("甲公司", "C1", 8.5);
    price("乙公司", "C2", 7.0); // another customer's price
    price("甲公司", "C3", 24.0);
    price("甲公司", "C3", 23.5); // the last remembered row of a code wins

    QHash<QString, Row> byCode;
    // Rows for the chooser, with the customer's remembered price standing in 售价 and 客户名称 set where
    // one exists.
    for (const Row& r : chooserRows(db(), ChooserCaller::Window, u("甲公司")))
        byCode.insert(r.text(u("商品编号")), r);
    ASSERT_EQ(byCode.size(), 3);
    EXPECT_DOUBLE_EQ(byCode[u("C1")].num(u("售价")), 8.5);
    EXPECT_EQ(byCode[u("C1")].text(u("客户名称")), u("甲公司"));
    EXPECT_DOUBLE_EQ(byCode[u("C2")].num(u("售价")), 7.5);
    // C2 has only another customer's price, so it keeps its catalogue 售价 and 客户名称 stays null.
    EXPECT_TRUE(byCode[u("C2")].isNull(u("客户名称")));
    // Two remembered rows for C3: the later one, 23.5, wins over 24.
    EXPECT_DOUBLE_EQ(byCode[u("C3")].num(u("售价")), 23.5);

    // A scan takes the same price.
    scan(u("C1"));
    ASSERT_EQ(lines().size(), 1);
    EXPECT_DOUBLE_EQ(lines()[0].num(u("售价")), 8.5);
    EXPECT_DOUBLE_EQ(lines()[0].num(u("金额")), 8.5);
}

TEST_F(PickingTest, PiecesPerUnitGiveTheLoosePrice) {
    product({{u("商品编号"), u("U3")}, {u("名称"), u("螺母")}, {u("售价"), 10.0}, {u("单位数量"), 3.0}});
    product({{u("商品编号"), u("U0")}, {u("名称"), u("垫片")}, {u("售价"), 10.0}, {u("单位数量"), 0.0}});
    scan(u("U3"));
    scan(u("U0"));
    const QList<Row> l = lines();
    ASSERT_EQ(l.size(), 2);
    // 散数单价 is 售价 over 单位数量: 10 / 3 = 3.333…, stored rounded to 3.33.
    EXPECT_DOUBLE_EQ(l[0].num(u("散数单价")), 3.33);
    EXPECT_EQ(l[0].num(u("单位数量")), 3);
    EXPECT_TRUE(l[1].isNull(u("散数单价"))); // no division by 0
}

TEST_F(PickingTest, APickFromTheLookupListTakesTheTwinProduct) {
    product({{u("商品编号"), u("M1")}, {u("名称"), u("钢带")}, {u("售价"), 6.0}, {u("类别"), u("原料")}});
    price("甲公司", "M1", 5.5);
    product({{u("商品编号"), u("M1")}, {u("名称"), u("钢带")}, {u("售价"), 6.5}}, u("sp"));
    product({{u("商品编号"), u("M2")}, {u("名称"), u("胶水")}, {u("规格型号"), u("5kg")}, {u("售价"), 45.0}},
            u("sp"));

    // Runs the statement lookupList builds and takes the first record as the row the operator
    // picked.
    const auto lookupRow = [&](const char* code) {
        const Statement q = lookupList(db(), u(code));
        return db().first(q.sql, q.params).record();
    };
    // M1 exists in both cp and sp. The line gets cp's 类别 and the customer's remembered 5.5 rather
    // than either table's own price.
    PickFromList(db(), *list, lookupRow("M1")); // twin with no 规格型号 on either side
    PickFromList(db(), *list, lookupRow("M2")); // no twin: the material's own three values
    PickFromList(db(), *list, lookupRow("M2"));
    const QList<Row> l = lines();
    ASSERT_EQ(l.size(), 2);
    EXPECT_DOUBLE_EQ(l[0].num(u("售价")), 5.5);
    EXPECT_EQ(l[0].text(u("类别")), u("原料"));
    EXPECT_EQ(l[1].text(u("规格型号")), u("5kg"));
    // M2 exists only in sp: the line keeps its 规格型号 but gets no 售价, and the second pick raises 数量
    // to 2 instead of adding a line.
    EXPECT_TRUE(l[1].isNull(u("售价")));
    EXPECT_EQ(l[1].num(u("数量")), 2);
}

TEST_F(PickingTest, AMaterialChosenForATypedTextIsANewLine) {
    db().exec(u("INSERT INTO cust_sp (客户名称, psid, 商品编号, 名称, 数量) VALUES ('甲公司', :p, 'E1', "
                "'弯头', 4)"),
              {{u("p"), psid}});
    list->setCustomer(u("甲公司"), psid);
    product({{u("商品编号"), u("M5")}, {u("名称"), u("色母")}, {u("售价"), 28.0}, {u("单位数量"), 8.0}},
            u("sp"));
    const Row chosen = db().first(u("SELECT * FROM sp WHERE 商品编号 = 'M5'"));
    // The material is appended even though the customer already has a line; nothing is
    // overwritten.
    const LineChange c = AddChosenMaterial(*list, chosen.record());
    EXPECT_TRUE(c.added);
    const QList<Row> l = lines();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].text(u("商品编号")), u("E1")); // the line that was current stays as it was
    EXPECT_EQ(l[0].num(u("数量")), 4);
    EXPECT_EQ(l[1].text(u("商品编号")), u("M5"));
    EXPECT_EQ(l[1].num(u("数量")), 1);
    // 28 / 8 = 3.5 for 散数单价, and 金额 is 1 × 28.
    EXPECT_DOUBLE_EQ(l[1].num(u("散数单价")), 3.5);
    EXPECT_DOUBLE_EQ(l[1].num(u("金额")), 28.0);
}

TEST_F(PickingTest, TickedProductsBecomeLinesInCodeOrder) {
    for (const char* code : {"T3", "T1", "T9", "T2"})
        product({{u("商品编号"), u(code)}, {u("名称"), u("管件") + u(code)}, {u("售价"), 2.0}});
    price("甲公司", "T9", 1.5);
    // Fills this connection's xzcp for the customer, with T9 carrying its remembered 1.5.
    BuildChooserTable(db(), u("甲公司"));
    db().exec(u("UPDATE xzcp SET 选择 = TRUE WHERE 商品编号 IN ('T9', 'T3', 'T1')"));
    // A quantity typed but not yet written back survives the reopening of the list.
    list->setData(list->index(list->appendLine(), list->fieldColumn(u("数量"))), 6);

    EXPECT_EQ(AddTickedToWorkingList(db(), *list), 3);
    const QList<Row> l = lines();
    ASSERT_EQ(l.size(), 4);
    EXPECT_EQ(l[0].num(u("数量")), 6);
    QStringList codes;
    for (int i = 1; i < 4; ++i) {
        codes << l[i].text(u("商品编号"));
        EXPECT_TRUE(l[i].isNull(u("数量")));
        EXPECT_EQ(l[i].integer(u("psid")), psid);
    }
    // Lines follow code order T1, T3, T9, not the insertion order or the order in the IN list.
    EXPECT_EQ(codes, (QStringList{u("T1"), u("T3"), u("T9")}));
    EXPECT_DOUBLE_EQ(l[3].num(u("售价")), 1.5);
    EXPECT_EQ(list->rowCount(), 4);
    // Adding clears every tick, so a second call would add nothing.
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM xzcp WHERE 选择 = TRUE")).toInt(), 0);
}

TEST_F(PickingTest, TickingEverythingFollowsTheSearch) {
    for (const char* code : {"K1", "K2", "Z1"})
        product({{u("商品编号"), u(code)}, {u("名称"), u("件")}});
    BuildChooserTable(db(), u("甲公司"));
    const auto ticked = [&] { return db().scalar(u("SELECT COUNT(*) FROM xzcp WHERE 选择 = TRUE")).toInt(); };
    // The search "k" matches K1 and K2 regardless of case but not Z1; unticking with the same
    // search clears those two, and an empty search ticks all three.
    SetAllTicks(db(), true, u("k"));
    EXPECT_EQ(ticked(), 2);
    SetAllTicks(db(), false, u("k"));
    EXPECT_EQ(ticked(), 0);
    SetAllTicks(db(), true, QString());
    EXPECT_EQ(ticked(), 3);
}

TEST_F(PickingTest, EachWorkstationHasItsOwnChooserTable) {
    product({{u("商品编号"), u("W1")}, {u("名称"), u("开关")}, {u("售价"), 9.0}});
    price("甲公司", "W1", 8.0);
    price("乙公司", "W1", 7.0);
    OtherWorkstation other(t);
    ASSERT_TRUE(other.db);
    BuildChooserTable(db(), u("甲公司"));
    BuildChooserTable(*other.db, u("乙公司"));
    // Each connection's xzcp holds its own customer's price, 8.0 and 7.0, though both were built
    // from the same W1.
    EXPECT_DOUBLE_EQ(db().scalar(u("SELECT 售价 FROM xzcp")).toDouble(), 8.0);
    EXPECT_DOUBLE_EQ(other.db->scalar(u("SELECT 售价 FROM xzcp")).toDouble(), 7.0);
    // The shared table the temporary ones stand in front of stays empty.
    const QString shared = TempDb::onServer() ? u("public.xzcp") : u("main.xzcp");
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM ") + shared).toInt(), 0);
}

TEST_F(PickingTest, ADoubleClickOverwritesTheLineOrAddsOne) {
    db().exec(u("INSERT INTO cust_sp (客户名称, psid, 商品编号, 名称, 数量, 备注) VALUES ('甲公司', 0, "
                "'OLD', '旧', 3, '留')"));
    list->setCustomer(u("甲公司"), psid);
    product({{u("商品编号"), u("N1")}, {u("名称"), u("新")}, {u("售价"), 4.0}, {u("产地"), u("佛山")}});
    BuildChooserTable(db(), u("甲公司"));
    const QSqlRecord chosen = db().first(u("SELECT * FROM xzcp")).record();
    EXPECT_FALSE(InWorkingList(*list, u("N1")));
    // Row 0 is overwritten and its row index returned; -1 appends and returns the new row 1.
    EXPECT_EQ(WriteChosenIntoLine(*list, 0, chosen), 0);
    EXPECT_EQ(WriteChosenIntoLine(*list, -1, chosen), 1);
    EXPECT_TRUE(InWorkingList(*list, u("N1")));
    // writeBack returns an empty string on success.
    ASSERT_EQ(list->writeBack(), QString());
    const QList<Row> l = lines();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].text(u("商品编号")), u("N1"));
    EXPECT_EQ(l[0].text(u("产地")), u("佛山"));
    // The overwritten line takes the customer's psid in place of the 0 it was stored with.
    EXPECT_EQ(l[0].integer(u("psid")), psid);
    EXPECT_EQ(l[0].num(u("数量")), 3); // the rest of the line stays
    EXPECT_EQ(l[0].text(u("备注")), u("留"));
    // 金额 uses the kept 数量: 3 × 4 = 12.
    EXPECT_DOUBLE_EQ(l[0].num(u("金额")), 12.0);
}

TEST_F(PickingTest, TheIndexFollowsTheCatalogue) {
    // The index serves the data file only; on the server every search is the query.
    if (TempDb::onServer())
        GTEST_SKIP() << "the in-memory index of the data file";
    for (int i = 0; i < 50; ++i)
        product({{u("商品编号"), u("G%1").arg(i, 3, 10, QLatin1Char('0'))}, {u("名称"), u("五金件")}});
    // Reference result: the same substring LIKE on the four columns, sorted so it compares with
    // the finder's ids regardless of order.
    const auto viaQuery = [&](const QString& text) {
        QList<qint64> ids;
        for (const Row& r :
             db().rows(u("SELECT 编号 FROM cp WHERE 商品编号 LIKE :p OR 名称 LIKE :p2 OR 拼音码 LIKE :p3"
                         " OR 五笔码 LIKE :p4"),
                       {{u("p"), u("%") + text + u("%")},
                        {u("p2"), u("%") + text + u("%")},
                        {u("p3"), u("%") + text + u("%")},
                        {u("p4"), u("%") + text + u("%")}}))
            ids << r.integer(u("编号"));
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // NEW, xyz and new1 match nothing at first; they only start matching after the later changes,
    // so the same list checks each step.
    const auto check = [&](const char* step) {
        for (const char* text : {"G007", "g04", "五金件", "NEW", "xyz", "new1"}) {
            // A nullopt result means the finder left the search to the query; -1 is passed the
            // same way in every call here.
            std::optional<QList<qint64>> found = finder.find(u(text), -1);
            ASSERT_TRUE(found) << text;
            std::sort(found->begin(), found->end());
            EXPECT_EQ(*found, viaQuery(u(text))) << step << ": " << text;
        }
    };
    check("built");
    EXPECT_EQ(finder.builds(), 1);
    // Two characters are below what the index answers, so find returns nullopt.
    EXPECT_FALSE(finder.find(u("G0"), -1)) << "two characters: the caller runs the query";

    // Changes through this connection are followed without reading the catalogue again.
    product({{u("商品编号"), u("NEW1")}, {u("名称"), u("新件")}});
    db().exec(u("UPDATE cp SET 名称 = 'xyz' WHERE 商品编号 = 'G007'"));
    db().exec(u("UPDATE cp SET 库存 = 5 WHERE 商品编号 = 'G008'"));
    db().exec(u("DELETE FROM cp WHERE 商品编号 = 'G040'"));
    check("own changes");
    // Insert, rename, an unrelated 库存 update and a delete are all followed with no second build.
    EXPECT_EQ(finder.builds(), 1);

    // Another workstation's change: the first search after it is left to the query, the next
    // one reads the catalogue again.
    {
        OtherWorkstation other(t);
        other.db->exec(u("UPDATE cp SET 拼音码 = 'new2' WHERE 商品编号 = 'G020'"));
    }
    // The other connection's change makes the finder defer once; the check that follows rebuilds
    // it, so builds reaches 2 and new2 is found.
    EXPECT_FALSE(finder.find(u("new2"), -1));
    check("other workstation");
    EXPECT_EQ(finder.find(u("new2"), -1)->size(), 1);
    EXPECT_EQ(finder.builds(), 2);
}
