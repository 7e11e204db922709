#pragma once

#include "masterdata/goods_catalogue.h"

struct AppContext;
class GoodsForm;
class WindowHost;

// Wires the two goods windows into the frame: the launchers of "cpForm" (商品资料) and "SpForm"
// (原材料) prepare the window for management and show it modally. The frame has checked the
// user's right before. Each window is made on first use and kept for the life of the process;
// where the frame keeps grid layouts, its grid spgrid keeps its layout in the sections "cp" and
// "sp".
void installGoodsWindows(WindowHost& host, AppContext& ctx);

// The goods window of a catalogue, made on first use (nullptr before installGoodsWindows). Other
// windows open it as a chooser; the choice goes to the sink registered for the mode:
//     goodsWindow(GoodsKind::Materials)->chooseIn(ChooserMode::purchase, {.documentNumber = no});
GoodsForm* goodsWindow(GoodsKind kind);
