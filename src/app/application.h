#pragma once

#include <QStringList>
#include <memory>
#include <vector>

#include "admin/restore.h"
#include "data/database_settings.h"

class Db;
class GoodsSinkRegistration;
class GridRegistry;
class LoginForm;
class MainWindow;
class QObject;
class SingleInstance;
class WorkstationPresence;
struct AppContext;

// The program from launch to exit: data folder, single instance, database, login, main window,
// and the close sequence.
class Application {
public:
    Application();
    ~Application();

    // Everything up to the main window standing ready; false when the program must end
    // (exitCode() then tells how). A chosen server that cannot be reached is told, and start
    // goes on without a database: the login dialog then lets the user mend the settings or
    // go back to the data file.
    bool start(const QStringList& arguments, const QString& programFolder);
    // Whether a database is open (and with it the main window).
    bool hasDatabase() const { return m_db != nullptr; }
    // The database this run works on (the saved choice, or the command line's --server).
    const DatabaseChoice& databaseChoice() const { return m_choice; }
    // Switches to the database of choice before anyone has logged in: the windows are made
    // again over it. On failure the message is shown and no database is open.
    bool switchDatabase(const DatabaseChoice& choice);
    // "数据库设置" of the login dialog: the settings dialog, then the database it chose.
    void databaseSettings(LoginForm& login);
    int exitCode() const { return m_exitCode; }

    // The close sequence: grid layouts into kvjxc.ini (only after a login), the settings
    // record written back, then the automatic backup. Runs once.
    void closeSequence();

    MainWindow* mainWindow() const { return m_main.get(); }
    AppContext* context() const { return m_ctx.get(); }
    GridRegistry* grids() const { return m_grids.get(); }

    // Where the restore and initialisation leave the replacement of the data; the program carries
    // it out once no dialog is open any more (closing every window, swapping, opening the data
    // again and logging the same user back in), then tells the outcome.
    DataSwapQueue& dataSwaps() { return m_swaps; }
    // Carries out a pending swap at once (the program calls it when the dialogs have closed).
    void carryOutDataSwap();
    // This program's presence lock beside the data file (null on the server).
    WorkstationPresence* presence() const { return m_presence.get(); }

    // Login without the dialog, for tests and automation: returns whether it succeeded.
    bool loginAs(const QString& user, const QString& password, const QString& mode);
    // Shows the login dialog; false when the user left through "&X 退出".
    bool runLoginDialog();

private:
    void afterLogin();
    // Opens the chosen database and makes the windows over it; the message when it fails.
    QString openChosenDatabase();
    void closeWindowsAndDatabase();
    // Runs carryOutDataSwap from the program's own event loop, never inside a dialog's.
    void scheduleDataSwap();

    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<Db> m_db;
    std::unique_ptr<WorkstationPresence> m_presence;
    DataSwapQueue m_swaps;
    std::unique_ptr<QObject> m_timerOwner;
    std::unique_ptr<AppContext> m_ctx;
    std::unique_ptr<GridRegistry> m_grids;
    std::unique_ptr<MainWindow> m_main;
    // The consumers of the goods windows' chooser modes.
    std::vector<std::unique_ptr<GoodsSinkRegistration>> m_goodsSinks;
    QStringList m_arguments;
    QString m_dataFolder;
    DatabaseChoice m_choice;
    int m_exitCode = 0;
    bool m_loggedIn = false;
    bool m_closed = false;
};
