/*
 * Starts the program: sets up Qt and the Chinese locale, then lets Application start and run the
 * login, and shows the maximised main window only after a login.
 */
#include <QApplication>
#include <QLocale>

#include "app/application.h"
#include "app/main_window.h"

int main(int argc, char* argv[]) {
    QApplication qapp(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QApplication::setApplicationName(QStringLiteral("trfp"));
    QApplication::setOrganizationName(QStringLiteral("Korvane"));

    Application app;
    if (!app.start(QApplication::arguments(), QApplication::applicationDirPath()))
        return app.exitCode();
    // Closing the login without logging in ends the program with 0.
    if (!app.runLoginDialog())
        return 0;
    app.mainWindow()->showMaximized();
    return QApplication::exec();
}
