#pragma once

#include <QSortFilterProxyModel>

// Sorts the grid's rows when a title is clicked: numbers (and texts that are numbers) by value,
// dates by date, other texts by the locale's collation, empty cells first. Rows added later go to
// the end instead of jumping to their sorted place while the user types into them.
class DataGridSortProxy : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit DataGridSortProxy(QObject* parent = nullptr);

    // Orders two cell values; also used by tests to check the ordering is consistent.
    static bool valueLessThan(const QVariant& left, const QVariant& right);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
