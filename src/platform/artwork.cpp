/*
 * Paints the application's pictures with QPainter instead of loading image files: a start-page
 * backdrop with a sky, light circles, a road, a delivery van and parcels; a lined backdrop for
 * statistics; rounded-square tool icons carrying a glyph; and small chart thumbnails. Each
 * function builds a fresh pixmap or icon from its arguments alone, with no state shared between
 * calls. Both backgrounds fall back to 800×600 when given an empty size.
 */
#include "platform/artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace Artwork {

QPixmap startBackground(const QSize& size) {
    QPixmap pm(size.isEmpty() ? QSize(800, 600) : size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, pm.width(), pm.height());
    sky.setColorAt(0, QColor(0x1d, 0x3f, 0x72));
    sky.setColorAt(0.55, QColor(0x2f, 0x6d, 0xb0));
    sky.setColorAt(1, QColor(0x7c, 0xb6, 0xe0));
    p.fillRect(pm.rect(), sky);

    // Soft light circles.
    for (int i = 0; i < 6; ++i) {
        // Six centres step across the width at 0.15, 0.31 … 0.95, and their heights cycle through
        // 0.2, 0.31 and 0.42. At 800×600 with i=2 the centre is (376, 252) with radius 210, fading
        // from alpha 28 to nothing.
        const QPointF c(pm.width() * (0.15 + 0.16 * i), pm.height() * (0.2 + 0.11 * (i % 3)));
        QRadialGradient g(c, pm.height() * 0.35);
        g.setColorAt(0, QColor(255, 255, 255, 28));
        g.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawEllipse(c, pm.height() * 0.35, pm.height() * 0.35);
    }

    // The road.
    const qreal road = pm.height() * 0.86;
    // The road fills the bottom 14% of the picture, with its dashed line halfway down. At a height
    // of 600 the road starts at 516 and the line sits at 558.
    p.fillRect(QRectF(0, road, pm.width(), pm.height() - road), QColor(0x23, 0x2d, 0x3b, 200));
    p.setPen(QPen(QColor(255, 255, 255, 150), 3, Qt::DashLine));
    p.drawLine(QPointF(0, road + (pm.height() - road) / 2),
               QPointF(pm.width(), road + (pm.height() - road) / 2));

    // A delivery van on the right.
    const qreal s = pm.height() / 600.0;
    // s scales a van drawn for a height of 600. The body is 220×120, and the cab reaches 320*s, so
    // the van ends 40*s before the right edge and sits 150*s above the road. At a height of 1200,
    // s=2 and the van starts 720 pixels from the right.
    const QPointF o(pm.width() - 360 * s, road - 150 * s);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf4, 0xf6, 0xf8));
    p.drawRoundedRect(QRectF(o.x(), o.y(), 220 * s, 120 * s), 10 * s, 10 * s);
    p.setBrush(QColor(0xef, 0xae, 0x56));
    QPainterPath cab;
    cab.moveTo(o.x() + 225 * s, o.y() + 35 * s);
    cab.lineTo(o.x() + 290 * s, o.y() + 35 * s);
    cab.lineTo(o.x() + 320 * s, o.y() + 80 * s);
    cab.lineTo(o.x() + 320 * s, o.y() + 120 * s);
    cab.lineTo(o.x() + 225 * s, o.y() + 120 * s);
    cab.closeSubpath();
    p.drawPath(cab);
    p.setBrush(QColor(0xbf, 0xe3, 0xff));
    QPainterPath window;
    window.moveTo(o.x() + 240 * s, o.y() + 45 * s);
    window.lineTo(o.x() + 285 * s, o.y() + 45 * s);
    window.lineTo(o.x() + 305 * s, o.y() + 78 * s);
    window.lineTo(o.x() + 240 * s, o.y() + 78 * s);
    window.closeSubpath();
    p.drawPath(window);
    p.setBrush(QColor(0x1d, 0x3f, 0x72));
    // The point size never drops below 8. At a height of 300 it is int(22*0.5)=11; at 150 it would
    // be 5, so 8 is used.
    p.setFont(QFont(p.font().family(), qMax(8, int(22 * s)), QFont::Bold));
    p.setPen(QColor(0x1d, 0x3f, 0x72));
    p.drawText(QRectF(o.x(), o.y(), 220 * s, 120 * s), Qt::AlignCenter, QStringLiteral("送货单"));
    p.setPen(Qt::NoPen);
    for (qreal x : {o.x() + 55 * s, o.x() + 265 * s}) {
        p.setBrush(QColor(0x22, 0x22, 0x22));
        // The wheels are centred 125*s below the body's top, 5*s below its bottom edge, at x
        // offsets 55*s and 265*s.
        p.drawEllipse(QPointF(x, o.y() + 125 * s), 24 * s, 24 * s);
        p.setBrush(QColor(0xc8, 0xc8, 0xc8));
        p.drawEllipse(QPointF(x, o.y() + 125 * s), 10 * s, 10 * s);
    }
    // Parcels beside it.
    const QColor parcel(0xd9, 0xa4, 0x65);
    for (int i = 0; i < 3; ++i) {
        // The parcels start 130, 88 and 46 (times s) left of the van, and the middle one is raised
        // 40*s. Each is a little darker than the one before: 100, 108 and 116.
        const QRectF box(o.x() - (130 - i * 42) * s, road - (60 + (i == 1 ? 40 : 0)) * s, 50 * s, 50 * s);
        p.setBrush(parcel.darker(100 + i * 8));
        p.drawRect(box);
        p.setBrush(QColor(0xf5, 0xe6, 0xc8));
        // An 8*s wide light strip runs down the middle of each parcel as tape.
        p.drawRect(QRectF(box.center().x() - 4 * s, box.top(), 8 * s, box.height()));
    }
    return pm;
}

QPixmap statisticsBackground(const QSize& size) {
    QPixmap pm(size.isEmpty() ? QSize(800, 600) : size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(0xf7, 0xfa, 0xfd));
    g.setColorAt(1, QColor(0xdc, 0xe8, 0xf4));
    p.fillRect(pm.rect(), g);
    p.setPen(QColor(0xc9, 0xd9, 0xea));
    // A rule is drawn every 24 pixels starting at the top edge, so a height of 600 gives 25 lines.
    for (int y = 0; y < pm.height(); y += 24)
        p.drawLine(0, y, pm.width(), y);
    return pm;
}

QIcon toolIcon(const QString& glyph, const QColor& colour) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 32);
    g.setColorAt(0, colour.lighter(130));
    g.setColorAt(1, colour.darker(115));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
    QFont f = p.font();
    // Glyphs of more than one character use 13 pixels instead of 18, so that two characters fit in
    // the 32-pixel square.
    f.setPixelSize(glyph.size() > 1 ? 13 : 18);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

QPixmap chartPicture(int variant) {
    static const QColor colours[] = {QColor(0xef, 0xae, 0x56), QColor(0x68, 0xc4, 0xf0),
                                     QColor(0xa4, 0xc1, 0x3e), QColor(0xff, 0x80, 0x80),
                                     QColor(0x83, 0x7b, 0xdf)};
    // The colour comes from qAbs(variant) % 5, but the shape tests variant % 3 without qAbs. A
    // negative variant gives a remainder of 0, -1 or -2, so it always draws bars.
    const QColor c = colours[qAbs(variant) % 5];
    QPixmap pm(61, 57);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(2, 2, 56, 52), 5, 5);
    p.setPen(Qt::NoPen);
    if (variant % 3 == 1) {
        // Pie.
        p.setBrush(c);
        // Angles are in sixteenths of a degree. The first slice runs from 30° through 250°, and
        // the second adds the remaining 110°, so together they close the circle.
        p.drawPie(QRectF(12, 8, 38, 38), 30 * 16, 250 * 16);
        p.setBrush(c.lighter(150));
        p.drawPie(QRectF(12, 8, 38, 38), 280 * 16, 110 * 16);
    } else if (variant % 3 == 2) {
        // Sheet with lines.
        p.setBrush(c.lighter(160));
        p.drawRect(QRectF(12, 9, 36, 40));
        p.setPen(QPen(c.darker(130), 2));
        // The lines fall at y = 16, 23, 30, 37 and 44, inside the 40-pixel sheet.
        for (int y = 16; y < 46; y += 7)
            p.drawLine(16, y, 44, y);
    } else {
        // Bars.
        const int heights[] = {16, 28, 22, 36};
        for (int i = 0; i < 4; ++i) {
            p.setBrush(i % 2 ? c : c.darker(120));
            // The four 8-wide bars stand on y = 48 at x = 10, 21, 32 and 43, and alternate between
            // the base colour and a darker shade.
            p.drawRect(QRectF(10 + i * 11, 48 - heights[i], 8, heights[i]));
        }
    }
    return pm;
}

} // namespace Artwork
