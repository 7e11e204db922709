#pragma once

#include <QSet>

#include "data/pending_rows_model.h"

// A read-only list whose tick column 选择 is this workstation's own: the ticks are held here,
// by row key, and never written to the table, so two workstations ticking at once never see or
// clear each other's ticks. They outlive a search, a reload and the closing of the window that
// owns the list; only clearTicks() or a choice taken clears them. Every other column is
// read-only.
class TickSetModel : public PendingRowsModel {
    Q_OBJECT
public:
    explicit TickSetModel(Db& db, QObject* parent = nullptr);

    bool isTicked(int row) const;
    void setTicked(int row, bool ticked);
    // Ticks the rows of these keys (shown or not).
    void tick(const QList<QVariant>& keys);
    void clearTicks();
    // The keys ticked, shown or not, in ascending order.
    QList<qint64> tickedKeys() const;
    bool hasTicks() const { return !m_ticked.isEmpty(); }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    bool isTickColumn(const QModelIndex& index) const;
    void tickedChanged();

    QSet<qint64> m_ticked;
};
