#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <memory>

class QTimer;

// Every running program that works on a data file holds a lock file of its own in a folder beside
// that file (trfp.db.在用/<computer>-<process>.lock), naming its computer. Operations that replace
// the data (restore, initialisation) look there for the others. A lock of a program that died on
// this computer is removed when found; one of another computer that has not been renewed for a
// few minutes counts as left behind, since a running program renews its own every minute.
class WorkstationPresence {
public:
    explicit WorkstationPresence(const QString& databaseFile);
    ~WorkstationPresence();
    WorkstationPresence(const WorkstationPresence&) = delete;
    WorkstationPresence& operator=(const WorkstationPresence&) = delete;

    // Takes this program's lock; false when the folder cannot be written.
    bool acquire();
    void release();
    bool isHeld() const { return m_lock != nullptr; }
    QString lockPath() const { return m_path; }

    // The folder of the locks beside a data file.
    static QString folderFor(const QString& databaseFile);
    // This computer's name as the locks give it.
    static QString computerName();
    // The computers of the other programs that hold a live lock beside the data file (this
    // process's own lock left out), each once, in order.
    static QStringList others(const QString& databaseFile);
    // A lock older than this, written by another computer, is taken as left behind.
    static constexpr int kForeignStaleSeconds = 300;

private:
    void renew();

    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    QTimer* m_timer = nullptr;
};
