#pragma once

#include <QString>
#include <functional>

#include "delivery/product_chooser.h"

struct AppContext;
class DeliveryEntry;
class RecordsPage;
class WindowHost;

// Builds the records page into the frame's page "p3" and wires it: the format window for
// 送货单记录打印, the entry page for copies, the product chooser for added lines, the record
// editor and the batch window through the two openers, its grids into the layout file (sections
// "shd" and "cp").
void installRecordsPage(WindowHost& host, AppContext& ctx, DeliveryEntry* entry,
                        ProductChooserMaker makeChooser,
                        std::function<void(const QString& number)> openEditor,
                        std::function<void()> openBatch);

// The records page of the running program, or null before it was installed.
RecordsPage* recordsPage(WindowHost& host);
