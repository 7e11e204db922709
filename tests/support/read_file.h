#pragma once

#include <QString>
#include <QVariant>

// Reads one value from a database file (a backup copy, another workstation's file) through a
// read-only connection of its own.
QVariant readFromFile(const QString& file, const QString& sql);
