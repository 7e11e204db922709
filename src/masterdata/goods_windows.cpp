/*
 * Keeps one goods window per catalogue in a process-wide struct. installGoodsWindows records the
 * host and the context; goodsWindow then makes each window on first request, parented to the host
 * widget. It also attaches the window's grid to the host's grid registry under cp or sp.
 */
#include "masterdata/goods_windows.h"

#include <QPointer>

#include "data/app_context.h"
#include "masterdata/goods_form.h"
#include "platform/datagrid.h"
#include "platform/grid_registry.h"
#include "platform/window_host.h"

namespace {

struct GoodsWindows {
    WindowHost* host = nullptr;
    // The QPointer becomes null when the host widget is destroyed, after which goodsWindow returns
    // nullptr.
    QPointer<QWidget> hostWidget; // the host is gone with it
    AppContext* ctx = nullptr;
    QPointer<GoodsForm> products;
    QPointer<GoodsForm> materials;
};

GoodsWindows& windows() {
    static GoodsWindows w;
    return w;
}

} // namespace

GoodsForm* goodsWindow(GoodsKind kind) {
    GoodsWindows& w = windows();
    if (!w.hostWidget || !w.host || !w.ctx)
        return nullptr;
    QPointer<GoodsForm>& form = kind == GoodsKind::Products ? w.products : w.materials;
    // The form's QPointer also nulls when the form is destroyed, so a destroyed window is simply
    // made again here.
    if (!form) {
        form = new GoodsForm(*w.ctx, kind, w.hostWidget);
        if (GridRegistry* grids = w.host->grids())
            grids->attach(form->grid(),
                          kind == GoodsKind::Products ? QStringLiteral("cp") : QStringLiteral("sp"));
    }
    return form;
}

void installGoodsWindows(WindowHost& host, AppContext& ctx) {
    GoodsWindows& w = windows();
    // A different host forgets the windows made for the previous one, so the next goodsWindow call
    // builds them under the new host widget.
    if (w.host != &host || w.hostWidget != host.hostWidget()) {
        w.products.clear();
        w.materials.clear();
    }
    w.host = &host;
    w.hostWidget = host.hostWidget();
    w.ctx = &ctx;
    host.registerWindow(QStringLiteral("cpForm"), [] {
        if (GoodsForm* form = goodsWindow(GoodsKind::Products))
            form->openForManagement();
    });
    host.registerWindow(QStringLiteral("SpForm"), [] {
        if (GoodsForm* form = goodsWindow(GoodsKind::Materials))
            form->openForManagement();
    });
}
