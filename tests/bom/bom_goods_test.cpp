/*
 * Checks WriteBomGoods, which writes one chosen goods row into the BOM tables. A product becomes a
 * pfm header, and a material becomes a pfd line under the header named by ChooserTarget::bomId.
 * The returned QVariant is invalid when nothing was written; for a product it holds the header's
 * key. The goods come from the goodstest fixture through addGoods and goodsRow, and count and
 * rowsOf read the result back.
 */
#include <gtest/gtest.h>

#include "bom/bom_goods.h"
#include "masterdata/goods_fixture.h"
#include "support/temp_db.h"

using namespace goodstest;

TEST(BomGoods, ProductAddsAHeaderAndMaterialALineOfIt) {
    TempDb t;
    Db& db = t.db();
    const qint64 cp = addGoods(db, QStringLiteral("cp"),
                               {QStringLiteral("P01"), QStringLiteral("水杯"), 12.5, 6.0,
                                QStringLiteral("日用"), QStringLiteral("350ml")});
    const qint64 sp = addGoods(db, QStringLiteral("sp"),
                               {QStringLiteral("M01"), QStringLiteral("塑料粒"), 3.0, noNumber(),
                                QStringLiteral("原料"), QStringLiteral("PP")});
    const Row product = goodsRow(db, QStringLiteral("cp"), cp);
    const Row material = goodsRow(db, QStringLiteral("sp"), sp);

    // No pfm row has key 7, yet the line is written with that idn. A material line needs only an
    // id, not an existing header.
    ChooserTarget line;
    line.bomId = 7;
    EXPECT_TRUE(WriteBomGoods(db, GoodsKind::Materials, material, line).isValid());
    EXPECT_EQ(
        count(db, QStringLiteral(
                      "SELECT COUNT(*) FROM pfd WHERE idn = 7 AND 原料编号 = 'M01' AND 原料名称 = '塑料粒'")),
        1);
    // No header yet: one is added.
    EXPECT_TRUE(WriteBomGoods(db, GoodsKind::Products, product, ChooserTarget()).isValid());
    EXPECT_EQ(
        count(db, QStringLiteral(
                      "SELECT COUNT(*) FROM pfm WHERE 编号 = 'P01' AND 名称 = '水杯' AND 型号 = '350ml'")),
        1);

    // A material line needs its BOM header.
    EXPECT_FALSE(WriteBomGoods(db, GoodsKind::Materials, material, ChooserTarget()).isValid());
    EXPECT_EQ(rowsOf(db, QStringLiteral("pfd")), 1);
}

TEST(BomGoods, HeaderOfTheCallerIsFilledInPlace) {
    TempDb t;
    Db& db = t.db();
    const qint64 cp = addGoods(db, QStringLiteral("cp"),
                               {QStringLiteral("P01"), QStringLiteral("水杯"), 12.5, noNumber(), QString(),
                                QStringLiteral("350ml")});
    // An existing header with other values. Writing a product with this header as target
    // overwrites its code, name and model in place instead of adding a second header, and returns
    // its key.
    const qint64 idn =
        db.insertReturningKey(QStringLiteral("INSERT INTO pfm (编号, 名称) VALUES ('旧', '旧产品')"), {},
                              QStringLiteral("idn"))
            .toLongLong();
    ChooserTarget target;
    target.bomId = idn;
    EXPECT_EQ(
        WriteBomGoods(db, GoodsKind::Products, goodsRow(db, QStringLiteral("cp"), cp), target).toLongLong(),
        idn);
    EXPECT_EQ(rowsOf(db, QStringLiteral("pfm")), 1);
    const Row header = db.first(QStringLiteral("SELECT * FROM pfm"));
    EXPECT_EQ(header.text(QStringLiteral("编号")), QStringLiteral("P01"));
    EXPECT_EQ(header.text(QStringLiteral("名称")), QStringLiteral("水杯"));
    EXPECT_EQ(header.text(QStringLiteral("型号")), QStringLiteral("350ml"));
}
