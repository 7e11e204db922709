#include <gtest/gtest.h>

#include "data/db.h"
#include "data/demo_data.h"
#include "masterdata/pinyin.h"
#include "support/qstring_printer.h"
#include "support/temp_db.h"

namespace {

TEST(Pinyin, CodeOfTexts) {
    struct Case {
        const char* text;
        const char* code;
    };
    const Case cases[] = {
        {"客户A1", "khA1"}, // 客 BFCD, 户 BBA7; Latin and digits pass in their own case
        {"", ""},
        {"华强五金", "hqwj"},
        {"鑫源五金", " ywj"},                // 鑫 is a second-level character: a blank
        {"五金，配件（批发）", "wj pj pf "}, // full-width punctuation: a blank each
        {"ＡＢ１２", "    "},                // full-width letters and digits: blanks too
        {"Abc-12 x_Y", "Abc-12 x_Y"},        // ASCII as it is
        {"选学雪寻迅压", "xxxxxy"},          // the x/y boundary lies between 迅 D1B8 and 压 D1B9
        {"們", " "},                         // a GBK character outside GB2312
        {"A😀b", "A😀b"},                      // no GBK code: kept as it is
    };
    for (const Case& c : cases)
        EXPECT_EQ(PinyinCode(QString::fromUtf8(c.text)), QString::fromUtf8(c.code)) << c.text;
}

TEST(Pinyin, EveryRangeFromItsFirstToItsLastCharacter) {
    // The first and last character of each initial's range, and the neighbours just outside.
    const char* const pairs[] = {
        "啊澳a", "芭怖b", "擦错c", "搭堕d", "蛾贰e", "发咐f", "噶过g", "哈祸h",
        "击骏j", "喀阔k", "垃络l", "妈穆m", "拿诺n", "哦沤o", "啪瀑p", "期群q",
        "然弱r", "撒所s", "塌唾t", "挖误w", "昔迅x", "压孕y", "匝座z",
    };
    for (const char* p : pairs) {
        const QString s = QString::fromUtf8(p);
        EXPECT_EQ(PinyinCode(s.left(2)), QString(2, s.at(2))) << p;
    }
    EXPECT_EQ(PinyinCode(QStringLiteral("盃")), QStringLiteral(" ")); // B0A0, just before 啊
    EXPECT_EQ(PinyinCode(QStringLiteral("亍")),
              QStringLiteral(" ")); // D8A1, the first second-level character
}

TEST(Pinyin, InitialOfOneCharacter) {
    EXPECT_EQ(PinyinInitial(QChar(u'客')), QStringLiteral("k"));
    EXPECT_EQ(PinyinInitial(QChar(u'A')), QStringLiteral("A"));
    EXPECT_EQ(PinyinInitial(QChar(u'，')), QStringLiteral(" "));
    EXPECT_EQ(PinyinInitial(QChar(u'€')), QStringLiteral("€"));
}

} // namespace

// The demonstration firm is found by the promised pinyin search from its first start.
TEST(Pinyin, DemoFirmCarriesTheCodesOfItsNames) {
    TempDb temp;
    fillDemoFirm(temp.db());
    const std::pair<const char*, const char*> tables[] = {
        {"SELECT 客户名称 AS n, 拼音 AS p FROM cust", "cust"},
        {"SELECT 名称 AS n, 拼音码 AS p FROM cp", "cp"},
    };
    for (const auto& [sql, table] : tables) {
        const QList<Row> rows = temp.db().rows(QString::fromUtf8(sql));
        ASSERT_FALSE(rows.isEmpty()) << table;
        for (const Row& r : rows) {
            EXPECT_FALSE(r.text(QStringLiteral("p")).trimmed().isEmpty()) << table;
            EXPECT_EQ(r.text(QStringLiteral("p")), PinyinCode(r.text(QStringLiteral("n")))) << table;
        }
    }
}
