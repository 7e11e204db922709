#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The current date and time. Tests fix it; the program reads the system clock.
namespace Clock {
QDateTime now();
QDate today();
void setFixed(const QDateTime& at);
void clearFixed();
// Date and time written into records and logs ("2026/12/12 15:09:51").
QString shortDateTime(const QDateTime& at);
} // namespace Clock
