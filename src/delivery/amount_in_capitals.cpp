#include "delivery/amount_in_capitals.h"

#include <array>
#include <cmath>

namespace {

const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
// Place names inside a group, thousands first; the units place has none.
const std::array<QString, 4> kPlaces = {QStringLiteral("仟"), QStringLiteral("佰"), QStringLiteral("拾"),
                                        QString()};
// Names written after groups 1 to 4, highest group first.
const std::array<QString, 4> kGroupNames = {QStringLiteral("万"), QStringLiteral("亿"), QStringLiteral("万"),
                                            QStringLiteral("圆")};

constexpr double kLimit = 1e16; // four groups of four digits

QChar digit(qint64 d) {
    return kDigits.at(static_cast<qsizetype>(d));
}

struct Group {
    QString text; // empty for a group of zeros
    bool startsWithGap = false;
};

// One group of four digits, read from thousands to units. Inner zeros give one "零" before the
// next non-zero digit; zeros after the last non-zero digit are not written.
Group groupText(qint64 value) {
    Group g;
    bool written = false;
    bool zeroPending = false;
    qint64 divisor = 1000;
    for (int place = 0; place < 4; ++place, divisor /= 10) {
        const qint64 d = (value / divisor) % 10;
        if (d == 0) {
            if (place == 0)
                g.startsWithGap = true;
            else if (written)
                zeroPending = true;
            continue;
        }
        if (zeroPending)
            g.text += QStringLiteral("零");
        g.text += digit(d);
        g.text += kPlaces[static_cast<size_t>(place)];
        zeroPending = false;
        written = true;
    }
    return g;
}

// The words of a non-negative, finite amount below 10^16.
QString wordsOf(double amount) {
    // The cents are the fraction times 100 plus a half, truncated: rounded half up on the
    // double value.
    const double whole = std::trunc(amount);
    qint64 integer = static_cast<qint64>(whole);
    qint64 cents = static_cast<qint64>(std::trunc((amount - whole) * 100.0 + 0.5));
    if (cents >= 100) {
        integer += 1;
        cents = 0;
    }

    // Groups 1 to 4, the highest first.
    std::array<qint64, 4> groups = {0, 0, 0, 0};
    for (int i = 3; i >= 0 && integer > 0; --i) {
        groups[static_cast<size_t>(i)] = integer % 10000;
        integer /= 10000;
    }
    if (integer > 0)
        return {}; // the carry of the cents went past 10^16

    if (groups == std::array<qint64, 4>{0, 0, 0, 0} && cents == 0)
        return QStringLiteral("零圆整");

    const qint64 jiao = cents / 10;
    const qint64 fen = cents % 10;
    QString fraction;
    if (fen > 0)
        fraction = QString(digit(fen)) + QStringLiteral("分");
    if (jiao > 0)
        fraction = fraction.isEmpty() ? QString(digit(jiao)) + QStringLiteral("角整")
                                      : QString(digit(jiao)) + QStringLiteral("角") + fraction;
    const bool zeroBeforeFraction = jiao == 0 && fen != 0;

    QString out;
    bool somethingWritten = false;
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i] > 0) {
            const Group g = groupText(groups[i]);
            if (somethingWritten && g.startsWithGap)
                out += QStringLiteral("零");
            out += g.text;
            out += kGroupNames[i];
            somethingWritten = true;
        } else if (somethingWritten && (i == 1 || i == 3)) {
            // 亿 and 圆 are written even after an empty group: 壹万亿圆整.
            out += kGroupNames[i];
        }
    }

    if (fraction.isEmpty())
        return out + QStringLiteral("整");
    if (zeroBeforeFraction && somethingWritten)
        out += QStringLiteral("零");
    return out + fraction;
}

bool hasWords(double amount) {
    return std::isfinite(amount) && std::fabs(amount) < kLimit;
}

// True when the amount, rounded to whole cents, is zero.
bool roundsToZero(double amount) {
    return wordsOf(std::fabs(amount)) == QStringLiteral("零圆整");
}

} // namespace

QString AmountInCapitals(double amount) {
    if (!hasWords(amount))
        return {};
    if (amount < 0) {
        const QString words = wordsOf(-amount);
        if (words.isEmpty() || roundsToZero(amount))
            return words;
        return QStringLiteral("负") + words;
    }
    return wordsOf(amount);
}

QString SignedAmountInCapitals(double total) {
    if (!hasWords(total))
        return {};
    const QString words = wordsOf(std::fabs(total));
    if (words.isEmpty())
        return {};
    if (total < 0 && !roundsToZero(total))
        return QStringLiteral("人民币负") + words;
    return QStringLiteral("人民币") + words;
}
