/*
 * Checks and draws barcodes through zint. A type name is mapped to a zint symbology, the data is
 * encoded into a fresh symbol, and zint lays the symbol out as vector shapes that draw scales into
 * the caller's rectangle. check and draw share the same mapping and encode step, so check reports
 * the same refusal draw would return. Each call creates its own symbol, owned by a unique_ptr
 * whose deleter frees it, so nothing is kept between calls. Failures come back as a message, and
 * draw then writes the data as plain text for an unknown type or a refused encode.
 */
#include "platform/barcode.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <cmath>
#include <memory>
#include <numbers>
#include <zint.h>

namespace Barcode {

namespace {

// Lets unique_ptr free a zint symbol with zint's own delete call on every return path.
struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// Matches case-insensitively after trimming, so " Code128 " and "EAN-13" both resolve. An empty
// type defaults to Code 128, and 0 marks an unknown type, which both callers test for.
int symbologyFor(const QString& type) {
    const QString t = type.trimmed().toLower();
    if (t == QLatin1String("code128") || t.isEmpty())
        return BARCODE_CODE128;
    if (t == QLatin1String("code39"))
        return BARCODE_CODE39;
    if (t == QLatin1String("ean13") || t == QLatin1String("ean-13"))
        return BARCODE_EANX;
    if (t == QLatin1String("qr") || t == QLatin1String("qrcode"))
        return BARCODE_QRCODE;
    return 0;
}

// Picks a general message from the zint return code and appends zint's own error text in
// full-width brackets when there is any, so the user sees both.
QString reasonFor(int code, const char* zintText) {
    QString why;
    switch (code) {
    case ZINT_ERROR_TOO_LONG:
        why = QStringLiteral("条码数据太长或长度不符");
        break;
    case ZINT_ERROR_INVALID_DATA:
        why = QStringLiteral("条码数据含有该条码类型不允许的字符");
        break;
    case ZINT_ERROR_INVALID_CHECK:
        why = QStringLiteral("条码校验位不正确");
        break;
    default:
        why = QStringLiteral("条码无法生成");
        break;
    }
    const QString detail = QString::fromUtf8(zintText).trimmed();
    return detail.isEmpty() ? why : why + QStringLiteral("（") + detail + QStringLiteral("）");
}

// What zint could not encode still shows as text, so the printout is not silently missing it.
void drawPlain(QPainter& painter, const QRectF& rect, const QString& data) {
    painter.save();
    painter.setPen(Qt::black);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextWordWrap, data);
    painter.restore();
}

// Encodes data into symbol; returns an empty text, else why not.
QString encode(zint_symbol* symbol, int symbology, const QString& data) {
    symbol->symbology = symbology;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0; // the text is drawn below in the painter's font
    const QByteArray utf8 = data.toUtf8();
    int rc =
        ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()));
    // zint return codes below ZINT_ERROR are warnings, so the symbol is still laid out as vectors,
    // which draw scales later.
    if (rc < ZINT_ERROR)
        rc = ZBarcode_Buffer_Vector(symbol, 0);
    // A missing or zero-sized vector counts as a failure too, so draw never divides by a zero
    // width or height.
    if (rc >= ZINT_ERROR || !symbol->vector || symbol->vector->width <= 0 || symbol->vector->height <= 0)
        return reasonFor(rc, symbol->errtxt);
    return QString();
}

} // namespace

QString check(const QString& type, const QString& data) {
    const int symbology = symbologyFor(type);
    if (symbology == 0)
        return QStringLiteral("不支持的条码类型：%1").arg(type);
    if (data.isEmpty())
        return QStringLiteral("没有条码数据");
    Symbol symbol(ZBarcode_Create());
    if (!symbol)
        return QStringLiteral("条码无法生成（内存不足）");
    return encode(symbol.get(), symbology, data);
}

QString draw(QPainter& painter, const QRectF& rect, const QString& type, const QString& data, bool showText) {
    // An empty rectangle draws nothing and reports no error.
    if (rect.width() <= 0 || rect.height() <= 0)
        return QString();
    const int symbology = symbologyFor(type);
    if (symbology == 0) {
        // An unknown type still shows the data as text before the message is returned.
        drawPlain(painter, rect, data);
        return QStringLiteral("不支持的条码类型：%1").arg(type);
    }
    // Empty data returns the message without drawing anything, and so does a failed symbol
    // creation.
    if (data.isEmpty())
        return QStringLiteral("没有条码数据");

    Symbol symbol(ZBarcode_Create());
    if (!symbol)
        return QStringLiteral("条码无法生成（内存不足）");
    const QString why = encode(symbol.get(), symbology, data);
    if (!why.isEmpty()) {
        drawPlain(painter, rect, data);
        return why;
    }

    // QR codes get no caption. Linear codes use zint's human-readable text, falling back to the
    // raw data when zint leaves it empty.
    const bool matrix = symbology == BARCODE_QRCODE;
    QString caption;
    if (showText && !matrix) {
        caption = QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
        if (caption.isEmpty())
            caption = data;
    }

    painter.save();
    // Antialiasing is off so scaled bar edges stay hard instead of blurring into grey. White is
    // filled first so the gaps between bars are white whatever lies underneath.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect, Qt::white);

    // Bars get the rectangle above the text; a caption never takes more than 40 % of the height.
    QRectF barArea = rect;
    QRectF textArea;
    if (!caption.isEmpty()) {
        const QFontMetricsF fm(painter.font(), painter.device());
        // Example: a 14-pixel font in a 50-pixel rectangle gives 14 to the caption and 36 to the
        // bars; in a 20-pixel rectangle the 40 % cap gives 8 and leaves 12.
        const double textHeight = std::min(fm.height(), rect.height() * 0.4);
        barArea.setHeight(rect.height() - textHeight);
        textArea = QRectF(rect.left(), barArea.bottom(), rect.width(), textHeight);
    }

    const zint_vector* v = symbol->vector;
    // Linear codes stretch independently in both directions to fill the bar area.
    double sx = barArea.width() / v->width;
    double sy = barArea.height() / v->height;
    QPointF origin = barArea.topLeft();
    if (matrix) {
        // A matrix code must stay square: scale evenly and centre it.
        const double s = std::min(sx, sy);
        // Example: a 21 × 21 symbol in a 100 × 60 area gives s = 60 / 21 ≈ 2.86, a 60-unit square
        // shifted 20 to the right.
        sx = sy = s;
        origin += QPointF((barArea.width() - v->width * s) / 2, (barArea.height() - v->height * s) / 2);
    }

    QPainterPath dark;
    // Winding fill keeps overlapping shapes dark where they overlap, instead of cancelling out as
    // odd-even filling would.
    dark.setFillRule(Qt::WindingFill);
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next) {
        if (r->colour != -1 && r->colour != 7) // foreground and black; zint never asks for others here
            continue;
        dark.addRect(QRectF(origin.x() + r->x * sx, origin.y() + r->y * sy, r->width * sx, r->height * sy));
    }
    for (const zint_vector_hexagon* h = v->hexagons; h; h = h->next) {
        const double radius = h->diameter / 2;
        QPolygonF hex;
        for (int i = 0; i < 6; ++i) {
            // Corners every 60 degrees, starting at 30 plus the hexagon's rotation, converted to
            // radians.
            const double angle = (60.0 * i + 30.0 + h->rotation) * std::numbers::pi / 180.0;
            hex << QPointF(origin.x() + (h->x + radius * std::cos(angle)) * sx,
                           origin.y() + (h->y + radius * std::sin(angle)) * sy);
        }
        dark.addPolygon(hex);
        dark.closeSubpath();
    }
    // All dark rectangles and hexagons are filled in one call before the circles, so white circles
    // drawn next paint over them.
    painter.fillPath(dark, Qt::black);
    for (const zint_vector_circle* c = v->circles; c; c = c->next) {
        const QPointF centre(origin.x() + c->x * sx, origin.y() + c->y * sy);
        const double rx = c->diameter / 2 * sx, ry = c->diameter / 2 * sy;
        painter.setPen(Qt::NoPen);
        // A non-zero circle colour draws white and zero draws black.
        painter.setBrush(c->colour ? Qt::white : Qt::black);
        painter.drawEllipse(centre, rx, ry);
    }

    if (!caption.isEmpty()) {
        painter.setPen(Qt::black);
        // The caption sits at the top of its reserved strip, centred, in the painter's current
        // font.
        painter.drawText(textArea, Qt::AlignHCenter | Qt::AlignTop, caption);
    }
    painter.restore();
    return QString();
}

} // namespace Barcode
