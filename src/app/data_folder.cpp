/*
 * Picks the data folder from the command line, the program folder or the user's application-data
 * location, and reads simple options from the argument list.
 */
#include "app/data_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

// Creates the folder with any missing parents, then proves it can be written by opening a
// temporary file in it, which QTemporaryFile removes when it goes out of scope.
bool writable(const QString& folder) {
    if (!QDir().mkpath(folder))
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".trfp-probe-XXXXXX")));
    return probe.open();
}

} // namespace

// Scans in order and returns the first match; "--name VALUE" takes the next argument whatever it
// is, so {"--server", "--demo"} yields "--demo", while a bare "--name" as the last argument yields
// a null string.
QString optionValue(const QStringList& arguments, const QString& name) {
    const QString eq = name + QLatin1Char('=');
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == name && i + 1 < arguments.size())
            return arguments[i + 1];
        if (arguments[i].startsWith(eq))
            return arguments[i].mid(eq.size());
    }
    return {};
}

bool hasFlag(const QStringList& arguments, const QString& name) {
    return arguments.contains(name);
}

DataFolderChoice chooseDataFolder(const QStringList& arguments, const QString& programFolder) {
    DataFolderChoice choice;
    const QString given = optionValue(arguments, QStringLiteral("--data-dir"));
    // A given --data-dir is final: a relative path is made absolute against the working directory,
    // and an unwritable folder is reported, not replaced.
    if (!given.isNull()) {
        choice.path = QFileInfo(given).absoluteFilePath();
        if (!writable(choice.path))
            choice.error = QStringLiteral("数据文件夹“%1”无法创建或不可写入。")
                               .arg(QDir::toNativeSeparators(choice.path));
        return choice;
    }
    // An empty or unwritable program folder falls through to the application-data location.
    if (!programFolder.isEmpty() && writable(programFolder)) {
        choice.path = QFileInfo(programFolder).absoluteFilePath();
        return choice;
    }
    choice.path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The path stays set even when the error is filled.
    if (choice.path.isEmpty() || !writable(choice.path))
        choice.error = QStringLiteral("找不到可写入的数据文件夹。");
    return choice;
}
