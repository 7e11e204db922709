#pragma once

#include <QString>

// Files and folders inside the data folder.
namespace DataFiles {
QString database(const QString& folder);    // trfp.db
QString iniFile(const QString& folder);     // kvjxc.ini
QString backupRoot(const QString& base);    // <base>/数据备份
QString printOutput(const QString& folder); // 打印输出
} // namespace DataFiles
