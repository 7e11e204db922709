#include "platform/data_files.h"

#include <QDir>

namespace DataFiles {
QString database(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("trfp.db"));
}
QString iniFile(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("kvjxc.ini"));
}
QString backupRoot(const QString& base) {
    return QDir(base).filePath(QStringLiteral("数据备份"));
}
QString printOutput(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("打印输出"));
}
} // namespace DataFiles
