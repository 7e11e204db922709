#include "statistics/statistics_windows.h"

#include "data/app_context.h"
#include "platform/dialogs.h"
#include "platform/window_host.h"
#include "statistics/tj_form.h"

void installStatisticsWindows(WindowHost& host, AppContext& ctx) {
    host.registerWindow(QStringLiteral("tj_Form"), [&host, &ctx] {
        auto* form = host.keptWindow<TjForm>(QStringLiteral("tj_Form"));
        if (!form)
            form = new TjForm(ctx, host.hostWidget());
        form->openStatement();
        Dialogs::showModal(form);
    });
}
