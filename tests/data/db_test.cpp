/*
 * Checks the database layer against a temporary database from TempDb: null reads, bound
 * parameters, whole and nested transactions, cursors, model filling, prepared statements, LIKE
 * patterns, quoted names and text dates, plus rounding, padding, Money sums, the settings record
 * and dictionary entries. Each test makes its own TempDb, so nothing carries from one test to the
 * next. Statements run through Db::exec, scalar, rows, cursor or prepared, and every failure shown
 * here surfaces as DbError.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QSqlQueryModel>
#include <QSqlRecord>

#include "data/db.h"
#include "data/dictionaries.h"
#include "data/numeric.h"
#include "data/settings_record.h"
#include "support/temp_db.h"

// Row reads a null or missing column as 0 for numbers and as an empty QString for text. numOrZero
// and textOrEmpty give the same for a bare null QVariant.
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
    // There is no WHERE clause, so both rows change. COALESCE makes A1's null count as 0, giving 0
    // - 5 = -5, while A2 goes 12 - 5 = 7.
    db.exec(QStringLiteral("UPDATE cp SET 库存 = COALESCE(库存, 0) - :q"), {{QStringLiteral("q"), 5}});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT 库存 FROM cp WHERE 商品编号 = 'A1'")).toDouble(), -5.0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT 库存 FROM cp WHERE 商品编号 = 'A2'")).toDouble(), 7.0);
}

TEST(Db, ValuesAreBoundNeverPasted) {
    TempDb t;
    Db& db = t.db();
    // The quote and the semicolon would close the literal and start a DELETE if this text were
    // spliced into the SQL.
    const QString tricky = QStringLiteral("O'Neil五金'); DELETE FROM cust; --");
    db.exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('留着')"));
    db.exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES (:n)"), {{QStringLiteral("n"), tricky}});
    // Two rows means the bound text was stored as one value and the DELETE inside it never ran;
    // the lookup below shows the text comes back unchanged.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM cust")).toInt(), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT 客户名称 FROM cust WHERE 客户名称 = :n"),
                        {{QStringLiteral("n"), tricky}})
                  .toString(),
              tricky);
}

TEST(Db, TransactionCommitsOrRollsBackAsAWhole) {
    TempDb t;
    Db& db = t.db();
    // A lambda without a parameter is accepted as well as one taking Transaction&; the transaction
    // commits when the lambda returns.
    db.transaction([&] {
        db.exec(QStringLiteral("INSERT INTO sk (客户名称, 收款金额) VALUES ('甲', 10)"));
        db.exec(QStringLiteral("INSERT INTO sk (客户名称, 收款金额) VALUES ('乙', 20)"));
    });
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sk")).toInt(), 2);

    EXPECT_THROW(db.transaction([&] {
        db.exec(QStringLiteral("INSERT INTO sk (客户名称, 收款金额) VALUES ('丙', 30)"));
        // The missing table makes exec throw DbError. transaction undoes the insert of 丙 and
        // rethrows, so the count stays 2 and no transaction is left open.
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
    // The three rows are 甲, 乙 and 丁: the inner block's 戊 was undone, while the outer block still
    // committed.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sk")).toInt(), 3);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sk WHERE 客户名称 = '戊'")).toInt(), 0);
}

TEST(Db, CursorReadsRowByRowAndKnowsItsColumnsWithoutRows) {
    TempDb t;
    Db& db = t.db();
    for (const char* name : {"甲", "乙", "丙"})
        db.exec(QStringLiteral("INSERT INTO sk (客户名称, 收款金额) VALUES (:c, 5)"),
                {{QStringLiteral("c"), QString::fromUtf8(name)}});

    // cursor takes the SQL and its bound values together as one braced pair.
    Cursor rows =
        db.cursor({QStringLiteral("SELECT 客户名称, 收款金额 FROM sk WHERE 收款金额 = :m ORDER BY 客户名称"),
                   {{QStringLiteral("m"), 5}}});
    QStringList names;
    while (rows.next()) {
        names << rows.value(0).toString();
        // Each row can be read by position, by column name, or as a Row that follows the same null
        // rules as above.
        EXPECT_EQ(rows.row().num(QStringLiteral("收款金额")), 5.0);
        EXPECT_EQ(rows.value(QStringLiteral("客户名称")).toString(), names.last());
    }
    EXPECT_EQ(names.size(), 3);
    // Once past the last row, next keeps returning false rather than starting over.
    EXPECT_FALSE(rows.next()); // stays at the end

    Cursor none = db.cursor({QStringLiteral("SELECT 客户名称, 收款金额 FROM sk WHERE 收款金额 > 100"), {}});
    // The column list comes from the statement itself, so it is known even when no row matched.
    EXPECT_EQ(none.columns().count(), 2);
    EXPECT_EQ(none.columns().fieldName(1), QStringLiteral("收款金额"));
    EXPECT_FALSE(none.next());

    // A default-made Cursor is not open, and calling next on it just returns false.
    Cursor unset;
    EXPECT_FALSE(unset.next());
    EXPECT_FALSE(unset.isOpen());
    // A statement that cannot be prepared throws at once, when the cursor is made.
    EXPECT_THROW(db.cursor({QStringLiteral("SELECT * FROM no_such_table"), {}}), DbError);
}

// The server streams a query's rows, so its failure at the third row (as a deadlock while
// locking rows comes) arrives after the statement has started; it must throw, not pass for the
// end of two rows.
TEST(Db, AFailureWhileTheRowsComeThrows) {
    TempDb t;
    Db& db = t.db();
    // On SQLite, abs of the smallest 64-bit integer overflows and raises an error at x = 3. On the
    // server, 10 / (x - 3) divides by zero at the same row. Either way, rows 1 and 2 come back
    // first.
    const QString failsAtThirdRow =
        db.isSqlite()
            ? QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 5)"
                             " SELECT CASE WHEN x = 3 THEN abs(-9223372036854775807 - 1) ELSE x END AS v"
                             " FROM n")
            : QStringLiteral("SELECT 10 / (x - 3) AS v FROM generate_series(1, 5) AS x");
    // rows reads every row and must report the error rather than return the two rows that came
    // before it.
    EXPECT_THROW(db.rows(failsAtThirdRow), DbError);
    // The connection goes on working.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT 1 + 1")).toInt(), 2);
}

TEST(Db, FillShowsTheRowsAndLeavesTheModelAsItWasOnFailure) {
    TempDb t;
    Db& db = t.db();
    db.exec(QStringLiteral("INSERT INTO sk (客户名称, 收款金额) VALUES ('甲', 1), ('乙', 2), ('丙', 3)"));
    QSqlQueryModel model;
    // With m = 2 the query gives 丙 and then 乙, whose amounts are 3 and 2 in falling order.
    db.fill(model, {QStringLiteral("SELECT 客户名称 FROM sk WHERE 收款金额 >= :m ORDER BY 收款金额 DESC"),
                    {{QStringLiteral("m"), 2}}});
    ASSERT_EQ(model.rowCount(), 2);
    // A list model moves back as well as forth.
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("乙"));
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("丙"));

    // The failing query throws before the model is touched, so the model still shows its two rows.
    EXPECT_THROW(db.fill(model, {QStringLiteral("SELECT * FROM no_such_table"), {}}), DbError);
    EXPECT_EQ(model.rowCount(), 2);
}

TEST(Db, PreparedStatementRunsManyTimesWithNewValues) {
    TempDb t;
    Db& db = t.db();
    // prepared parses the SQL once. execInOrder binds its list to the ? marks by position and
    // returns the count of rows changed.
    PreparedStatement insert =
        db.prepared(QStringLiteral("INSERT INTO sk (客户名称, 收款金额) VALUES (?, ?)"));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(insert.execInOrder({QStringLiteral("客户%1").arg(i), i * 10}), 1);
    // A null QVariant binds SQL NULL, so 客户4 is stored with no amount.
    EXPECT_EQ(insert.execInOrder(QVariantList{QStringLiteral("客户4"), QVariant()}), 1);
    EXPECT_GT(insert.lastInsertId().toLongLong(), 0);

    PreparedStatement find = db.prepared(QStringLiteral("SELECT 收款金额 FROM sk WHERE 客户名称 = :c"));
    const struct {
        const char* name;
        bool found;
        double amount;
    } cases[] = {{"客户2", true, 20}, {"客户9", false, 0}, {"客户3", true, 30}, {"客户4", true, 0}};
    for (const auto& c : cases) {
        find.exec({{QStringLiteral("c"), QString::fromUtf8(c.name)}});
        ASSERT_EQ(find.next(), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(find.value(0).toDouble(), c.amount) << c.name;
            EXPECT_FALSE(find.next()) << c.name;
        }
        // finish releases the previous result before the statement runs again with a new value.
        find.finish();
    }
    EXPECT_THROW(db.prepared(QStringLiteral("SELECT * FROM no_such_table")), DbError);
    // A value the table refuses fails the run, not a later one.
    PreparedStatement strict = db.prepared(QStringLiteral("INSERT INTO zllb (zid, 资料类别) VALUES (?, ?)"));
    strict.execInOrder({900, QStringLiteral("甲")});
    // Repeating zid 900 is refused by the table, and the error is thrown on this run. The
    // statement stays usable, as the 901 insert shows.
    EXPECT_THROW(strict.execInOrder({900, QStringLiteral("乙")}), DbError);
    EXPECT_EQ(strict.execInOrder({901, QStringLiteral("丙")}), 1);
}

// What a writer of several statements does with the guard it is handed.
void addTwoPayments(Transaction& tx, const QString& first, const QString& second) {
    // Both inserts go through tx.db(), the Db that opened the guard, so they commit or roll back
    // together with everything else in that transaction.
    tx.db().exec(QStringLiteral("INSERT INTO sk (客户名称, 收款金额) VALUES (:c, 1)"),
                 {{QStringLiteral("c"), first}});
    tx.db().exec(QStringLiteral("INSERT INTO sk (客户名称, 收款金额) VALUES (:c, 1)"),
                 {{QStringLiteral("c"), second}});
}

TEST(Db, GuardedWritersCommitOnReturnAndRollBackWithTheirTransaction) {
    TempDb t;
    Db& db = t.db();
    const auto count = [&] { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM sk")).toInt(); };

    db.transaction([&](Transaction& tx) {
        EXPECT_EQ(&tx.db(), &db);
        EXPECT_TRUE(db.inTransaction());
        addTwoPayments(tx, QStringLiteral("甲"), QStringLiteral("乙"));
    });
    EXPECT_EQ(count(), 2);
    EXPECT_FALSE(db.inTransaction());

    // The second statement fails: the first goes too.
    EXPECT_THROW(db.transaction([&](Transaction& tx) {
        addTwoPayments(tx, QStringLiteral("丙"), QStringLiteral("丁"));
        // The inserts of 丙 and 丁 are undone along with this failing statement, so the count stays
        // 2.
        tx.db().exec(QStringLiteral("INSERT INTO no_such_table VALUES (1)"));
    }),
                 DbError);
    EXPECT_EQ(count(), 2);

    // A nested guard is a savepoint: its failure, caught, undoes only its own writes; the outer
    // transaction's writes before and after it commit.
    db.transaction([&](Transaction& outer) {
        addTwoPayments(outer, QStringLiteral("戊"), QStringLiteral("己"));
        try {
            // Calling transaction while one is open nests it. The inner block's throw is caught
            // here, so the outer block goes on.
            outer.db().transaction([&](Transaction& inner) {
                addTwoPayments(inner, QStringLiteral("庚"), QStringLiteral("辛"));
                throw DbError(QStringLiteral("stop"));
            });
        } catch (const DbError&) {
        }
        EXPECT_TRUE(db.inTransaction());
        db.transaction(
            [&](Transaction& inner) { addTwoPayments(inner, QStringLiteral("壬"), QStringLiteral("癸")); });
    });
    // Six rows: 甲 and 乙 from the first block, then 戊, 己, 壬 and 癸 from this one.
    EXPECT_EQ(count(), 6);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sk WHERE 客户名称 IN ('庚', '辛')")).toInt(), 0);

    // An inner guard that commits is still undone when the outer transaction fails later.
    EXPECT_THROW(db.transaction([&](Transaction&) {
        db.transaction(
            [&](Transaction& inner) { addTwoPayments(inner, QStringLiteral("子"), QStringLiteral("丑")); });
        // The inner guard for 子 and 丑 has already returned, yet this throw rolls back the whole
        // outer transaction, which leaves six rows.
        throw DbError(QStringLiteral("stop"));
    }),
                 DbError);
    EXPECT_EQ(count(), 6);
    EXPECT_FALSE(db.inTransaction());
}

TEST(SqlDialect, LikePatternsTakeTheUsersWildcardsAsPlainCharacters) {
    TempDb t;
    Db& db = t.db();
    // Each wildcard, the escape mark '!' and the backslash appear literally in some values, next
    // to values a loose wildcard would wrongly match, such as axb for a_b.
    const QStringList stored = {
        QStringLiteral("10%折扣"), QStringLiteral("100"),     QStringLiteral("a_b"),
        QStringLiteral("axb"),     QStringLiteral("感叹!号"), QStringLiteral("感叹号"),
        QStringLiteral("Ab!_c"),   QStringLiteral("ab!xc"),   QStringLiteral("C:\\temp"),
        QStringLiteral("C:temp"),  QStringLiteral("路径\\")};
    for (const QString& name : stored)
        db.exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES (:n)"), {{QStringLiteral("n"), name}});
    struct Case {
        const char* typed;
        QStringList found;
    };
    // containsPattern wraps each typed text so it matches anywhere in the value. '%' finds only
    // the value holding a real percent sign. '!!' finds nothing because no stored value has two
    // '!' in a row. Each expected list keeps the order of stored.
    const Case cases[] = {
        {"10%", {QStringLiteral("10%折扣")}},
        {"%", {QStringLiteral("10%折扣")}},
        {"a_b", {QStringLiteral("a_b")}},
        {"_", {QStringLiteral("a_b"), QStringLiteral("Ab!_c")}},
        {"!", {QStringLiteral("感叹!号"), QStringLiteral("Ab!_c"), QStringLiteral("ab!xc")}},
        {"叹!", {QStringLiteral("感叹!号")}},
        {"b!_", {QStringLiteral("Ab!_c")}}, // letter case ignored, the escape itself escaped
        {"!!", {}},
        // A backslash is no escape character on either database, also at the end.
        {"C:\\t", {QStringLiteral("C:\\temp")}},
        {"\\", {QStringLiteral("C:\\temp"), QStringLiteral("路径\\")}},
        {"10", {QStringLiteral("10%折扣"), QStringLiteral("100")}},
        {"", stored}, // an empty text matches every value
    };
    // This is the dialect of the connected database; forPatternsOf gives a copy of it fitted to
    // one typed text.
    const SqlDialect d = db.dialect();
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        // The dialect fitted to the text (no escape clause where none is needed) finds the same.
        for (const SqlDialect& dialect : {d, d.forPatternsOf(typed)}) {
            QStringList found;
            for (const Row& r :
                 db.rows(QStringLiteral("SELECT 客户名称 FROM cust WHERE ") +
                             dialect.likeNoCase(QStringLiteral("客户名称"), QStringLiteral("p")) +
                             QStringLiteral(" ORDER BY psid"),
                         {{QStringLiteral("p"), SqlDialect::containsPattern(typed)}}))
                found << r.text(QStringLiteral("客户名称"));
            EXPECT_EQ(found, c.found) << c.typed;
        }
    }
    // Text with no wildcard and no '!' gets no ESCAPE clause.
    EXPECT_FALSE(d.forPatternsOf(QStringLiteral("abc"))
                     .likeNoCase(QStringLiteral("c"), QStringLiteral("p"))
                     .contains(QStringLiteral("ESCAPE '!'")));
    // Any wildcard in the text brings the ESCAPE clause back. Below, likePattern matches the whole
    // value rather than a part of it: 'A_B' counts only a_b, with case ignored and '_' taken
    // literally, so axb stays out.
    EXPECT_TRUE(d.forPatternsOf(QStringLiteral("a%"))
                    .likeNoCase(QStringLiteral("c"), QStringLiteral("p"))
                    .contains(QStringLiteral("ESCAPE")));
    // A whole value, not a part of it.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM cust WHERE ") +
                            d.likeNoCase(QStringLiteral("客户名称"), QStringLiteral("p")),
                        {{QStringLiteral("p"), SqlDialect::likePattern(QStringLiteral("A_B"))}})
                  .toInt(),
              1);
}

// Latin capitals become small letters: the server makes its tables with small-letter names, and
// the embedded database ignores the case of names.
TEST(SqlDialect, QuotedNamesKeepAnEmbeddedQuoteInsideTheName) {
    // quoteIdentifier wraps a name in double quotes, doubles any quote inside it and makes Latin
    // capitals small. So QQ gives "qq", the word order becomes usable as a name, and an empty name
    // gives a bare pair of quotes.
    const struct {
        const char* name;
        const char* quoted;
    } cases[] = {{"客户名称", "\"客户名称\""}, {"QQ", "\"qq\""},   {"order", "\"order\""},
                 {"a\"b", "\"a\"\"b\""},       {"\"", "\"\"\"\""}, {"", "\"\""}};
    for (const auto& c : cases)
        EXPECT_EQ(SqlDialect::quoteIdentifier(QString::fromUtf8(c.name)), QString::fromUtf8(c.quoted))
            << c.name;

    // A name with a quote is one name to the database, never the end of one.
    TempDb t;
    Db& db = t.db();
    // Both names hold quotes, spaces or semicolons that would break the statement if the quotes
    // were not doubled.
    const QString table = SqlDialect::quoteIdentifier(QStringLiteral("odd\" (x"));
    const QString column = SqlDialect::quoteIdentifier(QStringLiteral("col\"; DROP TABLE cust; --"));
    db.exec(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") + column +
            QStringLiteral(" TEXT)"));
    db.exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + column +
            QStringLiteral(") VALUES ('v')"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table).toString(),
              QStringLiteral("v"));
    // cust still exists, so the DROP inside the column name was never run.
    EXPECT_TRUE(db.hasTable(QStringLiteral("cust")));
}

TEST(Numeric, RoundToGoesHalfToEven) {
    struct Case {
        long double x;
        int k;
        double expected;
    };
    // At exact halves, the digit before the half becomes even: 2.675 and 2.665 give 2.68 and 2.66,
    // and 0.125 and 0.135 give 0.12 and 0.14. Off-half values round normally, as when 1.23449
    // gives 1.234.
    const Case cases[] = {
        {2.675L, 2, 2.68},     {2.665L, 2, 2.66},
        {0.125L, 2, 0.12},     {0.135L, 2, 0.14},
        {1.005L, 2, 1.0},      {2.5L, 0, 2.0},
        {3.5L, 0, 4.0},        {-2.5L, 0, -2.0},
        {-0.125L, 2, -0.12},   {1.23456L, 3, 1.235},
        {1.23449L, 3, 1.234},  {96.0L, 2, 96.0},
        {0.1L + 0.2L, 2, 0.3}, {1234567.895L, 2, 1234567.9},
        {-0.004L, 2, 0.0},     {19.999L, 2, 20.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RoundTo(c.x, c.k), c.expected) << static_cast<double>(c.x) << " to " << c.k;
    // 1.005 is stored as 1.00499999999999989...: within noise of the half, so it goes to even (1.00).
    EXPECT_FALSE(std::signbit(RoundTo(-0.001L, 2)));
}

TEST(Numeric, PadFillsToFourDigits) {
    // Numbers under four digits get leading zeros. 10000 and up are shown whole and never cut.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0000"},   {1, "0001"},    {9, "0009"},    {10, "0010"},     {99, "0099"},     {100, "0100"},
        {999, "0999"}, {1000, "1000"}, {9999, "9999"}, {10000, "10000"}, {99999, "99999"},
    };
    for (const auto& [n, s] : cases)
        EXPECT_EQ(Pad(n), QString::fromLatin1(s)) << n;
}

TEST(Numeric, MoneySumsDoNotDrift) {
    Money sum;
    double naive = 0;
    for (int i = 0; i < 1000; ++i) {
        // fromDouble turns each 0.1 into whole units. A thousand of them make 1000000 units, so
        // one unit is 0.0001 and the total reads exactly 100.0, while the plain double sum drifts.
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
    // load reads the settings from the database. An unset flag then reads false, and an unset text
    // reads empty.
    s.load(t.db());
    EXPECT_FALSE(s.flag(QStringLiteral("是否生成单号")));
    EXPECT_EQ(s.text(QStringLiteral("备份路径")), QString());
    s.setValue(QStringLiteral("中文名称"), QStringLiteral("新名称"));
    EXPECT_TRUE(s.isDirty());
    // setValue only marks the record dirty; 销货单位 keeps its old empty name until save runs.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT 中文名称 FROM 销货单位")).toString(), QString());
    s.save(t.db());
    EXPECT_FALSE(s.isDirty());
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT 中文名称 FROM 销货单位")).toString(),
              QStringLiteral("新名称"));
}

TEST(Dictionaries, EntriesOfACategory) {
    TempDb t;
    t.db().transaction([&](Transaction& tx) {
        dictionaries::addEntry(tx, QStringLiteral("单位"), QStringLiteral("箱"));
        dictionaries::addEntry(tx, QStringLiteral("单位"), QStringLiteral("个"));
        // The repeated 箱 makes no second entry, so 单位 lists two.
        dictionaries::addEntry(tx, QStringLiteral("单位"), QStringLiteral("箱"));
        dictionaries::addEntry(tx, QStringLiteral("颜色"), QStringLiteral("红"));
    });
    const QStringList units = dictionaries::entries(t.db(), QStringLiteral("单位"), true);
    EXPECT_EQ(units.size(), 2);
    EXPECT_TRUE(units.contains(QStringLiteral("箱")) && units.contains(QStringLiteral("个")));
    // A category with no entries gives an empty list.
    EXPECT_EQ(dictionaries::entries(t.db(), QStringLiteral("仓库")), QStringList());
}

TEST(SqlDialect, TextDatesCompareWithToday) {
    TempDb t;
    Db& db = t.db();
    const std::pair<const char*, const char*> cases[] = {
        {"2026年12月12日", "2026-12-12"}, {"2026年1月5日", "2026-01-05"}, {"2026-03-04", "2026-03-04"},
        {"2026/3/4", "2026-03-04"},       {"不是日期", nullptr},          {"", nullptr},
        {"2028年2月29日", "2028-02-29"},  {"2026-13-01", nullptr},        {"2026-1-32", nullptr},
        {"2026年4月31日", "2026-04-31"}, // no such day, but both databases compare it as written
    };
    for (const auto& [text, iso] : cases) {
        // isoFromTextDate gives an SQL expression over the bound :d. It turns 年月日, dash or slash
        // dates into year-month-day with two-digit month and day, or into NULL when the text is no
        // date or the month or day is out of range.
        const QVariant v =
            db.scalar(QStringLiteral("SELECT ") + db.dialect().isoFromTextDate(QStringLiteral(":d")),
                      {{QStringLiteral("d"), QString::fromUtf8(text)}});
        if (iso)
            EXPECT_EQ(v.toString(), QString::fromLatin1(iso)) << text;
        else
            EXPECT_TRUE(v.isNull()) << text << " gave " << v.toString().toStdString();
    }
}
