/*
 * Keeps one lock file per running process in a folder beside the data file, named after the
 * computer and the process id. acquire() takes that lock without waiting and starts a timer that
 * refreshes the file's modification time every minute. release() stops the timer and unlocks.
 * others() scans the folder and skips two kinds of lock: those whose owner on this computer is
 * gone, and those from another computer that stopped refreshing. It returns the computers that
 * remain.
 */
#include "platform/workstation_presence.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTimer>

namespace {

QString lockFolder(const QString& databaseFile) {
    const QFileInfo f(databaseFile);
    // For the data file trfp.db this gives trfp.db.在用 in the same directory.
    return QDir(f.absolutePath()).filePath(f.fileName() + QStringLiteral(".在用"));
}

// Makes a host name fit for a file name: "my pc" becomes "my_pc".
QString safePart(QString s) {
    for (QChar& c : s)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    return s;
}

} // namespace

WorkstationPresence::WorkstationPresence(const QString& databaseFile) {
    m_path = QDir(lockFolder(databaseFile))
                 .filePath(safePart(computerName()) + QLatin1Char('-') +
                           QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".lock"));
}

WorkstationPresence::~WorkstationPresence() {
    release();
}

QString WorkstationPresence::folderFor(const QString& databaseFile) {
    return lockFolder(databaseFile);
}

QString WorkstationPresence::computerName() {
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("本机") : name;
}

bool WorkstationPresence::acquire() {
    if (m_lock)
        return true;
    // The lock folder may not exist yet; it is created on first use.
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return false;
    auto lock = std::make_unique<QLockFile>(m_path);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    // The lock's time says that this program still runs; others read it.
    m_timer = new QTimer();
    m_timer->setInterval(60 * 1000);
    QObject::connect(m_timer, &QTimer::timeout, [this] { renew(); });
    m_timer->start();
    return true;
}

void WorkstationPresence::release() {
    delete m_timer;
    m_timer = nullptr;
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}

void WorkstationPresence::renew() {
    QFile f(m_path);
    if (f.open(QIODevice::ReadWrite))
        f.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}

QStringList WorkstationPresence::others(const QString& databaseFile) {
    const QDir folder(lockFolder(databaseFile));
    // A temporary object only computes this process's file name and takes no lock.
    const QString own = QFileInfo(WorkstationPresence(databaseFile).m_path).fileName();
    QStringList names;
    const QStringList files =
        folder.entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& file : files) {
        if (file == own)
            continue;
        const QString path = folder.filePath(file);
        QLockFile probe(path);
        qint64 pid = 0;
        QString host;
        QString app;
        // Lock info that cannot be read is skipped rather than counted.
        if (!probe.getLockInfo(&pid, &host, &app))
            continue; // being written or removed right now
        if (host.isEmpty() || host == QSysInfo::machineHostName()) {
            // On this computer the process itself tells: a dead one's lock is taken and removed.
            probe.setStaleLockTime(0);
            if (probe.tryLock(0)) {
                probe.unlock();
                continue;
            }
        } else {
            const QDateTime written = QFileInfo(path).lastModified();
            // A process on another computer cannot be checked, so only the file time counts: a
            // lock untouched for more than 300 seconds is skipped.
            if (written.secsTo(QDateTime::currentDateTime()) > kForeignStaleSeconds)
                continue;
        }
        const QString name = host.isEmpty() ? computerName() : host;
        // Several processes on one computer are listed once. Files are read sorted by name, so
        // that is the order of the list.
        if (!names.contains(name))
            names << name;
    }
    return names;
}
