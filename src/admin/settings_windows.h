#pragma once

#include "admin/xhdw_form.h"

struct AppContext;
class WindowHost;

// Wires the settings window "xhdwform" into the frame: its launcher prepares the window and shows
// it maximised and modal (the frame has checked the user's right before). The window is made
// here and kept for the life of the frame; the application hands it the backup and
// initialisation actions through the returned window.
XhdwForm* installSettingsWindows(WindowHost& host, AppContext& ctx, SettingsFrame frame);
