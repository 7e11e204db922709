#pragma once

#include "platform/datagrid_column.h"

#include <QAbstractProxyModel>
#include <QColor>
#include <QList>
#include <QPersistentModelIndex>

#include <functional>
#include <utility>

// Sits between a window's model and its grid: one column per DataGridColumn, bound to the source
// column of the same field name (QSql* models by record field, others by horizontal header text),
// with the grid's titles, read-only flags, number display and per-row colours. Rows are the
// source's rows one to one, so a row here is a source row.
class DataGridModel : public QAbstractProxyModel {
    Q_OBJECT

public:
    explicit DataGridModel(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;

    void setColumns(const QList<DataGridColumn>& columns);
    const QList<DataGridColumn>& columns() const { return m_columns; }
    const DataGridColumn& columnAt(int column) const { return m_columns.at(column); }
    // Replaces one column's definition (title, read-only, decimals, pick list, footer …).
    void updateColumn(int column, const DataGridColumn& definition);
    int columnOf(const QString& field) const;
    // The source column a grid column shows, -1 when the source lacks the field.
    int sourceColumn(int column) const;
    // Whether a column holds numbers: it says so (decimals, sum) or the source declares it.
    bool isNumericColumn(int column) const;

    // Called with the source row; a valid colour wins over alternating row colours.
    void setRowColorFunction(std::function<QColor(int)> function);
    void refreshRowColors();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QMap<int, QVariant> itemData(const QModelIndex& index) const override;
    bool setItemData(const QModelIndex& index, const QMap<int, QVariant>& roles) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QSize span(const QModelIndex& index) const override;
    QModelIndex buddy(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Display text for a number: fixed decimals, or as it is (never in exponent form).
    static QString formatNumber(double value, int decimals);
    static bool isNumberType(const QVariant& value);

private:
    void connectSource(QAbstractItemModel* source);
    int lookUpSourceColumn(const QString& field) const;
    bool rebuildMapping();
    void remapAndNotify();
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void onHeaderDataChanged(Qt::Orientation orientation, int first, int last);
    void onLayoutAboutToBeChanged(const QList<QPersistentModelIndex>& parents,
                                  QAbstractItemModel::LayoutChangeHint hint);
    void onLayoutChanged(const QList<QPersistentModelIndex>& parents,
                         QAbstractItemModel::LayoutChangeHint hint);

    QList<DataGridColumn> m_columns;
    QList<int> m_sourceColumns;
    std::function<QColor(int)> m_rowColor;
    QList<QMetaObject::Connection> m_connections;
    // Our persistent indexes during a source layout change: a source anchor and our column.
    QList<QModelIndex> m_layoutFrom;
    QList<std::pair<QPersistentModelIndex, int>> m_layoutAnchors;
    bool m_moveAsReset = false;
    bool m_sourceResetting = false;
    bool m_inLayoutChange = false;
};
