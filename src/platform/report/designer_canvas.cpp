/*
 * Paints a DesignEditor's report layout at an adjustable zoom and edits it with the mouse and
 * keyboard. The editor owns the document and the band slots, which are vertical positions in
 * millimetres that include a caption strip above each band. Because the strip is a fixed 18 pixels
 * on screen, the canvas tells the editor its height in millimetres whenever the zoom changes.
 * Design coordinates are millimetres from the page's top-left margin, and toPixels and toDesign
 * convert them using the zoom and a 16-pixel grey border. The selection is an object name
 * (m_object) plus a band index (m_band), and refresh re-checks both after every edit. A mouse
 * press picks one drag mode (resize handle, band edge, object move, or band selection); moves
 * apply it through the editor and emit edited; release ends it.
 */
#include "platform/report/designer_canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using namespace report;

namespace {

constexpr double kOuterPx = 16;   // grey border around the page
constexpr double kCaptionPx = 18; // caption strip above each band
constexpr double kHandlePx = 7;
// Pixels per inch assumed for zoom 1, so that a millimetre on screen has a fixed size.
constexpr double kScreenDpi = 96;

QString trimmedNumber(double v) {
    return QString::number(v, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

QString bandCaption(const Band& band) {
    QString caption = bandKindName(band.kind);
    if (band.kind == BandKind::MasterData && !band.dataset.isEmpty())
        caption += QStringLiteral(": ") + band.dataset;
    return caption;
}

} // namespace

DesignerCanvas::DesignerCanvas(DesignEditor* editor, QWidget* parent) : QWidget(parent), m_editor(editor) {
    setObjectName(QStringLiteral("designCanvas"));
    setAccessibleName(QStringLiteral("报表页面"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Must come before defaultBand and refresh, since band slots depend on the caption height.
    m_editor->setCaptionHeight(kCaptionPx / pixelsPerMm());
    m_band = m_editor->defaultBand();
    refresh();
}

double DesignerCanvas::pixelsPerMm() const {
    // At zoom 1 this is 96 / 25.4, about 3.78 pixels per millimetre.
    return m_zoom * kScreenDpi / 25.4;
}

void DesignerCanvas::setZoom(double zoom) {
    // The caption stays 18 pixels on screen, so its height in millimetres shrinks as the zoom
    // grows. At zoom 2 it is 18 / 7.56, about 2.38 mm, which changes every band slot.
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    m_editor->setCaptionHeight(kCaptionPx / pixelsPerMm());
    refresh();
}

void DesignerCanvas::selectObject(const QString& name) {
    const int band = m_editor->bandOf(name);
    // A name the editor does not know clears the object selection but keeps the current band.
    const QString object = band >= 0 ? name : QString();
    const int newBand = band >= 0 ? band : m_band;
    // selectionChanged is emitted only when something actually changed.
    if (object == m_object && newBand == m_band)
        return;
    m_object = object;
    m_band = newBand;
    update();
    Q_EMIT selectionChanged();
}

void DesignerCanvas::selectBand(int band) {
    // An out-of-range index falls back to the editor's default band, not to the current one.
    if (band < 0 || band >= m_editor->document().bands.size())
        band = m_editor->defaultBand();
    if (m_object.isEmpty() && band == m_band)
        return;
    m_object.clear();
    m_band = band;
    update();
    Q_EMIT selectionChanged();
}

void DesignerCanvas::refresh() {
    // The selection may have gone with an edit elsewhere (a band removed, an object renamed).
    if (!m_object.isEmpty() && m_editor->bandOf(m_object) < 0)
        m_object.clear();
    if (!m_object.isEmpty())
        m_band = m_editor->bandOf(m_object);
    // A band index past the end (for example, after the last band was removed) falls back to the
    // default band.
    if (m_band >= m_editor->document().bands.size())
        m_band = m_editor->defaultBand();
    setMinimumSize(sizeHint());
    // The widget grows to fit the content but never shrinks below a size that a layout has already
    // given it.
    resize(std::max(width(), sizeHint().width()), std::max(height(), sizeHint().height()));
    update();
}

QSize DesignerCanvas::sizeHint() const {
    const PageSetup& page = m_editor->document().page;
    const double s = pixelsPerMm();
    const double contentMm = page.topMm + m_editor->totalHeight() + page.bottomMm;
    // The page drawn is at least the paper's height, and taller when the margins plus all bands
    // and captions exceed it.
    const double heightMm = std::max(page.heightMm, contentMm);
    return QSize(int(std::ceil(page.widthMm * s + 2 * kOuterPx)),
                 int(std::ceil(heightMm * s + 2 * kOuterPx)));
}

QPointF DesignerCanvas::toPixels(QPointF design) const {
    const PageSetup& page = m_editor->document().page;
    const double s = pixelsPerMm();
    // Example: zoom 1 with leftMm 10 puts design x = 0 at 16 + 10 × 3.78, about 53.8 pixels.
    return {kOuterPx + (page.leftMm + design.x()) * s, kOuterPx + (page.topMm + design.y()) * s};
}

QPointF DesignerCanvas::toDesign(QPointF pixels) const {
    const PageSetup& page = m_editor->document().page;
    const double s = pixelsPerMm();
    return {(pixels.x() - kOuterPx) / s - page.leftMm, (pixels.y() - kOuterPx) / s - page.topMm};
}

QRectF DesignerCanvas::pixelRect(const QString& object) const {
    const QRectF d = m_editor->designRect(object);
    // An unknown object gives an empty rectangle. A known object with a null design rectangle is
    // still mapped, to a point.
    if (d.isNull() && m_editor->bandOf(object) < 0)
        return {};
    return QRectF(toPixels(d.topLeft()), toPixels(d.bottomRight()));
}

double DesignerCanvas::bandBottomPixels(int band) const {
    const BandSlot s = m_editor->slot(band);
    return toPixels(QPointF(0, s.top + s.height)).y();
}

// Handle indexes run clockwise from the top-left corner: 0 top-left, 1 top middle, 2 top-right, 3
// right middle, 4 bottom-right, 5 bottom middle, 6 bottom-left, 7 left middle. mouseMoveEvent and
// the cursor table both depend on this order.
QList<QRectF> DesignerCanvas::handleRects(const QRectF& r) const {
    const QRectF n = r.normalized();
    const double h = kHandlePx / 2;
    const QList<QPointF> centres{n.topLeft(),     QPointF(n.center().x(), n.top()),
                                 n.topRight(),    QPointF(n.right(), n.center().y()),
                                 n.bottomRight(), QPointF(n.center().x(), n.bottom()),
                                 n.bottomLeft(),  QPointF(n.left(), n.center().y())};
    QList<QRectF> result;
    for (const QPointF& c : centres)
        result.append(QRectF(c.x() - h, c.y() - h, kHandlePx, kHandlePx));
    return result;
}

int DesignerCanvas::handleAt(QPointF pixels) const {
    if (m_object.isEmpty())
        return -1;
    const QList<QRectF> handles = handleRects(pixelRect(m_object));
    for (int i = 0; i < handles.size(); ++i)
        if (handles[i].adjusted(-1, -1, 1, 1).contains(pixels))
            return i;
    return -1;
}

int DesignerCanvas::bandEdgeAt(QPointF pixels) const {
    const PageSetup& page = m_editor->document().page;
    // Only points across the paper's width count, so the grey border never starts a band resize.
    if (pixels.x() < kOuterPx || pixels.x() > kOuterPx + page.widthMm * pixelsPerMm())
        return -1;
    for (const BandSlot& s : m_editor->bandSlots()) {
        const double y = bandBottomPixels(s.band);
        // The hit zone runs from 2 pixels above the band's lower edge to 3 below it. The first
        // band in slot order wins.
        if (pixels.y() >= y - 2 && pixels.y() <= y + 3)
            return s.band;
    }
    return -1;
}

void DesignerCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0xc8, 0xcc, 0xd2));

    const PageSetup& page = m_editor->document().page;
    const double s = pixelsPerMm();
    const QSize hint = sizeHint();
    // The sheet height comes from sizeHint, so it grows with content taller than the paper.
    const QRectF sheet(kOuterPx, kOuterPx, page.widthMm * s, hint.height() - 2 * kOuterPx);
    p.fillRect(sheet.translated(3, 3), QColor(0, 0, 0, 50));
    p.fillRect(sheet, Qt::white);

    // Margin guides.
    p.setPen(QPen(QColor(0xb0, 0xb8, 0xc4), 1, Qt::DashLine));
    const double left = kOuterPx + page.leftMm * s;
    const double right = kOuterPx + (page.widthMm - page.rightMm) * s;
    p.drawLine(QPointF(left, sheet.top()), QPointF(left, sheet.bottom()));
    p.drawLine(QPointF(right, sheet.top()), QPointF(right, sheet.bottom()));
    const double paperBottom = kOuterPx + page.heightMm * s;
    if (paperBottom < sheet.bottom() - 1) {
        // The bands are taller than the paper (captions included): mark where the paper ends.
        p.setPen(QPen(QColor(0xd0, 0x60, 0x60), 1, Qt::DotLine));
        p.drawLine(QPointF(sheet.left(), paperBottom), QPointF(sheet.right(), paperBottom));
    }

    for (const BandSlot& slot : m_editor->bandSlots())
        paintBand(p, slot);

    // The selection is painted after all bands and outside their clip, so its handles show even
    // past a band's edge.
    if (!m_object.isEmpty()) {
        const QRectF r = pixelRect(m_object).normalized();
        p.setPen(QPen(QColor(0x1e, 0x6f, 0xd9), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        p.setPen(QPen(QColor(0x1e, 0x6f, 0xd9), 1));
        p.setBrush(Qt::white);
        for (const QRectF& h : handleRects(r))
            p.drawRect(h);
    }
}

void DesignerCanvas::paintBand(QPainter& p, const BandSlot& slot) {
    const Band& band = m_editor->document().bands[slot.band];
    const PageSetup& page = m_editor->document().page;
    const double s = pixelsPerMm();
    const double pageLeft = kOuterPx;
    const double pageRight = kOuterPx + page.widthMm * s;
    const double captionTop = toPixels(QPointF(0, slot.captionTop)).y();
    const double top = toPixels(QPointF(0, slot.top)).y();
    // Slot positions are design millimetres; the caption occupies captionTop to top, and the band
    // body occupies top to bottom.
    const double bottom = toPixels(QPointF(0, slot.top + slot.height)).y();

    const bool selected = slot.band == m_band;
    const QRectF caption(pageLeft, captionTop, pageRight - pageLeft, top - captionTop);
    p.fillRect(caption, selected ? QColor(0xb9, 0xd3, 0xf3) : QColor(0xe4, 0xec, 0xf6));
    QFont f = font();
    f.setPointSizeF(9);
    f.setBold(selected);
    p.setFont(f);
    p.setPen(QColor(0x24, 0x3b, 0x5a));
    const QRectF textArea = caption.adjusted(6, 0, -6, 0);
    p.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, bandCaption(band));
    p.drawText(textArea, Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("高度 %1 mm").arg(trimmedNumber(band.heightMm)));

    // The lower edge is the handle for the band's height.
    p.setPen(QPen(QColor(0x7a, 0x9c, 0xc6), 1));
    p.drawLine(QPointF(pageLeft, bottom), QPointF(pageRight, bottom));

    p.save();
    // Objects are clipped to their band. The extra pixel keeps the lower edge line visible.
    p.setClipRect(QRectF(pageLeft, top, pageRight - pageLeft, bottom - top + 1));
    for (const ReportObject& o : band.objects) {
        // Object rectangles are stored relative to their band, so they are moved down by the
        // band's top.
        const QRectF d = o.rect.translated(0, slot.top);
        paintObject(p, o, QRectF(toPixels(d.topLeft()), toPixels(d.bottomRight())));
    }
    p.restore();
}

void DesignerCanvas::paintObject(QPainter& p, const ReportObject& o, const QRectF& raw) {
    const double s = pixelsPerMm();
    const QRectF r = raw.normalized();
    p.save();
    if (!o.visible)
        p.setOpacity(0.4);
    auto framePen = [&](double mm, const QColor& c) {
        // At least one pixel wide, and black when no colour is set. Example: 0.5 mm at zoom 1 is
        // about 1.9 pixels.
        QPen pen(c.isValid() ? c : QColor(Qt::black), std::max(1.0, mm * s));
        pen.setCapStyle(Qt::FlatCap);
        return pen;
    };
    auto drawFrame = [&](const FrameStyle& frame) {
        if (!frame.any()) {
            // Outline for finding the object; not printed.
            p.setPen(QPen(QColor(0xa8, 0xb4, 0xc4), 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            return;
        }
        p.setPen(framePen(frame.widthMm, frame.color));
        if (frame.left)
            p.drawLine(r.topLeft(), r.bottomLeft());
        if (frame.top)
            p.drawLine(r.topLeft(), r.topRight());
        if (frame.right)
            p.drawLine(r.topRight(), r.bottomRight());
        if (frame.bottom)
            p.drawLine(r.bottomLeft(), r.bottomRight());
    };

    switch (o.kind) {
    case ObjectKind::Text: {
        drawFrame(o.frame);
        QFont f(o.style.family);
        // The point size is scaled so the text's pixel height follows the zoom whatever the
        // widget's logical dpi. Example: 10 pt at zoom 1 stays 10 on a 96-dpi screen and becomes
        // about 6.7 at 144 dpi. max(1, …) avoids dividing by zero.
        f.setPointSizeF(std::max(1.0, o.style.pointSize * m_zoom * kScreenDpi / std::max(1, logicalDpiY())));
        f.setBold(o.style.bold);
        f.setItalic(o.style.italic);
        f.setUnderline(o.style.underline);
        p.setFont(f);
        p.setPen(o.style.color.isValid() ? o.style.color : QColor(Qt::black));
        // Combined with the band clip, so text is cut at both the object and the band.
        p.setClipRect(r.adjusted(0, 0, 1, 1), Qt::IntersectClip);
        // The stored alignment is passed straight to drawText as Qt alignment flags.
        int flags = int(o.alignment);
        if (o.wordWrap)
            flags |= Qt::TextWordWrap;
        p.drawText(r.adjusted(2, 0, -2, 0), flags, o.text);
        break;
    }
    case ObjectKind::Picture: {
        if (o.picture.isNull()) {
            p.fillRect(r, QColor(0xf1, 0xf3, 0xf6));
            p.setPen(QColor(0x70, 0x7a, 0x88));
            p.drawText(r, Qt::AlignCenter, QStringLiteral("图片"));
        } else {
            QSizeF size = o.picture.size();
            if (o.keepAspect)
                size.scale(r.size(), Qt::KeepAspectRatio);
            else
                size = r.size();
            QRectF target(QPointF(0, 0), size);
            target.moveCenter(r.center());
            p.drawImage(target, o.picture);
        }
        drawFrame(o.frame);
        break;
    }
    case ObjectKind::Barcode: {
        p.fillRect(r, QColor(0xf6, 0xf6, 0xf6));
        // Placeholder bars with the data below; the real symbol is drawn in the preview.
        QFont f = font();
        // The label font is 30 % of the object's height, kept between 6 and 12 pixels.
        f.setPixelSize(int(std::clamp(r.height() * 0.3, 6.0, 12.0)));
        p.setFont(f);
        const double textHeight = p.fontMetrics().height();
        const QRectF bars = r.adjusted(3, 2, -3, -2 - (o.barcodeShowText ? textHeight : 0));
        const QRectF textRect(r.left(), r.bottom() - textHeight - 1, r.width(), textHeight);
        // Seeding a linear congruential generator from the text's hash gives the same bars on
        // every repaint and different bars for different data. Bars are 1–3 pixels wide with 1–3
        // pixel gaps.
        uint seed = qHash(o.text) | 1u;
        double x = bars.left();
        // No bars are drawn when the label leaves no height for them.
        while (x < bars.right() && bars.height() > 0) {
            seed = seed * 1103515245u + 12345u;
            const double w = 1 + (seed >> 16) % 3;
            p.fillRect(QRectF(x, bars.top(), std::min(w, bars.right() - x), bars.height()), Qt::black);
            x += w + 1 + (seed >> 20) % 3;
        }
        // The data is always shown here, over the bars when the symbol prints without text.
        const QString label = o.barcodeType + QStringLiteral(": ") + o.text;
        p.fillRect(textRect, QColor(0xf6, 0xf6, 0xf6, 230));
        p.setPen(QColor(0x30, 0x30, 0x30));
        p.drawText(textRect, Qt::AlignCenter,
                   p.fontMetrics().elidedText(label, Qt::ElideRight, std::max(0, int(r.width()) - 4)));
        p.setPen(QPen(QColor(0xa8, 0xb4, 0xc4), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        break;
    }
    case ObjectKind::Line:
        p.setPen(framePen(o.lineWidthMm, o.frame.color));
        // Uses the raw rectangle so that a line drawn from bottom-left to top-right keeps its
        // direction; normalising would flip it.
        p.drawLine(raw.topLeft(), raw.bottomRight());
        break;
    case ObjectKind::Box:
        p.setPen(framePen(o.lineWidthMm, o.frame.color));
        p.setBrush(o.fillColor.isValid() ? QBrush(o.fillColor) : QBrush(Qt::NoBrush));
        p.drawRect(r);
        break;
    }
    p.restore();
}

void DesignerCanvas::updateCursor(QPointF pos) {
    // Indexed like handleRects: opposite corners share the same diagonal cursor.
    static const Qt::CursorShape handleCursors[8] = {
        Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
        Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    // Priority is handle, then band edge, then object, then arrow, matching the order
    // mousePressEvent tests. The object hit tolerance is 3 pixels, converted to millimetres.
    const int handle = handleAt(pos);
    if (handle >= 0)
        setCursor(handleCursors[handle]);
    else if (bandEdgeAt(pos) >= 0)
        setCursor(Qt::SplitVCursor);
    else if (!m_editor->objectAt(toDesign(pos), 3 / pixelsPerMm()).isEmpty())
        setCursor(Qt::SizeAllCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void DesignerCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPointF pos = event->position();
    m_pressPixels = pos;
    m_dragChanged = false;
    m_drag = Drag::None;

    // Handles are tested first, so a selected object's handle wins over a band edge or another
    // object under it.
    if (const int handle = handleAt(pos); handle >= 0) {
        m_drag = Drag::Resize;
        m_handle = handle;
        // Drags always start from the rectangle at press time in page design coordinates, and each
        // move applies the total offset from the press point.
        m_startRect = m_editor->designRect(m_object);
        return;
    }
    if (const int band = bandEdgeAt(pos); band >= 0) {
        m_drag = Drag::BandHeight;
        m_dragBand = band;
        selectBand(band);
        return;
    }
    const QString hit = m_editor->objectAt(toDesign(pos), 3 / pixelsPerMm());
    if (!hit.isEmpty()) {
        selectObject(hit);
        m_drag = Drag::Move;
        m_startRect = m_editor->designRect(hit);
        return;
    }
    // A click on empty space selects the band under the pointer and clears the object selection.
    selectBand(m_editor->bandAt(toDesign(pos).y()));
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    if (m_drag == Drag::None || !(event->buttons() & Qt::LeftButton)) {
        updateCursor(pos);
        return;
    }
    const double s = pixelsPerMm();
    // The total offset since the press, in millimetres, so rounding does not pile up over many
    // moves.
    const QPointF delta = (pos - m_pressPixels) / s;
    switch (m_drag) {
    case Drag::Move: {
        // A click that wobbles a pixel must not move anything.
        if (!m_dragChanged && (pos - m_pressPixels).manhattanLength() < 3)
            return;
        m_editor->moveTo(m_object, m_startRect.topLeft() + delta);
        // A move can carry the object into another band, which then becomes the selected band.
        m_band = m_editor->bandOf(m_object);
        break;
    }
    case Drag::Resize: {
        QRectF r = m_startRect;
        switch (m_handle) {
        case 0:
            r.setTopLeft(r.topLeft() + delta);
            break;
        case 1:
            r.setTop(r.top() + delta.y());
            break;
        case 2:
            r.setTopRight(r.topRight() + delta);
            break;
        case 3:
            r.setRight(r.right() + delta.x());
            break;
        case 4:
            r.setBottomRight(r.bottomRight() + delta);
            break;
        case 5:
            r.setBottom(r.bottom() + delta.y());
            break;
        case 6:
            r.setBottomLeft(r.bottomLeft() + delta);
            break;
        case 7:
            r.setLeft(r.left() + delta.x());
            break;
        default:
            break;
        }
        // m_startRect is in page coordinates, but setRect takes a rectangle relative to the band,
        // hence the shift by the band's top.
        const double bandTop = m_editor->slot(m_editor->bandOf(m_object)).top;
        m_editor->setRect(m_object, r.translated(0, -bandTop), true);
        break;
    }
    case Drag::BandHeight: {
        const BandSlot slot = m_editor->slot(m_dragBand);
        // The new height is the pointer's design y less the band's top. Example: a band at 40 mm
        // dragged to y = 55 mm becomes 15 mm high.
        m_editor->setBandHeight(m_dragBand, toDesign(pos).y() - slot.top);
        break;
    }
    case Drag::None:
        break;
    }
    // Once a move has passed the 3-pixel threshold, every later small move is applied too.
    m_dragChanged = true;
    refresh();
    Q_EMIT edited();
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_drag = Drag::None;
        m_handle = -1;
        m_dragBand = -1;
        updateCursor(event->position());
    }
    QWidget::mouseReleaseEvent(event);
}

void DesignerCanvas::keyPressEvent(QKeyEvent* event) {
    if (m_object.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Plain arrows move by the nudge step; with Shift they resize by the fine step instead.
    const bool fine = event->modifiers() & Qt::ShiftModifier;
    const double step = fine ? DesignEditor::kFineStep : DesignEditor::kNudge;
    double dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace: {
        // The band is kept so it stays selected after its object is removed.
        const int band = m_band;
        m_editor->remove(m_object);
        m_object.clear();
        m_band = band;
        refresh();
        Q_EMIT selectionChanged();
        Q_EMIT edited();
        return;
    }
    case Qt::Key_Left:
        dx = -step;
        break;
    case Qt::Key_Right:
        dx = step;
        break;
    case Qt::Key_Up:
        dy = -step;
        break;
    case Qt::Key_Down:
        dy = step;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (fine)
        m_editor->resizeBy(m_object, dx, dy);
    else
        m_editor->moveBy(m_object, dx, dy);
    refresh();
    Q_EMIT edited();
}
