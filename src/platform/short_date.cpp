/*
 * Parses typed dates with one regular expression, checks them against the calendar, and writes
 * picked dates back as year/month/day.
 */
#include "platform/short_date.h"

#include <QRegularExpression>

namespace ShortDate {

std::optional<QDate> parse(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern accepts impossible days such as month 2, day 30; QDate is then invalid and
    // nothing is returned.
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

QString text(const QDate& date) {
    return date.toString(QStringLiteral("yyyy/M/d"));
}

} // namespace ShortDate
