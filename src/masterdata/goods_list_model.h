#pragma once

#include "data/pending_rows_model.h"

// An editable list over one goods table (cp, the material table, the price tables) as the goods
// window and its price grids hold it: the shared list-editing model, named for its users.
class GoodsListModel : public PendingRowsModel {
public:
    using PendingRowsModel::PendingRowsModel;
};
