#pragma once

#include <functional>

#include "delivery/product_chooser.h"
#include "orders/xsdd_form.h"

class DataGrid;
class WindowHost;
struct AppContext;

// The order window, made on first use and kept (its line grid keeps its layout in section
// "xsdd", the order list in "xsdd_list"); nullptr before installOrderWindows.
XsddForm* orderWindow();

// Registers the order window for the launchers "xsddForm" (the toolbar button) and "B13" (the
// start-page tile, which first customises the line grid through customiseLines). The product
// chooser of the lines is made by makeChooser and opened in mode "xsd"; findCustomer is the
// customer finder in mode "xsd".
void installOrderWindows(WindowHost& host, AppContext& ctx,
                         std::function<QString(const QPoint&)> findCustomer, ProductChooserMaker makeChooser,
                         std::function<void(DataGrid*)> customiseLines);
