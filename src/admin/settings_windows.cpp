#include "admin/settings_windows.h"

#include "platform/window_host.h"

XhdwForm* installSettingsWindows(WindowHost& host, AppContext& ctx, SettingsFrame frame) {
    auto* form = host.keptWindow<XhdwForm>(QStringLiteral("xhdwform"));
    if (!form)
        form = new XhdwForm(ctx, host, std::move(frame), host.hostWidget());
    host.registerWindow(QStringLiteral("xhdwform"), [form] { form->openWindow(); });
    return form;
}
