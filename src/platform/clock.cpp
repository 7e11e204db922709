/*
 * Returns either the system time or a time pinned by setFixed until clearFixed; an invalid
 * QDateTime in the file-scope value means nothing is pinned.
 */
#include "platform/clock.h"

namespace {
QDateTime g_fixed;
}

namespace Clock {

QDateTime now() {
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
}

QDate today() {
    return now().date();
}

void setFixed(const QDateTime& at) {
    g_fixed = at;
}

void clearFixed() {
    g_fixed = QDateTime();
}

QString shortDateTime(const QDateTime& at) {
    return at.toString(QStringLiteral("yyyy/M/d H:mm:ss"));
}

} // namespace Clock
