/*
 * Tests that choosing a raw material for a customer's working list writes one cust_sp line
 * carrying the customer, the psid and the goods' figures, and that IsInWorkingList sees it only
 * for that customer. A second test checks that products and a target with no customer name write
 * nothing.
 */
#include <gtest/gtest.h>

#include "delivery/working_list_choice.h"
#include "masterdata/goods_fixture.h"
#include "support/temp_db.h"

using namespace goodstest;

TEST(WorkingListChoice, MaterialLineCarriesTheCustomerAndTheLooseUnitPrice) {
    TempDb t;
    Db& db = t.db();
    struct Case {
        QVariant perUnit;
        bool loose;
    };
    // Three per-unit counts: 3.0 gives loose figures, while noNumber() and 0.0 leave 散数单价 and 单位数量
    // empty.
    const Case cases[] = {{3.0, true}, {noNumber(), false}, {0.0, false}};
    for (const Case& c : cases) {
        // Both tables are emptied for each case, so the single cust_sp line read below belongs to
        // this case and M01 is added afresh.
        db.exec(QStringLiteral("DELETE FROM cust_sp"));
        db.exec(QStringLiteral("DELETE FROM sp"));
        const qint64 n = addGoods(db, QStringLiteral("sp"),
                                  {QStringLiteral("M01"), QStringLiteral("塑料粒"), 10.0, c.perUnit,
                                   QStringLiteral("原料"), QStringLiteral("PP")});
        ChooserTarget target;
        // The quote in the name checks that it is written and matched as data, not as part of the
        // SQL text.
        target.customerName = QStringLiteral("甲'公司");
        target.psid = 42;
        EXPECT_FALSE(IsInWorkingList(db, QStringLiteral("M01"), target.customerName));
        WriteWorkingListLine(db, goodsRow(db, QStringLiteral("sp"), n), target);
        EXPECT_TRUE(IsInWorkingList(db, QStringLiteral("M01"), target.customerName));
        const Row line = db.first(QStringLiteral("SELECT * FROM cust_sp"));
        EXPECT_EQ(line.text(QStringLiteral("客户名称")), QStringLiteral("甲'公司"));
        EXPECT_EQ(line.integer(QStringLiteral("psid")), 42);
        EXPECT_EQ(line.text(QStringLiteral("名称")), QStringLiteral("塑料粒"));
        EXPECT_EQ(line.text(QStringLiteral("规格型号")), QStringLiteral("PP"));
        EXPECT_EQ(line.num(QStringLiteral("售价")), 10.0);
        // The taxed unit price is expected as 11.7 from a price of 10.0.
        EXPECT_EQ(line.num(QStringLiteral("含税单价")), 11.7);
        EXPECT_TRUE(line.isNull(QStringLiteral("数量")));
        EXPECT_EQ(line.isNull(QStringLiteral("散数单价")), !c.loose) << c.perUnit.toString().toStdString();
        EXPECT_EQ(line.isNull(QStringLiteral("单位数量")), !c.loose);
        if (c.loose) {
            // A price of 10.0 over a count of 3.0 is 3.333…, kept as 3.33.
            EXPECT_DOUBLE_EQ(line.num(QStringLiteral("散数单价")), 3.33);
        }
    }
    // Another customer's list does not count.
    EXPECT_FALSE(IsInWorkingList(db, QStringLiteral("M01"), QStringLiteral("乙公司")));
}

// A product is no raw material for the list, and a line without a customer belongs to nobody:
// neither writes anything.
TEST(WorkingListChoice, ProductsAndLinesWithoutACustomerWriteNothing) {
    TempDb t;
    Db& db = t.db();
    const qint64 cp =
        addGoods(db, QStringLiteral("cp"), {QStringLiteral("P01"), QStringLiteral("水杯"), 12.5, 6.0});
    const qint64 sp =
        addGoods(db, QStringLiteral("sp"), {QStringLiteral("M01"), QStringLiteral("塑料粒"), 3.0});
    MaterialsToWorkingList sink(db, nullptr);
    EXPECT_FALSE(sink.serves(GoodsKind::Products));
    ChooserTarget target;
    target.customerName = QStringLiteral("甲公司");
    EXPECT_TRUE(sink.map(GoodsKind::Products, goodsRow(db, QStringLiteral("cp"), cp), target).isEmpty());
    // A default ChooserTarget has no customer name, so the write returns an invalid value and
    // leaves cust_sp empty.
    EXPECT_FALSE(WriteWorkingListLine(db, goodsRow(db, QStringLiteral("sp"), sp), ChooserTarget()).isValid());
    EXPECT_EQ(rowsOf(db, QStringLiteral("cust_sp")), 0);
}
