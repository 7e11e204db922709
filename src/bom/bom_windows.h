#pragma once

#include "bom/pf_form.h"

class Db;
class WindowHost;

// Wires the BOM window into the frame: the launcher "pfForm" (the tile 生产BOM and the toolbar
// button BOM, no right needed) shows it maximised and modal. Made on first use and kept, with
// its current product and search; its grids keep their layouts where the frame keeps layouts.
void installBomWindows(WindowHost& host, Db& db, PfFormHooks hooks);
