/*
 * Number helpers for stored and typed values: rounding to k decimals with halves to even,
 * zero-filled counters, reads that turn null into 0 or empty text, parsing of typed numbers and
 * conversion into Money's fixed-point units.
 */
#include "data/numeric.h"

#include <algorithm>
#include <cmath>

double RoundTo(long double x, int k) {
    if (!std::isfinite(static_cast<double>(x)))
        return static_cast<double>(x);
    // k is clamped to 0..12, so a negative k rounds to whole numbers.
    if (k < 0)
        k = 0;
    if (k > 12)
        k = 12;
    const long double scale = std::pow(10.0L, k);
    const long double scaled = x * scale;
    const long double lower = std::floor(scaled);
    const long double frac = scaled - lower;
    // A value read from a double carries about 16 significant digits; anything closer to
    // the half than that is the half.
    const long double tol = std::max(1e-9L, std::fabs(scaled) * 1e-12L);
    long double result;
    // Worked: 2.5 at k=0 gives lower 2, frac 0.5, and 2 is even, so 2; 3.5 gives 4. 2.675 at k=2
    // scales to about 267.4999, within tol of the half, and 267 is odd, so 268 and 2.68.
    if (std::fabs(frac - 0.5L) <= tol) {
        result = std::fmod(lower, 2.0L) == 0.0L ? lower : lower + 1.0L;
    } else {
        result = std::round(scaled);
    }
    const double out = static_cast<double>(result / scale);
    return out == 0.0 ? 0.0 : out; // no negative zero
}

// Negative numbers fall through to the plain number, e.g. -5 -> "-5".
QString Pad(qint64 n) {
    if (n >= 0 && n < 10)
        return QStringLiteral("000") + QString::number(n);
    if (n >= 10 && n < 100)
        return QStringLiteral("00") + QString::number(n);
    if (n >= 100 && n < 1000)
        return QStringLiteral("0") + QString::number(n);
    return QString::number(n);
}

double numOrZero(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

QString textOrEmpty(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return {};
    return v.toString();
}

Money Money::fromDouble(double d) {
    // Rounded to four decimals before scaling, e.g. 1.23456 -> 1.2346 -> 12346 units.
    return fromUnits(static_cast<qint64>(std::llround(static_cast<double>(RoundTo(d, 4)) * 10000.0)));
}

std::optional<double> parseNumber(const QString& text, bool* ok) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        if (ok)
            *ok = true;
        return std::nullopt;
    }
    bool good = false;
    double d = t.toDouble(&good);
    if (!good) {
        // Thousands separators as the grid shows them.
        QString plain = t;
        plain.remove(QLatin1Char(','));
        // Worked: "1,234.5" fails the first read and becomes 1234.5 here.
        d = plain.toDouble(&good);
    }
    // Text that reads as an infinity or NaN is refused as not a number.
    if (good && !std::isfinite(d))
        good = false;
    if (ok)
        *ok = good;
    return good ? std::optional<double>(d) : std::nullopt;
}
