/*
 * Builds a lock file path in the temp folder from the user name and the absolute data folder, then
 * takes a QLockFile there without waiting. The lock is released in the destructor only if it was
 * taken.
 */
#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

SingleInstance::SingleInstance(const QString& dataFolder) {
    const QString folder = QFileInfo(dataFolder).absoluteFilePath();
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    // Hashing user and folder gives one fixed-length name for each pair; only the first 16 hex
    // digits go into the file name.
    const QByteArray key =
        QCryptographicHash::hash((user + QLatin1Char('|') + folder).toUtf8(), QCryptographicHash::Sha1)
            .toHex();
    m_path = QDir::temp().filePath(QStringLiteral("trfp-登录-") + QString::fromLatin1(key.left(16)) +
                                   QStringLiteral(".lock"));
}

SingleInstance::~SingleInstance() {
    if (m_lock && m_held)
        m_lock->unlock();
}

bool SingleInstance::acquire() {
    if (m_held)
        return true;
    m_lock = std::make_unique<QLockFile>(m_path);
    // A lock whose owner process is gone is stale at once; a live owner keeps it.
    m_lock->setStaleLockTime(0);
    m_held = m_lock->tryLock(0);
    return m_held;
}
