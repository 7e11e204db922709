/*
 * Checks the byte arithmetic that treats each Chinese or full-width character as two bytes and
 * ASCII as one. Byte-based cuts are 1-based (first byte, count, with -1 meaning to the end) and
 * drop any character that a cut edge would split. Pasted customer details are split at fixed byte
 * positions: name from byte 1 to 6, mobile from 9 to 19 and address from 22 on, as the cases show.
 */
#include <gtest/gtest.h>

#include "masterdata/gbk_text.h"

TEST(GbkText, ByteLengthCountsChineseAsTwo) {
    // 客 and 户 give 2 bytes each and A and 1 give 1 each, so 2+2+1+1 = 6.
    EXPECT_EQ(gbk::byteLength(QStringLiteral("客户A1")), 6);
    EXPECT_EQ(gbk::byteLength(QString()), 0);
    EXPECT_EQ(gbk::byteLength(QStringLiteral("，")), 2); // full-width comma
}

TEST(GbkText, CutsNeverSplitACharacter) {
    struct Case {
        const char* text;
        int first, count;
        const char* expected;
    };
    // In "ab客c", a and b are bytes 1 and 2, 客 is bytes 3 to 4 and c is byte 5, so (4,2) begins
    // halfway through 客 and keeps only c.
    const Case cases[] = {
        {"客户A1", 1, 3, "客"},                                                // the cut falls inside 户
        {"客户A1", 1, 4, "客户"}, {"ab客c", 1, 3, "ab"}, {"ab客c", 4, 2, "c"}, // starts inside 客
        {"ab客c", 3, -1, "客c"},  {"客", 1, 1, ""},      {"abc", 5, 3, ""},    // beyond the end
        {"", 1, 6, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gbk::mid(QString::fromUtf8(c.text), c.first, c.count), QString::fromUtf8(c.expected))
            << c.text << " " << c.first << "," << c.count;
    EXPECT_EQ(gbk::left(QStringLiteral("客户A1"), 5), QStringLiteral("客户A"));
    EXPECT_EQ(gbk::left(QStringLiteral("客户A1"), 0), QString());
}

TEST(GbkText, SplitPastedDetailsAtTheShopsBytePositions) {
    struct Case {
        const char* what;
        const char* pasted;
        const char* name;
        const char* mobile;
        const char* address;
    };
    // In the first case, 张三丰 fills bytes 1 to 6, the comma 7 to 8, the digits 9 to 19 and the
    // comma 20 to 21, so the address starts at byte 22; the trailing newline does not reach it.
    const Case cases[] = {
        {"the expected layout", "张三丰，13812345678，北京市海淀区中关村大街1号\n", "张三丰", "13812345678",
         "北京市海淀区中关村大街1号"},
        {"ASCII separators", "王小二, 13912345678, Room 5, 长江路8号", "王小二", "13912345678",
         "Room 5, 长江路8号"},
        // A two-character name shifts the rest: 手 straddles byte 6 and 机 byte 9, and both
        // are left out rather than cut in half.
        {"cuts inside characters", "李四:手机13812345678 地址X", "李四:", "1381234567", "地址X"},
        {"short text", "张三", "张三", "", ""},
        {"empty", "", "", "", ""},
    };
    for (const Case& c : cases) {
        const PastedCustomer p = SplitPastedDetails(QString::fromUtf8(c.pasted));
        EXPECT_EQ(p.name, QString::fromUtf8(c.name)) << c.what;
        EXPECT_EQ(p.mobile, QString::fromUtf8(c.mobile)) << c.what;
        EXPECT_EQ(p.address, QString::fromUtf8(c.address)) << c.what;
    }
}
