#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// Files and folders inside the data folder.
namespace DataFiles {
QString database(const QString& folder);    // trfp.db
QString iniFile(const QString& folder);     // kvjxc.ini
QString backupRoot(const QString& base);    // <base>/数据备份
QString printOutput(const QString& folder); // 打印输出

// A template file that comes with the program (":/templates/<name>", "thdzd.fr3") in the data
// folder: put there when missing, a file already there is kept as the firm may have changed it.
// Returns its path; empty when it is missing and could not be put there (*error names it).
QString shippedFile(const QString& folder, const QString& name, QString* error);

// The folder exports are proposed in: "导出" in the data folder (in the temporary folder when
// there is none), made when missing.
QString exportFolder(const QString& dataFolder);
// Writes bytes as the file at path through a temporary file beside it that is renamed over the
// old one only when whole, so a failed write leaves the old file as it was. Returns an empty
// text, else the message naming the file.
QString replaceFile(const QString& path, const QByteArray& bytes);
// The whole of an open file, or its first limit + 1 bytes when it is larger (so a caller can
// tell it is too large), without setting aside room for the limit when the file is small.
QByteArray readAtMost(QFile& file, qint64 limit);
} // namespace DataFiles
