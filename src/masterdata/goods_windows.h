#pragma once

#include "masterdata/goods_catalogue.h"

struct AppContext;
class GoodsForm;
class GridRegistry;
class MainWindow;

// Wires the two goods windows into the main window: the launchers of "cpForm" (商品资料) and
// "SpForm" (原材料) prepare the window for management and show it modally. The main window has
// checked the user's right before. Each window is made on first use and kept for the life of the
// process; with a registry its grid spgrid keeps its layout in the sections "cp" and "sp".
void installGoodsWindows(MainWindow& main, AppContext& ctx, GridRegistry* grids = nullptr);

// The goods window of a catalogue, made on first use (nullptr before installGoodsWindows). Other
// windows open it as a chooser:
//     goodsWindow(GoodsKind::Materials)->chooseIn(ChooserMode::purchase, {.documentNumber = no});
GoodsForm* goodsWindow(GoodsKind kind);
