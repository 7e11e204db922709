/*
 * Checks that a raw-material row chosen for a target document is written into thd as a return line
 * under that document number. It also checks that the return sink serves only raw materials and
 * maps a product row to an empty result.
 */
#include <gtest/gtest.h>

#include "documents/return_goods.h"
#include "masterdata/goods_fixture.h"
#include "support/temp_db.h"

using namespace goodstest;

// A chosen raw material becomes a line of the return; products are not taken.
TEST(ReturnGoods, MaterialBecomesALineOfTheReturn) {
    TempDb t;
    Db& db = t.db();
    const qint64 cp =
        addGoods(db, QStringLiteral("cp"), {QStringLiteral("P01"), QStringLiteral("水杯"), 12.5, 6.0});
    const qint64 sp = addGoods(db, QStringLiteral("sp"),
                               {QStringLiteral("M01"), QStringLiteral("塑料粒"), 3.0, noNumber(),
                                QStringLiteral("原料"), QStringLiteral("PP")});
    ChooserTarget target;
    target.documentNumber = QStringLiteral("CG0001");
    // The check fixes the copied code, name, spec and price, plus a discount of 95 that addGoods
    // was not given here.
    EXPECT_TRUE(WriteReturnLine(db, goodsRow(db, QStringLiteral("sp"), sp), target).isValid());
    EXPECT_EQ(count(db, QStringLiteral(
                            "SELECT COUNT(*) FROM thd WHERE 单据编号 = 'CG0001' AND 商品编号 = 'M01' AND "
                            "名称 = '塑料粒' AND 规格型号 = 'PP' AND 售价 = 3 AND 折扣 = 95")),
              1);

    ReturnGoodsSink sink(db);
    EXPECT_TRUE(sink.serves(GoodsKind::Materials));
    EXPECT_FALSE(sink.serves(GoodsKind::Products));
    // Mapping a product row gives nothing, which matches serves(Products) being false.
    EXPECT_TRUE(sink.map(GoodsKind::Products, goodsRow(db, QStringLiteral("cp"), cp), target).isEmpty());
}
