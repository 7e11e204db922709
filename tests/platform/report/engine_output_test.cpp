/*
 * Runs layout and PDF export end to end. A page-header band showing [PAGE] and a master-data band
 * over a 30-row dataset are prepared into several pages, written as PDF and read back with
 * fixture::pdfText. Each extracted page must show its own page number and the text of every row
 * the engine placed on that page, so prepared page boundaries have to match the PDF's page
 * boundaries.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/report/report_engine.h"
#include "platform/report/report_output.h"
#include "prepared_fixture.h"

using namespace report;

namespace {

// Builds a Text object whose rectangle is in millimetres, relative to its band.
ReportObject textObject(const QString& name, const QRectF& mm, const QString& text) {
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.name = name;
    o.rect = mm;
    o.text = text;
    return o;
}

// Laid out by the engine and written as PDF: every row's text on the page it was placed on.
TEST(EngineToPdf, RowsOfAMasterBandReadBackFromEveryPage) {
    ReportDocument doc;
    doc.title = QStringLiteral("送货单");
    doc.page.widthMm = 210;
    doc.page.heightMm = 140; // half a sheet: the rows need several pages
    Band header;
    header.kind = BandKind::PageHeader;
    header.heightMm = 10;
    header.objects.append(
        textObject(QStringLiteral("t"), QRectF(0, 0, 190, 10), QStringLiteral("送货单 第[PAGE]页")));
    Band rows;
    rows.kind = BandKind::MasterData;
    rows.dataset = QStringLiteral("sdbst");
    rows.heightMm = 7;
    rows.objects.append(
        textObject(QStringLiteral("pm"), QRectF(0, 0, 100, 7), QStringLiteral("[sdbst.\"品名\"]")));
    doc.bands = {header, rows};

    Dataset lines;
    lines.columns = {QStringLiteral("品名")};
    // 30 rows of 7 mm need 210 mm, more than the whole 140 mm page, so layout cannot fit them on
    // one page.
    for (int i = 1; i <= 30; ++i)
        lines.rows.append({QStringLiteral("长宽高%1号").arg(i)});
    Report engine;
    engine.setDocument(doc);
    engine.setDataset(QStringLiteral("sdbst"), lines);
    const PreparedReport prepared = engine.prepare();
    // With a single page the per-page checks below would prove nothing about page breaks.
    ASSERT_GT(prepared.pages.size(), 1);

    QTemporaryDir dir;
    const QString pdf = QDir(dir.path()).filePath(QStringLiteral("送货单.pdf"));
    // exportPdf returns an empty string on success and an error text otherwise.
    ASSERT_EQ(exportPdf(prepared, pdf), QString());
    // SkipEmptyParts drops the empty piece after the final form feed, so the count equals the
    // number of PDF pages.
    const QStringList pages = fixture::pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), prepared.pages.size());
    for (qsizetype p = 0; p < prepared.pages.size(); ++p) {
        // The loop index is zero-based while [PAGE] counts from one, so the first page must read
        // 送货单 第1页.
        EXPECT_TRUE(pages[p].contains(QStringLiteral("送货单 第%1页").arg(p + 1))) << pages[p].toStdString();
        // Only the rows this page holds are checked, which ties each row to the PDF page of the
        // same index.
        for (const PreparedItem* item : prepared.pages[p].itemsNamed(QStringLiteral("pm")))
            EXPECT_TRUE(pages[p].contains(item->text)) << item->text.toStdString();
    }
}

} // namespace
