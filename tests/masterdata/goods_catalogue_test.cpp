#include <gtest/gtest.h>

#include <QSqlQuery>

#include "goods_fixture.h"
#include "masterdata/goods_catalogue.h"
#include "masterdata/goods_list_model.h"
#include "support/temp_db.h"

using namespace goodstest;

namespace {

QVariant none() { return QVariant(QMetaType(QMetaType::Double)); }

Row goodsRow(Db& db, const QString& table, qint64 number) {
    return db.first(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 编号 = :n"),
                    {{QStringLiteral("n"), number}});
}

QStringList codesFound(Db& db, const QString& text) {
    const GoodsListStatement s = GoodsListQuery(db.dialect(), text);
    QStringList out;
    for (const Row& r : db.rows(QStringLiteral("SELECT 商品编号 FROM cp ") + s.tail, s.params))
        out << r.text(QStringLiteral("商品编号"));
    return out;
}

} // namespace

TEST(GoodsLooseUnitPrice, SellingPriceOverUnitQuantityInWholeCents) {
    struct Case {
        QVariant price, perUnit;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {10.0, 3.0, 3.33},
        {10.0, none(), std::nullopt}, // no unit quantity: no 散数单价
        {10.0, 0.0, std::nullopt},
        {none(), 3.0, 0.0},       // an empty price counts as 0
        {0.05, 2.0, 0.02},        // 0.025: the half goes to the even cent
        {0.07, 2.0, 0.04},        // 0.035: the half goes to the even cent
        {-10.0, 3.0, -3.33},
    };
    for (const Case& c : cases) {
        const std::optional<double> got = LooseUnitPrice(c.price, c.perUnit);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.price.toString().toStdString();
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.expected) << c.price.toString().toStdString();
        }
    }
}

TEST(GoodsListQuery, SearchesSevenColumnsAsTypedAndIgnoresLetterCase) {
    TempDb t;
    Db& db = t.db();
    db.exec(QStringLiteral("INSERT INTO cp (商品编号, 名称, 类别, 规格型号, 单位, 拼音码, 五笔码) VALUES "
                           "('A-01', '不锈钢螺丝', '五金', 'M6', '盒', 'bxgls', 'FQTG'),"
                           "('B-02', '铜螺母', '紧固件', 'M8', '只', 'tlm', 'TQXG'),"
                           "('C-03', '胶水', '化工', '500ml', '瓶', 'js', NULL),"
                           "(NULL, NULL, NULL, NULL, NULL, NULL, NULL)"));
    struct Case {
        const char* text;
        QStringList codes;
    };
    const Case cases[] = {
        {"a-0", {QStringLiteral("A-01")}},                              // code, letter case ignored
        {"螺", {QStringLiteral("A-01"), QStringLiteral("B-02")}},       // name
        {"紧固", {QStringLiteral("B-02")}},                              // category
        {"500", {QStringLiteral("C-03")}},                               // model
        {"瓶", {QStringLiteral("C-03")}},                                // unit
        {"TLM", {QStringLiteral("B-02")}},                               // pinyin code
        {"fqt", {QStringLiteral("A-01")}},                               // shape code
        {"M", {QStringLiteral("A-01"), QStringLiteral("B-02"), QStringLiteral("C-03")}},
        {" js", {}},                                                     // not trimmed
        {"x' OR '1'='1", {}},                                            // a quote is only text
    };
    for (const Case& c : cases)
        EXPECT_EQ(codesFound(db, QString::fromUtf8(c.text)), c.codes) << c.text;
    // No text: every row, the empty one too, ordered by code.
    EXPECT_EQ(codesFound(db, QString()).size(), 4);
}

TEST(GoodsChooser, EachModeWritesItsOwnTable) {
    TempDb t;
    Db& db = t.db();
    const qint64 cp = addGoods(db, QStringLiteral("cp"), {QStringLiteral("P01"), QStringLiteral("水杯"), 12.5, 6.0,
                                                          QStringLiteral("日用"), QStringLiteral("350ml")});
    const qint64 sp = addGoods(db, QStringLiteral("sp"), {QStringLiteral("M01"), QStringLiteral("塑料粒"), 3.0, none(),
                                                          QStringLiteral("原料"), QStringLiteral("PP")});
    const Row product = goodsRow(db, QStringLiteral("cp"), cp);
    const Row material = goodsRow(db, QStringLiteral("sp"), sp);
    ChooserTarget target;
    target.documentNumber = QStringLiteral("CG0001");
    target.bomId = 7;

    struct Case {
        GoodsKind kind;
        QString mode;
        const char* check; // a query whose single value must be 1
    };
    const Case cases[] = {
        {GoodsKind::Products, ChooserMode::purchase,
         "SELECT COUNT(*) FROM cid WHERE 单据编号 = 'CG0001' AND 商品编号 = 'P01' AND 产品名称 = '水杯' "
         "AND 类别 = '日用' AND 规格 = '350ml' AND 单位 = '个' AND 单价 = 6 AND 折扣 = 95 AND 产地 = '广州'"},
        {GoodsKind::Materials, ChooserMode::purchase,
         "SELECT COUNT(*) FROM cgind WHERE 订单号 = 'CG0001' AND 产品编号 = 'M01' AND 产品名称 = '塑料粒' "
         "AND 类别 = '原料' AND 规格 = 'PP' AND 单位 = '个' AND 单价 = 6 AND 折扣 = 95 AND 产地 = '广州'"},
        {GoodsKind::Materials, ChooserMode::returns,
         "SELECT COUNT(*) FROM thd WHERE 单据编号 = 'CG0001' AND 商品编号 = 'M01' AND 名称 = '塑料粒' "
         "AND 规格型号 = 'PP' AND 售价 = 3 AND 折扣 = 95"},
        {GoodsKind::Materials, ChooserMode::bom,
         "SELECT COUNT(*) FROM pfd WHERE idn = 7 AND 原料编号 = 'M01' AND 原料名称 = '塑料粒'"},
        {GoodsKind::Products, ChooserMode::bom,
         "SELECT COUNT(*) FROM pfm WHERE 编号 = 'P01' AND 名称 = '水杯' AND 型号 = '350ml'"},
    };
    for (const Case& c : cases) {
        const Row& goods = c.kind == GoodsKind::Products ? product : material;
        ChooserTarget forCase = target;
        if (c.kind == GoodsKind::Products && c.mode == ChooserMode::bom)
            forCase.bomId = 0; // no header yet: one is added
        EXPECT_TRUE(WriteChosenGoods(db, c.kind, c.mode, goods, forCase).isValid()) << c.check;
        EXPECT_EQ(count(db, QString::fromUtf8(c.check)), 1) << c.check;
    }

    // Modes a catalogue does not serve, and management, write nothing.
    EXPECT_FALSE(WriteChosenGoods(db, GoodsKind::Products, ChooserMode::workingList, product, target).isValid());
    EXPECT_FALSE(WriteChosenGoods(db, GoodsKind::Products, ChooserMode::returns, product, target).isValid());
    EXPECT_FALSE(WriteChosenGoods(db, GoodsKind::Materials, QString(), material, target).isValid());
    // A material line needs its BOM header.
    ChooserTarget noHeader;
    EXPECT_FALSE(WriteChosenGoods(db, GoodsKind::Materials, ChooserMode::bom, material, noHeader).isValid());
    EXPECT_EQ(rowsOf(db, QStringLiteral("pfd")), 1);
    EXPECT_EQ(rowsOf(db, QStringLiteral("cust_sp")), 0);
}

TEST(GoodsChooser, BomHeaderOfTheCallerIsFilledInPlace) {
    TempDb t;
    Db& db = t.db();
    const qint64 cp = addGoods(db, QStringLiteral("cp"), {QStringLiteral("P01"), QStringLiteral("水杯"), 12.5, none(),
                                                          QString(), QStringLiteral("350ml")});
    const qint64 idn = db.lastInsertId(QStringLiteral("INSERT INTO pfm (编号, 名称) VALUES ('旧', '旧产品')")).toLongLong();
    ChooserTarget target;
    target.bomId = idn;
    EXPECT_EQ(WriteChosenGoods(db, GoodsKind::Products, ChooserMode::bom, goodsRow(db, QStringLiteral("cp"), cp), target)
                  .toLongLong(),
              idn);
    EXPECT_EQ(rowsOf(db, QStringLiteral("pfm")), 1);
    const Row header = db.first(QStringLiteral("SELECT * FROM pfm"));
    EXPECT_EQ(header.text(QStringLiteral("编号")), QStringLiteral("P01"));
    EXPECT_EQ(header.text(QStringLiteral("名称")), QStringLiteral("水杯"));
    EXPECT_EQ(header.text(QStringLiteral("型号")), QStringLiteral("350ml"));
}

TEST(GoodsChooser, WorkingListLineCarriesTheCustomerAndTheLooseUnitPrice) {
    TempDb t;
    Db& db = t.db();
    struct Case {
        QVariant perUnit;
        bool loose;
    };
    const Case cases[] = {{3.0, true}, {none(), false}, {0.0, false}};
    for (const Case& c : cases) {
        db.exec(QStringLiteral("DELETE FROM cust_sp"));
        db.exec(QStringLiteral("DELETE FROM sp"));
        const qint64 n = addGoods(db, QStringLiteral("sp"), {QStringLiteral("M01"), QStringLiteral("塑料粒"), 10.0,
                                                             c.perUnit, QStringLiteral("原料"), QStringLiteral("PP")});
        ChooserTarget target;
        target.customerName = QStringLiteral("甲'公司");
        target.psid = 42;
        EXPECT_FALSE(IsInWorkingList(db, QStringLiteral("M01"), target.customerName));
        WriteChosenGoods(db, GoodsKind::Materials, ChooserMode::workingList, goodsRow(db, QStringLiteral("sp"), n),
                         target);
        EXPECT_TRUE(IsInWorkingList(db, QStringLiteral("M01"), target.customerName));
        const Row line = db.first(QStringLiteral("SELECT * FROM cust_sp"));
        EXPECT_EQ(line.text(QStringLiteral("客户名称")), QStringLiteral("甲'公司"));
        EXPECT_EQ(line.integer(QStringLiteral("psid")), 42);
        EXPECT_EQ(line.text(QStringLiteral("名称")), QStringLiteral("塑料粒"));
        EXPECT_EQ(line.text(QStringLiteral("规格型号")), QStringLiteral("PP"));
        EXPECT_EQ(line.num(QStringLiteral("售价")), 10.0);
        EXPECT_EQ(line.num(QStringLiteral("含税单价")), 11.7);
        EXPECT_TRUE(line.isNull(QStringLiteral("数量")));
        EXPECT_EQ(line.isNull(QStringLiteral("散数单价")), !c.loose) << c.perUnit.toString().toStdString();
        EXPECT_EQ(line.isNull(QStringLiteral("单位数量")), !c.loose);
        if (c.loose) {
            EXPECT_DOUBLE_EQ(line.num(QStringLiteral("散数单价")), 3.33);
        }
    }
    // Another customer's list does not count.
    EXPECT_FALSE(IsInWorkingList(db, QStringLiteral("M01"), QStringLiteral("乙公司")));
}

TEST(GoodsCatalogue, DeletingEverythingKeepsTheOtherCatalogueAndThePrices) {
    TempDb t;
    Db& db = t.db();
    addGoods(db, QStringLiteral("cp"), {QStringLiteral("P01"), QStringLiteral("水杯")});
    addGoods(db, QStringLiteral("sp"), {QStringLiteral("M01"), QStringLiteral("塑料粒")});
    db.exec(QStringLiteral("INSERT INTO khdj (商品编号, 客户名称, 客户价格) VALUES ('P01', '甲公司', 9)"));
    DeleteAllGoods(db, GoodsKind::Products);
    EXPECT_EQ(rowsOf(db, QStringLiteral("cp")), 0);
    EXPECT_EQ(rowsOf(db, QStringLiteral("sp")), 1);
    EXPECT_EQ(rowsOf(db, QStringLiteral("khdj")), 1);
    addGoods(db, QStringLiteral("cp"), {QStringLiteral("P02"), QStringLiteral("水壶")});
    DeleteAllGoods(db, GoodsKind::Materials);
    EXPECT_EQ(rowsOf(db, QStringLiteral("cp")), 1);
    EXPECT_EQ(rowsOf(db, QStringLiteral("sp")), 0);
}
