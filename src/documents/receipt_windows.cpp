/*
 * Registers two launchers with the host, named SkForm and khzkForm. Each launcher reuses the
 * window the host keeps under that name, or builds one on the host widget. It then shows SkForm
 * modally and khzkForm modelessly.
 */
#include "documents/receipt_windows.h"

#include "data/app_context.h"
#include "documents/khzk_form.h"
#include "documents/sk_form.h"
#include "platform/dialogs.h"
#include "platform/window_host.h"

void installReceiptWindows(WindowHost& host, AppContext& ctx) {
    // host and ctx are captured by reference, so both must outlive every launcher registered here.
    host.registerWindow(QStringLiteral("SkForm"), [&host, &ctx] {
        auto* form = host.keptWindow<SkForm>(QStringLiteral("SkForm"));
        if (!form)
            form = new SkForm(ctx, host.hostWidget());
        Dialogs::showModal(form);
    });
    host.registerWindow(QStringLiteral("khzkForm"), [&host, &ctx] {
        auto* form = host.keptWindow<KhzkForm>(QStringLiteral("khzkForm"));
        if (!form)
            form = new KhzkForm(ctx, host.hostWidget());
        Dialogs::showModeless(form, true);
    });
}
