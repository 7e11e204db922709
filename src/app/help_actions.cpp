/*
 * Serves the help menu: copies the help page from the embedded resources into the data folder and
 * opens it with the desktop's default viewer, and finds and starts the first desktop calculator on
 * the search path.
 */
#include "app/help_actions.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

// The resources live in a static library; they must be pulled in by name.
static void loadResources() {
    // Registers the resource file compiled into the static library, so ":/help/help.html" can be
    // read.
    Q_INIT_RESOURCE(resources);
}

namespace HelpActions {

QString helpDocumentPath(const QString& dataFolder) {
    loadResources();
    const QString path = QDir(dataFolder).filePath(QStringLiteral("Korvane快递单打印帮助.html"));
    QFile source(QStringLiteral(":/help/help.html"));
    // If the resource cannot be opened, nothing is written and the path of any file already there
    // is still returned.
    if (source.open(QIODevice::ReadOnly)) {
        const QByteArray content = source.readAll();
        QFile existing(path);
        // The copy is rewritten only when it is missing, unreadable or different from the embedded
        // content; a failed write is ignored.
        if (!existing.open(QIODevice::ReadOnly) || existing.readAll() != content) {
            existing.close();
            QFile out(path);
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write(content);
        }
    }
    return path;
}

void openHelp(const QString& dataFolder) {
    const QString path = helpDocumentPath(dataFolder);
    if (QFile::exists(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString calculatorProgram() {
    // The names are tried in this order, and the first one QStandardPaths::findExecutable finds is
    // used.
    for (const char* name :
         {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

void startCalculator() {
    const QString program = calculatorProgram();
    // Started detached with no arguments, so it outlives this program; a failure to start is not
    // reported.
    if (!program.isEmpty())
        QProcess::startDetached(program, {});
}

} // namespace HelpActions
