#pragma once

struct AppContext;
class WindowHost;

// The receipts window SkForm (modal) and the customer-accounts window khzkForm (modeless), each
// made on first use and kept, opened by the launchers of those names.
void installReceiptWindows(WindowHost& host, AppContext& ctx);
