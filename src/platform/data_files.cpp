/*
 * Builds paths of the data folder's files and performs the file operations around them: placing a
 * bundled template, replacing a file whole, and reading with a size cap.
 */
#include "platform/data_files.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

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
QString exportFolder(const QString& dataFolder) {
    // With no data folder, the export folder goes under the system temporary folder.
    const QString base = dataFolder.isEmpty() ? QDir::tempPath() : dataFolder;
    const QString folder = QDir(base).filePath(QStringLiteral("导出"));
    QDir().mkpath(folder);
    return folder;
}

QString shippedFile(const QString& folder, const QString& name, QString* error) {
    const QString path = QDir(folder).filePath(name);
    if (QFile::exists(path))
        return path;
    // The template is copied from the Qt resource of the same name only when no file sits at path
    // yet.
    QFile source(QStringLiteral(":/templates/") + name);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("找不到模板文件：%1").arg(path);
        return {};
    }
    QFile target(path);
    if (!QDir().mkpath(folder) || !target.open(QIODevice::WriteOnly) || target.write(source.readAll()) < 0 ||
        !target.flush()) {
        // A partly written copy is removed so the next call tries again instead of keeping it.
        target.remove();
        *error = QStringLiteral("无法写入模板文件：%1").arg(path);
        return {};
    }
    return path;
}
QString replaceFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // QSaveFile renames onto path only in commit; cancelWriting discards the temporary file after
    // any failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return QStringLiteral("无法保存文件：%1（%2）").arg(path, why);
    }
    return {};
}
QByteArray readAtMost(QFile& file, qint64 limit) {
    // Example: with limit 100, a 40-byte file requests 41 bytes and gets 40, while a 500-byte file
    // yields 101, one more than the limit.
    QByteArray bytes = file.read(qMin(file.size(), limit) + 1);
    // Reads further in chunks of at most 1 MiB until limit + 1 bytes or the end.
    while (bytes.size() <= limit && !file.atEnd()) { // the file grew after its size was taken
        const QByteArray more = file.read(qMin<qint64>(limit + 1 - bytes.size(), 1024 * 1024));
        if (more.isEmpty())
            break;
        bytes += more;
    }
    return bytes;
}
} // namespace DataFiles
