/*
 * Builds a complete sample ReportDocument for designer tests and finds bands in it by kind.
 * sampleNote uses two local lambdas, one for Text objects and one for Bands, and assembles five
 * bands of different kinds. Together they hold text, barcode, picture, line and box objects, with
 * bracketed field expressions and a SUM over the sdbst dataset. The bands are appended footer
 * first, out of layout order, so a test can show that placement comes from band kind rather than
 * list position. bandIndex is the lookup such a test uses to find where a kind ended up.
 */
#pragma once

#include <QImage>
#include <QPainter>

#include "platform/report/report_document.h"

// A small delivery note: every band kind, every object kind, a few expressions.
inline report::ReportDocument sampleNote() {
    using namespace report;
    ReportDocument doc;
    doc.title = QStringLiteral("送货单(测试)");

    // Every text made here is a plain Text object whose rect is in millimetres; callers adjust
    // style, frame or alignment on the returned copy.
    auto text = [](const QString& name, QRectF rect, const QString& content) {
        ReportObject o;
        o.kind = ObjectKind::Text;
        o.name = name;
        o.rect = rect;
        o.text = content;
        return o;
    };
    auto band = [](BandKind kind, double height, const QString& dataset = QString()) {
        Band b;
        b.kind = kind;
        // The band's name always comes from its kind, so two bands of one kind would share a name.
        b.name = bandKindName(kind);
        b.heightMm = height;
        // The dataset defaults to empty, so only the master band below is bound to data.
        b.dataset = dataset;
        return b;
    };

    // Deliberately out of layout order: the designer stacks bands by kind.
    Band footer = band(BandKind::PageFooter, 12);
    footer.objects.append(text(QStringLiteral("kdr"), {0, 1, 50, 6}, QStringLiteral("开单人：")));
    ReportObject barcode;
    barcode.kind = ObjectKind::Barcode;
    barcode.name = QStringLiteral("shdbc");
    barcode.rect = {120, 0, 60, 11};
    // The barcode content is a bracketed field expression on xhbdbst, not a literal code.
    barcode.text = QStringLiteral("[xhbdbst.\"送货单号\"]");
    footer.objects.append(barcode);

    Band title = band(BandKind::ReportTitle, 22);
    ReportObject name =
        text(QStringLiteral("gsmc"), {30, 0, 130, 10}, QStringLiteral("广州市天河区示例商贸有限公司"));
    name.style.pointSize = 16;
    name.style.bold = true;
    name.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    title.objects.append(name);
    ReportObject heading = text(QStringLiteral("bt"), {60, 11, 70, 9}, QStringLiteral("送 货 单"));
    heading.style.pointSize = 14;
    heading.alignment = Qt::AlignCenter;
    title.objects.append(heading);
    ReportObject logo;
    logo.kind = ObjectKind::Picture;
    logo.name = QStringLiteral("gsbz");
    logo.rect = {0, 0, 25, 20};
    // The image is filled with one colour and given a white inner rectangle, so the picture is not
    // a single flat colour.
    QImage image(60, 40, QImage::Format_ARGB32);
    image.fill(QColor(0x2a, 0x7a, 0xc0));
    // The QPainter is a temporary that is destroyed at the end of this statement, which ends
    // painting before the image is copied into the object.
    QPainter(&image).fillRect(10, 10, 40, 20, Qt::white);
    logo.picture = image;
    title.objects.append(logo);

    Band header = band(BandKind::PageHeader, 16);
    header.objects.append(
        text(QStringLiteral("khmc"), {0, 0, 100, 6}, QStringLiteral("客户：[xhbdbst.\"客户名称\"]")));
    header.objects.append(text(QStringLiteral("shdno"), {120, 0, 70, 6}, QStringLiteral("单号：")));
    const QStringList captions{QStringLiteral("品名"), QStringLiteral("数量"), QStringLiteral("单价"),
                               QStringLiteral("金额")};
    for (int i = 0; i < captions.size(); ++i) {
        // Column i starts at i * 47.5 mm and is 47.5 mm wide, so the four captions span 0 to 190
        // mm; h4, for example, starts at 142.5.
        ReportObject c = text(QStringLiteral("h%1").arg(i + 1), {i * 47.5, 9, 47.5, 7}, captions[i]);
        c.frame.setAll(true);
        c.alignment = Qt::AlignCenter;
        c.style.bold = true;
        header.objects.append(c);
    }

    // The master band repeats once per row of sdbst, which is the dataset its field expressions
    // name.
    Band master = band(BandKind::MasterData, 7, QStringLiteral("sdbst"));
    const QStringList columns{QStringLiteral("商品名称"), QStringLiteral("数量"), QStringLiteral("单价"),
                              QStringLiteral("金额")};
    for (int i = 0; i < columns.size(); ++i) {
        // Each cell's text becomes a field reference such as [sdbst."数量"], built from the column
        // name.
        ReportObject c = text(QStringLiteral("d%1").arg(i + 1), {i * 47.5, 0, 47.5, 7},
                              QStringLiteral("[sdbst.\"%1\"]").arg(columns[i]));
        c.frame.setAll(true);
        // The first column stays left-aligned with no format; the three numeric columns from i = 1
        // on are right-aligned and get a display format.
        if (i > 0) {
            c.alignment = Qt::AlignRight | Qt::AlignVCenter;
            c.displayFormat = QStringLiteral("%2.2n");
        }
        master.objects.append(c);
    }

    Band summary = band(BandKind::Summary, 14);
    summary.objects.append(
        text(QStringLiteral("zje"), {95, 1, 95, 6}, QStringLiteral("合计：[SUM(sdbst.\"金额\")]")));
    ReportObject rule;
    rule.kind = ObjectKind::Line;
    rule.name = QStringLiteral("l1");
    rule.rect = {0, 8, 190, 0};
    summary.objects.append(rule);
    ReportObject box;
    box.kind = ObjectKind::Box;
    box.name = QStringLiteral("b1");
    box.rect = {0, 9, 60, 5};
    summary.objects.append(box);

    // The order is footer, title, page header, master data, summary, which is not the order they
    // print in.
    doc.bands = {footer, title, header, master, summary};
    return doc;
}

// Index of the first band of a kind.
inline int bandIndex(const report::ReportDocument& doc, report::BandKind kind) {
    // The first match wins, so a later band of the same kind is never reported.
    for (int i = 0; i < doc.bands.size(); ++i)
        if (doc.bands[i].kind == kind)
            return i;
    // -1 means no band of that kind exists; callers must check before indexing.
    return -1;
}
