/*
 * Registers the settings window "xhdwform" with the window host and builds it on demand. A window
 * the host already keeps is reused, so actions are wired only on the first build.
 */
#include "admin/settings_windows.h"

#include "platform/window_host.h"

XhdwForm* settingsWindow(WindowHost& host, AppContext& ctx, const SettingsFrame& frame,
                         const SettingsActions& actions) {
    if (auto* form = host.keptWindow<XhdwForm>(QStringLiteral("xhdwform")))
        return form;
    auto* form = new XhdwForm(ctx, host, frame, host.hostWidget());
    if (actions.backupRestore)
        form->setBackupRestoreAction([form, run = actions.backupRestore] { run(form); });
    if (actions.initialise)
        form->setInitialiseAction([form, run = actions.initialise] { run(form); });
    return form;
}

void installSettingsWindows(WindowHost& host, AppContext& ctx, SettingsFrame frame, SettingsActions actions) {
    host.registerWindow(QStringLiteral("xhdwform"),
                        [host = &host, ctx = &ctx, frame = std::move(frame), actions = std::move(actions)] {
                            settingsWindow(*host, *ctx, frame, actions)->openWindow();
                        });
}
