#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class DataGrid;
class GridRegistry;

// The running program's frame as the subsystems see it: where their module windows are
// registered, parented and kept, where its pages are, and where grid layouts are kept. The main
// window implements it; install functions take it instead of the frame itself.
class WindowHost {
public:
    virtual ~WindowHost() = default;

    // The widget that parents module windows (and their messages).
    virtual QWidget* hostWidget() = 0;
    // Makes a module window reachable: its launchers call open after their right check. A
    // launcher's own id (a start-page tile) may be registered too; that launcher then opens
    // through it instead of through its window's name.
    virtual void registerWindow(const QString& windowName, std::function<void()> open) = 0;
    // A page of the frame by name ("p2", "p3"), or null.
    virtual QWidget* page(const QString& name) const = 0;
    // Brings a page of the frame to the front.
    virtual void showPage(const QString& name) = 0;
    // A grid of the frame by its name (its column layout is saved before printing), or null.
    virtual DataGrid* grid(const QString& name) const = 0;
    // Where grid layouts live from one run to the next; null when this run keeps none.
    virtual GridRegistry* grids() const = 0;

    // A module window kept by the frame: made on first use as a child of the host widget and
    // found again by its objectName.
    template <typename Window> Window* keptWindow(const QString& name) {
        return hostWidget()->findChild<Window*>(name, Qt::FindDirectChildrenOnly);
    }
};
