#include "statistics/statistics_windows.h"

#include "data/app_context.h"
#include "platform/dialogs.h"
#include "platform/window_host.h"
#include "statistics/lr_form.h"
#include "statistics/summaries.h"
#include "statistics/tj_form.h"

namespace {

// The one statistics window, made once and kept, in the report type the launcher asks for.
TjForm* statisticsWindow(WindowHost& host, AppContext& ctx) {
    auto* form = host.keptWindow<TjForm>(QStringLiteral("tj_Form"));
    return form ? form : new TjForm(ctx, host.hostWidget());
}

} // namespace

void installStatisticsWindows(WindowHost& host, AppContext& ctx) {
    host.registerWindow(QStringLiteral("tj_Form"), [&host, &ctx] {
        TjForm* form = statisticsWindow(host, ctx);
        form->openStatement();
        Dialogs::showModal(form);
    });
    for (const summaries::ReportType& type : summaries::Types()) {
        const QString name = type.name;
        host.registerWindow(QStringLiteral("tj_Form:") + name, [&host, &ctx, name] {
            TjForm* form = statisticsWindow(host, ctx);
            form->openSummary(name);
            Dialogs::showModal(form);
        });
    }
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
