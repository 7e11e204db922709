#pragma once

#include <QString>
#include <QStringList>

#include "platform/data_files.h"

// The folder that holds the database, kvjxc.ini, the backups and every other file of the
// installation: --data-dir DIR when given, else the program's own folder when it is writable,
// else the user's application-data folder.
struct DataFolderChoice {
    QString path;  // absolute, without trailing separator
    QString error; // set when the folder cannot be created or written
};

DataFolderChoice chooseDataFolder(const QStringList& arguments, const QString& programFolder);

// The value of an option "--name VALUE" or "--name=VALUE", or a null string.
QString optionValue(const QStringList& arguments, const QString& name);
bool hasFlag(const QStringList& arguments, const QString& name);
