/*
 * Registers the launcher "pfForm": it reuses the kept form or builds one and attaches its grids
 * under pfm and pfd, then refreshes it with open() and shows it maximised and modal.
 */
#include "bom/bom_windows.h"

#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/grid_registry.h"
#include "platform/window_host.h"

void installBomWindows(WindowHost& host, Db& db, PfFormHooks hooks) {
    host.registerWindow(QStringLiteral("pfForm"), [&host, &db, hooks] {
        auto* form = host.keptWindow<PfForm>(QStringLiteral("pfForm"));
        if (!form) {
            form = new PfForm(db, hooks, host.hostWidget());
            if (GridRegistry* grids = host.grids()) {
                grids->attach(form->productGrid(), QStringLiteral("pfm"));
                grids->attach(form->materialGrid(), QStringLiteral("pfd"));
            }
        }
        form->open();
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
        Dialogs::showModal(form);
    });
}
