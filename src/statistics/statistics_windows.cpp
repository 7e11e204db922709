#include "statistics/statistics_windows.h"

#include "data/app_context.h"
#include "platform/dialogs.h"
#include "platform/window_host.h"
#include "statistics/lr_form.h"
#include "statistics/tj_form.h"

void installStatisticsWindows(WindowHost& host, AppContext& ctx) {
    host.registerWindow(QStringLiteral("tj_Form"), [&host, &ctx] {
        auto* form = host.keptWindow<TjForm>(QStringLiteral("tj_Form"));
        if (!form)
            form = new TjForm(ctx, host.hostWidget());
        form->openStatement();
        Dialogs::showModal(form);
    });
    // The profit window stays open beside the others, maximised from the start.
    host.registerWindow(QStringLiteral("lrform"), [&host, &ctx] {
        auto* form = host.keptWindow<LrForm>(QStringLiteral("lrform"));
        if (!form)
            form = new LrForm(ctx, host.hostWidget());
        if (!form->isVisible() || form->isMinimized()) {
            form->setWindowState(Qt::WindowMaximized);
            form->show();
        }
        Dialogs::showModeless(form);
    });
}
