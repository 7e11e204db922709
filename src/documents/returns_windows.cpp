/*
 * Registers two launchers with the host, "thForm" and "thdzForm". Each launcher reuses the window
 * the host keeps under that name, or builds one parented to the host widget, and then shows it
 * modally. The lambdas capture host and ctx by reference, so both must outlive the registrations.
 */
#include "documents/returns_windows.h"

#include "data/app_context.h"
#include "documents/th_form.h"
#include "documents/thdz_form.h"
#include "platform/dialogs.h"
#include "platform/window_host.h"

void installReturnWindows(WindowHost& host, AppContext& ctx, MaterialChooser chooseMaterial) {
    host.registerWindow(QStringLiteral("thForm"), [&host, &ctx, chooseMaterial] {
        auto* w = host.keptWindow<ThForm>(QStringLiteral("thForm"));
        if (!w)
            w = new ThForm(ctx, chooseMaterial, host.hostWidget());
        Dialogs::showModal(w);
    });
    host.registerWindow(QStringLiteral("thdzForm"), [&host, &ctx] {
        auto* w = host.keptWindow<ThdzForm>(QStringLiteral("thdzForm"));
        if (!w)
            w = new ThdzForm(ctx, host.hostWidget());
        Dialogs::showModal(w);
    });
}
