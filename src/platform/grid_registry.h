#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class DataGrid;
class IniFile;

// The grids whose column layouts live in kvjxc.ini from one run to the next. Nine of them are
// restored after login and saved when the main window closes; a window created later in the
// run attaches its grid and gets its layout at once. The layout of a grid whose window was
// never opened in this run stays in the file untouched.
class GridRegistry {
public:
    struct Slot {
        QString section;
        QString gridName;
    };
    // The grids saved at close, in saving order.
    static const QList<Slot>& closeSlots();
    // The sections erased at close before the grids are saved into them again.
    static QStringList closeSections();

    explicit GridRegistry(QString iniPath);

    // Registers a live grid under its section; restores its layout when the login is done.
    void attach(DataGrid* grid, const QString& section);
    // Run for a grid attached after login, once its layout is restored (the interface
    // customisation of a window made later in the run).
    void setAttachedAfterLogin(std::function<void(DataGrid*)> fn) { m_attachedAfterLogin = std::move(fn); }
    // After login: restores every attached grid.
    void restoreAfterLogin();
    bool restored() const { return m_restored; }
    // At close: erases the close sections, keeping keys of grids that are not live, and saves
    // every live grid into its section. Returns false when the file cannot be written.
    bool saveAtClose();
    // Saves one grid's layout into its section (the print path saves the entry grids first).
    bool saveOne(DataGrid* grid);

    QString iniPath() const { return m_iniPath; }

private:
    struct Live {
        QPointer<DataGrid> grid;
        QString section;
    };
    QList<Live> m_live;
    QString m_iniPath;
    bool m_restored = false;
    std::function<void(DataGrid*)> m_attachedAfterLogin;
};
