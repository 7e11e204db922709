/*
 * Covers the goods catalogue helpers against a temporary database. The loose unit price is the
 * selling price over the unit quantity, rounded to whole cents. The list query is a
 * filter-and-order fragment with bound parameters that searches seven columns without regard to
 * letter case. Deleting every goods item of one kind empties only that kind's table.
 */
#include <gtest/gtest.h>

#include "goods_fixture.h"
#include "masterdata/goods_catalogue.h"
#include "masterdata/goods_list_model.h"
#include "support/temp_db.h"

using namespace goodstest;

namespace {

// A null value typed as double stands for an empty numeric cell, which the cases keep apart from
// 0.
QVariant none() {
    return QVariant(QMetaType(QMetaType::Double));
}

// The statement is appended straight after "FROM cp ", so it carries only the filter and ordering;
// its parameters are bound, and the codes come back in the order the query gives.
QStringList codesFound(Db& db, const QString& text, Qt::SortOrder order = Qt::AscendingOrder) {
    const Statement s = GoodsListQuery(db.dialect(), text, QStringLiteral("商品编号"), order);
    QStringList out;
    for (const Row& r : db.rows(QStringLiteral("SELECT 商品编号 FROM cp ") + s.sql, s.params))
        out << r.text(QStringLiteral("商品编号"));
    return out;
}

} // namespace

TEST(GoodsLooseUnitPrice, SellingPriceOverUnitQuantityInWholeCents) {
    struct Case {
        QVariant price, perUnit;
        std::optional<double> expected;
    };
    // 10 over 3 is 3.333…, kept as 3.33, and -10 over 3 keeps its sign as -3.33. A unit quantity
    // of 0 gives no price at all rather than a division by zero.
    const Case cases[] = {
        {10.0, 3.0, 3.33},         {10.0, none(), std::nullopt}, // no unit quantity: no 散数单价
        {10.0, 0.0, std::nullopt}, {none(), 3.0, 0.0},           // an empty price counts as 0
        {0.05, 2.0, 0.02},                                       // 0.025: the half goes to the even cent
        {0.07, 2.0, 0.04},                                       // 0.035: the half goes to the even cent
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
    // The all-NULL fourth row checks that empty columns match no search text, yet the row still
    // appears when there is no text.
    db.exec(QStringLiteral("INSERT INTO cp (商品编号, 名称, 类别, 规格型号, 单位, 拼音码, 五笔码) VALUES "
                           "('A-01', '不锈钢螺丝', '五金', 'M6', '盒', 'bxgls', 'FQTG'),"
                           "('B-02', '铜螺母', '紧固件', 'M8', '只', 'tlm', 'TQXG'),"
                           "('C-03', '胶水', '化工', '500ml', '瓶', 'js', NULL),"
                           "(NULL, NULL, NULL, NULL, NULL, NULL, NULL)"));
    struct Case {
        const char* text;
        QStringList codes;
    };
    // Each text hits exactly one of the seven columns, apart from "螺" and "M", which show that a
    // match in any column is enough.
    const Case cases[] = {
        {"a-0", {QStringLiteral("A-01")}},                        // code, letter case ignored
        {"螺", {QStringLiteral("A-01"), QStringLiteral("B-02")}}, // name
        {"紧固", {QStringLiteral("B-02")}},                       // category
        {"500", {QStringLiteral("C-03")}},                        // model
        {"瓶", {QStringLiteral("C-03")}},                         // unit
        {"TLM", {QStringLiteral("B-02")}},                        // pinyin code
        {"fqt", {QStringLiteral("A-01")}},                        // shape code
        {"M", {QStringLiteral("A-01"), QStringLiteral("B-02"), QStringLiteral("C-03")}},
        {" js", {}},          // not trimmed
        {"x' OR '1'='1", {}}, // a quote is only text
    };
    for (const Case& c : cases)
        EXPECT_EQ(codesFound(db, QString::fromUtf8(c.text)), c.codes) << c.text;
    // No text: every row, the empty one too, ordered by code; an empty code is the smallest on
    // either database.
    EXPECT_EQ(codesFound(db, QString()), (QStringList{QString(), QStringLiteral("A-01"),
                                                      QStringLiteral("B-02"), QStringLiteral("C-03")}));
    EXPECT_EQ(
        codesFound(db, QString(), Qt::DescendingOrder),
        (QStringList{QStringLiteral("C-03"), QStringLiteral("B-02"), QStringLiteral("A-01"), QString()}));
}

TEST(GoodsCatalogue, DeletingEverythingKeepsTheOtherCatalogueAndThePrices) {
    TempDb t;
    Db& db = t.db();
    addGoods(db, QStringLiteral("cp"), {QStringLiteral("P01"), QStringLiteral("水杯")});
    addGoods(db, QStringLiteral("sp"), {QStringLiteral("M01"), QStringLiteral("塑料粒")});
    db.exec(QStringLiteral("INSERT INTO khdj (商品编号, 客户名称, 客户价格) VALUES ('P01', '甲公司', 9)"));
    // Only cp is emptied: the materials table sp and the customer prices in khdj keep their rows,
    // even the price that names the deleted P01.
    DeleteAllGoods(db, GoodsKind::Products);
    EXPECT_EQ(rowsOf(db, QStringLiteral("cp")), 0);
    EXPECT_EQ(rowsOf(db, QStringLiteral("sp")), 1);
    EXPECT_EQ(rowsOf(db, QStringLiteral("khdj")), 1);
    addGoods(db, QStringLiteral("cp"), {QStringLiteral("P02"), QStringLiteral("水壶")});
    // The reverse check: deleting materials leaves the product added after the first deletion.
    DeleteAllGoods(db, GoodsKind::Materials);
    EXPECT_EQ(rowsOf(db, QStringLiteral("cp")), 1);
    EXPECT_EQ(rowsOf(db, QStringLiteral("sp")), 0);
}
