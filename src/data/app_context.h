#pragma once

#include <QString>

#include "data/session.h"
#include "data/settings_record.h"

class Db;

// What every window of the running program shares: the one connection, the settings record,
// the data folder and the logged-in session.
struct AppContext {
    explicit AppContext(Db& database, QString folder) : db(database), dataFolder(std::move(folder)) {}

    Db& db;
    SettingsRecord settings;
    QString dataFolder;
    QString backupFolderOfDay;
    Session session;
};
