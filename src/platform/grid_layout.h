#pragma once

#include <QList>
#include <QString>

class IniFile;

// What the user may change about one grid column, as kept in kvjxc.ini.
struct ColumnLayout {
    QString field;
    int position = 0;   // visual place, 0 = leftmost
    int width = 0;      // pixels
    int sortMarker = 0; // 0 none, 1 ascending, 2 descending
    bool visible = true;
    int dropDownRows = 0;  // rows shown by a pick list, 0 = default
    int dropDownWidth = 0; // width of a pick list, 0 = the column's width
};

struct GridLayout {
    QString gridName; // the grid's objectName, e.g. "hgrid"
    int rowHeight = 0;
    int rowLines = 1;
    QList<ColumnLayout> columns;
};

// Widths above this are junk, not a user's choice.
inline constexpr int kMaxColumnWidth = 5000;

// Writes the grid's own keys into the section: "<grid>.<field>" = "position,width,sort,visible,
// drop-down rows,drop-down width,0" per column and "<grid>.(Default)" = "row height,row lines".
// Keys of other grids sharing the section are left alone; nothing is erased.
void saveGridLayout(IniFile& ini, const QString& section, const GridLayout& layout);

// Applies what the section records for the grid named inOut.gridName onto inOut, which holds the
// designed layout. A column without a key, or with a damaged value, keeps its designed layout; a
// damaged "(Default)" leaves the whole grid as designed. Recorded positions reorder the columns
// that have keys among the places those columns hold; columns without a key keep their place.
// Returns true when something was restored.
bool restoreGridLayout(const IniFile& ini, const QString& section, GridLayout& inOut);
