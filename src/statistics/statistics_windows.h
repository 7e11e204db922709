#pragma once

struct AppContext;
class WindowHost;

// The statistics window tj_Form (modal, made once and kept), opened by the launchers of
// "tj_Form" on the customer statement and of "tj_Form:<report type>" on each delivery summary;
// the profit window lrform (modeless, maximised, kept).
void installStatisticsWindows(WindowHost& host, AppContext& ctx);
