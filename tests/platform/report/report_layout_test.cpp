/*
 * Layout tests for Report::prepare, which places bands on pages and evaluates the text of their
 * objects. A delivery note template with a title, a page header, per-line master rows, a summary
 * and a footer is prepared against datasets and a user function. The tests then check item
 * positions in millimetres, texts and page counts. Other tests cover setters called with names the
 * template lacks, hidden and unprintable objects, and empty or missing datasets. A table of
 * page-break cases on a tight page checks where rows and the summary land. Before prepare, a test
 * sets the document, the datasets, the functions and any per-object values it needs.
 */
#include <gtest/gtest.h>

#include "delivery/amount_in_capitals.h"
#include "platform/report/report_engine.h"
#include "report_fixture.h"
#include "support/qstring_printer.h"

using namespace report;
using namespace report_fixture;

namespace {

// A user function named LTU that returns AmountInCapitals of its first argument, or null when
// called without arguments.
UserFunction ltu() {
    UserFunction f;
    f.name = QStringLiteral("LTU");
    f.declaration = QStringLiteral("function LTU(Value:Extended):string");
    f.category = QStringLiteral("Money");
    f.description = QStringLiteral("L TO U");
    f.call = [](const QVariantList& args) -> QVariant {
        if (args.isEmpty())
            return {};
        return AmountInCapitals(args.first().toDouble());
    };
    return f;
}

// A delivery note on an A5-like page (148 x 210 mm, 10 mm margins): title 20, header 10,
// lines 7, summary 12, footer 8. Page 1 has room for 21 lines (40 .. 187 of 192), page 2 for 24.
ReportDocument deliveryNote() {
    // With 10 mm margins the printable area runs from 10 to 200, and the 8 mm footer takes 192 to
    // 200. Page 1 has the title at 10 to 30, the header at 30 to 40, and 7 mm rows from 40.
    // Twenty-one rows end at 187, while a 22nd would end at 194, past 192. Page 2 has only the
    // header, so rows start at 20 and 24 of them end at 188.
    ReportDocument doc;
    doc.title = QStringLiteral("送货单");
    doc.page.widthMm = 148;
    doc.page.heightMm = 210;
    doc.bands = {
        band(BandKind::ReportTitle, 20,
             {text(QStringLiteral("gsmc"), 0, 0, 128, 10, QStringLiteral("某某塑胶制品厂")),
              text(QStringLiteral("khmc"), 0, 10, 128, 10, QStringLiteral("客户：[xhbdbst.\"客户名称\"]"))}),
        band(BandKind::PageHeader, 10,
             {text(QStringLiteral("shdno"), 0, 0, 60, 10, QString()),
              text(QStringLiteral("yc"), 80, 0, 48, 10, QStringLiteral("第[PAGE]页 共[PAGES]页"))}),
        band(BandKind::MasterData, 7,
             {text(QStringLiteral("xh"), 0, 0, 10, 7, QStringLiteral("[LINE]")),
              text(QStringLiteral("mc"), 10, 0, 50, 7, QStringLiteral("[sdbst.\"商品名称\"]")),
              text(QStringLiteral("sl"), 60, 0, 20, 7, QStringLiteral("[sdbst.\"数量\"]")),
              text(QStringLiteral("dj"), 80, 0, 20, 7, QStringLiteral("[sdbst.\"单价\"]")),
              text(QStringLiteral("je"), 100, 0, 28, 7, QStringLiteral("[sdbst.\"金额\"]"),
                   QStringLiteral("%2.2n"))},
             QStringLiteral("sdbst")),
        band(
            BandKind::Summary, 12,
            {text(QStringLiteral("zje"), 0, 0, 128, 6, QStringLiteral("合计：[SUM(sdbst.\"金额\")]"),
                  QStringLiteral("%2.2n")),
             text(QStringLiteral("dxje"), 0, 6, 128, 6, QStringLiteral("大写：[LTU(SUM(sdbst.\"金额\"))]"))}),
        band(BandKind::PageFooter, 8,
             {text(QStringLiteral("ym"), 0, 0, 128, 8, QStringLiteral("[PAGE]/[PAGES]"))}),
    };
    return doc;
}

// Each test gets a fresh Report with the delivery note, a one-row header dataset, 25 lines and
// LTU.
class NoteLayout : public ::testing::Test {
protected:
    void SetUp() override {
        r.setDocument(deliveryNote());
        r.setDataset(QStringLiteral("xhbdbst"), header(QStringLiteral("华南五金")));
        r.setDataset(QStringLiteral("sdbst"), lines(25));
        r.addFunction(ltu());
    }
    Report r;
};

// The 25 lines split 21 + 4 over two pages. On page 2 the four rows run from 20 to 48, so the 12
// mm summary fits below them at 48. Its total is 1.5 * (1 + ... + 25) = 1.5 * 325 = 487.50.
TEST_F(NoteLayout, TwentyFiveLinesRunOverTwoPagesInOrder) {
    ASSERT_TRUE(r.setText(QStringLiteral("shdno"), QStringLiteral("SH-0001")));
    const PreparedReport p = r.prepare();
    EXPECT_TRUE(r.errors().isEmpty()) << r.errors().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(p.pages.size(), 2);
    EXPECT_EQ(p.title, QStringLiteral("送货单"));
    EXPECT_EQ(p.pages[0].sizeMm, QSizeF(148, 210));

    // Title on the first page only, above the page header.
    ASSERT_NE(p.pages[0].firstNamed(QStringLiteral("gsmc")), nullptr);
    // Object positions are relative to their band; the page margins are added, so x 0 inside the
    // title band prints at x 10.
    EXPECT_EQ(p.pages[0].firstNamed(QStringLiteral("gsmc"))->rect, QRectF(10, 10, 128, 10));
    EXPECT_EQ(p.pages[0].firstNamed(QStringLiteral("khmc"))->text, QStringLiteral("客户：华南五金"));
    EXPECT_EQ(p.pages[1].firstNamed(QStringLiteral("gsmc")), nullptr);

    // The page header on both pages, with its page number.
    for (int i = 0; i < 2; ++i) {
        const PreparedItem* yc = p.pages[i].firstNamed(QStringLiteral("yc"));
        ASSERT_NE(yc, nullptr) << i;
        EXPECT_EQ(yc->text, QStringLiteral("第%1页 共2页").arg(i + 1));
        // The header sits below the title on page 1, at 30, and at the top margin, 10, on page 2.
        EXPECT_EQ(yc->rect.top(), i == 0 ? 30 : 10);
        EXPECT_EQ(p.pages[i].firstNamed(QStringLiteral("shdno"))->text, QStringLiteral("SH-0001"));
    }

    // Every row exactly once, in order; 21 rows on page 1, the rest on page 2.
    const QList<const PreparedItem*> first = p.pages[0].itemsNamed(QStringLiteral("mc"));
    const QList<const PreparedItem*> second = p.pages[1].itemsNamed(QStringLiteral("mc"));
    EXPECT_EQ(first.size(), 21);
    EXPECT_EQ(second.size(), 4);
    const QList<PreparedItem> names = itemsNamed(p, QStringLiteral("mc"));
    const QList<PreparedItem> numbers = itemsNamed(p, QStringLiteral("xh"));
    ASSERT_EQ(names.size(), 25);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(names[i].row, i);
        EXPECT_EQ(names[i].band, BandKind::MasterData);
        EXPECT_EQ(names[i].text, QStringLiteral("产品%1").arg(i + 1));
        EXPECT_EQ(numbers[i].text, QString::number(i + 1));
    }
    // Rows stack under the header and stay above the footer's space.
    EXPECT_EQ(first.first()->rect.top(), 40);
    EXPECT_EQ(first.last()->rect.bottom(), 187);
    EXPECT_EQ(second.first()->rect.top(), 20);
    // Left is 20, which is the row object's x of 10 plus the 10 mm margin.
    EXPECT_EQ(second.first()->rect.left(), 20);

    // Numbers: a double prints without trailing zeros, an int as it is, a format as asked.
    const QList<PreparedItem> amounts = itemsNamed(p, QStringLiteral("je"));
    EXPECT_EQ(itemsNamed(p, QStringLiteral("dj"))[0].text, QStringLiteral("1.5"));
    EXPECT_EQ(itemsNamed(p, QStringLiteral("sl"))[24].text, QStringLiteral("25"));
    // The %2.2n format pads 1.5 to 1.50, while the unformatted 单价 column prints 1.5.
    EXPECT_EQ(amounts[0].text, QStringLiteral("1.50"));
    EXPECT_EQ(amounts[24].text, QStringLiteral("37.50"));

    // The summary once, after the last row, on the last page.
    EXPECT_EQ(p.pages[0].firstNamed(QStringLiteral("zje")), nullptr);
    const PreparedItem* total = p.pages[1].firstNamed(QStringLiteral("zje"));
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->text, QStringLiteral("合计：487.50"));
    EXPECT_EQ(total->rect.top(), 48);
    EXPECT_EQ(total->band, BandKind::Summary);
    // Row is -1 for items that do not come from a master row.
    EXPECT_EQ(total->row, -1);
    EXPECT_EQ(p.pages[1].firstNamed(QStringLiteral("dxje"))->text,
              QStringLiteral("大写：肆佰捌拾柒圆伍角整"));

    // The footer at the bottom of both pages.
    for (int i = 0; i < 2; ++i) {
        const QList<const PreparedItem*> footer = p.pages[i].itemsNamed(QStringLiteral("ym"));
        ASSERT_EQ(footer.size(), 1);
        EXPECT_EQ(footer[0]->text, QStringLiteral("%1/2").arg(i + 1));
        // The footer is pinned to the bottom, 200 - 8 = 192, on every page, whatever the rows
        // above it.
        EXPECT_EQ(footer[0]->rect, QRectF(10, 192, 128, 8));
    }
}

// An invisible object produces no item at all. An unprintable one is still placed, with printable
// set to false.
TEST_F(NoteLayout, HiddenObjectsAreLeftOutAndUnprintableOnesKeptWithTheFlag) {
    EXPECT_TRUE(r.setVisible(QStringLiteral("dj"), false));
    EXPECT_TRUE(r.setPrintable(QStringLiteral("gsmc"), false));
    const PreparedReport p = r.prepare();
    EXPECT_TRUE(itemsNamed(p, QStringLiteral("dj")).isEmpty());
    const QList<PreparedItem> title = itemsNamed(p, QStringLiteral("gsmc"));
    ASSERT_EQ(title.size(), 1);
    EXPECT_FALSE(title[0].printable);
    EXPECT_TRUE(itemsNamed(p, QStringLiteral("mc"))[0].printable);
}

// None of these names exist in the delivery note, so every setter returns false and the serialised
// template stays byte for byte the same.
TEST_F(NoteLayout, SettersOnAMissingNameChangeNothing) {
    const QByteArray before = r.document().toXml();
    EXPECT_FALSE(r.setText(QStringLiteral("kdr"), QStringLiteral("张三")));
    EXPECT_FALSE(r.setDisplayFormat(QStringLiteral("memo22"), QStringLiteral("%2.3n")));
    EXPECT_FALSE(r.setVisible(QStringLiteral("gsbz"), false));
    EXPECT_FALSE(r.setPrintable(QStringLiteral("gsbz"), false));
    EXPECT_FALSE(r.setPicture(QStringLiteral("gsbz"), QImage(4, 4, QImage::Format_ARGB32)));
    EXPECT_FALSE(r.setBarcodeText(QStringLiteral("shdbc"), QStringLiteral("SH-1")));
    EXPECT_EQ(r.document().toXml(), before);
    // And the template still prepares as before.
    EXPECT_EQ(r.prepare().pages.size(), 2);
}

TEST_F(NoteLayout, DisplayFormatSetByTheProgram) {
    ASSERT_TRUE(r.setDisplayFormat(QStringLiteral("je"), QStringLiteral("%2.3n")));
    // A two-row dataset with only the 金额 column: the first value is a double, the second a numeric
    // string.
    r.setDataset(QStringLiteral("sdbst"),
                 Dataset{{QStringLiteral("金额")}, {{1234.5678}, {QStringLiteral("1234.5")}}});
    const QList<PreparedItem> amounts = itemsNamed(r.prepare(), QStringLiteral("je"));
    ASSERT_EQ(amounts.size(), 2);
    EXPECT_EQ(amounts[0].text, QStringLiteral("1,234.568"));
    // A text that reads as a number follows the format too.
    EXPECT_EQ(amounts[1].text, QStringLiteral("1,234.500"));
}

// Runs twice: once with no datasets at all and once with an empty sdbst. Both must give one page
// with no rows.
TEST_F(NoteLayout, MissingOrEmptyLinesStillPrintOnePage) {
    for (const bool missing : {true, false}) {
        if (missing)
            r.clearDatasets();
        else
            r.setDataset(QStringLiteral("sdbst"), lines(0));
        const PreparedReport p = r.prepare();
        ASSERT_EQ(p.pages.size(), 1) << missing;
        EXPECT_TRUE(p.pages[0].itemsNamed(QStringLiteral("mc")).isEmpty());
        EXPECT_NE(p.pages[0].firstNamed(QStringLiteral("gsmc")), nullptr);
        EXPECT_EQ(p.pages[0].firstNamed(QStringLiteral("yc"))->text, QStringLiteral("第1页 共1页"));
        // The summary directly under the header; an empty sum is 0 in words too.
        EXPECT_EQ(p.pages[0].firstNamed(QStringLiteral("zje"))->rect.top(), 40);
        EXPECT_EQ(p.pages[0].firstNamed(QStringLiteral("ym"))->text, QStringLiteral("1/1"));
        if (!missing) {
            EXPECT_EQ(p.pages[0].firstNamed(QStringLiteral("zje"))->text, QStringLiteral("合计：0.00"));
            EXPECT_EQ(p.pages[0].firstNamed(QStringLiteral("dxje"))->text, QStringLiteral("大写：零圆整"));
        }
    }
}

// Page 100 mm high, 10 mm margins, header, lines and footer 10 mm each: exactly six lines fit.
ReportDocument tightPage(double masterHeight, double summaryHeight) {
    ReportDocument doc;
    doc.page.heightMm = 100;
    doc.bands = {
        band(BandKind::PageHeader, 10, {text(QStringLiteral("h"), 0, 0, 50, 10, QStringLiteral("[PAGE]"))}),
        band(BandKind::MasterData, masterHeight,
             {text(QStringLiteral("m"), 0, 0, 50, 10, QStringLiteral("[LINE]"))}, QStringLiteral("sdbst")),
        band(BandKind::PageFooter, 10, {text(QStringLiteral("f"), 0, 0, 50, 10, QStringLiteral("[PAGES]"))})};
    if (summaryHeight > 0)
        doc.bands.append(band(BandKind::Summary, summaryHeight,
                              {text(QStringLiteral("s"), 0, 0, 50, 5, QStringLiteral("[COUNT(sdbst)]"))}));
    return doc;
}

struct BreakCase {
    const char* what;
    double masterHeight;
    double summaryHeight;
    int rows;
    QList<int> rowsPerPage;
    int summaryPage; // -1: none
    double summaryTop;
};

class PageBreaks : public ::testing::TestWithParam<BreakCase> {};

// LINE numbers must keep counting across pages with none skipped or repeated. The footer's PAGES
// value is checked on every page against the final page count.
TEST_P(PageBreaks, RowsAndSummaryLandWhereTheyFit) {
    const BreakCase& c = GetParam();
    Report r;
    r.setDocument(tightPage(c.masterHeight, c.summaryHeight));
    r.setDataset(QStringLiteral("sdbst"), lines(c.rows));
    const PreparedReport p = r.prepare();
    ASSERT_EQ(p.pages.size(), c.rowsPerPage.size());
    int line = 0;
    for (int i = 0; i < p.pages.size(); ++i) {
        const PreparedPage& page = p.pages[i];
        const QList<const PreparedItem*> rows = page.itemsNamed(QStringLiteral("m"));
        EXPECT_EQ(rows.size(), c.rowsPerPage[i]) << "page " << i + 1;
        for (const PreparedItem* row : rows)
            EXPECT_EQ(row->text, QString::number(++line));
        EXPECT_EQ(page.firstNamed(QStringLiteral("h"))->text, QString::number(i + 1));
        EXPECT_EQ(page.firstNamed(QStringLiteral("f"))->text, QString::number(p.pages.size()));
        // Footer top = 100 - 10 - 10 = 80 on every page.
        EXPECT_EQ(page.firstNamed(QStringLiteral("f"))->rect.top(), 80);
        const PreparedItem* summary = page.firstNamed(QStringLiteral("s"));
        EXPECT_EQ(summary != nullptr, i == c.summaryPage) << "page " << i + 1;
        if (summary) {
            EXPECT_EQ(summary->rect.top(), c.summaryTop);
            EXPECT_EQ(summary->text, QString::number(c.rows));
        }
    }
    EXPECT_EQ(line, c.rows);
}

// Worked cases: with 12 rows and a 5 mm summary, page 2 would hold rows 7 to 12 up to 80, leaving
// no room. Row 12 therefore moves to page 3 with the summary, at 20 to 30 and then from 30. With 7
// rows and a 55 mm summary, row 7 is alone on page 2, so it stays there and the summary opens page
// 3 at 20. With 11 rows, five rows end at 70 and the summary fits there.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageBreaks,
    ::testing::Values(
        BreakCase{"six rows fill the page exactly", 10, 0, 6, {6}, -1, 0},
        BreakCase{"the seventh row starts page two", 10, 0, 7, {6, 1}, -1, 0},
        // The totals never stand alone: the last line goes over with them.
        BreakCase{"a summary that does not fit takes the last row along", 10, 5, 12, {6, 5, 1}, 2, 30},
        // Unless that row is the only one on its page: it stays, the summary goes alone.
        BreakCase{"a page keeps its only row", 10, 55, 7, {6, 1, 0}, 2, 20},
        BreakCase{"a summary that fits follows the last row", 10, 5, 11, {6, 5}, 1, 70},
        // A row taller than the page cannot fit anywhere: one row per page, no endless paging.
        BreakCase{"an oversized row gets a page of its own", 500, 0, 3, {1, 1, 1}, -1, 0}),
    [](const auto& info) { return std::string("case") + std::to_string(info.index); });

// The names used here do not exist in the blank template, so setText returns false for each. The
// blank template is expected to prepare one empty page of 210 x 297 mm without errors.
TEST(ReportTemplate, WithoutTheProgramsObjectsPreparesNormally) {
    Report r;
    r.setDocument(ReportDocument::blank());
    r.setDataset(QStringLiteral("sdbst"), lines(3));
    for (const char* name : {"gsbz", "kdr", "shr", "memo22", "shdno", "shdbc", "xje"})
        EXPECT_FALSE(r.setText(QString::fromLatin1(name), QStringLiteral("x")));
    const PreparedReport p = r.prepare();
    ASSERT_EQ(p.pages.size(), 1);
    EXPECT_TRUE(p.pages[0].items.isEmpty());
    EXPECT_TRUE(r.errors().isEmpty());
    EXPECT_EQ(p.pages[0].sizeMm, QSizeF(210, 297));
}

// Each non-text kind must bring its own fields into the prepared item: the picture set by the
// program, the evaluated barcode text and type, the line width, and the box fill.
TEST(ReportTemplate, EveryKindCarriesItsDataIntoThePage) {
    ReportObject picture = text(QStringLiteral("gsbz"), 0, 0, 20, 20, QString());
    picture.kind = ObjectKind::Picture;
    picture.keepAspect = false;
    ReportObject barcode =
        text(QStringLiteral("shdbc"), 30, 0, 60, 15, QStringLiteral("[xhbdbst.\"送货单号\"]"));
    barcode.kind = ObjectKind::Barcode;
    barcode.barcodeType = QStringLiteral("Code39");
    barcode.barcodeShowText = false;
    ReportObject line = text(QStringLiteral("l1"), 0, 19, 190, 0, QString());
    line.kind = ObjectKind::Line;
    line.lineWidthMm = 0.5;
    ReportObject box = text(QStringLiteral("b1"), 100, 0, 50, 18, QString());
    box.kind = ObjectKind::Box;
    box.lineWidthMm = 0.4;
    box.fillColor = QColor(QStringLiteral("#eeeeee"));

    Report r;
    ReportDocument doc;
    doc.bands = {band(BandKind::ReportTitle, 20, {picture, barcode, line, box})};
    r.setDocument(doc);
    r.setDataset(QStringLiteral("xhbdbst"), header(QStringLiteral("华南五金")));
    QImage logo(8, 4, QImage::Format_ARGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(r.setPicture(QStringLiteral("gsbz"), logo));

    const PreparedReport p = r.prepare();
    ASSERT_EQ(p.pages.size(), 1);
    const PreparedPage& page = p.pages[0];
    const PreparedItem* pic = page.firstNamed(QStringLiteral("gsbz"));
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->kind, ObjectKind::Picture);
    EXPECT_EQ(pic->picture, logo);
    EXPECT_FALSE(pic->keepAspect);
    const PreparedItem* bc = page.firstNamed(QStringLiteral("shdbc"));
    EXPECT_EQ(bc->text, QStringLiteral("SH20240305-0001"));
    EXPECT_EQ(bc->barcodeType, QStringLiteral("Code39"));
    EXPECT_FALSE(bc->barcodeShowText);
    // Band position 30, 0 plus the 10 mm margins gives 40, 10.
    EXPECT_EQ(bc->rect, QRectF(40, 10, 60, 15));
    const PreparedItem* l1 = page.firstNamed(QStringLiteral("l1"));
    EXPECT_EQ(l1->lineWidthMm, 0.5);
    EXPECT_EQ(l1->rect, QRectF(10, 29, 190, 0));
    const PreparedItem* b1 = page.firstNamed(QStringLiteral("b1"));
    EXPECT_EQ(b1->fillColor, QColor(QStringLiteral("#eeeeee")));
    // A box is expected to come out framed on all four sides, with the frame width taken from its
    // lineWidthMm.
    EXPECT_TRUE(b1->frame.left && b1->frame.top && b1->frame.right && b1->frame.bottom);
    EXPECT_EQ(b1->frame.widthMm, 0.4);
}

// LTU works in either case and with a nested expression as its argument. Calling it without
// arguments prints nothing and records no error.
TEST(ReportTemplate, LtuAsAUserFunction) {
    Report r;
    ReportDocument doc;
    doc.bands = {band(BandKind::ReportTitle, 20,
                      {text(QStringLiteral("a"), 0, 0, 50, 5, QStringLiteral("[LTU(101.5)]")),
                       text(QStringLiteral("b"), 0, 5, 50, 5, QStringLiteral("[LTU()]")),
                       text(QStringLiteral("c"), 0, 10, 50, 5, QStringLiteral("[ltu(100 + 1.5)]"))})};
    r.setDocument(doc);
    r.addFunction(ltu());
    const PreparedReport p = r.prepare();
    EXPECT_EQ(p.pages[0].firstNamed(QStringLiteral("a"))->text, QStringLiteral("壹佰零壹圆伍角整"));
    EXPECT_EQ(p.pages[0].firstNamed(QStringLiteral("b"))->text, QString());
    EXPECT_EQ(p.pages[0].firstNamed(QStringLiteral("c"))->text, QStringLiteral("壹佰零壹圆伍角整"));
    EXPECT_TRUE(r.errors().isEmpty());
}

// Two errors are expected: the missing column and the unknown LTU, which has not been added yet.
// In each text only the bracketed part disappears, so "金额：元" keeps the text around it.
TEST(ReportTemplate, AFailingExpressionPrintsNothingAndSaysWhy) {
    Report r;
    ReportDocument doc;
    doc.bands = {band(BandKind::ReportTitle, 20,
                      {text(QStringLiteral("a"), 0, 0, 50, 5, QStringLiteral("金额：[sdbst.\"无此列\"]元")),
                       text(QStringLiteral("b"), 0, 5, 50, 5, QStringLiteral("[LTU(1)]"))})};
    r.setDocument(doc);
    r.setDataset(QStringLiteral("sdbst"), lines(2));
    const PreparedReport p = r.prepare();
    EXPECT_EQ(p.pages[0].firstNamed(QStringLiteral("a"))->text, QStringLiteral("金额：元"));
    EXPECT_EQ(p.pages[0].firstNamed(QStringLiteral("b"))->text, QString());
    ASSERT_EQ(r.errors().size(), 2) << r.errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.errors()[0].contains(QStringLiteral("无此列")));
    EXPECT_TRUE(r.errors()[1].contains(QStringLiteral("LTU")));
    // The next run starts with a clean list.
    r.addFunction(ltu());
    r.setText(QStringLiteral("a"), QStringLiteral("[COUNT(sdbst)]"));
    r.prepare();
    EXPECT_TRUE(r.errors().isEmpty());
}

} // namespace
