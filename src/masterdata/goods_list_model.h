#pragma once

#include "data/pending_rows_model.h"

// An editable list over one goods table (cp, the material table, the price tables) as the goods
// window and its price grids hold it: the shared list-editing model, named for its users.
class GoodsListModel : public PendingRowsModel {
    Q_OBJECT
public:
    using PendingRowsModel::PendingRowsModel;

    // A text longer than its column is refused in the cell (the server would refuse the whole
    // save, the data file would keep it): textRefused says so.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // A value was refused; the message names the column and its limit.
    void textRefused(const QString& message);
};
