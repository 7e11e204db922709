#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

#include "data/numeric.h"

// The arithmetic of one delivery line. Every empty number counts as 0 in a formula, but an
// empty discount (no discount) and an empty tax rate (no tax) differ from 0.

enum class AmountFormula {
    Standard, // 数量 X 单价 = 金额
    Area,     // 长(毫米) X 宽(毫米) X 数量 X 单价 = 金额, the area in square metres
    None,     // an unknown setting: nothing is computed
};

// The formula of the settings record's 金额公式: its index (0, 1) or its text.
AmountFormula formulaFromSetting(const QVariant& value);

struct LineValues {
    std::optional<double> quantity;   // 数量
    std::optional<double> price;      // 售价
    std::optional<double> discount;   // 折扣, percent
    std::optional<double> looseQty;   // 散数
    std::optional<double> loosePrice; // 散数单价
    std::optional<double> taxRate;    // 税率, percent
    std::optional<double> taxPrice;   // 含税单价
    std::optional<double> tax;        // 税额
    std::optional<double> amount;     // 金额
    std::optional<double> length;     // 长, mm
    std::optional<double> width;      // 宽, mm
    std::optional<double> area;       // 面积, m²
};

// Recomputes 税额, 金额 and, in area mode, 面积.
void ComputeLine(LineValues& line, AmountFormula formula);
// 税率 changed: 售价 follows 含税单价 (2 decimals), 税额 empties with the rate, then ComputeLine.
void TaxRateChanged(LineValues& line, AmountFormula formula);
// 含税单价 changed: 售价 follows it (4 decimals), then ComputeLine.
void TaxPriceChanged(LineValues& line, AmountFormula formula);

// The fields of a working-list or note line that feed the arithmetic.
namespace LineFields {
inline const QString quantity = QStringLiteral("数量");
inline const QString price = QStringLiteral("售价");
inline const QString discount = QStringLiteral("折扣");
inline const QString looseQty = QStringLiteral("散数");
inline const QString loosePrice = QStringLiteral("散数单价");
inline const QString taxRate = QStringLiteral("税率");
inline const QString taxPrice = QStringLiteral("含税单价");
inline const QString tax = QStringLiteral("税额");
inline const QString amount = QStringLiteral("金额");
inline const QString length = QStringLiteral("长");
inline const QString width = QStringLiteral("宽");
inline const QString area = QStringLiteral("面积");
} // namespace LineFields

// A stored or typed cell as a number: null or empty is no number.
std::optional<double> numberOf(const QVariant& value);
// The fields of a line that feed the arithmetic, read through valueOf(field).
LineValues ReadLine(const std::function<QVariant(const QString& field)>& valueOf);

// What a change of one field sets off.
enum class LineTrigger { None, Compute, TaxRate, TaxPrice };
LineTrigger triggerOf(const QString& field);

// A double in its shortest general form ("25", "31.59", "-0.5").
QString shortestGeneral(double value);
// 累计欠款 = 上欠金额 − 本次收款 + 本次发货.
double debtAfter(double previousDebt, double received, double delivered);
