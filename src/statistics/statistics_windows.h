#pragma once

struct AppContext;
class WindowHost;

// The statistics window tj_Form (modal, made once and kept), opened by the launchers of
// "tj_Form" on the customer statement.
void installStatisticsWindows(WindowHost& host, AppContext& ctx);
