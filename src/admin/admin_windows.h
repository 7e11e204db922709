#pragma once

struct AppContext;
class WindowHost;

// The user window epassForm (modeless, made once and kept), opened by the launchers of
// "epassForm".
void installUserWindows(WindowHost& host, AppContext& ctx);

// The interface settings window setlm_Form (modal), opened by the launchers of "setlm_Form";
// and the customisation of the governed grids of windows made later in the run, as each one's
// grid joins the kept layouts.
void installInterfaceWindows(WindowHost& host, AppContext& ctx);
