#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/report/report_output.h"
#include "platform/sheets.h"
#include "prepared_fixture.h"

using namespace report;

namespace {

class ReportFiles : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QTemporaryDir dir;
};

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(ReportFiles, PdfTextReadsBackAsPrintedPageByPage) {
    const QString pdf = path(QStringLiteral("送货单.pdf"));
    ASSERT_EQ(exportPdf(fixture::twoPageNote(), pdf), QString());
    const QStringList pages = fixture::pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2) << fixture::pdfText(pdf).toStdString();
    // Compared as written: a font that maps 人 or 长 to radical code points fails here.
    EXPECT_EQ(pages[0].split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("送货单"), QStringLiteral("人民币")}));
    EXPECT_EQ(pages[1].split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("长宽高"), QStringLiteral("壹佰零壹圆伍角整")}));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("仅预览提示")));
}

// The PDF's paper is the report's paper, also when it is wider than high.
TEST_F(ReportFiles, PdfPageSizeIsTheReportsPaper) {
    const QSizeF cases[] = {{210, 297}, {241, 140}, {297, 210}, {100, 60}};
    for (const QSizeF& mm : cases) {
        PreparedReport r = fixture::withPages(1, mm);
        r.pages[0].items.append(
            fixture::text(QStringLiteral("t"), QRectF(5, 5, 40, 8), QStringLiteral("纸张")));
        const QString pdf = path(QStringLiteral("paper.pdf"));
        ASSERT_EQ(exportPdf(r, pdf), QString());
        const QString info = fixture::pdfInfo(pdf);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
        ASSERT_TRUE(m.hasMatch()) << info.toStdString();
        const double toPoints = 72 / 25.4;
        EXPECT_NEAR(m.captured(1).toDouble(), mm.width() * toPoints, 1) << info.toStdString();
        EXPECT_NEAR(m.captured(2).toDouble(), mm.height() * toPoints, 1) << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("Page rot:        0")));
    }
}

// Items marked not printable show in the preview only.
TEST(ReportRender, NotPrintableItemsOnlyOnScreen) {
    PreparedPage page;
    page.sizeMm = QSizeF(100, 50);
    page.items.append(fixture::box(QStringLiteral("mark"), QRectF(10, 10, 20, 10), Qt::black, false));
    page.items.append(
        fixture::text(QStringLiteral("hint"), QRectF(50, 10, 40, 10), QStringLiteral("仅预览"), false));
    page.items.last().style.pointSize = 20;
    const double dpm = 4;
    const QRect boxArea(44, 44, 72, 32);    // inside the box, off its outline
    const QRect textArea(200, 40, 160, 40); // where the text goes

    const QImage screen = pageImage(page, dpm, OutputPurpose::Screen);
    const QImage print = pageImage(page, dpm, OutputPurpose::Print);
    EXPECT_EQ(screen.size(), QSize(400, 200));
    EXPECT_EQ(fixture::darkPixels(screen, boxArea), boxArea.width() * boxArea.height());
    EXPECT_GT(fixture::darkPixels(screen, textArea), 50);
    EXPECT_EQ(fixture::darkPixels(print, print.rect()), 0);
}

// A point size is a physical size: the same text on a coarse and a fine device, both drawn on
// images whose own resolution says otherwise, has ink in proportion to the resolution asked for.
TEST(ReportRender, TextSizeFollowsTheResolutionNotTheDevice) {
    PreparedPage page;
    page.sizeMm = QSizeF(60, 30);
    page.items.append(fixture::text(QStringLiteral("t"), QRectF(0, 0, 60, 30), QStringLiteral("国")));
    page.items.last().style.pointSize = 36; // 12.7 mm em
    page.items.last().alignment = Qt::AlignCenter;
    auto inkHeight = [&](double dpm) {
        QImage image(QSize(int(60 * dpm), int(30 * dpm)), QImage::Format_RGB32);
        image.fill(Qt::white); // default 96 dpi, whatever dpm is
        QPainter p(&image);
        renderPage(page, p, dpm, OutputPurpose::Print);
        p.end();
        return double(fixture::inkBounds(image).height());
    };
    const double coarse = inkHeight(4), fine = inkHeight(16);
    ASSERT_GT(coarse, 0);
    EXPECT_NEAR(fine / coarse, 4.0, 0.4);
    // The ideograph fills most of its em: about 9 to 12.7 mm.
    EXPECT_GT(fine / 16, 8.5);
    EXPECT_LT(fine / 16, 12.8);
}

TEST_F(ReportFiles, ImagesOnePerPageNamedAfterTheFirst) {
    struct Case {
        const char* name;
        QStringList expected;
        QByteArray format;
    } cases[] = {
        {"单据.png",
         {QStringLiteral("单据.png"), QStringLiteral("单据_2.png"), QStringLiteral("单据_3.png")},
         "png"},
        {"单据.jpg",
         {QStringLiteral("单据.jpg"), QStringLiteral("单据_2.jpg"), QStringLiteral("单据_3.jpg")},
         "jpeg"},
    };
    for (const Case& c : cases) {
        QTemporaryDir out;
        PreparedReport r = fixture::withPages(3, QSizeF(100, 50));
        r.pages[1].items.append(fixture::box(QStringLiteral("b"), QRectF(0, 0, 50, 50), Qt::black));
        const QString first = QDir(out.path()).filePath(QString::fromUtf8(c.name));
        ASSERT_EQ(exportImages(r, first, 254), QString()); // 10 dots per mm
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files, QDir::Name), c.expected);
        QImageReader second(QDir(out.path()).filePath(c.expected[1]));
        EXPECT_EQ(second.format(), c.format);
        const QImage image = second.read();
        EXPECT_EQ(image.size(), QSize(1000, 500));
        EXPECT_LT(qGray(image.pixel(100, 100)), 30); // page 2 carries the box
        EXPECT_GT(qGray(image.pixel(900, 100)), 225);
    }
}

// A failed export leaves the file that was there untouched.
TEST_F(ReportFiles, FailedExportKeepsTheExistingFile) {
    const QByteArray old("old contents");
    struct Case {
        const char* name;
        std::function<QString(const PreparedReport&, const QString&)> write;
    } cases[] = {
        {"a.pdf", exportPdf},
        {"a.xlsx", exportXlsx},
        {"a.png", [](const PreparedReport& r, const QString& p) { return exportImages(r, p); }},
    };
    for (const Case& c : cases) {
        const QString file = path(QString::fromUtf8(c.name));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        EXPECT_FALSE(c.write(PreparedReport(), file).isEmpty()) << c.name; // no pages
        EXPECT_EQ(contents(file), old) << c.name;
    }
    EXPECT_FALSE(exportImages(fixture::withPages(1), path(QStringLiteral("a.bmp"))).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("a.bmp"))));
    EXPECT_FALSE(exportPdf(fixture::twoPageNote(), path(QStringLiteral("无此文件夹/a.pdf"))).isEmpty());
}

// Texts become cells: the same top makes a row (small offsets included), the left edges make the
// columns; later pages follow; texts not printable stay out.
TEST_F(ReportFiles, XlsxPutsTextsIntoRowsAndColumnsByPosition) {
    PreparedReport r = fixture::withPages(2);
    auto add = [](PreparedPage& page, double x, double y, const char* t, bool printable = true) {
        page.items.append(
            fixture::text(QStringLiteral("t"), QRectF(x, y, 30, 7), QString::fromUtf8(t), printable));
    };
    PreparedPage& p1 = r.pages[0];
    // Given out of order, as bands and objects come.
    add(p1, 100, 30, "金额");
    add(p1, 10, 30, "品名");
    add(p1, 60, 30.4, "数量");
    add(p1, 60, 37.3, "10");
    add(p1, 10, 37, "螺丝 M6");
    add(p1, 100.5, 37, "5.00");
    add(p1, 140, 37, "仅预览", false);
    add(p1, 10, 44, "垫片");
    add(p1, 100, 44, "1,234.50"); // no quantity: its cell stays empty
    PreparedPage& p2 = r.pages[1];
    add(p2, 10, 10, "合计");
    add(p2, 100, 10, "1,239.50");

    const QString file = path(QStringLiteral("报表.xlsx"));
    ASSERT_EQ(exportXlsx(r, file), QString());
    const Sheets::ReadResult back = Sheets::readSheet(file, QString());
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    EXPECT_EQ(back.sheetNames, QStringList{QStringLiteral("送货单")});
    EXPECT_EQ(back.table.columns,
              (QStringList{QStringLiteral("品名"), QStringLiteral("数量"), QStringLiteral("金额")}));
    const QList<QStringList> rows{
        {QStringLiteral("螺丝 M6"), QStringLiteral("10"), QStringLiteral("5.00")},
        {QStringLiteral("垫片"), QString(), QStringLiteral("1,234.50")},
        {QStringLiteral("合计"), QString(), QStringLiteral("1,239.50")},
    };
    EXPECT_EQ(back.table.rows, rows);
}

} // namespace
