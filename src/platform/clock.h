#pragma once

#include <QDate>
#include <QDateTime>

// The current date and time. Tests fix it; the program reads the system clock.
namespace Clock {
QDateTime now();
QDate today();
void setFixed(const QDateTime& at);
void clearFixed();
} // namespace Clock
