/*
 * Registers the purchase windows with the frame's host and keeps their shared state in one
 * function-static PurchaseWindows. installPurchaseWindows must run first: it records the host,
 * widget, context and hooks, which the registered callbacks and purchaseWindow read back when a
 * window opens. The two purchase forms and the alerts window are made on first use and kept as
 * QPointers, which turn null once their widget is destroyed. The statement windows are made anew
 * for each modal showing.
 */
#include "purchasing/purchase_windows.h"

#include <QPointer>
#include <memory>

#include "data/app_context.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/grid_registry.h"
#include "platform/window_host.h"
#include "purchasing/jhdz_form.h"
#include "purchasing/kcbj_form.h"

namespace {

struct PurchaseWindows {
    WindowHost* host = nullptr;
    // A QPointer, so a destroyed host widget reads as null and purchaseWindow then makes no form
    // under it.
    QPointer<QWidget> hostWidget;
    AppContext* ctx = nullptr;
    PurchaseFormHooks hooks;
    QPointer<PurchaseForm> purchase;
    QPointer<PurchaseForm> receipt;
    QPointer<KcbjForm> alerts;
};

PurchaseWindows& windows() {
    static PurchaseWindows w;
    return w;
}

} // namespace

PurchaseForm* purchaseWindow(const PurchaseKind& kind) {
    PurchaseWindows& w = windows();
    if (!w.hostWidget || !w.host || !w.ctx)
        return nullptr;
    // The kind is told apart by address: only the object GoodsPurchase returns maps to purchase,
    // and every other kind maps to receipt.
    QPointer<PurchaseForm>& form = &kind == &GoodsPurchase() ? w.purchase : w.receipt;
    if (!form) {
        form = new PurchaseForm(*w.ctx, kind, w.hooks, w.hostWidget);
        form->setWindowFlag(Qt::Window);
        // Grids keep their layouts only when the host has a registry; the list grid uses the
        // kind's section with _list appended.
        if (GridRegistry* grids = w.host->grids()) {
            grids->attach(form->lineGrid(), kind.layoutSection);
            grids->attach(form->listGrid(), kind.layoutSection + QStringLiteral("_list"));
        }
    }
    return form;
}

void installPurchaseWindows(WindowHost& host, AppContext& ctx, PurchaseFormHooks hooks,
                            std::function<void(DataGrid*)> customiseLines) {
    PurchaseWindows& w = windows();
    // A different host or host widget drops the pointers to the kept windows, so new ones are made
    // under the new parent; clearing a QPointer does not delete the old forms.
    if (w.host != &host || w.hostWidget != host.hostWidget()) {
        w.purchase.clear();
        w.receipt.clear();
        w.alerts.clear();
    }
    w.host = &host;
    w.hostWidget = host.hostWidget();
    w.ctx = &ctx;
    w.hooks = std::move(hooks);
    // Opening goes through purchaseWindow, so nothing shows before install or after the host
    // widget is gone.
    const auto open = [](const PurchaseKind& kind) {
        if (PurchaseForm* form = purchaseWindow(kind))
            Dialogs::showModal(form);
    };
    host.registerWindow(QStringLiteral("cpinForm"), [open] { open(GoodsPurchase()); });
    host.registerWindow(QStringLiteral("cginForm"), [open] { open(MaterialReceipt()); });
    // The start-page tile customises the line grid first; the toolbar button leaves it.
    host.registerWindow(QStringLiteral("B5"), [open, customiseLines] {
        // The customisation runs on the kept form each time the tile is used, before the form is
        // shown.
        if (PurchaseForm* form = purchaseWindow(GoodsPurchase())) {
            if (customiseLines)
                customiseLines(form->lineGrid());
            open(GoodsPurchase());
        }
    });
    // The two purchase statements, modal and made anew each time.
    const auto statement = [](const purchasing::StatementKind& kind) {
        PurchaseWindows& w = windows();
        if (!w.hostWidget || !w.ctx)
            return;
        // The unique_ptr deletes the statement window once showModal returns.
        const auto form = std::make_unique<JhdzForm>(*w.ctx, kind, w.hostWidget);
        Dialogs::showModal(form.get());
    };
    host.registerWindow(QStringLiteral("jhdzForm"), [statement] { statement(purchasing::GoodsStatement()); });
    host.registerWindow(QStringLiteral("cldzForm"),
                        [statement] { statement(purchasing::MaterialStatement()); });
    // The stock alerts stay open beside the other windows, made on first use and kept.
    host.registerWindow(QStringLiteral("kcbjForm"), [] {
        PurchaseWindows& w = windows();
        if (!w.hostWidget || !w.ctx)
            return;
        if (!w.alerts) {
            w.alerts = new KcbjForm(*w.ctx, w.hostWidget);
            w.alerts->setWindowFlag(Qt::Window);
        }
        Dialogs::showModeless(w.alerts);
    });
}
