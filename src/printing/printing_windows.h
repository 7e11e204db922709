#pragma once

#include "delivery/product_chooser.h"

struct AppContext;
class DeliveryEntry;
class SprnForm;
class WindowHost;

// Wires the format window into the frame: "报表设置" opens it for maintaining the formats, and
// the entry page's "打印&P" opens it for printing the note on the page (the grid layouts are
// saved first). Also builds the records page with its record editor and batch window; the
// record editor and the records page add lines through choosers made by makeChooser.
void installPrintingWindows(WindowHost& host, AppContext& ctx, DeliveryEntry* entry,
                            ProductChooserMaker makeChooser = {});

// The format window of the running program, made on first use and kept.
SprnForm* formatWindow(WindowHost& host, AppContext& ctx, DeliveryEntry* entry);
