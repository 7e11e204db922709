#pragma once

#include <functional>

#include "admin/xhdw_form.h"

struct AppContext;
class WindowHost;

// What the settings window's "备份/恢复" and "系统初始化" run, given the window as their parent;
// an empty one leaves its button disabled.
struct SettingsActions {
    std::function<void(QWidget* parent)> backupRestore;
    std::function<void(QWidget* parent)> initialise;
};

// The settings window "xhdwform": made on first use, with these actions, and kept for the life of
// the frame.
XhdwForm* settingsWindow(WindowHost& host, AppContext& ctx, const SettingsFrame& frame,
                         const SettingsActions& actions = {});

// Wires the settings window into the frame: its launcher makes the window when first used,
// prepares it and shows it maximised and modal (the frame has checked the user's right before).
void installSettingsWindows(WindowHost& host, AppContext& ctx, SettingsFrame frame,
                            SettingsActions actions = {});
