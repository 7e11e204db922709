#pragma once

#include <functional>

#include "masterdata/goods_choice.h"

struct AppContext;
class WindowHost;

// Opens the raw-material window as a chooser in mode "thxz" (its 选择 and 进价 columns hidden)
// for a return; the choice goes to take instead of the mode's sink. True when a row was taken.
using MaterialChooser =
    std::function<bool(const ChooserTarget& target, std::function<bool(const GoodsChoice&)> take)>;

// Wires the returns into the frame: "thForm" (送货退货) and "thdzForm" (退货对账单), each made
// on first use and shown modally. The frame has checked the user's right before.
void installReturnWindows(WindowHost& host, AppContext& ctx, MaterialChooser chooseMaterial);
