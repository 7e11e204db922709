#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "platform/report/report_document.h"

// The prepared report: what the engine laid out, page by page, with every expression evaluated.
// Positions are in millimetres from the paper's top-left corner. Preview, printing and the
// exports draw these pages; tests assert on them.
namespace report {

struct PreparedItem {
    ObjectKind kind = ObjectKind::Text;
    QString name; // the template object's name
    BandKind band = BandKind::MasterData;
    int row = -1; // MasterData: the dataset row the item belongs to; -1 otherwise
    QRectF rect;  // millimetres on the page
    QString text; // Text: the final text; Barcode: the encoded data
    TextStyle style;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
    FrameStyle frame;
    bool printable = true; // false: shown in the preview only
    QImage picture;
    bool keepAspect = true;
    QString barcodeType;
    bool barcodeShowText = true;
    double lineWidthMm = 0.3;
    QColor fillColor;
};

struct PreparedPage {
    QSizeF sizeMm;
    QList<PreparedItem> items;
    // All items of that name on this page, in layout order.
    QList<const PreparedItem*> itemsNamed(const QString& name) const;
    const PreparedItem* firstNamed(const QString& name) const;
};

struct PreparedReport {
    QString title;
    PageSetup page;
    QList<PreparedPage> pages;
    bool isEmpty() const { return pages.isEmpty(); }
};

} // namespace report
