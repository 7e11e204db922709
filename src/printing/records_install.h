#pragma once

#include <QString>
#include <functional>

struct AppContext;
class GridRegistry;
class MainWindow;
class RecordsPage;

// Builds the records page into the main window's page "p3" and wires it: the format window for
// 送货单记录打印, the entry page for copies, the record editor and the batch window through the
// two openers, its grids into the layout file (sections "shd" and "cp").
void installRecordsPage(MainWindow& main, AppContext& ctx, GridRegistry* grids,
                        std::function<void(const QString& number)> openEditor, std::function<void()> openBatch);

// The records page of the running program, or null before it was installed.
RecordsPage* recordsPage(MainWindow& main);
