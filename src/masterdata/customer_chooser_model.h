#pragma once

#include "data/pending_rows_model.h"

// The list of the customer multi-chooser: 选择, 客户编号 and 客户名称 of the customers a search
// finds. The tick column 选择 shows as a check box and is the only thing that can change; the
// ticks are written with the next writeBack().
class CustomerChooserModel : public PendingRowsModel {
    Q_OBJECT
public:
    explicit CustomerChooserModel(Db& db, QObject* parent = nullptr);

    // Reissues the list for this search text (trimmed; empty: every customer); false when the
    // database refused it (errorText() says why).
    bool search(const QString& text);
    bool isTicked(int row) const;
    void setTicked(int row, bool ticked);

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    bool isTickColumn(const QModelIndex& index) const;
};
