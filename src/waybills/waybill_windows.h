#pragma once

struct AppContext;
class DeliveryEntry;
class WaybillPage;
class WaybillRecordsPage;
class WindowHost;

// Gives the frame's pages "kddy" and "p6" their content and wires them: the courier window from
// the courier list's pop-up, a printed waybill into the records list, a record's courier back to
// the waybill page, the box "显示客户" to the customer panel (khpan). The customer the entry page
// holds is the receiver.
void installWaybillPages(WindowHost& host, AppContext& ctx, DeliveryEntry* entry);

// The pages of the running program, or null before they were installed.
WaybillPage* waybillPage(WindowHost& host);
WaybillRecordsPage* waybillRecordsPage(WindowHost& host);
