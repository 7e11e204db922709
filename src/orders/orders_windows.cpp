/*
 * Keeps one process-wide record of the host, its widget, the context, the hooks and the order
 * window. orderWindow builds the window from that record on first use and attaches its two grids
 * to the host's grid registry. installOrderWindows fills the record and registers both launchers,
 * so it must run before orderWindow returns anything. Installing again with another host or host
 * widget forgets the current window, so the next open builds a new one under the new parent.
 */
#include "orders/orders_windows.h"

#include <QPointer>

#include "data/app_context.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/grid_registry.h"
#include "platform/window_host.h"

namespace {

struct OrderWindows {
    WindowHost* host = nullptr;
    QPointer<QWidget> hostWidget;
    AppContext* ctx = nullptr;
    XsddFormHooks hooks;
    QPointer<XsddForm> form;
};

// A function-local static, so every caller, including the hook lambdas, shares the same record.
OrderWindows& windows() {
    static OrderWindows w;
    return w;
}

} // namespace

XsddForm* orderWindow() {
    OrderWindows& w = windows();
    if (!w.hostWidget || !w.host || !w.ctx)
        return nullptr;
    if (!w.form) {
        w.form = new XsddForm(*w.ctx, w.hooks, w.hostWidget);
        w.form->setWindowFlag(Qt::Window);
        if (GridRegistry* grids = w.host->grids()) {
            grids->attach(w.form->lineGrid(), QStringLiteral("xsdd"));
            grids->attach(w.form->listGrid(), QStringLiteral("xsdd_list"));
        }
    }
    return w.form;
}

void installOrderWindows(WindowHost& host, AppContext& ctx,
                         std::function<QString(const QPoint&)> findCustomer, ProductChooserMaker makeChooser,
                         std::function<void(DataGrid*)> customiseLines) {
    OrderWindows& w = windows();
    // clear() only forgets the pointer; the old window stays a child of the old host widget.
    if (w.host != &host || w.hostWidget != host.hostWidget())
        w.form.clear();
    w.host = &host;
    w.hostWidget = host.hostWidget();
    w.ctx = &ctx;
    w.hooks.findCustomer = std::move(findCustomer);
    // Both are shared by every copy of the hook. chooser is a QPointer and becomes null once the
    // chooser object is destroyed, which makes the next use build a new one. made keeps the typed
    // pointer that is called.
    auto chooser = std::make_shared<QPointer<QObject>>();
    auto made = std::make_shared<ProductChooser*>(nullptr);
    w.hooks.chooseProducts = [makeChooser, made, chooser](const QString& customer,
                                                          std::function<bool(const GoodsChoice&)> take) {
        // One chooser for the order window, made on first use; it lives with the window.
        XsddForm* form = windows().form;
        if (!makeChooser || !form)
            return;
        if (!*chooser) {
            *made = makeChooser(form);
            *chooser = dynamic_cast<QObject*>(*made);
        }
        // When makeChooser gives nothing, or something that is no QObject, nothing opens, and the
        // next use tries to make one again.
        if (!*chooser || !*made)
            return;
        GoodsChoiceFunction sink(std::move(take));
        (*made)->chooseFor(QStringLiteral("xsd"), customer, sink);
    };
    const auto open = [] {
        if (XsddForm* form = orderWindow())
            Dialogs::showModal(form);
    };
    host.registerWindow(QStringLiteral("xsddForm"), open);
    // The start-page tile customises the line grid first; the toolbar button leaves it.
    host.registerWindow(QStringLiteral("B13"), [open, customiseLines] {
        if (XsddForm* form = orderWindow()) {
            if (customiseLines)
                customiseLines(form->lineGrid());
            open();
        }
    });
}
