/*
 * Round-trip tests for the XML form of a report template. everything() builds a document whose
 * objects and bands move away from the default values. Some objects also carry fields of another
 * kind. The tests write that document with toXml(), read it back with loadXml() and compare it
 * with two helpers that check every field. Other tests check how loading handles missing
 * attributes, unknown elements and attributes, and broken input. For broken input, ReportDocument
 * is expected to keep its old content, while Report is expected to end up empty.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "platform/report/report_engine.h"
#include "report_fixture.h"
#include "support/qstring_printer.h"

using namespace report;

namespace {

// Compares every field of two objects one by one, so a failure names the exact field. SCOPED_TRACE
// adds the object's name to each failure message, which tells apart objects that share a band.
void expectSameObject(const ReportObject& a, const ReportObject& b) {
    SCOPED_TRACE(a.name.toStdString());
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.rect, b.rect);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.displayFormat, b.displayFormat);
    EXPECT_EQ(a.style.family, b.style.family);
    EXPECT_EQ(a.style.pointSize, b.style.pointSize);
    EXPECT_EQ(a.style.bold, b.style.bold);
    EXPECT_EQ(a.style.italic, b.style.italic);
    EXPECT_EQ(a.style.underline, b.style.underline);
    EXPECT_EQ(a.style.color, b.style.color);
    // The alignment flags are compared as int values rather than as flag types.
    EXPECT_EQ(int(a.alignment), int(b.alignment));
    EXPECT_EQ(a.wordWrap, b.wordWrap);
    EXPECT_EQ(a.frame.left, b.frame.left);
    EXPECT_EQ(a.frame.top, b.frame.top);
    EXPECT_EQ(a.frame.right, b.frame.right);
    EXPECT_EQ(a.frame.bottom, b.frame.bottom);
    EXPECT_EQ(a.frame.widthMm, b.frame.widthMm);
    EXPECT_EQ(a.frame.color, b.frame.color);
    EXPECT_EQ(a.visible, b.visible);
    EXPECT_EQ(a.printable, b.printable);
    // A picture counts as equal only when its nullness, its size and its pixels all match. Both
    // sides are converted to ARGB32 first, so a loader that returns another pixel format still
    // passes if the pixels are the same.
    EXPECT_EQ(a.picture.isNull(), b.picture.isNull());
    EXPECT_EQ(a.picture.size(), b.picture.size());
    EXPECT_EQ(a.picture.convertToFormat(QImage::Format_ARGB32),
              b.picture.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(a.keepAspect, b.keepAspect);
    EXPECT_EQ(a.barcodeType, b.barcodeType);
    EXPECT_EQ(a.barcodeShowText, b.barcodeShowText);
    EXPECT_EQ(a.lineWidthMm, b.lineWidthMm);
    EXPECT_EQ(a.fillColor.isValid(), b.fillColor.isValid());
    EXPECT_EQ(a.fillColor, b.fillColor);
}

// Compares the title and page setup, then each band in order together with its objects. Band order
// is part of the result, so a reader that reorders bands fails here.
void expectSameDocument(const ReportDocument& a, const ReportDocument& b) {
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.page.widthMm, b.page.widthMm);
    EXPECT_EQ(a.page.heightMm, b.page.heightMm);
    EXPECT_EQ(a.page.leftMm, b.page.leftMm);
    EXPECT_EQ(a.page.topMm, b.page.topMm);
    EXPECT_EQ(a.page.rightMm, b.page.rightMm);
    EXPECT_EQ(a.page.bottomMm, b.page.bottomMm);
    EXPECT_EQ(a.page.landscape, b.page.landscape);
    // ASSERT stops this helper before indexing past the shorter band list; the caller's test then
    // continues its own remaining checks.
    ASSERT_EQ(a.bands.size(), b.bands.size());
    for (int i = 0; i < a.bands.size(); ++i) {
        EXPECT_EQ(a.bands[i].kind, b.bands[i].kind);
        EXPECT_EQ(a.bands[i].name, b.bands[i].name);
        EXPECT_EQ(a.bands[i].heightMm, b.bands[i].heightMm);
        EXPECT_EQ(a.bands[i].dataset, b.bands[i].dataset);
        // The same guard applies per band, before the objects are compared pairwise.
        ASSERT_EQ(a.bands[i].objects.size(), b.bands[i].objects.size());
        for (int j = 0; j < a.bands[i].objects.size(); ++j)
            expectSameObject(a.bands[i].objects[j], b.bands[i].objects[j]);
    }
}

// A 24 x 12 image, so width and height cannot be swapped unnoticed. The left square is opaque, the
// top right quarter is half transparent and the rest is fully transparent, so a writer that drops
// alpha or crops the image is caught.
QImage logo() {
    QImage image(24, 12, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(0, 0, 12, 12, QColor(200, 30, 30));
    painter.fillRect(12, 0, 12, 6, QColor(30, 30, 200, 128));
    return image;
}

// Every kind of object, each with values away from the defaults, and a few that carry fields
// of another kind.
ReportDocument everything() {
    ReportDocument doc;
    // The title mixes a CR LF pair, double quotes, a tab and the characters < & >, which an XML
    // writer must escape. CJK text checks the encoding.
    doc.title = QStringLiteral("送货单(A5)\r\n\"横向\"\t<&>");
    // Fractional margins and landscape = true, so no page value equals its default.
    doc.page = PageSetup{210, 148.5, 12.5, 7, 8.25, 9, true};

    // Leading and trailing spaces, CR LF, a tab, both quote kinds and a bracketed expression must
    // all come back unchanged. An XML reader that trims or normalises whitespace would fail this.
    ReportObject t = report_fixture::text(
        QStringLiteral("gsmc"), 0.1, 2.35, 190.5, 8.2,
        QStringLiteral("  第一行\r\n第二行\t<&> \"引号\" '单' [sdbst.\"数量\"]  "), QStringLiteral("%2.3n"));
    t.style = TextStyle{QStringLiteral("Noto Sans CJK SC"), 16.5, true, true, true, QColor(10, 20, 30)};
    t.alignment = Qt::AlignRight | Qt::AlignBottom;
    t.wordWrap = true;
    // Only some frame sides are on, and the colour has alpha 100, so per-side flags and colour
    // alpha are both checked.
    t.frame = FrameStyle{true, false, true, true, 0.35, QColor(1, 2, 3, 100)};
    t.visible = false;
    t.printable = false;

    // Empty text, to check that an empty value reads back as empty and not as a missing object.
    ReportObject centred = report_fixture::text(QStringLiteral("shdno"), 0, 0, 10, 5, QString());
    centred.alignment = Qt::AlignHCenter | Qt::AlignTop;
    ReportObject justified = report_fixture::text(QStringLiteral("memo22"), 0, 0, 10, 5, QStringLiteral("x"));
    justified.alignment = Qt::AlignJustify | Qt::AlignVCenter;
    justified.picture = logo(); // a picture on a text object survives too

    ReportObject p;
    p.kind = ObjectKind::Picture;
    p.name = QStringLiteral("gsbz");
    p.rect = QRectF(150, 0, 40, 20);
    p.picture = logo();
    p.keepAspect = false;
    p.frame.setAll(true);
    p.text = QStringLiteral("图片说明");

    // A copy of the picture object with a null image, checking that "no picture" survives and is
    // not written as an empty image of another size.
    ReportObject emptyPicture = p;
    emptyPicture.name = QStringLiteral("kong");
    emptyPicture.picture = QImage();

    // The barcode also sets a style point size, a field that normally belongs to text objects.
    ReportObject bc;
    bc.kind = ObjectKind::Barcode;
    bc.name = QStringLiteral("shdbc");
    bc.rect = QRectF(100, 5, 60, 15);
    bc.text = QStringLiteral("[xhbdbst.\"送货单号\"]");
    bc.barcodeType = QStringLiteral("QR");
    bc.barcodeShowText = false;
    bc.style.pointSize = 7;

    // The line sets frame and style colours it would not normally use, so the writer must keep
    // fields whatever the kind.
    ReportObject line;
    line.kind = ObjectKind::Line;
    line.name = QStringLiteral("l1");
    line.rect = QRectF(0, 7, 190, 0);
    line.lineWidthMm = 0.6;
    line.frame.color = QColor(QStringLiteral("#336699"));
    line.style.color = QColor(QStringLiteral("#ff0000"));

    ReportObject box;
    box.kind = ObjectKind::Box;
    box.name = QStringLiteral("b1");
    box.rect = QRectF(0, 0, 190, 30);
    box.lineWidthMm = 0.15;
    box.fillColor = QColor(240, 240, 240, 200);
    box.displayFormat = QStringLiteral("%2.2f");

    // Summary has height 0 and PageFooter has no objects, so a zero height and an empty band must
    // both round-trip.
    doc.bands = {report_fixture::band(BandKind::ReportTitle, 20.5, {t, centred, justified, p, emptyPicture}),
                 report_fixture::band(BandKind::PageHeader, 10, {bc}),
                 report_fixture::band(BandKind::MasterData, 7, {line}, QStringLiteral("sdbst")),
                 report_fixture::band(BandKind::Summary, 0, {box}),
                 report_fixture::band(BandKind::PageFooter, 8, {})};
    // A band name with a double quote and a space checks attribute escaping.
    doc.bands[0].name = QStringLiteral("标题 \"甲\"");
    return doc;
}

// Setting REPORT_DUMP_XML prints the written XML, for inspecting the format by hand.
TEST(ReportXml, RoundTripKeepsEveryField) {
    const ReportDocument original = everything();
    const QByteArray xml = original.toXml();
    if (qEnvironmentVariableIsSet("REPORT_DUMP_XML"))
        qInfo().noquote() << QString::fromUtf8(xml);
    ReportDocument loaded;
    QString error;
    ASSERT_TRUE(loaded.loadXml(xml, &error)) << error.toStdString();
    expectSameDocument(original, loaded);
    // And a second trip writes the same bytes.
    EXPECT_EQ(loaded.toXml(), xml);
}

// Only a band kind and an object name are given, so every other field must take the value of a
// default-constructed Band or ReportObject.
TEST(ReportXml, DefaultsAndBlank) {
    ReportDocument doc;
    ASSERT_TRUE(doc.loadXml(
        QByteArrayLiteral("<report><band kind=\"masterData\"><text name=\"a\"/></band></report>")));
    expectSameDocument(doc, [] {
        ReportDocument d;
        Band b;
        ReportObject o;
        o.name = QStringLiteral("a");
        b.objects = {o};
        d.bands = {b};
        return d;
    }());

    // The test expects blank() to give five bands, a MasterData band bound to sdbst, and XML that
    // reads back the same.
    const ReportDocument blank = ReportDocument::blank();
    ASSERT_EQ(blank.bands.size(), 5);
    ASSERT_NE(blank.findBand(BandKind::MasterData), nullptr);
    EXPECT_EQ(blank.findBand(BandKind::MasterData)->dataset, QStringLiteral("sdbst"));
    ReportDocument again;
    ASSERT_TRUE(again.loadXml(blank.toXml()));
    expectSameDocument(blank, again);
}

// Unknown attributes, elements and band kinds are expected to be skipped, not refused. The unknown
// watermark band disappears completely, text included, which leaves a single band.
TEST(ReportXml, UnknownElementsAndAttributesAreIgnored) {
    const QByteArray xml =
        QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<report version=\"7\" title=\"新\" future=\"1\">"
                          "<page width=\"100\" height=\"80\" orientation=\"x\"/>"
                          "<styles><style name=\"s\"/></styles>"
                          "<band kind=\"watermark\" height=\"5\"><text name=\"w\">水印</text></band>"
                          "<band kind=\"pageHeader\" height=\"abc\" shadow=\"1\">"
                          "<text name=\"a\" x=\"1\" glow=\"2\" size=\"big\">甲<ruby>乙</ruby>丙</text>"
                          "<hologram name=\"h\"/>"
                          "</band></report>");
    ReportDocument doc;
    QString error;
    ASSERT_TRUE(doc.loadXml(xml, &error)) << error.toStdString();
    EXPECT_EQ(doc.title, QStringLiteral("新"));
    EXPECT_EQ(doc.page.widthMm, 100);
    ASSERT_EQ(doc.bands.size(), 1);
    EXPECT_EQ(doc.bands[0].kind, BandKind::PageHeader);
    // A height that does not parse as a number, "abc", falls back to the Band default rather than
    // to 0.
    EXPECT_EQ(doc.bands[0].heightMm, Band().heightMm);
    ASSERT_EQ(doc.bands[0].objects.size(), 1);
    // Only the direct text of <text> is kept: the child <ruby> element and its content "乙" are
    // dropped, which gives "甲丙".
    EXPECT_EQ(doc.bands[0].objects[0].text, QStringLiteral("甲丙"));
    EXPECT_EQ(doc.bands[0].objects[0].rect.x(), 1);
    // A size that does not parse as a number, "big", leaves the default point size.
    EXPECT_EQ(doc.bands[0].objects[0].style.pointSize, TextStyle().pointSize);
    EXPECT_EQ(doc.findObject(QStringLiteral("h")), nullptr);
    EXPECT_NE(doc.findObject(QStringLiteral("a")), nullptr);
}

// Each parameter is input that loadXml must refuse. The cases are: empty or blank input, plain
// text, a wrong root element, truncated XML, two roots, a page width of 0, a mismatched closing
// tag and binary bytes.
class BrokenXml : public ::testing::TestWithParam<const char*> {};

// Each case starts from the full document. A loader that cleared or filled the document before
// failing would change its toXml() output.
TEST_P(BrokenXml, IsRefusedAndLeavesTheDocumentAsItWas) {
    ReportDocument doc = everything();
    const QByteArray before = doc.toXml();
    QString error;
    EXPECT_FALSE(doc.loadXml(QByteArray(GetParam()), &error));
    // The error must start with the fixed message, whatever parser detail may follow it.
    EXPECT_TRUE(error.startsWith(QStringLiteral("报表格式不是有效的报表文件"))) << error.toStdString();
    EXPECT_EQ(doc.toXml(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenXml,
    ::testing::Values("", "   ", "not xml at all", "<other><band kind=\"title\"/></other>",
                      "<report><band kind=\"title\" height=\"5\"><text name=\"a\">x",
                      "<report></report><report/>", "<report><page width=\"0\"/></report>",
                      "<report><band kind=\"title\"></text></band></report>", "\x89PNG\r\n\x1a\n"));

// Unlike ReportDocument::loadXml, Report::loadFromBytes is expected to empty the report on failure
// rather than keep the old template.
TEST(ReportXml, ReportRefusesBrokenBytesAndLoadsGoodOnes) {
    Report r;
    r.setDocument(everything());
    QString error;
    EXPECT_FALSE(r.loadFromBytes(QByteArrayLiteral("<report><band>"), &error));
    EXPECT_FALSE(error.isEmpty());
    // A refused template leaves the report empty: nothing half-loaded is ever printed.
    EXPECT_TRUE(r.document().bands.isEmpty());
    // The object gsmc came from the earlier document; it must not be found after the failed load.
    EXPECT_EQ(r.findObject(QStringLiteral("gsmc")), nullptr);

    ASSERT_TRUE(r.loadFromBytes(everything().toXml(), &error)) << error.toStdString();
    expectSameDocument(r.document(), everything());
    r.clear();
    EXPECT_TRUE(r.document().bands.isEmpty());
}

// Lookup by name gives the first matching object, or null when no object has that name. findBand
// on a document with no bands gives null, and the kind-name helpers return the display names
// shown.
TEST(ReportXml, FindObjectAndBand) {
    ReportDocument doc = everything();
    ASSERT_NE(doc.findObject(QStringLiteral("l1")), nullptr);
    EXPECT_EQ(doc.findObject(QStringLiteral("l1"))->kind, ObjectKind::Line);
    EXPECT_EQ(doc.findObject(QStringLiteral("nosuch")), nullptr);
    EXPECT_EQ(doc.findBand(BandKind::Summary)->objects.size(), 1);
    const ReportDocument empty;
    EXPECT_EQ(empty.findBand(BandKind::Summary), nullptr);
    EXPECT_EQ(bandKindName(BandKind::PageFooter), QStringLiteral("页脚"));
    EXPECT_EQ(objectKindName(ObjectKind::Box), QStringLiteral("方框"));
}

} // namespace
