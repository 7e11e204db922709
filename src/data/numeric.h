#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// Rounds x to k decimals, a half going to the even neighbour. The scaling runs in long
// double and a value that lies within binary noise of a half counts as the half, so
// 2.675 (stored as 2.67499999...) rounds like the written 2.675.
double RoundTo(long double x, int k);

// Zero-fills a counter to four digits: 7 -> "0007", 123 -> "0123", 12345 -> "12345".
QString Pad(qint64 n);

// Null rules for values read outside a Row: a null or invalid number is 0, a null text is empty.
double numOrZero(const QVariant& v);
QString textOrEmpty(const QVariant& v);

// A number typed by the user: empty text is no number (nullopt, *ok true); text that is not
// a number sets *ok false.
std::optional<double> parseNumber(const QString& text, bool* ok = nullptr);

// Currency kept in four-decimal fixed point, so sums of many amounts do not drift.
class Money {
public:
    Money() = default;
    static Money fromDouble(double d);
    static Money fromUnits(qint64 tenThousandths) {
        Money m;
        m.m_units = tenThousandths;
        return m;
    }
    double toDouble() const { return static_cast<double>(m_units) / 10000.0; }
    qint64 units() const { return m_units; }
    Money& operator+=(Money o) {
        m_units += o.m_units;
        return *this;
    }
    Money operator+(Money o) const { return fromUnits(m_units + o.m_units); }
    Money operator-(Money o) const { return fromUnits(m_units - o.m_units); }
    bool operator==(const Money&) const = default;

private:
    qint64 m_units = 0;
};
