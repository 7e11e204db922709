/*
 * Turns prepared report pages into drawings and files. renderPage walks a page's items in list
 * order, scales each millimetre rectangle into device units with dotsPerMm and hands it to a
 * drawing helper chosen by the item's kind; pageImage runs renderPage on a white image. exportPdf
 * draws every page straight onto a PDF painter, and exportImages saves one pageImage per page;
 * both use OutputPurpose::Print and write through QSaveFile, so the target is replaced only when
 * commit succeeds. exportXlsx instead groups text items into a grid by their positions, and
 * findText walks all items in page order for the preview's search.
 */
#include "platform/report/report_output.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintDevice>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/barcode.h"
#include "platform/sheets.h"

namespace report {

namespace {

const QString kPrintFont = QStringLiteral("WenQuanYi Micro Hei");
// One point is 1/72 inch and an inch is 25.4 mm, so 10 pt is about 3.53 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;
constexpr double kTextInsetMm = 0.5; // keeps text off its frame lines

// The font at its physical size on this device. The size goes through the device's own
// resolution, so a 10 pt text measures 10 pt on paper, in the PDF and in the preview alike, with
// fractional pixel sizes where the device is coarse.
QFont fontFor(const TextStyle& style, const QPainter& painter, double dotsPerMm) {
    // The family list is the item's own family first, then kPrintFont, which is appended only if
    // the item did not already name it.
    QFont font;
    // Glyphs the item's family lacks come from WenQuanYi Micro Hei, never from a font whose PDF
    // text extracts as other code points.
    QStringList families;
    if (!style.family.isEmpty())
        families << style.family;
    if (!families.contains(kPrintFont))
        families << kPrintFont;
    font.setFamilies(families);
    // The size is first turned into device pixels and then back into points at the device's
    // logical DPI. For example, 10 pt on the 300 dpi PDF gives 10 × 0.3528 × 11.81 ≈ 41.7 pixels,
    // and 41.7 × 72 / 300 = 10 pt again. The 0.5 floor keeps a zero or negative size usable.
    const double pixels = std::max(0.5, style.pointSize) * kMmPerPoint * dotsPerMm;
    // Without a device or a positive DPI the size falls back to whole pixels, never below 1.
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    if (dpi > 0)
        font.setPointSizeF(pixels * 72.0 / dpi);
    else
        font.setPixelSize(std::max(1, int(std::lround(pixels))));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Every coordinate is only multiplied and never offset, so the page's (0,0) stays the device's
// (0,0).
QRectF toDevice(const QRectF& mm, double dotsPerMm) {
    return QRectF(mm.x() * dotsPerMm, mm.y() * dotsPerMm, mm.width() * dotsPerMm, mm.height() * dotsPerMm);
}

QPen penFor(const QColor& color, double widthMm, double dotsPerMm) {
    // An unset (invalid) colour draws in black, and a negative width is clamped to zero.
    QPen pen(color.isValid() ? color : QColor(Qt::black));
    pen.setWidthF(std::max(0.0, widthMm) * dotsPerMm);
    // Square caps and mitre joins let two frame sides meeting at a corner fill that corner instead
    // of leaving a notch.
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void drawFrame(QPainter& painter, const QRectF& r, const FrameStyle& frame, double dotsPerMm) {
    // Nothing is drawn when frame.any() is false or the width is not positive, so the pen never
    // gets a zero width here.
    if (!frame.any() || frame.widthMm <= 0)
        return;
    painter.setPen(penFor(frame.color, frame.widthMm, dotsPerMm));
    painter.setBrush(Qt::NoBrush);
    if (frame.top)
        painter.drawLine(r.topLeft(), r.topRight());
    if (frame.bottom)
        painter.drawLine(r.bottomLeft(), r.bottomRight());
    if (frame.left)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (frame.right)
        painter.drawLine(r.topRight(), r.bottomRight());
}

void drawText(QPainter& painter, const PreparedItem& item, const QRectF& r, double dotsPerMm) {
    if (!item.text.isEmpty()) {
        painter.setFont(fontFor(item.style, painter, dotsPerMm));
        painter.setPen(item.style.color.isValid() ? item.style.color : QColor(Qt::black));
        // The inset is capped at a quarter of the width, so narrow items keep at least half their
        // width. At 300 dpi the inset is 5.9 dots, but a 16-dot-wide item gets 4. Only the left
        // and right sides are inset.
        const double inset = std::min(kTextInsetMm * dotsPerMm, r.width() / 4);
        const QRectF inner = r.adjusted(inset, 0, -inset, 0);
        // An axis the item leaves unset gets a default: left alignment horizontally and centring
        // vertically.
        int flags = int(item.alignment);
        if (!(flags & Qt::AlignHorizontal_Mask))
            flags |= Qt::AlignLeft;
        if (!(flags & Qt::AlignVertical_Mask))
            flags |= Qt::AlignVCenter;
        if (item.wordWrap)
            flags |= Qt::TextWordWrap;
        painter.drawText(inner, flags, item.text);
    }
    // The frame is drawn after the text, so its lines lie on top. It is drawn even when the text
    // is empty.
    drawFrame(painter, r, item.frame, dotsPerMm);
}

void drawPicture(QPainter& painter, const PreparedItem& item, const QRectF& r, double dotsPerMm) {
    if (!item.picture.isNull() && r.width() > 0 && r.height() > 0) {
        QRectF target = r;
        if (item.keepAspect) {
            // With keepAspect the image is scaled to fit inside the rectangle and centred. For
            // example, a 200×100 image in a 100×100 rectangle becomes 100×50, placed 25 units down
            // from the top.
            const QSizeF fitted = QSizeF(item.picture.size()).scaled(r.size(), Qt::KeepAspectRatio);
            target = QRectF(QPointF(r.left() + (r.width() - fitted.width()) / 2,
                                    r.top() + (r.height() - fitted.height()) / 2),
                            fitted);
        }
        painter.drawImage(target, item.picture);
    }
    // Like the text, the frame is drawn over the picture, and also when there is no picture.
    drawFrame(painter, r, item.frame, dotsPerMm);
}

void drawBarcode(QPainter& painter, const PreparedItem& item, const QRectF& r, double dotsPerMm) {
    // The painter's font comes from the item's style before the barcode call, which receives the
    // show-text flag.
    painter.setFont(fontFor(item.style, painter, dotsPerMm));
    Barcode::draw(painter, r, item.barcodeType, item.text, item.barcodeShowText);
    drawFrame(painter, r, item.frame, dotsPerMm);
}

// A box draws its outline in the frame colour with its own line width.
void drawBox(QPainter& painter, const PreparedItem& item, const QRectF& r, double dotsPerMm) {
    // The fill comes first so the outline is drawn over it; a zero line width leaves only the
    // fill.
    if (item.fillColor.isValid())
        painter.fillRect(r, item.fillColor);
    if (item.lineWidthMm > 0) {
        painter.setPen(penFor(item.frame.color, item.lineWidthMm, dotsPerMm));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
    }
}

bool shown(const PreparedItem& item, OutputPurpose purpose) {
    // The preview shows every item, while print and export keep only printable ones.
    return purpose == OutputPurpose::Screen || item.printable;
}

QSizeF pageSizeOf(const PreparedReport& report, const PreparedPage& page) {
    // A page's own size is used only when both sides are positive; otherwise the report's default
    // paper applies.
    if (page.sizeMm.width() > 0 && page.sizeMm.height() > 0)
        return page.sizeMm;
    return QSizeF(report.page.widthMm, report.page.heightMm);
}

// A page layout of the given paper in millimetres: a wide page is the portrait size turned.
QPageLayout layoutFor(const QSizeF& mm) {
    // A 297×210 mm page is wide, so it becomes a 210×297 portrait size turned to Landscape. Zero
    // margins keep the device's origin on the paper's corner, which renderPage relies on.
    const bool wide = mm.width() > mm.height();
    const QSizeF portrait = wide ? mm.transposed() : mm;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

QString noPages() {
    return QStringLiteral("报表没有页面，没有可导出的内容。");
}

QString saveError(const QSaveFile& file) {
    return QStringLiteral("无法写入文件 %1：%2").arg(file.fileName(), file.errorString());
}

} // namespace

void renderPage(const PreparedPage& page, QPainter& painter, double dotsPerMm, OutputPurpose purpose) {
    // The outer save/restore hands the caller's painter back unchanged. The inner one, around each
    // item, stops one item's pen, brush or font from leaking into the next. Items later in the
    // list paint over earlier ones.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const PreparedItem& item : page.items) {
        if (!shown(item, purpose))
            continue;
        const QRectF r = toDevice(item.rect, dotsPerMm);
        painter.save();
        switch (item.kind) {
        case ObjectKind::Text:
            drawText(painter, item, r, dotsPerMm);
            break;
        case ObjectKind::Picture:
            drawPicture(painter, item, r, dotsPerMm);
            break;
        case ObjectKind::Barcode:
            drawBarcode(painter, item, r, dotsPerMm);
            break;
        case ObjectKind::Line:
            if (item.lineWidthMm > 0) {
                painter.setPen(
                    penFor(item.frame.color, item.lineWidthMm, dotsPerMm)); // lines draw in the frame colour
                // A line runs from its rectangle's top-left to its bottom-right corner, so a
                // horizontal line is a rectangle of zero height.
                painter.drawLine(r.topLeft(), r.bottomRight());
            }
            break;
        case ObjectKind::Box:
            drawBox(painter, item, r, dotsPerMm);
            break;
        }
        painter.restore();
    }
    painter.restore();
}

QImage pageImage(const PreparedPage& page, double dotsPerMm, OutputPurpose purpose) {
    // This helper falls back to 210×297 mm itself rather than to the report's paper, so callers
    // fill sizeMm through their own fallback first.
    const QSizeF mm = page.sizeMm.isValid() && !page.sizeMm.isEmpty() ? page.sizeMm : QSizeF(210, 297);
    // For example, 210 mm at 150 dpi (5.906 dots/mm) gives 1240 pixels; each side is at least 1.
    const QSize px(std::max(1, int(std::lround(mm.width() * dotsPerMm))),
                   std::max(1, int(std::lround(mm.height() * dotsPerMm))));
    QImage image(px, QImage::Format_RGB32);
    // The image knows its resolution, so point sizes come out right on it and in saved files.
    const int dotsPerMeter = int(std::lround(dotsPerMm * 1000));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // An RGB32 image starts with undefined pixels, so it is filled white before drawing.
    image.fill(Qt::white);
    QPainter painter(&image);
    renderPage(page, painter, dotsPerMm, purpose);
    // Ending the painter before returning releases the image it was drawing on.
    painter.end();
    return image;
}

QString exportPdf(const PreparedReport& report, const QString& path) {
    // An empty report returns the message without touching any file.
    if (report.isEmpty())
        return noPages();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return saveError(file);
    {
        // The braces end the writer and painter before commit, so the PDF is finished before the
        // save file is committed.
        QPdfWriter writer(&file);
        // The resolution is read back from the writer rather than assumed: 300 dpi gives about
        // 11.81 dots per mm.
        writer.setResolution(300);
        writer.setTitle(report.title);
        writer.setCreator(QStringLiteral("送货单"));
        // The first page's layout must be set before painter.begin. Later pages set their layout
        // before newPage, so each page can have its own size and orientation.
        writer.setPageLayout(layoutFor(pageSizeOf(report, report.pages.first())));
        const double dotsPerMm = writer.resolution() / 25.4;
        QPainter painter;
        if (!painter.begin(&writer)) {
            // Cancelling the save file leaves any existing file at the path as it was.
            file.cancelWriting();
            return QStringLiteral("无法生成 PDF 文件 %1").arg(path);
        }
        for (qsizetype i = 0; i < report.pages.size(); ++i) {
            if (i > 0) {
                writer.setPageLayout(layoutFor(pageSizeOf(report, report.pages[i])));
                writer.newPage();
            }
            renderPage(report.pages[i], painter, dotsPerMm, OutputPurpose::Print);
        }
        painter.end();
    }
    if (!file.commit())
        return saveError(file);
    return QString();
}

QString exportImages(const PreparedReport& report, const QString& path, int dpi) {
    if (report.isEmpty())
        return noPages();
    const QFileInfo info(path);
    // The suffix is compared in lower case, so ".JPG" is accepted. The error message repeats the
    // suffix as the user typed it.
    const QString suffix = info.suffix().toLower();
    QByteArray format;
    if (suffix == QLatin1String("png"))
        format = "PNG";
    else if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        format = "JPEG";
    else
        return QStringLiteral("不支持的图片格式“%1”，请使用 .png 或 .jpg。").arg(info.suffix());
    // A dpi below 1 is raised to 1; the default of 150 gives about 5.9 dots per mm.
    const double dotsPerMm = std::max(1, dpi) / 25.4;
    // completeBaseName drops only the last suffix. For "out/a.b.png", page 2 becomes
    // "out/a.b_2.png", keeping the suffix's original case.
    const QString stem = info.dir().filePath(info.completeBaseName());
    for (qsizetype i = 0; i < report.pages.size(); ++i) {
        const QString name =
            i == 0 ? path : QStringLiteral("%1_%2.%3").arg(stem).arg(i + 1).arg(info.suffix());
        // The page is copied so its fallback size can be filled in without changing the report.
        PreparedPage page = report.pages[i];
        page.sizeMm = pageSizeOf(report, page);
        const QImage image = pageImage(page, dotsPerMm, OutputPurpose::Print);
        QSaveFile file(name);
        if (!file.open(QIODevice::WriteOnly))
            return saveError(file);
        QImageWriter writer(&file, format);
        if (format == "JPEG")
            writer.setQuality(92);
        // If a later page fails, the pages already committed stay on disk.
        if (!writer.write(image)) {
            file.cancelWriting();
            return QStringLiteral("无法写入图片 %1：%2").arg(name, writer.errorString());
        }
        if (!file.commit())
            return saveError(file);
    }
    return QString();
}

QString exportXlsx(const PreparedReport& report, const QString& path) {
    if (report.isEmpty())
        return noPages();

    // Texts of all pages, one below the other: a later page's rows follow the earlier page's.
    struct Cell {
        int page;
        double top;
        double left;
        QString text;
    };
    QList<Cell> cells;
    for (qsizetype p = 0; p < report.pages.size(); ++p) {
        for (const PreparedItem& item : report.pages[p].items) {
            // Only printable text items with non-blank text become cells; pictures, barcodes,
            // lines and boxes are ignored.
            if (item.kind != ObjectKind::Text || !item.printable || item.text.trimmed().isEmpty())
                continue;
            // The page index is kept so that texts from two pages never share a row, even at the
            // same height.
            cells.append({int(p), item.rect.top(), item.rect.left(), item.text});
        }
    }
    // The sort is stable and ignores left, so texts at the same top stay in item order; that order
    // decides how texts sharing a slot are joined.
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
        if (a.page != b.page)
            return a.page < b.page;
        return a.top < b.top;
    });

    // Columns: the distinct left edges of all texts, nearly equal edges taken as one.
    constexpr double kTolerance = 1.0; // mm
    QList<double> edges;
    for (const Cell& c : cells)
        edges.append(c.left);
    // Edges are sorted, and a new column starts only more than 1 mm past the previous column's
    // start, not past the previous edge. For example, edges 10, 10.6, 11.4 and 30 give columns at
    // 10, 11.4 and 30.
    std::sort(edges.begin(), edges.end());
    QList<double> columnStarts;
    for (double e : edges)
        if (columnStarts.isEmpty() || e - columnStarts.last() > kTolerance)
            columnStarts.append(e);
    // columnOf returns the last column whose start is at most left + 1 mm. A left edge of 29.5
    // falls in the column starting at 30. An edge left of every start falls into column 0.
    auto columnOf = [&](double left) {
        qsizetype best = 0;
        for (qsizetype i = 0; i < columnStarts.size(); ++i)
            if (columnStarts[i] <= left + kTolerance)
                best = i;
        return best;
    };

    // Rows: texts whose tops lie within the tolerance of a row's first text share that row.
    QList<QStringList> rows;
    int rowPage = -1;
    double rowTop = 0;
    for (const Cell& c : cells) {
        // A new row starts on a new page or when a text's top lies more than 1.5 mm below the
        // row's first text. Measuring from the first text means a run of slightly lower texts
        // cannot stretch a row. Each row has one slot per column.
        if (rows.isEmpty() || c.page != rowPage || c.top - rowTop > kTolerance * 1.5) {
            rows.append(QStringList(columnStarts.size(), QString()));
            rowPage = c.page;
            rowTop = c.top;
        }
        QString& slot = rows.last()[columnOf(c.left)];
        // Texts that land in the same slot are joined with a space, in sorted order.
        slot = slot.isEmpty() ? c.text : slot + QLatin1Char(' ') + c.text;
    }

    Sheets::Output out;
    QString sheet = report.title;
    // Characters a worksheet name may not contain become underscores. The name is then trimmed and
    // cut to 31 characters, the limit for worksheet names. An empty result leaves the output's own
    // default name.
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    for (QChar& ch : sheet)
        if (forbidden.contains(ch))
            ch = QLatin1Char('_');
    sheet = sheet.trimmed().left(31);
    if (!sheet.isEmpty())
        out.sheetName = sheet;
    // The first row becomes the sheet header and the rest the body, so a report with a single row
    // yields a header only.
    if (!rows.isEmpty())
        out.header = rows.takeFirst();
    out.rows = rows;
    return Sheets::write(path, Sheets::Format::Xlsx, out);
}

TextHit findText(const PreparedReport& report, const QString& text, TextHit after) {
    // An empty search text never matches.
    if (text.isEmpty())
        return {};
    // Every (page, item) in order, starting just after the last hit.
    QList<TextHit> order;
    // This flat list fixes the search order: page by page, and items in list order within a page.
    for (int p = 0; p < report.pages.size(); ++p)
        for (int i = 0; i < report.pages[p].items.size(); ++i)
            order.append({p, i});
    qsizetype start = 0;
    // If `after` is not in the list (for example, an index past the end), the search starts from
    // the first item.
    if (after.found()) {
        for (qsizetype k = 0; k < order.size(); ++k)
            if (order[k].page == after.page && order[k].item == after.item) {
                start = k + 1;
                break;
            }
    }
    // Each position is visited once, wrapping past the end. The previous hit is checked last, so a
    // single match is found again. With three items and `after` at index 1, the order is 2, 0, 1.
    // An empty list skips the loop, so the modulo never divides by zero.
    for (qsizetype n = 0; n < order.size(); ++n) {
        const TextHit at = order[(start + n) % order.size()];
        const PreparedItem& item = report.pages[at.page].items[at.item];
        // Only text items are matched, and this includes items that are not printable.
        if (item.kind == ObjectKind::Text && item.text.contains(text, Qt::CaseInsensitive))
            return at;
    }
    return {};
}

} // namespace report
