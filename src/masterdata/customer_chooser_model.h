#pragma once

#include "masterdata/batch_table_model.h"

// The list of the customer multi-chooser: 选择, 客户编号 and 客户名称 of the customers a search
// finds. The tick column 选择 shows as a check box and is the only thing that can change.
class CustomerChooserModel : public BatchTableModel {
    Q_OBJECT
public:
    explicit CustomerChooserModel(Db& db, QObject* parent = nullptr);

    // Reissues the list for this search text (trimmed; empty: every customer).
    bool search(const QString& text);
    bool isTicked(int row) const;
    void setTicked(int row, bool ticked);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    bool isTickColumn(const QModelIndex& index) const;

    bool m_ticking = false;
};
