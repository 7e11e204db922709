/*
 * Implements the designer's editing operations on a report document: band layout on the design
 * surface, finding objects by name or by point, inserting, moving, resizing and renaming them,
 * plus page-paper helpers. Band geometry is never stored; bandSlots recomputes it from bandOrder,
 * band heights and the caption height on every call, so slot, totalHeight, bandAt and designRect
 * follow the current document. Object rectangles are kept relative to their band's top, and design
 * coordinates add that band slot's top. Every name-based method goes through locate, a linear
 * search over all bands.
 */
#include "platform/report/designer_editor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace report {

namespace {

// Half-open overlap, so objects that only touch do not collide.
bool overlaps(const QRectF& a, const QRectF& b) {
    // The epsilon pulls each right and bottom edge in slightly, so rounding errors in computed
    // edges do not make neighbours that only touch count as overlapping.
    constexpr double eps = 1e-6;
    return a.left() < b.right() - eps && b.left() < a.right() - eps && a.top() < b.bottom() - eps &&
           b.top() < a.bottom() - eps;
}

// An object's footprint for finding free room: a line still takes a little space.
QRectF footprint(const QRectF& rect) {
    // Normalizing first turns a negative width or height positive, so the minimum below applies to
    // the true size; a 50 x 0 line becomes 50 x 0.5.
    QRectF r = rect.normalized();
    r.setWidth(std::max(r.width(), DesignEditor::kMinObjectSize));
    r.setHeight(std::max(r.height(), DesignEditor::kMinObjectSize));
    return r;
}

} // namespace

// Starts from document order and stable-sorts by the numeric kind value, so layout order is the
// BandKind value order and bands of equal kind keep their document order.
QList<int> DesignEditor::bandOrder() const {
    QList<int> order;
    for (int i = 0; i < m_doc->bands.size(); ++i)
        order.append(i);
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return int(m_doc->bands[a].kind) < int(m_doc->bands[b].kind); });
    return order;
}

// Each band takes a caption strip of m_captionMm and then its own height, with y accumulating.
// With caption 5 and bands of height 10 and 20: captionTop 0, top 5, then captionTop 15, top 20,
// so the total is 40.
QList<BandSlot> DesignEditor::bandSlots() const {
    QList<BandSlot> result;
    double y = 0;
    for (int i : bandOrder()) {
        BandSlot s;
        s.band = i;
        s.captionTop = y;
        s.top = y + m_captionMm;
        s.height = m_doc->bands[i].heightMm;
        y = s.top + s.height;
        result.append(s);
    }
    return result;
}

// Recomputes all slots on each call; an unknown band index yields a default slot with band -1 and
// top 0.
BandSlot DesignEditor::slot(int band) const {
    for (const BandSlot& s : bandSlots())
        if (s.band == band)
            return s;
    return {};
}

// The bottom of the last slot in layout order; 0 when there are no bands.
double DesignEditor::totalHeight() const {
    const QList<BandSlot> all = bandSlots();
    return all.isEmpty() ? 0 : all.last().top + all.last().height;
}

// Compares only against each slot's bottom, so a y in a band's caption, or above the first band,
// falls to that band, and anything past the last bottom falls to the last band.
int DesignEditor::bandAt(double y) const {
    const QList<BandSlot> all = bandSlots();
    if (all.isEmpty())
        return -1;
    for (const BandSlot& s : all)
        if (y < s.top + s.height)
            return s.band;
    return all.last().band;
}

// Scans in layout order, so the first master-data band in that order wins; without one it is the
// first band in layout order, which need not be index 0.
int DesignEditor::defaultBand() const {
    const QList<int> order = bandOrder();
    for (int i : order)
        if (m_doc->bands[i].kind == BandKind::MasterData)
            return i;
    return order.isEmpty() ? -1 : order.first();
}

// An empty name never matches, even an object with an empty name. The first match in band-index
// order is returned; a default Location is invalid.
DesignEditor::Location DesignEditor::locate(const QString& name) const {
    if (name.isEmpty())
        return {};
    for (int b = 0; b < m_doc->bands.size(); ++b) {
        const QList<ReportObject>& objects = m_doc->bands[b].objects;
        for (int i = 0; i < objects.size(); ++i)
            if (objects[i].name == name)
                return {b, i};
    }
    return {};
}

ReportObject* DesignEditor::object(const QString& name) {
    const Location loc = locate(name);
    return loc.valid() ? &m_doc->bands[loc.band].objects[loc.index] : nullptr;
}

const ReportObject* DesignEditor::object(const QString& name) const {
    const Location loc = locate(name);
    return loc.valid() ? &m_doc->bands[loc.band].objects[loc.index] : nullptr;
}

// The band-relative rectangle shifted down by its slot's top; it is not normalized, so a negative
// size stays as stored.
QRectF DesignEditor::designRect(const QString& name) const {
    const Location loc = locate(name);
    if (!loc.valid())
        return {};
    return m_doc->bands[loc.band].objects[loc.index].rect.translated(0, slot(loc.band).top);
}

QString DesignEditor::objectAt(QPointF design, double tolerance) const {
    // A box usually frames other objects: inside it those win, and the box is taken by its
    // border, or anywhere inside when nothing else is there.
    const QList<BandSlot> all = bandSlots();
    // Pass 0 skips hits in the inner part of a box so that objects inside it can be found; pass 1
    // drops that rule, so a click in an empty box interior still returns the box.
    for (int pass = 0; pass < 2; ++pass) {
        // Both loops run backwards, later bands in layout order and later objects in a band first,
        // so the last one in that order wins.
        for (int s = all.size() - 1; s >= 0; --s) {
            const QList<ReportObject>& objects = m_doc->bands[all[s].band].objects;
            for (int i = objects.size() - 1; i >= 0; --i) {
                const ReportObject& o = objects[i];
                const QRectF r = o.rect.normalized().translated(0, all[s].top);
                if (!r.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(design))
                    continue;
                if (pass == 0 && o.kind == ObjectKind::Box) {
                    // The border is the tolerance plus 1 mm: with tolerance 0.5, a point within
                    // 1.5 mm of the box's edge hits the box in pass 0.
                    const double border = tolerance + 1.0;
                    if (r.adjusted(border, border, -border, -border).contains(design))
                        continue;
                }
                return o.name;
            }
        }
    }
    return {};
}

// Counts up from 1 until a name is free, so gaps are reused: with the names ending in 1 and 3
// taken, the one ending in 2 is returned. Each try is a full locate scan.
QString DesignEditor::uniqueName(ObjectKind kind) const {
    const QString base = objectKindName(kind);
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (!locate(name).valid())
            return name;
    }
}

// Sizes in mm; a line starts 50 wide and 0 high, that is flat. The trailing return covers kind
// values outside the switch.
QSizeF DesignEditor::defaultSize(ObjectKind kind) {
    switch (kind) {
    case ObjectKind::Text:
        return {30, 6};
    case ObjectKind::Picture:
        return {30, 20};
    case ObjectKind::Barcode:
        return {40, 15};
    case ObjectKind::Line:
        return {50, 0};
    case ObjectKind::Box:
        return {40, 20};
    }
    return {30, 6};
}

// Candidate corners are every x in {0, each footprint's right} paired with every y in {0, each
// footprint's bottom}, tried top to bottom and then left to right; the first that fits the band
// height and the printable width and overlaps no footprint is taken.
QPointF DesignEditor::freeSpot(const Band& band, QSizeF size, bool* fits) const {
    const double width = m_doc->page.printableSize().width();
    // A page without a positive printable width sets no right limit.
    const double maxRight = width > 0 ? width : std::numeric_limits<double>::max();
    QList<QRectF> taken;
    QList<double> xs{0}, ys{0};
    double lowest = 0;
    for (const ReportObject& o : band.objects) {
        const QRectF r = footprint(o.rect);
        taken.append(r);
        xs.append(r.right());
        ys.append(r.bottom());
        lowest = std::max(lowest, r.bottom());
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    // Raised to the minimum size so that a zero-height line still reserves room.
    const QSizeF need(std::max(size.width(), kMinObjectSize), std::max(size.height(), kMinObjectSize));
    for (double y : ys) {
        // ys is sorted, so once one row is too low every later one is too; the 1e-6 lets an exact
        // fit pass.
        if (y + need.height() > band.heightMm + 1e-6)
            break;
        for (double x : xs) {
            const QRectF candidate(QPointF(x, y), need);
            // xs is sorted as well, so the rest of this row lies further right.
            if (candidate.right() > maxRight + 1e-6)
                break;
            const bool clash = std::any_of(taken.begin(), taken.end(),
                                           [&](const QRectF& r) { return overlaps(r, candidate); });
            if (!clash) {
                *fits = true;
                return candidate.topLeft();
            }
        }
    }
    *fits = false;
    // When nothing fits, the spot is at the left edge below the lowest footprint; insert then
    // grows the band to hold it.
    return {0, lowest};
}

// After the empty-document case adds a band, an out-of-range index falls back to defaultBand,
// which then always finds one.
QString DesignEditor::insert(ObjectKind kind, int band) {
    if (m_doc->bands.isEmpty()) {
        Band master;
        master.kind = BandKind::MasterData;
        master.name = bandKindName(BandKind::MasterData);
        master.dataset = QStringLiteral("sdbst");
        m_doc->bands.append(master);
    }
    if (band < 0 || band >= m_doc->bands.size())
        band = defaultBand();
    Band& target = m_doc->bands[band];

    QSizeF size = defaultSize(kind);
    const double width = m_doc->page.printableSize().width();
    // Objects wider than the printable width are narrowed to it: a 50 mm line on a 40 mm wide
    // printable area becomes 40 mm.
    if (width > 0 && size.width() > width)
        size.setWidth(width);
    bool fits = false;
    const QPointF at = freeSpot(target, size, &fits);
    // The band grows only when needed: a band 20 high whose lowest footprint ends at 18 grows to
    // 24 for a 6-high text placed at y 18.
    if (!fits)
        target.heightMm = std::max(target.heightMm, at.y() + std::max(size.height(), kMinObjectSize));

    ReportObject o;
    o.kind = kind;
    o.name = uniqueName(kind);
    o.rect = QRectF(at, size);
    // A text starts with its own name as content and a barcode with fixed sample data; boxes and
    // lines start with all frame sides off.
    if (kind == ObjectKind::Text)
        o.text = o.name;
    else if (kind == ObjectKind::Barcode)
        o.text = QStringLiteral("123456789012");
    if (kind == ObjectKind::Box || kind == ObjectKind::Line)
        o.frame.setAll(false);
    target.objects.append(o);
    return o.name;
}

bool DesignEditor::remove(const QString& name) {
    const Location loc = locate(name);
    if (!loc.valid())
        return false;
    m_doc->bands[loc.band].objects.removeAt(loc.index);
    return true;
}

QString DesignEditor::rename(const QString& name, const QString& newName) {
    ReportObject* o = object(name);
    if (!o)
        return QStringLiteral("找不到对象“%1”").arg(name);
    // Trimmed before comparing, so a name that differs only by surrounding spaces counts as
    // unchanged; the returned messages go to the user as they are.
    const QString wanted = newName.trimmed();
    if (wanted.isEmpty())
        return QStringLiteral("名称不能为空");
    if (wanted == name)
        return {};
    // Checked after the unchanged case, so keeping its own name is not reported as a clash.
    if (locate(wanted).valid())
        return QStringLiteral("名称已被使用");
    o->name = wanted;
    return {};
}

// Moves, rather than shrinks, the rectangle back into the band's non-negative area, then enforces
// the minimum size; lines need it in one direction only, so a 0.2 x 0 line becomes 0.5 x 0 while a
// 30 x 0 line stays flat.
QRectF DesignEditor::normalized(const ReportObject& object, QRectF rect) const {
    rect = rect.normalized();
    if (rect.left() < 0)
        rect.moveLeft(0);
    if (rect.top() < 0)
        rect.moveTop(0);
    if (object.kind == ObjectKind::Line) {
        // A line runs along one side of its rectangle; it may be flat but not a point.
        if (rect.width() < kMinObjectSize && rect.height() < kMinObjectSize)
            rect.setWidth(kMinObjectSize);
    } else {
        rect.setWidth(std::max(rect.width(), kMinObjectSize));
        rect.setHeight(std::max(rect.height(), kMinObjectSize));
    }
    return rect;
}

void DesignEditor::moveTo(const QString& name, QPointF designTopLeft, bool snapToGrid) {
    const Location loc = locate(name);
    if (!loc.valid())
        return;
    // The band is chosen from the unsnapped design y, and the local y is relative to that band's
    // slot, so a drop onto a band's caption gives a negative local y that is clamped to 0 below.
    const int targetBand = bandAt(designTopLeft.y());
    QPointF local(designTopLeft.x(), designTopLeft.y() - slot(targetBand).top);
    if (snapToGrid)
        local = QPointF(snap(local.x()), snap(local.y()));
    local = QPointF(std::max(0.0, local.x()), std::max(0.0, local.y()));

    // Copied first because, when the band changes, the original is removed before the copy is
    // appended, making it the last object of the target band.
    ReportObject moved = m_doc->bands[loc.band].objects[loc.index];
    moved.rect.moveTopLeft(local);
    if (targetBand == loc.band) {
        m_doc->bands[loc.band].objects[loc.index] = moved;
    } else {
        m_doc->bands[loc.band].objects.removeAt(loc.index);
        m_doc->bands[targetBand].objects.append(moved);
    }
}

void DesignEditor::moveBy(const QString& name, double dx, double dy) {
    ReportObject* o = object(name);
    if (!o)
        return;
    // Only the top-left is kept at 0 or more; the size is unchanged and no right or bottom limit
    // applies.
    QRectF r = o->rect;
    r.translate(dx, dy);
    r.moveLeft(std::max(0.0, r.left()));
    r.moveTop(std::max(0.0, r.top()));
    o->rect = r;
}

void DesignEditor::setRect(const QString& name, const QRectF& bandRect, bool snapToGrid) {
    ReportObject* o = object(name);
    if (!o)
        return;
    QRectF r = bandRect;
    // Each edge is snapped separately, so width and height come out as differences of snapped
    // edges.
    if (snapToGrid)
        r = QRectF(QPointF(snap(r.left()), snap(r.top())), QPointF(snap(r.right()), snap(r.bottom())));
    o->rect = normalized(*o, r);
}

void DesignEditor::resizeBy(const QString& name, double dw, double dh) {
    ReportObject* o = object(name);
    if (!o)
        return;
    // Lines may shrink to 0 in one direction, other kinds stop at the minimum; the change is
    // dropped when both sides would fall below the minimum, so shrinking a 0.5 x 0 line's width by
    // 0.1 leaves it as it was.
    const double minimum = o->kind == ObjectKind::Line ? 0.0 : kMinObjectSize;
    QRectF r = o->rect.normalized();
    r.setWidth(std::max(minimum, r.width() + dw));
    r.setHeight(std::max(minimum, r.height() + dh));
    if (r.width() < kMinObjectSize && r.height() < kMinObjectSize)
        return; // a line shrunk to a point would vanish
    o->rect = r;
}

void DesignEditor::setBandHeight(int band, double heightMm, bool snapToGrid) {
    if (band < 0 || band >= m_doc->bands.size())
        return;
    // Snapped first and then floored at kMinBandHeight: 0.3 snaps to 0.5 and ends as 1.0.
    if (snapToGrid)
        heightMm = snap(heightMm);
    m_doc->bands[band].heightMm = std::max(heightMm, kMinBandHeight);
}

double DesignEditor::snap(double value, double step) {
    // Rounds to the nearest multiple of step, halves away from zero as std::round does: 1.25 with
    // step 0.5 gives 1.5.
    const double snapped = std::round(value / step) * step;
    return snapped == 0 ? 0.0 : snapped; // no -0 in the spin boxes
}

// The last entry has an invalid size and stands for a custom paper; paperIndexOf returns its index
// when nothing matches.
QList<PaperSize> standardPapers() {
    return {
        {QStringLiteral("A4 (210×297)"), QSizeF(210, 297)},
        {QStringLiteral("A5 (148×210)"), QSizeF(148, 210)},
        {QStringLiteral("241×93 三联"), QSizeF(241, 93)},
        {QStringLiteral("自定义"), QSizeF()},
    };
}

// A4 upright 210 x 297 in landscape gives width 297 and height 210.
PageSetup withPaper(PageSetup page, QSizeF uprightMm, bool landscape) {
    page.widthMm = landscape ? uprightMm.height() : uprightMm.width();
    page.heightMm = landscape ? uprightMm.width() : uprightMm.height();
    page.landscape = landscape;
    return page;
}

PageSetup withOrientation(PageSetup page, bool landscape) {
    // Swaps only on a real change, so repeating the same orientation leaves the size as it is.
    if (page.landscape != landscape)
        std::swap(page.widthMm, page.heightMm);
    page.landscape = landscape;
    return page;
}

int paperIndexOf(const PageSetup& page) {
    const QList<PaperSize> papers = standardPapers();
    // The page is turned back upright before comparing, and each side may differ by under 0.5 mm:
    // a landscape page 297.2 x 210 is upright 210 x 297.2 and matches A4.
    const QSizeF upright =
        page.landscape ? QSizeF(page.heightMm, page.widthMm) : QSizeF(page.widthMm, page.heightMm);
    for (int i = 0; i < papers.size(); ++i) {
        const QSizeF s = papers[i].sizeMm;
        if (s.isValid() && std::abs(s.width() - upright.width()) < 0.5 &&
            std::abs(s.height() - upright.height()) < 0.5)
            return i;
    }
    return papers.size() - 1;
}

} // namespace report
