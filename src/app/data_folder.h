#pragma once

#include <QString>
#include <QStringList>

// The folder that holds the database, kvjxc.ini, the backups and every other file of the
// installation: --data-dir DIR when given, else the program's own folder when it is writable,
// else the user's application-data folder.
struct DataFolderChoice {
    QString path;   // absolute, without trailing separator
    QString error;  // set when the folder cannot be created or written
};

DataFolderChoice chooseDataFolder(const QStringList& arguments, const QString& programFolder);

// The value of an option "--name VALUE" or "--name=VALUE", or a null string.
QString optionValue(const QStringList& arguments, const QString& name);
bool hasFlag(const QStringList& arguments, const QString& name);

// Files and folders inside the data folder.
namespace DataFiles {
QString database(const QString& folder);     // trfp.db
QString iniFile(const QString& folder);      // kvjxc.ini
QString backupRoot(const QString& base);     // <base>/数据备份
QString printOutput(const QString& folder);  // 打印输出
} // namespace DataFiles
