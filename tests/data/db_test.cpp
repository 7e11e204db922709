#include <gtest/gtest.h>

#include <QDate>

#include "data/db.h"
#include "data/dictionaries.h"
#include "data/numeric.h"
#include "data/settings_record.h"
#include "support/temp_db.h"

TEST(NullRules, NullNumbersReadZeroAndNullTextsReadEmpty) {
    TempDb t;
    Db& db = t.db();
    db.exec(QStringLiteral("INSERT INTO cp (商品编号) VALUES ('A1')"));
    const Row r = db.first(QStringLiteral("SELECT * FROM cp"));
    EXPECT_TRUE(r.isNull(QStringLiteral("库存")));
    EXPECT_EQ(r.num(QStringLiteral("库存")), 0.0);
    EXPECT_EQ(r.integer(QStringLiteral("库存")), 0);
    EXPECT_EQ(r.text(QStringLiteral("名称")), QString());
    EXPECT_EQ(r.num(QStringLiteral("没有这一列")), 0.0);
    EXPECT_EQ(numOrZero(QVariant()), 0.0);
    EXPECT_EQ(textOrEmpty(QVariant()), QString());

    // A delivery that takes 5 from a null stock leaves -5; a present stock changes as is.
    db.exec(QStringLiteral("INSERT INTO cp (商品编号, 库存) VALUES ('A2', 12)"));
    db.exec(QStringLiteral("UPDATE cp SET 库存 = COALESCE(库存, 0) - :q"), {{QStringLiteral("q"), 5}});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT 库存 FROM cp WHERE 商品编号 = 'A1'")).toDouble(), -5.0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT 库存 FROM cp WHERE 商品编号 = 'A2'")).toDouble(), 7.0);
}

TEST(Db, ValuesAreBoundNeverPasted) {
    TempDb t;
    Db& db = t.db();
    const QString tricky = QStringLiteral("O'Neil五金'); DELETE FROM cust; --");
    db.exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('留着')"));
    db.exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES (:n)"), {{QStringLiteral("n"), tricky}});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM cust")).toInt(), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT 客户名称 FROM cust WHERE 客户名称 = :n"), {{QStringLiteral("n"), tricky}}).toString(),
              tricky);
}

TEST(Db, TransactionCommitsOrRollsBackAsAWhole) {
    TempDb t;
    Db& db = t.db();
    db.transaction([&] {
        db.exec(QStringLiteral("INSERT INTO sk (客户名称, 收款金额) VALUES ('甲', 10)"));
        db.exec(QStringLiteral("INSERT INTO sk (客户名称, 收款金额) VALUES ('乙', 20)"));
    });
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sk")).toInt(), 2);

    EXPECT_THROW(db.transaction([&] {
        db.exec(QStringLiteral("INSERT INTO sk (客户名称, 收款金额) VALUES ('丙', 30)"));
        db.exec(QStringLiteral("INSERT INTO no_such_table VALUES (1)"));
    }),
                 DbError);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sk")).toInt(), 2);
    EXPECT_FALSE(db.inTransaction());

    // An inner failure caught by the caller undoes only the inner part.
    db.transaction([&] {
        db.exec(QStringLiteral("INSERT INTO sk (客户名称, 收款金额) VALUES ('丁', 40)"));
        try {
            db.transaction([&] {
                db.exec(QStringLiteral("INSERT INTO sk (客户名称, 收款金额) VALUES ('戊', 50)"));
                throw DbError(QStringLiteral("stop"));
            });
        } catch (const DbError&) {
        }
    });
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sk")).toInt(), 3);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sk WHERE 客户名称 = '戊'")).toInt(), 0);
}

TEST(Numeric, RoundToGoesHalfToEven) {
    struct Case {
        long double x;
        int k;
        double expected;
    };
    const Case cases[] = {
        {2.675L, 2, 2.68},   {2.665L, 2, 2.66},     {0.125L, 2, 0.12},   {0.135L, 2, 0.14},
        {1.005L, 2, 1.0},    {2.5L, 0, 2.0},        {3.5L, 0, 4.0},      {-2.5L, 0, -2.0},
        {-0.125L, 2, -0.12}, {1.23456L, 3, 1.235},  {1.23449L, 3, 1.234}, {96.0L, 2, 96.0},
        {0.1L + 0.2L, 2, 0.3}, {1234567.895L, 2, 1234567.9}, {-0.004L, 2, 0.0}, {19.999L, 2, 20.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RoundTo(c.x, c.k), c.expected) << static_cast<double>(c.x) << " to " << c.k;
    // 1.005 is stored as 1.00499999999999989...: within noise of the half, so it goes to even (1.00).
    EXPECT_FALSE(std::signbit(RoundTo(-0.001L, 2)));
}

TEST(Numeric, PadFillsToFourDigits) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "0000"}, {1, "0001"}, {9, "0009"}, {10, "0010"}, {99, "0099"}, {100, "0100"},
        {999, "0999"}, {1000, "1000"}, {9999, "9999"}, {10000, "10000"}, {99999, "99999"},
    };
    for (const auto& [n, s] : cases)
        EXPECT_EQ(Pad(n), QString::fromLatin1(s)) << n;
}

TEST(Numeric, MoneySumsDoNotDrift) {
    Money sum;
    double naive = 0;
    for (int i = 0; i < 1000; ++i) {
        sum += Money::fromDouble(0.1);
        naive += 0.1;
    }
    EXPECT_EQ(sum.units(), 1000000);
    EXPECT_EQ(sum.toDouble(), 100.0);
    EXPECT_NE(naive, 100.0);
}

TEST(SettingsRecord, HoldsChangesUntilSaved) {
    TempDb t;
    SettingsRecord s;
    s.load(t.db());
    EXPECT_FALSE(s.flag(QStringLiteral("是否生成单号")));
    EXPECT_EQ(s.text(QStringLiteral("备份路径")), QString());
    s.setValue(QStringLiteral("中文名称"), QStringLiteral("新名称"));
    EXPECT_TRUE(s.isDirty());
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT 中文名称 FROM 销货单位")).toString(), QString());
    s.save(t.db());
    EXPECT_FALSE(s.isDirty());
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT 中文名称 FROM 销货单位")).toString(), QStringLiteral("新名称"));
}

TEST(Dictionaries, EntriesOfACategory) {
    TempDb t;
    dictionaries::addEntry(t.db(), QStringLiteral("单位"), QStringLiteral("箱"));
    dictionaries::addEntry(t.db(), QStringLiteral("单位"), QStringLiteral("个"));
    dictionaries::addEntry(t.db(), QStringLiteral("单位"), QStringLiteral("箱"));
    dictionaries::addEntry(t.db(), QStringLiteral("颜色"), QStringLiteral("红"));
    const QStringList units = dictionaries::entries(t.db(), QStringLiteral("单位"), true);
    EXPECT_EQ(units.size(), 2);
    EXPECT_TRUE(units.contains(QStringLiteral("箱")) && units.contains(QStringLiteral("个")));
    EXPECT_EQ(dictionaries::entries(t.db(), QStringLiteral("仓库")), QStringList());
}

TEST(SqlDialect, TextDatesCompareWithToday) {
    TempDb t;
    Db& db = t.db();
    const std::pair<const char*, const char*> cases[] = {
        {"2026年12月12日", "2026-12-12"}, {"2026年1月5日", "2026-01-05"}, {"2026-03-04", "2026-03-04"},
        {"2026/3/4", "2026-03-04"},        {"不是日期", nullptr},          {"", nullptr},
    };
    for (const auto& [text, iso] : cases) {
        const QVariant v = db.scalar(QStringLiteral("SELECT ") + db.dialect().isoFromTextDate(QStringLiteral(":d")),
                                     {{QStringLiteral("d"), QString::fromUtf8(text)}});
        if (iso)
            EXPECT_EQ(v.toString(), QString::fromLatin1(iso)) << text;
        else
            EXPECT_TRUE(v.isNull()) << text << " gave " << v.toString().toStdString();
    }
}
