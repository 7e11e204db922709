/*
 * Turns one delivery line's numeric cells into its tax, amount and, under the area formula, its
 * area. ReadLine reads each cell as an optional number through numberOf. triggerOf names the
 * handler a changed field needs. ComputeLine, or one of the two tax handlers that run it, then
 * rewrites the derived fields in place.
 */
#include "delivery/line_arithmetic.h"

#include <cmath>

#include "data/numeric.h"

namespace {

// Empty counts as 0, so one formula serves every line. hasDiscount and the taxRate checks keep "no
// discount" and "no tax" apart from 0.
long double v(const std::optional<double>& x) {
    return x ? static_cast<long double>(*x) : 0.0L;
}

} // namespace

AmountFormula formulaFromSetting(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return AmountFormula::Standard;
    const QString text = value.toString().trimmed();
    bool isNumber = false;
    // A numeric setting maps 0 to Standard, 1 to Area and any other number to None. Otherwise the
    // text must equal one of the two formula captions exactly.
    const int index = text.toInt(&isNumber);
    if (isNumber)
        return index == 0 ? AmountFormula::Standard : index == 1 ? AmountFormula::Area : AmountFormula::None;
    if (text == QStringLiteral("数量 X 单价  =  金额"))
        return AmountFormula::Standard;
    if (text == QStringLiteral("长(毫米)X宽(毫米) X 数量 X 单价 =金额"))
        return AmountFormula::Area;
    return AmountFormula::None;
}

void ComputeLine(LineValues& line, AmountFormula formula) {
    const long double L = v(line.quantity), P = v(line.price), d = v(line.discount), Ls = v(line.looseQty),
                      Ps = v(line.loosePrice), r = v(line.taxRate);
    const bool hasDiscount = line.discount.has_value();
    if (formula == AmountFormula::Standard) {
        // Discount is a percent of the gross. 数量 10, 售价 5 and 折扣 80 give a net of 40. A 税率 of 13
        // then gives 税额 5.20 and 金额 45.20.
        const long double net = hasDiscount ? P * L * d / 100 + Ps * Ls * d / 100 : P * L + Ps * Ls;
        if (line.taxRate)
            line.tax = RoundTo(net * r / 100, 2);
        // With no rate, r is 0, so 金额 is the net either way. 税额 is not cleared here;
        // TaxRateChanged does that.
        if (line.tax)
            line.amount = RoundTo(net + net * r / 100, 2);
        else
            line.amount = RoundTo(hasDiscount ? (P * L + Ps * Ls) * d / 100 : P * L + Ps * Ls, 2);
        return;
    }
    if (formula == AmountFormula::Area) {
        const long double A = v(line.length), W = v(line.width);
        // Converts millimetres to square metres: 2000 × 1000 mm gives 2.0000 m². With 数量 3 and 售价
        // 10 the net is 60, and 折扣 90 makes it 54.
        line.area = RoundTo(W * A / 1000000, 4);
        const long double net = hasDiscount ? W * A * L * P * d / 100000000 + Ls * Ps * d / 100
                                            : W * A * L * P / 1000000 + Ps * Ls;
        if (line.taxRate)
            line.tax = RoundTo(net * r / 100, 2);
        if (line.tax)
            line.amount = RoundTo(net + net * r / 100, 2);
        else
            line.amount = RoundTo(hasDiscount ? (W * A * L * P / 1000000 + Ps * Ls) * d / 100
                                              : W * A * L * P / 1000000 + Ps * Ls,
                                  2);
    }
}

void TaxRateChanged(LineValues& line, AmountFormula formula) {
    if (line.taxPrice && line.taxRate)
        line.price = RoundTo(v(line.taxPrice) / (v(line.taxRate) / 100 + 1), 2);
    if (!line.taxRate)
        line.tax.reset();
    ComputeLine(line, formula);
}

void TaxPriceChanged(LineValues& line, AmountFormula formula) {
    if (line.taxPrice && line.taxRate)
        line.price = RoundTo(v(line.taxPrice) / (v(line.taxRate) / 100 + 1), 4);
    ComputeLine(line, formula);
}

LineTrigger triggerOf(const QString& field) {
    using namespace LineFields;
    if (field == quantity || field == price || field == discount || field == looseQty ||
        field == loosePrice || field == length || field == width)
        return LineTrigger::Compute;
    if (field == taxRate)
        return LineTrigger::TaxRate;
    if (field == taxPrice)
        return LineTrigger::TaxPrice;
    return LineTrigger::None;
}

QString shortestGeneral(double value) {
    // The comparison is by value, so -0.0 also prints as "0", not "-0".
    if (value == 0.0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

double debtAfter(double previousDebt, double received, double delivered) {
    // The sum is taken in long double and then rounded to four decimals: 100 − 30 + 12.5 gives
    // 82.5.
    return RoundTo(static_cast<long double>(previousDebt) - received + delivered, 4);
}

std::optional<double> numberOf(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::QString)
        return parseNumber(v.toString());
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

LineValues ReadLine(const std::function<QVariant(const QString& field)>& valueOf) {
    using namespace LineFields;
    const auto get = [&](const QString& f) { return numberOf(valueOf(f)); };
    LineValues l;
    l.quantity = get(quantity);
    l.price = get(price);
    l.discount = get(discount);
    l.looseQty = get(looseQty);
    l.loosePrice = get(loosePrice);
    l.taxRate = get(taxRate);
    l.taxPrice = get(taxPrice);
    l.tax = get(tax);
    l.amount = get(amount);
    l.length = get(length);
    l.width = get(width);
    l.area = get(area);
    return l;
}
