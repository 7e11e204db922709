/*
 * Tests for number formatting and for expanding bracketed expressions in report text. One table
 * drives formatNumber with pairs of value and format. A second table runs TextExpander::expand
 * over literal text, arithmetic, dataset fields, aggregates, page counters and user functions. It
 * checks both the printed text and whether an error was recorded. Further tests check that reading
 * the master row and SUM over the same dataset do not interfere, and how valueText prints text,
 * numbers, dates and null.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/report/report_expression.h"
#include "report_fixture.h"
#include "support/qstring_printer.h"

using namespace report;

namespace {

// One table row: the input value, the format string, and the text expected from formatNumber.
struct FormatCase {
    double value;
    const char* format;
    const char* text;
};

// Lets gtest print a parameter readably when a case fails.
std::ostream& operator<<(std::ostream& os, const FormatCase& c) {
    return os << c.value << " " << c.format;
}

class FormatNumberTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatNumberTable, Text) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(formatNumber(c.value, QString::fromLatin1(c.format)), QString::fromLatin1(c.text));
}

// Numbers are expected to round as the decimal they stand for. For example, 2.675 and 1.005 round
// up to 2.68 and 1.01, although their binary values lie slightly below. A value that rounds to
// zero prints as 0.00 without a minus sign. A precision of 9 or an unrecognised format falls back
// to the plain number, and NaN prints as an empty string.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatNumberTable,
    ::testing::Values(FormatCase{0, "%2.3n", "0.000"}, FormatCase{1234.5678, "%2.3n", "1,234.568"},
                      FormatCase{-1234.5, "%2.3n", "-1,234.500"}, FormatCase{0.0005, "%2.3n", "0.001"},
                      FormatCase{1e9, "%2.3n", "1,000,000,000.000"}, FormatCase{2.675, "%2.2n", "2.68"},
                      FormatCase{1.005, "%2.2n", "1.01"}, FormatCase{-2.675, "%2.2n", "-2.68"},
                      FormatCase{999.995, "%2.2n", "1,000.00"}, FormatCase{-0.001, "%2.2n", "0.00"},
                      FormatCase{123, "%2.0n", "123"}, FormatCase{1234567.5, "%2.0n", "1,234,568"},
                      FormatCase{1234.5678, "%2.2f", "1234.57"}, FormatCase{-1234.5, "%2.1f", "-1234.5"},
                      FormatCase{1234.5678, "%10.4n", "1,234.5678"}, FormatCase{0.1, "%.8n", "0.10000000"},
                      // Sums that carry binary noise still round as the decimal they stand for.
                      FormatCase{0.1 + 0.2, "%2.2n", "0.30"}, FormatCase{1.1 * 3, "%2.1f", "3.3"},
                      // Anything else: the number as it is.
                      FormatCase{12.50, "", "12.5"}, FormatCase{3.0, "", "3"},
                      FormatCase{1e9, "", "1000000000"}, FormatCase{-0.25, "", "-0.25"},
                      FormatCase{1e-12, "", "0"}, FormatCase{0.1 + 0.2, "", "0.3"},
                      FormatCase{1.0 / 3, "", "0.3333333333"}, FormatCase{1e20, "", "100000000000000000000"},
                      FormatCase{1234.5, "#,##0.00", "1234.5"}, FormatCase{1234.5, "%2.9n", "1234.5"},
                      FormatCase{std::numeric_limits<double>::quiet_NaN(), "%2.2n", ""}));

// A header row and three lines for the expressions to read.
EvalContext context(const QHash<QString, Dataset>& datasets, const QList<UserFunction>& functions) {
    EvalContext c;
    c.datasets = &datasets;
    c.functions = &functions;
    c.page = 2;
    c.pages = 3;
    c.line = 7;
    c.today = QDate(2024, 3, 5);
    return c;
}

// fails records whether expand is expected to add at least one error; the expected text is checked
// either way.
struct ExpandCase {
    const char* text;
    const char* expected;
    bool fails;
};

std::ostream& operator<<(std::ostream& os, const ExpandCase& c) {
    return os << c.text;
}

class ExpandTable : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandTable, Text) {
    QHash<QString, Dataset> datasets;
    datasets.insert(QStringLiteral("sdbst"), report_fixture::lines(3));
    datasets.insert(QStringLiteral("xhbdbst"), report_fixture::header(QStringLiteral("华南\"五金\"")));
    Dataset nulls;
    nulls.columns = {QStringLiteral("备注"), QStringLiteral("数量")};
    // The first row holds an invalid QVariant and a null Double; the second row holds real values.
    // This checks that null values print as empty and add up as 0.
    nulls.rows = {{QVariant(), QVariant(QMetaType(QMetaType::Double))}, {QStringLiteral("x"), 2.0}};
    datasets.insert(QStringLiteral("nulls"), nulls);
    UserFunction twice;
    twice.name = QStringLiteral("Twice");
    // Returns null without arguments; otherwise returns twice the first argument, so [Twice()]
    // prints as empty without an error.
    twice.call = [](const QVariantList& args) -> QVariant {
        return args.isEmpty() ? QVariant() : QVariant(args.first().toDouble() * 2);
    };
    UserFunction thrower;
    thrower.name = QStringLiteral("Boom");
    // Throws, to check that an exception from a user function becomes a recorded error and does
    // not escape expand.
    thrower.call = [](const QVariantList&) -> QVariant { throw std::runtime_error("boom"); };
    const QList<UserFunction> functions{twice, thrower};

    const ExpandCase& c = GetParam();
    TextExpander expander;
    QStringList errors;
    // The last argument is passed as the name given to expand; the table checks only the output
    // text and whether errors were recorded.
    const QString out = expander.expand(QString::fromUtf8(c.text), QString(), context(datasets, functions),
                                        &errors, QStringLiteral("t"));
    EXPECT_EQ(out, QString::fromUtf8(c.expected));
    EXPECT_EQ(!errors.isEmpty(), c.fails) << errors.join(QLatin1Char('\n')).toStdString();
}

// Worked values: SUM of 数量 * 单价 over the three lines is (1 + 2 + 3) * 1.5 = 9. [twice(1.25)] gives
// 2.5 and [TWICE(数量)] gives 2, printed next to each other as "2.52". A doubled quote inside a
// string is a literal quote, and "a[b" without a closing bracket stays literal.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandTable,
    ::testing::Values(
        ExpandCase{"无表达式", "无表达式", false}, ExpandCase{"[1+2*3]", "7", false},
        ExpandCase{"[(1+2)*3]", "9", false}, ExpandCase{"[10/4]", "2.5", false},
        ExpandCase{"[-2*-3]", "6", false}, ExpandCase{"[7-2-1]", "4", false},
        ExpandCase{"[\"送货\"+\"单\"]", "送货单", false}, ExpandCase{"['单引号'+1]", "单引号1", false},
        ExpandCase{"[\"a\"\"b\"]", "a\"b", false},
        // Outside its master band a dataset reads its first row.
        ExpandCase{"数量：[sdbst.\"数量\"]件", "数量：1件", false},
        ExpandCase{"[sdbst.商品名称]", "产品1", false},
        ExpandCase{"[xhbdbst.\"客户名称\"]", "华南\"五金\"", false},
        ExpandCase{"[SUM(sdbst.\"金额\")]", "9", false}, ExpandCase{"[sum(sdbst.\"数量\")]", "6", false},
        ExpandCase{"[SUM(sdbst.\"数量\" * sdbst.\"单价\")]", "9", false},
        ExpandCase{"[SUM(nulls.\"数量\")]", "2", false}, ExpandCase{"[COUNT(sdbst)]", "3", false},
        ExpandCase{"[\"共\" + COUNT(sdbst) + \"行\"]", "共3行", false},
        ExpandCase{"[nulls.\"备注\"]|[nulls.\"数量\"]", "|", false},
        ExpandCase{"[nulls.\"数量\" + 1]", "1", false},
        ExpandCase{"[PAGE]/[pages] [LINE] [DATE]", "2/3 7 2024-03-05", false},
        ExpandCase{"[twice(1.25)][TWICE(sdbst.\"数量\")]", "2.52", false}, ExpandCase{"[Twice()]", "", false},
        ExpandCase{"a[b", "a[b", false}, ExpandCase{"[\"]\"]", "]", false},
        // Failures print as nothing, the rest of the text stays.
        ExpandCase{"前[1/0]后", "前后", true}, ExpandCase{"[sdbst.\"无此列\"]", "", true},
        ExpandCase{"[nosuch.\"x\"]", "", true}, ExpandCase{"[FOO(1)]", "", true},
        ExpandCase{"[1+]", "", true}, ExpandCase{"[(1+2]", "", true}, ExpandCase{"[sdbst]", "", true},
        ExpandCase{"[\"a\" * 2]", "", true}, ExpandCase{"[SUM(1)]", "", true},
        ExpandCase{"[SUM(sdbst.\"商品名称\")]", "", true},
        ExpandCase{"[SUM(sdbst.\"数量\" + xhbdbst.\"客户名称\")]", "", true},
        ExpandCase{"[Boom()]", "", true}, ExpandCase{"[]", "", true}, ExpandCase{"[1 2]", "", true}));

// masterRow 2 is the third line, whose 数量 is 3. SUM still covers all four lines, 1 + 2 + 3 + 4 =
// 10, and reading the field after the SUM still gives 3, so 3 * 100 + 10 + 3 = 313.
TEST(Expression, MasterRowAndSumDoNotDisturbEachOther) {
    QHash<QString, Dataset> datasets;
    datasets.insert(QStringLiteral("sdbst"), report_fixture::lines(4));
    const QList<UserFunction> functions;
    EvalContext c = context(datasets, functions);
    c.masterDataset = QStringLiteral("sdbst");
    c.masterRow = 2;
    const Expression e =
        Expression::parse(QStringLiteral("sdbst.\"数量\" * 100 + SUM(sdbst.\"数量\") + sdbst.\"数量\""));
    ASSERT_TRUE(e.isValid()) << e.parseError().toStdString();
    QString error;
    EXPECT_EQ(e.evaluate(c, &error).toDouble(), 300 + 10 + 3);
    EXPECT_TRUE(error.isEmpty());
}

TEST(Expression, TextValuesUnderAFormat) {
    // Text under a numeric format is reformatted only when the whole text reads as a number.
    // "规格12" stays as it is.
    EXPECT_EQ(valueText(QStringLiteral("12.50")), QStringLiteral("12.50"));
    EXPECT_EQ(valueText(QStringLiteral("12.50"), QStringLiteral("%2.1n")), QStringLiteral("12.5"));
    EXPECT_EQ(valueText(QStringLiteral("规格12"), QStringLiteral("%2.1n")), QStringLiteral("规格12"));
    EXPECT_EQ(valueText(12.5), QStringLiteral("12.5"));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly. The exact digits are
    // expected, so a qlonglong must not be printed through a double.
    EXPECT_EQ(valueText(QVariant(qlonglong(9007199254740993LL))), QStringLiteral("9007199254740993"));
    EXPECT_EQ(valueText(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
    EXPECT_EQ(valueText(QVariant()), QString());
    EXPECT_TRUE(isNumericValue(3));
    EXPECT_FALSE(isNumericValue(QStringLiteral("3")));
}

} // namespace
