#pragma once

#include "data/pending_rows_model.h"

// An editable list over one goods table (cp, the material table, the price tables) as the goods
// window and its price grids hold it: the shared list-editing model, named for its users. A text
// longer than its column is refused in the cell (textRefused).
class GoodsListModel : public PendingRowsModel {
public:
    explicit GoodsListModel(Db& db, QObject* parent = nullptr) : PendingRowsModel(db, parent) {
        setRefusesLongTexts(true);
    }
};
