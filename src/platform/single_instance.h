#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

// One running copy per user and data folder: a named lock "登录" held for the life of the
// process. A lock left behind by a copy that died is taken over.
class SingleInstance {
public:
    explicit SingleInstance(const QString& dataFolder);
    ~SingleInstance();

    // True when this process now holds the lock (or already held it).
    bool acquire();
    bool isHeld() const { return m_held; }
    QString lockPath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_held = false;
};
