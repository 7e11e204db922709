#pragma once

#include <QTemporaryDir>
#include <memory>

#include "data/db.h"
#include "support/qstring_printer.h"

// A database made by the real schema code in a temporary folder, removed afterwards.
class TempDb {
public:
    TempDb();
    ~TempDb();

    Db& db() { return *m_db; }
    QString folder() const { return m_dir.path(); }
    QString path() const;
    // Closes the connection (the file stays until the object dies).
    void close();
    // Opens the file again through the normal opening path.
    void reopen();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Db> m_db;
    QString m_name;
};
