/*
 * Exercises GoodsListModel directly against a temporary database, with no window: batched reading,
 * writing pending edits back, rollback when a write fails, tables without a key column, value
 * conversion, and the picture column. openAll points the model at cp keyed by 编号, passing
 * kGoodsPicture as the third argument; the picture test shows that column is not read with the
 * rows. It then sets the query GoodsListQuery builds for an empty search. A test edits through
 * setValue, appendRow and deleteRow, and writes with writeBack, which returns an empty string on
 * success.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "goods_fixture.h"
#include "masterdata/goods_catalogue.h"
#include "masterdata/goods_list_model.h"
#include "support/temp_db.h"

using namespace goodstest;

namespace {

class GoodsListModelTest : public ::testing::Test {
protected:
    // Inserts inside one database transaction. The codes are zero-padded to four digits, so i =
    // 599 gives P0599.
    void fill(int rows) {
        db().transaction([&] {
            for (int i = 0; i < rows; ++i)
                addGoods(
                    db(), QStringLiteral("cp"),
                    {QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i)});
        });
    }
    void openAll() {
        list.setTable(QStringLiteral("cp"), QStringLiteral("编号"), {kGoodsPicture});
        const Statement s = GoodsListQuery(db().dialect(), QString());
        list.setQuery(s.sql, s.params);
    }
    Db& db() { return t.db(); }

    TempDb t;
    // Initialized after t, which is declared first, so the database exists when the model is built
    // on it.
    GoodsListModel list{t.db()};
};

} // namespace

TEST_F(GoodsListModelTest, ReadsABatchAtATimeAndFindsRowsFurtherOn) {
    fill(600);
    openAll();
    // Only the first batch is read on open, though 600 rows exist.
    EXPECT_EQ(list.rowCount(), GoodsListModel::kBatch);
    EXPECT_TRUE(list.canFetchMore({}));
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QVariant last = db().scalar(QStringLiteral("SELECT MAX(编号) FROM cp"));
    // The key of the last inserted row maps to row 599, beyond the first batch, so rowOfKey
    // reaches rows that had not been read yet.
    EXPECT_EQ(list.rowOfKey(last), 599);
    EXPECT_EQ(list.value(599, QStringLiteral("商品编号")).toString(), QStringLiteral("P0599"));

    // A write lets go of the statement; the rows still to come are read afterwards all the same.
    openAll();
    list.setValue(3, QStringLiteral("名称"), QStringLiteral("改名"));
    ASSERT_EQ(list.writeBack(), QString());
    EXPECT_EQ(list.value(3, QStringLiteral("名称")).toString(), QStringLiteral("改名"));
    // Fetching after the write still brings the count to all 600 rows.
    while (list.canFetchMore({}))
        list.fetchMore({});
    EXPECT_EQ(list.rowCount(), 600);
}

TEST_F(GoodsListModelTest, FailedWriteRollsBackAndKeepsEveryChangeForTheNextOne) {
    fill(3);
    openAll();
    // Runs before each row is written and fills in its pinyin code, so N1, named 新货, gets xh.
    list.setBeforeWrite([this](int row) { ApplyGoodsPinyin(list, row); });
    refuseCode(db(), QStringLiteral("cp"), QStringLiteral("BAD"));

    list.setValue(0, QStringLiteral("售价"), QStringLiteral("8.5"));
    list.deleteRow(1);
    const int a = list.appendRow();
    list.setValue(a, QStringLiteral("商品编号"), QStringLiteral("N1"));
    list.setValue(a, QStringLiteral("名称"), QStringLiteral("新货"));
    const int b = list.appendRow();
    list.setValue(b, QStringLiteral("商品编号"), QStringLiteral("BAD"));
    // Counts as a row, 3 - 1 + 3 = 5, but is never written.
    list.appendRow(); // touched by nobody: never written

    // BAD is refused, and with it every other change: three rows, and no price of 8.5.
    EXPECT_FALSE(list.writeBack().isEmpty());
    EXPECT_EQ(rowsOf(db(), QStringLiteral("cp")), 3);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM cp WHERE 售价 = 8.5")), 0);
    EXPECT_TRUE(list.isDirty());
    EXPECT_EQ(list.rowCount(), 5);
    EXPECT_EQ(list.value(a, QStringLiteral("名称")).toString(), QStringLiteral("新货"));

    allowAll(db(), QStringLiteral("cp"));
    EXPECT_EQ(list.writeBack(), QString());
    EXPECT_FALSE(list.isDirty());
    // After the retry the untouched appended row is still left out of the table.
    EXPECT_EQ(rowsOf(db(), QStringLiteral("cp")), 4); // 3 - 1 + 2
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM cp WHERE 售价 = 8.5")), 1);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM cp WHERE 商品编号 = 'P0001'")), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 拼音码 FROM cp WHERE 商品编号 = 'N1'")).toString(),
              QStringLiteral("xh"));
}

TEST_F(GoodsListModelTest, IdenticalPriceRowsAreEditedAndDeletedOneByOne) {
    // The customer multi-chooser gives a customer a second, identical price row.
    for (int i = 0; i < 2; ++i)
        db().exec(
            QStringLiteral("INSERT INTO khdj (商品编号, 客户编号, 客户名称) VALUES ('P01', 'K1', '甲公司')"));
    // khdj is opened with no key column, and its two rows are identical.
    list.setTable(QStringLiteral("khdj"), QString());
    list.setQuery(QStringLiteral("WHERE 商品编号 = :spno ORDER BY 客户编号"),
                  {{QStringLiteral("spno"), QStringLiteral("P01")}});
    ASSERT_EQ(list.rowCount(), 2);
    // The edit reaches only one of the two identical rows: one price becomes 9.5 and the other
    // stays NULL.
    list.setValue(0, QStringLiteral("客户价格"), 9.5);
    ASSERT_EQ(list.writeBack(), QString());
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM khdj WHERE 客户价格 = 9.5")), 1);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM khdj WHERE 客户价格 IS NULL")), 1);
    // Picks whichever row still has no price, without assuming the rows' order after the write.
    const int blank = list.value(0, QStringLiteral("客户价格")).isNull() ? 0 : 1;
    list.deleteRow(blank);
    ASSERT_EQ(list.writeBack(), QString());
    EXPECT_EQ(rowsOf(db(), QStringLiteral("khdj")), 1);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM khdj WHERE 客户价格 = 9.5")), 1);
}

TEST_F(GoodsListModelTest, NumbersTakeNumbersAndEmptyCellsStayEmpty) {
    fill(1);
    openAll();
    struct Case {
        QVariant typed;
        bool accepted;
        QVariant stored;
    };
    // Number text is converted, and text that is not a number is refused with the old 12.5 kept.
    // An empty string stores NULL, and an int is stored as a double.
    const Case cases[] = {
        {QStringLiteral("12.5"), true, 12.5},
        {QStringLiteral("abc"), false, 12.5},
        {QString(), true, QVariant(QMetaType(QMetaType::Double))},
        {7, true, 7.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list.setValue(0, QStringLiteral("售价"), c.typed), c.accepted)
            << c.typed.toString().toStdString();
        EXPECT_EQ(list.value(0, QStringLiteral("售价")).isNull(), c.stored.isNull());
        if (!c.stored.isNull()) {
            EXPECT_EQ(list.value(0, QStringLiteral("售价")).toDouble(), c.stored.toDouble());
        }
    }
    // The database numbers the rows.
    EXPECT_FALSE(list.setValue(0, QStringLiteral("编号"), 99));
    // An emptied text that was empty is no change.
    list.revertAll();
    // fill() gives the row no remark, so setting an empty text leaves the model clean.
    list.setValue(0, QStringLiteral("备注"), QString());
    EXPECT_FALSE(list.isDirty());
}

TEST_F(GoodsListModelTest, PictureIsReadOnlyForTheRowAndWrittenWhenSetOrRemoved) {
    fill(1);
    db().exec(QStringLiteral("UPDATE cp SET 商品图标 = :p"),
              {{QStringLiteral("p"), QByteArray("old picture")}});
    openAll();
    // The picture is not read with the row, so the list has no value for it.
    EXPECT_FALSE(list.isSet(0, kGoodsPicture));
    EXPECT_EQ(GoodsPicture(db(), GoodsKind::Products, list.key(0)), QByteArray("old picture"));
    // Another change of the row leaves the stored picture alone.
    list.setValue(0, QStringLiteral("售价"), 3);
    ASSERT_EQ(list.writeBack(), QString());
    EXPECT_EQ(GoodsPicture(db(), GoodsKind::Products, list.key(0)), QByteArray("old picture"));
    // Removing it writes a null even though the list never read the picture.
    list.setValue(0, kGoodsPicture, QVariant(QMetaType(QMetaType::QByteArray)));
    EXPECT_TRUE(list.isDirty());
    ASSERT_EQ(list.writeBack(), QString());
    EXPECT_TRUE(GoodsPicture(db(), GoodsKind::Products, list.key(0)).isEmpty());
}
