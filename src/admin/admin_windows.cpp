#include "admin/admin_windows.h"

#include "admin/epass_form.h"
#include "admin/interface_apply.h"
#include "admin/setlm_form.h"
#include "data/app_context.h"
#include "platform/dialogs.h"
#include "platform/grid_registry.h"
#include "platform/window_host.h"

void installUserWindows(WindowHost& host, AppContext& ctx) {
    host.registerWindow(QStringLiteral("epassForm"), [&host, &ctx] {
        auto* form = host.keptWindow<EpassForm>(QStringLiteral("epassForm"));
        if (!form)
            form = new EpassForm(ctx.db, host.hostWidget());
        // The right read at login; the edits made here do not change it.
        form->applyRight(ctx.session.right());
        Dialogs::showModeless(form);
    });
}

void installInterfaceWindows(WindowHost& host, AppContext& ctx) {
    host.registerWindow(QStringLiteral("setlm_Form"), [&host, &ctx] {
        auto* form = host.keptWindow<SetlmForm>(QStringLiteral("setlm_Form"));
        if (!form) {
            form = new SetlmForm(ctx.db, host.hostWidget());
            form->setApply([&host, &ctx] { ApplyInterfaceSettings(ctx.db, host.hostWidget()); });
        }
        form->load();
        Dialogs::showModal(form);
    });
    // The record editor and the product window are made when first opened: their grids get
    // the customisation then, after their layouts.
    if (GridRegistry* grids = host.grids())
        grids->setAttachedAfterLogin([&ctx](DataGrid* grid) {
            if (InterfaceSettings::isInterfaceGrid(grid))
                InterfaceSettings::applyTo(ctx.db, grid);
        });
}
