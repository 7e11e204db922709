#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "data/db.h"

// The interface customisation kept in the one row of setlm: new titles for the goods columns
// of the line grids and whether they show, new texts for the customer-detail labels. The
// rule below re-titles and filters a grid's columns from that row.
namespace InterfaceSettings {

// The goods settings in their order: each has a yes/no column of its name and a title column
// of its name followed by "s".
const QStringList& goodsSettings();
// The customer-detail settings in their order (text columns holding the labels' new names).
const QStringList& labelSettings();

// One key of a grid: a column whose title equals key is renamed from renameFrom (the new name
// when it is not empty), or always to fixedTitle; shown exactly when showFrom is true; and its
// pick list refilled from the dictionary category listFrom.
struct ColumnKey {
    QString key;
    QString renameFrom; // a text column of setlm; empty: no rename
    QString fixedTitle; // a title set whatever the settings say; empty: none
    QString showFrom;   // a yes/no column of setlm; empty: visibility left alone
    QString listFrom;   // "单位" or "颜色"; empty: no list
};

// The keys of one governed grid, in the order they are tried on each column.
struct GridRule {
    QString grid;
    QList<ColumnKey> keys;
    int resetColumns = -1; // how many leading columns get their field name back; -1: all
};

// The rule of a grid by its name (hgrid, cpgrid, xggrid, xzgrid, spgrid, shdgrid, tjgrid,
// cgingrid, xsddgrid); nullptr for any other grid.
const GridRule* ruleFor(const QString& grid);
// The grids the whole customisation applies to, in order.
QStringList interfaceGrids(); // shdgrid, hgrid, cpgrid, xggrid, xzgrid, spgrid

// A column as the rule sees it, and what the rule makes of it.
struct ColumnState {
    QString field;
    QString title;                       // the shown title
    std::optional<bool> visible;         // set: the column is shown or hidden
    std::optional<QStringList> pickList; // set: the drop-down list is replaced
};

// The column rule for one grid: every title (of the first resetColumns columns) back to the
// field name, then for each column in order each key in order, compared with the title as the
// keys before left it. dictionary gives a category's entries, sorted, nulls left out.
QList<ColumnState> ApplyColumnSettings(QList<ColumnState> columns, const GridRule& rule, const Row& settings,
                                       const std::function<QStringList(const QString&)>& dictionary);

// The customer-detail labels: each label's object name with the text it takes.
struct LabelText {
    QString label;
    QString text;
};
QList<LabelText> CustomerLabels(const Row& settings);

// The settings row (the first of setlm); an empty row when the table has none. Throws DbError.
Row ReadSettings(Db& db);
// Writes the settings row, creating it when the table is empty. values: setlm column -> value.
// Throws DbError.
void SaveSettings(Db& db, const QVariantMap& values);

} // namespace InterfaceSettings
