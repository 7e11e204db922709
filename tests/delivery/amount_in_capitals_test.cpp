#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "delivery/amount_in_capitals.h"

namespace {

struct Case {
    double amount;
    const char* words;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << std::fixed << c.amount;
}

class AmountInCapitalsTable : public ::testing::TestWithParam<Case> {};

TEST_P(AmountInCapitalsTable, Words) {
    EXPECT_EQ(AmountInCapitals(GetParam().amount), QString::fromUtf8(GetParam().words));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, AmountInCapitalsTable,
    ::testing::Values(Case{0, "零圆整"},
                      // Nothing written before the fraction, so no 零 in front.
                      Case{0.05, "伍分"}, Case{0.5, "伍角整"}, Case{0.55, "伍角伍分"}, Case{1, "壹圆整"},
                      Case{1.05, "壹圆零伍分"}, Case{1.5, "壹圆伍角整"}, Case{10, "壹拾圆整"},
                      Case{20.07, "贰拾圆零柒分"}, Case{101, "壹佰零壹圆整"}, Case{101.5, "壹佰零壹圆伍角整"},
                      Case{1010, "壹仟零壹拾圆整"}, Case{1080, "壹仟零捌拾圆整"}, Case{10001, "壹万零壹圆整"},
                      Case{100000, "壹拾万圆整"}, Case{50000.5, "伍万圆伍角整"},
                      Case{3000000.02, "叁佰万圆零贰分"}, Case{100000000, "壹亿圆整"},
                      Case{100000001, "壹亿零壹圆整"}, Case{100010000, "壹亿零壹万圆整"},
                      // The next group starts with a digit, so the empty group in between gives no 零.
                      Case{100001000, "壹亿壹仟圆整"}, Case{1000000000000, "壹万亿圆整"},
                      Case{1234567.89, "壹佰贰拾叁万肆仟伍佰陆拾柒圆捌角玖分"},
                      // Rounded cents carry into the yuan.
                      Case{0.996, "壹圆整"}, Case{1.996, "贰圆整"}, Case{9999.999, "壹万圆整"},
                      // 1.005 is stored just below the half cent.
                      Case{1.005, "壹圆整"},
                      // The highest amount with words, and the highest group alone.
                      Case{9999999999999998,
                           "玖仟玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾捌圆整"},
                      Case{1e15, "壹仟万亿圆整"}));

TEST(SignedAmountInCapitals, PrefixFollowsTheSign) {
    EXPECT_EQ(SignedAmountInCapitals(0), QStringLiteral("人民币零圆整"));
    EXPECT_EQ(SignedAmountInCapitals(-0.0), QStringLiteral("人民币零圆整"));
    EXPECT_EQ(SignedAmountInCapitals(-12.5), QStringLiteral("人民币负壹拾贰圆伍角整"));
    EXPECT_EQ(SignedAmountInCapitals(101.5), QStringLiteral("人民币壹佰零壹圆伍角整"));
    EXPECT_EQ(SignedAmountInCapitals(-0.05), QStringLiteral("人民币负伍分"));
}

// A total a hair below zero (a four-decimal sum of rounded lines) has no cents: it is no debt
// to print as "负零圆整".
TEST(SignedAmountInCapitals, NegativeTotalThatRoundsToZeroHasNoMinus) {
    EXPECT_EQ(SignedAmountInCapitals(-0.004), QStringLiteral("人民币零圆整"));
    EXPECT_EQ(AmountInCapitals(-0.004), QStringLiteral("零圆整"));
}

// A report template may pass any number to LTU; a negative amount reads with 负, and a value
// without words gives an empty text instead of wrong words (10^16 would otherwise lose its
// highest digit and read 零圆整) or undefined integer conversions.
TEST(AmountInCapitals, ValuesOutsideTheRange) {
    EXPECT_EQ(AmountInCapitals(-12.5), QStringLiteral("负壹拾贰圆伍角整"));
    EXPECT_EQ(AmountInCapitals(-1.996), QStringLiteral("负贰圆整"));

    const double noWords[] = {1e16,
                              123456789012345678.0,
                              -1e16,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    for (double amount : noWords) {
        EXPECT_EQ(AmountInCapitals(amount), QString()) << amount;
        EXPECT_EQ(SignedAmountInCapitals(amount), QString()) << amount;
    }
}

// The longest text fits the 100 characters of shd.大写金额.
TEST(SignedAmountInCapitals, LongestTextFitsTheColumn) {
    EXPECT_LE(SignedAmountInCapitals(-9999999999999998.0).size(), 100);
    EXPECT_LE(SignedAmountInCapitals(-1010101010101010.5).size(), 100);
}

} // namespace
