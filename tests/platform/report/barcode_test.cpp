/*
 * Checks Barcode::draw, which paints a barcode of a named type into a rectangle through a QPainter
 * and returns an error text, empty on success, when the type refuses the data. Most tests draw
 * onto a white image larger than the rectangle and measure its dark pixels or their bounds with
 * fixture helpers. The last test goes through report::pageImage to show that a page's barcode item
 * is drawn the same way.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/barcode.h"
#include "platform/report/report_output.h"
#include "prepared_fixture.h"

namespace {

// The returned error text with the image it was drawn into, so a test can check both.
struct Drawn {
    QString error;
    QImage image;
};

// Draws into the middle of a white image, so ink outside the rectangle shows.
Drawn drawBarcode(const QString& type, const QString& data, bool showText,
                  const QSize& size = QSize(400, 160)) {
    Drawn d;
    // Adds a 20 pixel margin on each side; with the rectangle placed at (20, 20), any ink in the
    // margin means drawing leaked outside it.
    d.image = QImage(size + QSize(40, 40), QImage::Format_RGB32);
    d.image.fill(Qt::white);
    QPainter p(&d.image);
    // A fixed font and pixel size keep the caption's footprint the same on every run.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(16);
    p.setFont(font);
    d.error = Barcode::draw(p, QRectF(QPointF(20, 20), QSizeF(size)), type, data, showText);
    return d;
}

TEST(Barcode, ValidDataDrawsBarsInsideItsRectangle) {
    struct Case {
        const char* type;
        const char* data;
    } cases[] = {
        {"Code128", "SH201012240001"},
        {"Code39", "ABC-123"},
        {"EAN13", "690123456789"},
        {"QR", "送货单 201012240001"},
    };
    for (const Case& c : cases) {
        const Drawn d = drawBarcode(QString::fromLatin1(c.type), QString::fromUtf8(c.data), true);
        EXPECT_EQ(d.error, QString()) << c.type;
        const QRect inside(20, 20, 400, 160);
        const int dark = fixture::darkPixels(d.image, inside);
        // Ink must cover between a tenth and nine tenths of the 400 by 160 area, that is more than
        // 6,400 and fewer than 57,600 pixels, so both blank and solid output fail.
        EXPECT_GT(dark, inside.width() * inside.height() / 10) << c.type;
        EXPECT_LT(dark, inside.width() * inside.height() * 9 / 10) << c.type;
        // Counting the whole image gives the same total as counting inside, so no dark pixel lies
        // in the margin.
        EXPECT_EQ(fixture::darkPixels(d.image, d.image.rect()), dark) << c.type << ": ink outside";
    }
}

// A matrix code keeps its squares square in a wide rectangle; linear bars fill the width.
TEST(Barcode, QrStaysSquareAndLinearFillsTheWidth) {
    const QRect qr =
        fixture::inkBounds(drawBarcode(QStringLiteral("QR"), QStringLiteral("201012240001"), true).image);
    // Square within 2 pixels and centred at x 220, the middle of the rectangle's 20 to 420 span.
    EXPECT_NEAR(qr.width(), qr.height(), 2);
    EXPECT_NEAR(qr.center().x(), 220, 2);
    const QRect bars = fixture::inkBounds(
        drawBarcode(QStringLiteral("Code128"), QStringLiteral("201012240001"), false).image);
    // At least 380 of the 400 pixel width, and nearly all 160 of the height.
    EXPECT_GE(bars.width(), 380);
    EXPECT_GE(bars.height(), 155); // no text: the bars take the whole height
}

TEST(Barcode, RefusedDataSaysWhyInChinese) {
    struct Case {
        const char* type;
        const char* data;
    } cases[] = {
        {"EAN13", "69012A456789"},
        {"EAN13", "69012345678901234"},
        {"Code39", "小写abc"},
        {"Datamatrix", "123"},
    };
    for (const Case& c : cases) {
        const Drawn d = drawBarcode(QString::fromLatin1(c.type), QString::fromUtf8(c.data), true);
        EXPECT_FALSE(d.error.isEmpty()) << c.type << " " << c.data;
        // Each refusal (a letter in EAN13, too many EAN13 digits, lower case and Chinese in
        // Code39, and Datamatrix with 123) must give a message containing 条码.
        EXPECT_TRUE(d.error.contains(QStringLiteral("条码"))) << d.error.toStdString();
    }
}

// On a page, a barcode item goes through the same drawing, its caption in the item's font.
TEST(Barcode, DrawnOnAPage) {
    report::PreparedPage page;
    page.sizeMm = QSizeF(80, 30);
    report::PreparedItem item;
    item.kind = report::ObjectKind::Barcode;
    item.rect = QRectF(5, 5, 70, 20);
    item.text = QStringLiteral("201012240001");
    item.barcodeType = QStringLiteral("Code128");
    page.items.append(item);
    // The expected rectangle below implies 8 pixels per millimetre: the item's 5 to 75 by 5 to 25
    // mm becomes 40 to 600 by 40 to 200 pixels.
    const QImage image = report::pageImage(page, 8, report::OutputPurpose::Print);
    const QRect ink = fixture::inkBounds(image);
    EXPECT_TRUE(QRect(40, 40, 560, 160).contains(ink))
        << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    // More than 500 of the 560 pixel item width, so the bars fill most of the item.
    EXPECT_GT(ink.width(), 500);
}

} // namespace
