#pragma once

struct AppContext;
class GridRegistry;
class MainWindow;
class SprnForm;

// Wires the format window into the main window: "报表设置" opens it for maintaining the formats,
// and the entry page's "打印&P" opens it for printing the note on the page (the grid layouts
// are saved first).
void installPrintingWindows(MainWindow& main, AppContext& ctx, GridRegistry* grids);

// The format window of the running program, made on first use and kept.
SprnForm* formatWindow(MainWindow& main, AppContext& ctx);
