#pragma once

#include <QList>

#include "platform/datagrid_column.h"

// The goods-line columns of a note in their designed order and widths, with the sums of 数量
// and 金额 under 合计 and two decimals for money: the entry page's working list and the record
// editor show the same lines. Titles are the field names; each window names what it must.
QList<DataGridColumn> NoteLineColumns();

// The column of that field in a list, or null.
DataGridColumn* findColumn(QList<DataGridColumn>& columns, const QString& field);
