/*
 * Checks the pure line arithmetic from line_arithmetic.h. ComputeLine fills tax, amount and area
 * under the standard or area formula, and the tax-price and tax-rate handlers work back from a
 * gross price. The tests also cover how a stored setting maps to a formula, number parsing, the
 * debt formula and the shortest text form of a number. Optional values are compared as text, so an
 * empty value and a computed zero stay distinct.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "delivery/line_arithmetic.h"

namespace {

using O = std::optional<double>;
const O none = std::nullopt;

// std::to_string prints six decimals, so values compare to six places and an empty optional reads
// as "empty" rather than 0.
std::string show(const O& v) {
    return v ? std::to_string(*v) : std::string("empty");
}

} // namespace

TEST(LineArithmetic, StandardAndAreaFormulas) {
    struct Case {
        const char* what;
        AmountFormula formula;
        LineValues in;
        O tax, amount, area;
    };
    // Length and width default to empty, since only the area cases use them.
    auto line = [](O qty, O price, O discount, O looseQty, O loosePrice, O rate, O length = none,
                   O width = none) {
        LineValues l;
        l.quantity = qty;
        l.price = price;
        l.discount = discount;
        l.looseQty = looseQty;
        l.loosePrice = loosePrice;
        l.taxRate = rate;
        l.length = length;
        l.width = width;
        return l;
    };
    const auto S = AmountFormula::Standard;
    const auto A = AmountFormula::Area;
    // Worked figures follow. Discount and tax: 3 × 10 = 30, at 90% 27, plus 17% = 4.59, giving
    // 31.59. Loose pieces add 3 × 1 to 2 × 5, making 13; at 50% that is 6.5. Area: 1000 × 1000 mm
    // is 1 m², and 100 + 2 × 10 = 120 at 50% is 60, plus 10% tax 6 = 66. 333 × 333 = 110889 mm²
    // rounds to 0.1109 m², whose amount rounds to 0.11.
    const Case cases[] = {
        {"plain", S, line(10, 2.5, none, none, none, none), none, 25, none},
        {"discount and tax", S, line(3, 10, 90, none, none, 17), 4.59, 31.59, none},
        {"loose pieces", S, line(2, 5, none, 3, 1, none), none, 13, none},
        {"discount 0 is no amount", S, line(4, 10, 0, none, none, none), none, 0, none},
        {"discount 100", S, line(4, 10, 100, none, none, none), none, 40, none},
        {"discounted loose pieces", S, line(2, 5, 50, 3, 1, none), none, 6.5, none},
        {"tax without discount", S, line(2, 5, none, 3, 1, 10), 1.3, 14.3, none},
        {"half to even on cents", S, line(1, 0.125, none, none, none, none), none, 0.12, none},
        {"empty quantity", S, line(none, 9.9, none, none, none, none), none, 0, none},
        {"negative quantity (return on the note)", S, line(-2, 7.5, none, none, none, none), none, -15, none},
        {"area", A, line(2, 50, none, none, none, none, 1200, 800), none, 96, 0.96},
        {"area with discount", A, line(2, 50, 90, none, none, none, 1200, 800), none, 86.4, 0.96},
        {"area with tax and discount", A, line(1, 100, 50, 2, 10, 10, 1000, 1000), 6.0, 66, 1.0},
        {"area without tax, loose pieces", A, line(1, 100, none, 2, 10, none, 1000, 500), none, 70, 0.5},
        {"area rounds to four places", A, line(1, 1, none, none, none, none, 333, 333), none, 0.11, 0.1109},
    };
    for (const Case& c : cases) {
        // ComputeLine changes the line in place, so each case works on a copy of the table's
        // input.
        LineValues l = c.in;
        ComputeLine(l, c.formula);
        EXPECT_EQ(show(l.tax), show(c.tax)) << c.what;
        EXPECT_EQ(show(l.amount), show(c.amount)) << c.what;
        EXPECT_EQ(show(l.area), show(c.area)) << c.what;
    }
}

TEST(LineArithmetic, TaxPriceAndRateChanges) {
    LineValues l;
    l.quantity = 1;
    l.taxPrice = 117;
    l.taxRate = 17;
    TaxPriceChanged(l, AmountFormula::Standard);
    // 117 / 1.17 = 100 net price, 17 tax, and 117 amount for quantity 1.
    EXPECT_EQ(show(l.price), show(100));
    EXPECT_EQ(show(l.tax), show(17));
    EXPECT_EQ(show(l.amount), show(117));

    // Four decimals from the tax price, two from the rate.
    LineValues m;
    m.quantity = 1;
    m.taxPrice = 10;
    m.taxRate = 13;
    TaxPriceChanged(m, AmountFormula::Standard);
    // 10 / 1.13 = 8.84956…, kept to four places; recomputing from the rate rounds the price to
    // 8.85.
    EXPECT_EQ(show(m.price), show(8.8496));
    TaxRateChanged(m, AmountFormula::Standard);
    EXPECT_EQ(show(m.price), show(8.85));

    // Emptying the rate empties the tax and leaves the net amount.
    l.taxRate.reset();
    TaxRateChanged(l, AmountFormula::Standard);
    EXPECT_FALSE(l.tax.has_value());
    EXPECT_EQ(show(l.amount), show(100));
}

TEST(LineArithmetic, AnUnknownFormulaComputesNothing) {
    LineValues l;
    l.quantity = 2;
    l.price = 3;
    l.amount = 99;
    ComputeLine(l, AmountFormula::None);
    // Under None the stored 99 survives even though 2 × 3 would give 6.
    EXPECT_EQ(show(l.amount), show(99));
    const std::pair<QVariant, AmountFormula> settings[] = {
        {QVariant(0), AmountFormula::Standard},
        {QVariant(1), AmountFormula::Area},
        {QVariant(7), AmountFormula::None},
        {QVariant(QStringLiteral("数量 X 单价  =  金额")), AmountFormula::Standard},
        {QVariant(QStringLiteral("长(毫米)X宽(毫米) X 数量 X 单价 =金额")), AmountFormula::Area},
        {QVariant(QStringLiteral("别的")), AmountFormula::None},
    };
    // A setting may be the index or the formula text; any other index or text maps to None.
    for (const auto& [value, formula] : settings)
        EXPECT_EQ(formulaFromSetting(value), formula) << value.toString().toStdString();
}

TEST(LineArithmetic, NumbersAndDebt) {
    struct Case {
        const char* text;
        bool ok;
        O value;
    };
    const Case cases[] = {
        {"", true, none},          {"  ", true, none},   {"12.5", true, 12.5},   {"-3", true, -3},
        {"1,234.5", true, 1234.5}, {"abc", false, none}, {"1.2.3", false, none}, {"inf", false, none},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const O v = parseNumber(QString::fromUtf8(c.text), &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(show(v), show(c.value)) << c.text;
    }
    // 120 = 100 + 50 − 30.
    EXPECT_EQ(debtAfter(100, 30, 50), 120);
    EXPECT_EQ(shortestGeneral(31.59), QStringLiteral("31.59"));
    EXPECT_EQ(shortestGeneral(25), QStringLiteral("25"));
    // 0.1 + 0.2 is not exactly 0.3 as a double, yet the shortest form prints 0.3; −0 prints as 0.
    EXPECT_EQ(shortestGeneral(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(shortestGeneral(-0.0), QStringLiteral("0"));
}
