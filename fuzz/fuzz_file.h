#pragma once

// Readers that take a path get the fuzzer's bytes through one file per process, in memory
// where the system offers it.

#include <QDir>
#include <QFile>
#include <QString>
#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>

namespace fuzz {

inline QString scratchPath(const QString& suffix) {
    const QString dir = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return QStringLiteral("%1/trfp-fuzz-%2.%3").arg(dir).arg(QCoreApplication::applicationPid()).arg(suffix);
}

inline QString writeScratch(const QString& suffix, const uint8_t* data, size_t size) {
    const QString path = scratchPath(suffix);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    f.close();
    return path;
}

} // namespace fuzz
