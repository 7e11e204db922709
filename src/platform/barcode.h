#pragma once

#include <QPainter>
#include <QRectF>
#include <QString>

// Barcodes drawn with zint into a rectangle of a painter.
namespace Barcode {

// Draws data as the given symbology ("Code128", "Code39", "EAN13", "QR") fitted into rect (device
// units of the painter). Returns an empty text on success, else why zint refused the data (the
// rectangle is then left with the data as plain text).
QString draw(QPainter& painter, const QRectF& rect, const QString& type, const QString& data, bool showText);

// Whether zint can encode data as the given symbology: an empty text, else why not (as draw
// would say). Empty data cannot be encoded.
QString check(const QString& type, const QString& data);

} // namespace Barcode
