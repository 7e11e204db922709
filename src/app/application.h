#pragma once

#include <QStringList>
#include <memory>
#include <vector>

class Db;
class GoodsSinkRegistration;
class GridRegistry;
class MainWindow;
class SingleInstance;
struct AppContext;

// The program from launch to exit: data folder, single instance, database, login, main window,
// and the close sequence.
class Application {
public:
    Application();
    ~Application();

    // Everything up to the main window standing ready; false when the program must end
    // (exitCode() then tells how).
    bool start(const QStringList& arguments, const QString& programFolder);
    int exitCode() const { return m_exitCode; }

    // The close sequence: grid layouts into kvjxc.ini (only after a login), the settings
    // record written back, then the automatic backup. Runs once.
    void closeSequence();

    MainWindow* mainWindow() const { return m_main.get(); }
    AppContext* context() const { return m_ctx.get(); }
    GridRegistry* grids() const { return m_grids.get(); }

    // Login without the dialog, for tests and automation: returns whether it succeeded.
    bool loginAs(const QString& user, const QString& password, const QString& mode);
    // Shows the login dialog; false when the user left through "&X 退出".
    bool runLoginDialog();

private:
    void afterLogin();

    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<Db> m_db;
    std::unique_ptr<AppContext> m_ctx;
    std::unique_ptr<GridRegistry> m_grids;
    std::unique_ptr<MainWindow> m_main;
    // The consumers of the goods windows' chooser modes.
    std::vector<std::unique_ptr<GoodsSinkRegistration>> m_goodsSinks;
    int m_exitCode = 0;
    bool m_loggedIn = false;
    bool m_closed = false;
};
