/*
 * Hand-builds PreparedReport values and inspects output for tests of the drawing and export code.
 * text and box make single items, withPages makes an empty report of a given page count and size,
 * and twoPageNote and everyKind fill such reports with ready-made content. pdfText and pdfInfo run
 * the external pdftotext and pdfinfo programs and return their standard output for the tests to
 * parse. darkPixels and inkBounds measure pixels whose grey value is below 128 in rendered images.
 */
#pragma once

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>

#include "platform/report/prepared_report.h"
#include "support/qstring_printer.h"

// Hand-made prepared reports: the output code draws pages, it does not lay them out.
namespace fixture {

// printable defaults to true; passing false makes an item that the output tests expect in the
// screen preview only.
inline report::PreparedItem text(const QString& name, const QRectF& mm, const QString& text,
                                 bool printable = true) {
    report::PreparedItem item;
    item.kind = report::ObjectKind::Text;
    item.name = name;
    item.rect = mm;
    item.text = text;
    item.printable = printable;
    return item;
}

// Only kind, name, rect, fill and printability are set, so every other property keeps its default.
inline report::PreparedItem box(const QString& name, const QRectF& mm, const QColor& fill,
                                bool printable = true) {
    report::PreparedItem item;
    item.kind = report::ObjectKind::Box;
    item.name = name;
    item.rect = mm;
    item.fillColor = fill;
    item.printable = printable;
    return item;
}

// The report's page setup and every page's sizeMm are set to the same size, A4 by default; a count
// of 0 gives a report with no pages.
inline report::PreparedReport withPages(int count, const QSizeF& sizeMm = QSizeF(210, 297)) {
    report::PreparedReport r;
    r.title = QStringLiteral("送货单");
    r.page.widthMm = sizeMm.width();
    r.page.heightMm = sizeMm.height();
    for (int i = 0; i < count; ++i) {
        report::PreparedPage page;
        page.sizeMm = sizeMm;
        r.pages.append(page);
    }
    return r;
}

// Two pages of Chinese texts, as a delivery note prints them; one text shows in the preview only.
inline report::PreparedReport twoPageNote() {
    // Two A4 pages; the PDF test reads back exactly two lines per page from them.
    report::PreparedReport r = withPages(2);
    auto& p1 = r.pages[0].items;
    p1.append(text(QStringLiteral("title"), QRectF(70, 10, 70, 10), QStringLiteral("送货单")));
    p1.last().style.pointSize = 18;
    p1.last().style.bold = true;
    p1.last().alignment = Qt::AlignCenter;
    p1.append(text(QStringLiteral("bz"), QRectF(10, 30, 60, 8), QStringLiteral("人民币")));
    p1.last().frame.setAll(true);
    // Not printable: the PDF read-back checks that this text is absent from the first page.
    p1.append(text(QStringLiteral("hint"), QRectF(10, 50, 80, 8), QStringLiteral("仅预览提示"), false));
    auto& p2 = r.pages[1].items;
    p2.append(text(QStringLiteral("gg"), QRectF(10, 20, 60, 8), QStringLiteral("长宽高")));
    p2.append(text(QStringLiteral("dxje"), QRectF(10, 40, 120, 8), QStringLiteral("壹佰零壹圆伍角整")));
    // Italic and underline check that text styles do not change the extracted characters.
    p2.last().style.italic = true;
    p2.last().style.underline = true;
    return r;
}

// One item of every kind, with alignments, a wrapped text and a frame, for looking at.
inline report::PreparedReport everyKind() {
    using report::ObjectKind;
    report::PreparedReport r = withPages(1, QSizeF(210, 140));
    auto& items = r.pages[0].items;
    // The grey box has the same rectangle as the title added after it, to serve as its background.
    items.append(box(QStringLiteral("head"), QRectF(10, 8, 190, 14), QColor(0xee, 0xee, 0xee)));
    items.append(text(QStringLiteral("title"), QRectF(10, 8, 190, 14),
                      QStringLiteral("深圳市华强五金有限公司 送货单")));
    items.last().style.pointSize = 16;
    items.last().style.bold = true;
    items.last().alignment = Qt::AlignCenter;
    const char* heads[] = {"品名", "规格", "数量", "单价", "金额"};
    // Column i spans xs[i] to xs[i] + ws[i]: 10–60, 60–110, 110–140, 140–170 and 170–200 mm, edge
    // to edge.
    const double xs[] = {10, 60, 110, 140, 170};
    const double ws[] = {50, 50, 30, 30, 30};
    for (int i = 0; i < 5; ++i) {
        items.append(text(QStringLiteral("h"), QRectF(xs[i], 26, ws[i], 7), QString::fromUtf8(heads[i])));
        items.last().frame.setAll(true);
        items.last().alignment = Qt::AlignCenter;
        items.last().style.bold = true;
    }
    // The first cell is too long for its 50 mm column, which is why only that cell turns on word
    // wrap below.
    const char* cells[] = {"不锈钢内六角螺丝（长款，适用于户外）", "M6×30", "1,000", "0.35", "350.00"};
    for (int i = 0; i < 5; ++i) {
        items.append(text(QStringLiteral("c"), QRectF(xs[i], 33, ws[i], 10), QString::fromUtf8(cells[i])));
        items.last().frame.setAll(true);
        items.last().wordWrap = i == 0;
        items.last().style.pointSize = 9;
        // Columns 2 to 4, the numeric ones, are right-aligned; the two text columns are
        // left-aligned.
        items.last().alignment = (i >= 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    items.append(text(QStringLiteral("dxje"), QRectF(10, 46, 130, 7),
                      QStringLiteral("合计人民币（大写）：叁佰伍拾圆整")));
    items.last().style.color = QColor(0xc0, 0, 0);
    items.last().style.underline = true;
    report::PreparedItem line;
    line.kind = ObjectKind::Line;
    // A zero-height rectangle makes a horizontal line, drawn 0.5 mm thick.
    line.rect = QRectF(10, 56, 190, 0);
    line.lineWidthMm = 0.5;
    items.append(line);
    // One item is reused for all barcodes: QList::append stores a copy, so changing rect, type or
    // text afterwards only affects the next append.
    report::PreparedItem code;
    code.kind = ObjectKind::Barcode;
    code.rect = QRectF(10, 62, 60, 18);
    code.text = QStringLiteral("201012240001");
    code.barcodeType = QStringLiteral("Code128");
    code.style.pointSize = 8;
    items.append(code);
    code.rect = QRectF(80, 62, 30, 18);
    code.barcodeType = QStringLiteral("QR");
    items.append(code);
    code.rect = QRectF(120, 62, 40, 18);
    code.barcodeType = QStringLiteral("EAN13");
    code.text = QStringLiteral("690123456789");
    items.append(code);
    report::PreparedItem pic;
    pic.kind = ObjectKind::Picture;
    pic.rect = QRectF(170, 62, 30, 18);
    // The image is created uninitialised and then filled right away, so its pixels are defined.
    pic.picture = QImage(40, 20, QImage::Format_RGB32);
    pic.picture.fill(QColor(0x20, 0x60, 0xc0));
    pic.frame.setAll(true);
    items.append(pic);
    items.append(text(QStringLiteral("kdr"), QRectF(10, 90, 60, 7), QStringLiteral("开单人：张三")));
    items.last().style.italic = true;
    items.append(text(QStringLiteral("shr"), QRectF(140, 90, 60, 7), QStringLiteral("收货人签字：")));
    // Only the bottom edge is framed, which draws a signing line under the caption.
    items.last().frame.bottom = true;
    items.last().alignment = Qt::AlignRight | Qt::AlignBottom;
    return r;
}

// The text of a PDF as pdftotext extracts it, pages separated by form feeds.
inline QString pdfText(const QString& pdf) {
    // Writes UTF-8 text to standard output ("-"), waiting at most 30 seconds; if the program
    // cannot start or produces nothing, the result is an empty string.
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Tests parse the "Page size" and "Page rot" lines of this output.
inline QString pdfInfo(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Pixels darker than mid-grey inside area.
inline int darkPixels(const QImage& image, const QRect& area) {
    int n = 0;
    // The area is clipped to the image first, so a rectangle partly outside counts only its
    // overlap and one fully outside gives 0.
    const QRect a = area.intersected(image.rect());
    // QRect's bottom() and right() are inclusive, hence the <= bounds.
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++n;
    return n;
}

// The smallest rectangle holding every dark pixel; null when there is none.
inline QRect inkBounds(const QImage& image) {
    // Starts as a null QRect; uniting a null rect with a pixel yields just that pixel, so the
    // first dark pixel seeds the bounds.
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                r |= QRect(x, y, 1, 1);
    return r;
}

} // namespace fixture
