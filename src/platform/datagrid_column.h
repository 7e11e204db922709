#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

// What the strip under a grid column shows.
enum class FooterKind { None, Sum, Count };

// One grid column as a window designs it. The column shows the model column whose field name
// equals `field`; a field the model lacks gives an empty, read-only column.
struct DataGridColumn {
    QString field;
    QString title; // empty: the field name
    int width = 0; // pixels; 0 = wide enough for the title
    bool visible = true;
    bool readOnly = false;
    QStringList pickList; // non-empty: edited through an editable drop-down list
    FooterKind footer = FooterKind::None;
    int decimals = -1;            // decimals shown for numbers; -1 = as they are
    Qt::Alignment alignment = {}; // empty: numbers right, text left
    int dropDownRows = 0;         // rows the pick list shows; 0 = its default
    int dropDownWidth = 0;        // width of the pick list; 0 = the column's width
    QString footerLabel;          // a fixed text in the footer under this column ("合计：")

    QString shownTitle() const { return title.isEmpty() ? field : title; }
};
