#pragma once

#include <QDate>
#include <QString>
#include <optional>

// The date a user types or picks into a date box of a filter or an entry.
namespace ShortDate {

// "2026/3/5", "2026-03-05", "2026.3.5", "2026年3月5日" (blanks around the parts allowed); nothing
// for any other text or a day the calendar does not have.
std::optional<QDate> parse(const QString& text);
// How a picked date is written into a date box: "2026/3/5".
QString text(const QDate& date);

} // namespace ShortDate
