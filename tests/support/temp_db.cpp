#include "support/temp_db.h"

#include <QDir>
#include <QUuid>
#include <stdexcept>

#include "data/open_database.h"

TempDb::TempDb() : m_name(QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::Id128)) {
    reopen();
}

TempDb::~TempDb() {
    close();
}

QString TempDb::path() const {
    return QDir(m_dir.path()).filePath(QStringLiteral("trfp.db"));
}

void TempDb::close() {
    closeDatabase(m_db);
}

void TempDb::reopen() {
    close();
    OpenDatabaseResult r = openDatabase(path(), m_name);
    if (!r.db)
        throw std::runtime_error(r.error.toStdString());
    m_db = std::move(r.db);
}
