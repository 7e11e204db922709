#include <gtest/gtest.h>

#include "masterdata/goods_fixture.h"
#include "purchasing/purchase_goods.h"
#include "support/temp_db.h"

using namespace goodstest;

// A chosen product becomes a purchase line (cid), a chosen raw material a receipt line (cgind):
// the document number, the goods columns under the line's names and the purchase price.
TEST(PurchaseGoods, EachCatalogueWritesItsOwnLine) {
    TempDb t;
    Db& db = t.db();
    const qint64 cp = addGoods(db, QStringLiteral("cp"),
                               {QStringLiteral("P01"), QStringLiteral("水杯"), 12.5, 6.0,
                                QStringLiteral("日用"), QStringLiteral("350ml")});
    const qint64 sp = addGoods(db, QStringLiteral("sp"),
                               {QStringLiteral("M01"), QStringLiteral("塑料粒"), 3.0, noNumber(),
                                QStringLiteral("原料"), QStringLiteral("PP")});
    ChooserTarget target;
    target.documentNumber = QStringLiteral("CG0001");

    struct Case {
        GoodsKind kind;
        qint64 number;
        const char* check; // a query whose single value must be 1
    };
    const Case cases[] = {
        {GoodsKind::Products, cp,
         "SELECT COUNT(*) FROM cid WHERE 单据编号 = 'CG0001' AND 商品编号 = 'P01' AND 产品名称 = '水杯' "
         "AND 类别 = '日用' AND 规格 = '350ml' AND 单位 = '个' AND 单价 = 6 AND 折扣 = 95 AND 产地 = '广州'"},
        {GoodsKind::Materials, sp,
         "SELECT COUNT(*) FROM cgind WHERE 订单号 = 'CG0001' AND 产品编号 = 'M01' AND 产品名称 = '塑料粒' "
         "AND 类别 = '原料' AND 规格 = 'PP' AND 单位 = '个' AND 单价 = 6 AND 折扣 = 95 AND 产地 = '广州'"},
    };
    for (const Case& c : cases) {
        const Row goods = goodsRow(
            db, c.kind == GoodsKind::Products ? QStringLiteral("cp") : QStringLiteral("sp"), c.number);
        EXPECT_TRUE(WritePurchaseLine(db, c.kind, goods, target).isValid()) << c.check;
        EXPECT_EQ(count(db, QString::fromUtf8(c.check)), 1) << c.check;
    }
}
