#include "masterdata/goods_windows.h"

#include <QPointer>

#include "data/app_context.h"
#include "app/grid_registry.h"
#include "app/main_window.h"
#include "masterdata/goods_form.h"
#include "platform/datagrid.h"

namespace {

struct GoodsWindows {
    QPointer<MainWindow> main;
    AppContext* ctx = nullptr;
    GridRegistry* grids = nullptr;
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
    if (!w.main || !w.ctx)
        return nullptr;
    QPointer<GoodsForm>& form = kind == GoodsKind::Products ? w.products : w.materials;
    if (!form) {
        form = new GoodsForm(*w.ctx, kind, w.main);
        form->setDeliveryEntry(w.main->entryPage());
        if (w.grids)
            w.grids->attach(form->grid(), kind == GoodsKind::Products ? QStringLiteral("cp") : QStringLiteral("sp"));
    }
    return form;
}

void installGoodsWindows(MainWindow& main, AppContext& ctx, GridRegistry* grids) {
    GoodsWindows& w = windows();
    if (w.main != &main) {
        w.products.clear();
        w.materials.clear();
    }
    w.main = &main;
    w.ctx = &ctx;
    w.grids = grids;
    main.registerWindow(QStringLiteral("cpForm"), [] {
        if (GoodsForm* form = goodsWindow(GoodsKind::Products))
            form->openForManagement();
    });
    main.registerWindow(QStringLiteral("SpForm"), [] {
        if (GoodsForm* form = goodsWindow(GoodsKind::Materials))
            form->openForManagement();
    });
}
