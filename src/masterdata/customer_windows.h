#pragma once

#include <functional>

struct AppContext;
class CustForm;
class CustomerTreePanel;
class Db;
class QWidget;
class WindowHost;

// Wires the customer windows into the frame: the launchers "客户" and "客 户" open the customer
// window custForm (maximised, made on first use and kept; a second launch brings it forward),
// closing it rebuilds the customer tree, and the tree's button "导入" runs the customer import
// and then rebuilds the tree.
void installCustomerWindows(WindowHost& host, AppContext& ctx, CustomerTreePanel* tree);

// The customer window of the running program, made on first use as a window of the frame and
// kept for the life of the process; its changes rebuild the tree.
CustForm* customerWindow(WindowHost& host, AppContext& ctx, CustomerTreePanel* tree);

// The customer import as the user runs it: picks the workbook (.xlsx, .xls or .csv), asks
// beforeImport whether to go on (false abandons the import), imports with a progress dialog and
// tells the outcome ("导入客户操作成功！" or the import error). Returns false when nothing was
// imported because the user cancelled; true once the import ran, whatever its outcome.
bool runCustomerImport(Db& db, QWidget* parent, const std::function<bool()>& beforeImport = {});
