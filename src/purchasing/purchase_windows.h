#pragma once

#include <functional>

#include "purchasing/purchase_form.h"

struct AppContext;
class DataGrid;
class WindowHost;

// Wires the purchase windows into the frame: cpinForm "采购商品" (the toolbar button 采购商品 and,
// with the interface customisation of its line grid cgingrid run first, the start-page tile B5)
// and cginForm "材料入库" (B16 and the toolbar button 采购材料), the purchase statements jhdzForm
// "进货对账单" and cldzForm "材料进货对账单" (modal) and the stock alerts kcbjForm (modeless). Each window is
// made on first use and kept; its grids keep their layouts where the frame keeps layouts.
void installPurchaseWindows(WindowHost& host, AppContext& ctx, PurchaseFormHooks hooks,
                            std::function<void(DataGrid* lines)> customiseLines);

// The window of a kind, made on first use (nullptr before installPurchaseWindows).
PurchaseForm* purchaseWindow(const PurchaseKind& kind);
