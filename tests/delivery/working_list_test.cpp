/*
 * Checks that WorkingListModel keeps its edits pending across a failed write-back and works out 金额
 * when it writes.
 */
#include <gtest/gtest.h>

#include "delivery/working_list_model.h"
#include "support/refuse_writes.h"
#include "support/temp_db.h"

// A write-back that fails half-way keeps every pending change, so the next one writes them all.
TEST(WorkingList, AFailedWriteBackKeepsEveryPendingChange) {
    TempDb t;
    Db& db = t.db();
    db.exec(QStringLiteral(
        "INSERT INTO cust_sp (客户名称, 商品编号, 售价) VALUES ('甲', 'A1', 2), ('甲', 'A2', 3)"));
    // A trigger refuses any update that sets 数量 to 999, so row A2 makes the write-back fail.
    refuseWrites(db, QStringLiteral("no_999"), QStringLiteral("BEFORE UPDATE ON cust_sp"),
                 QStringLiteral("NEW.数量 = 999"), QStringLiteral("数量不对"));
    WorkingListModel list(db);
    list.setCustomer(QStringLiteral("甲"), 1);
    const int qty = list.fieldColumn(QStringLiteral("数量"));
    ASSERT_TRUE(list.setData(list.index(0, qty), QStringLiteral("5")));
    ASSERT_TRUE(list.setData(list.index(1, qty), QStringLiteral("999")));
    EXPECT_FALSE(list.writeBack().isEmpty());
    EXPECT_TRUE(list.isDirty());
    // A1's quantity is still empty, so nothing of the failed write-back reached the table.
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT 数量 FROM cust_sp WHERE 商品编号 = 'A1'")).isNull());

    ASSERT_TRUE(list.setData(list.index(1, qty), QStringLiteral("7")));
    EXPECT_EQ(list.writeBack(), QString());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT 数量 FROM cust_sp WHERE 商品编号 = 'A1'")).toDouble(), 5);
    // 金额 is price times quantity: 2 × 5 = 10 for A1 and 3 × 7 = 21 for A2.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT 金额 FROM cust_sp WHERE 商品编号 = 'A1'")).toDouble(), 10);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT 金额 FROM cust_sp WHERE 商品编号 = 'A2'")).toDouble(), 21);
    // A text that is not a number is refused and changes nothing.
    EXPECT_FALSE(list.setData(list.index(0, qty), QStringLiteral("五")));
    // After the successful write-back, the refused text leaves the model clean.
    EXPECT_FALSE(list.isDirty());
}
