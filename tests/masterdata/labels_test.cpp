#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <sys/resource.h>

#include "goods_fixture.h"
#include "masterdata/labels.h"
#include "platform/data_files.h"
#include "platform/printing.h"
#include "platform/report/prepared_fixture.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_output.h"
#include "support/temp_db.h"

using namespace goodstest;

namespace {

QString u(const char* text) {
    return QString::fromUtf8(text);
}

// The cells a sheet shows: the numbers of the barcode objects laid out, in order.
QList<int> cellsShown(const report::PreparedReport& pages) {
    QList<int> cells;
    for (const report::PreparedPage& page : pages.pages)
        for (const report::PreparedItem& item : page.items)
            if (item.name.startsWith(u("barcode")))
                cells << item.name.mid(7).toInt();
    return cells;
}

QList<int> oneTo(int n) {
    QList<int> out;
    for (int i = 1; i <= n; ++i)
        out << i;
    return out;
}

// The shipped template with some objects taken out, written into the data folder.
void writeTemplateWithout(const QString& folder, const QStringList& names) {
    QString error;
    const QString path = DataFiles::shippedFile(folder, labels::kTemplateFile, &error);
    ASSERT_FALSE(path.isEmpty()) << error.toStdString();
    report::Report r;
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    ASSERT_TRUE(r.loadFromBytes(in.readAll()));
    in.close();
    for (report::Band& band : r.document().bands)
        band.objects.removeIf([&](const report::ReportObject& o) { return names.contains(o.name); });
    ASSERT_EQ(DataFiles::replaceFile(path, r.document().toXml()), QString());
}

QSqlRecord goodsRecord(Db& db, const QString& table, const Goods& g) {
    return goodsRow(db, table, addGoods(db, table, g)).record();
}

} // namespace

TEST(LabelCount, TheTypedCountGivesTheCellsOrAMessage) {
    struct Case {
        const char* typed;
        int cells;
        bool refused;
    };
    const Case cases[] = {
        {"1", 1, false},   {"60", 60, false}, {"61", 60, false}, {"0", 0, false},
        {" 7 ", 7, false}, {"-0", 0, false},  {"007", 7, false}, {"99999999999999999999", 60, false},
        {"-1", 0, true},   {"abc", 0, true},  {"2.5", 0, true},  {"3个", 0, true},
        {"", 0, true},     {"   ", 0, true},
    };
    for (const Case& c : cases) {
        const labels::Count count = labels::ParseCount(u(c.typed));
        EXPECT_EQ(count.error.isEmpty(), !c.refused) << c.typed;
        if (!c.refused) {
            EXPECT_EQ(count.cells, c.cells) << c.typed;
        }
    }
    EXPECT_EQ(labels::ParseCount({}).error, u("请先输入打印条码数量!"));
    EXPECT_NE(labels::ParseCount(u("-1")).error, labels::ParseCount(u("abc")).error);
    EXPECT_TRUE(labels::ParseCount(u("abc")).error.contains(u("abc")));
}

// The shipped sheet: 60 cells of five objects, each showing the chosen goods; a count keeps the
// first cells and hides the rest.
TEST(LabelSheet, TheCountKeepsTheFirstCellsOfTheChosenGoods) {
    TempDb t;
    const QSqlRecord product = goodsRecord(
        t.db(), u("cp"), {u("GX-2026-01"), u("不锈钢螺丝"), 12.5, noNumber(), u("五金"), u("M6")});
    const QSqlRecord material =
        goodsRecord(t.db(), u("sp"), {u("CL800"), u("铝型材"), 3.0, noNumber(), u("原料"), u("6063")});
    struct Case {
        const QSqlRecord* goods;
        int cells;
    };
    for (const Case& c : {Case{&product, 1}, Case{&product, 60}, Case{&material, 3}, Case{&material, 0}}) {
        report::PreparedReport pages;
        QString warning;
        ASSERT_EQ(labels::PrepareLabels(t.folder(), *c.goods, c.cells, &pages, &warning), QString());
        EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
        ASSERT_EQ(pages.pages.size(), 1);
        EXPECT_EQ(cellsShown(pages), oneTo(c.cells));
        const report::PreparedPage& page = pages.pages.first();
        for (const char* prefix : {"sj", "je", "y", "mc"})
            EXPECT_EQ(page.itemsNamed(u(prefix) + QString::number(c.cells)).size(), c.cells > 0 ? 1 : 0)
                << prefix;
        for (const char* prefix : {"barcode", "sj", "je", "y", "mc"})
            EXPECT_EQ(page.firstNamed(u(prefix) + QString::number(c.cells + 1)), nullptr) << prefix;
        if (c.cells == 0) {
            EXPECT_TRUE(page.items.isEmpty());
            continue;
        }
        const report::PreparedItem* last = page.firstNamed(u("barcode") + QString::number(c.cells));
        EXPECT_EQ(last->text, c.goods->value(u("商品编号")).toString());
        EXPECT_EQ(last->barcodeType, u("Code128"));
        EXPECT_EQ(page.firstNamed(u("mc1"))->text, c.goods->value(u("名称")).toString());
        EXPECT_EQ(page.firstNamed(u("je1"))->text, c.goods == &product ? u("12.50") : u("3.00"));
    }
    EXPECT_TRUE(QFile::exists(QDir(t.folder()).filePath(u("sptm.fr3"))));
}

TEST(LabelSheet, ATemplateThatIsMissingBrokenOrLacksACellIsNamed) {
    TempDb t;
    const QSqlRecord goods = goodsRecord(t.db(), u("cp"), {u("A01"), u("螺丝"), 1.0});
    const QString folder = QDir(t.folder()).filePath(u("数据"));
    report::PreparedReport pages;

    // A data folder where the file cannot be put.
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile plain(QDir(folder).filePath(u("sptm.fr3")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString blocked = QDir(folder).filePath(u("sptm.fr3/子目录"));
    EXPECT_TRUE(labels::PrepareLabels(blocked, goods, 3, &pages, nullptr).contains(u("sptm.fr3")));

    // Cell 37 gone (all five objects, or only one of them).
    for (const QStringList& gone : {labels::CellObjects(37), QStringList{u("je37")}}) {
        QFile::remove(QDir(folder).filePath(u("sptm.fr3")));
        writeTemplateWithout(folder, gone);
        const QString message = labels::PrepareLabels(folder, goods, 3, &pages, nullptr);
        EXPECT_TRUE(message.contains(u("sptm.fr3"))) << message.toStdString();
        for (const QString& name : gone)
            EXPECT_TRUE(message.contains(name)) << message.toStdString();
        EXPECT_FALSE(message.contains(u("barcode36")));
    }

    // Not a template at all.
    QFile broken(QDir(folder).filePath(u("sptm.fr3")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a template");
    broken.close();
    EXPECT_TRUE(labels::PrepareLabels(folder, goods, 3, &pages, nullptr).contains(u("sptm.fr3")));
}

// Code 128 cannot carry Chinese characters, and an empty code is no barcode: those labels get
// no bars (never the code as plain text where a scanner expects bars), one message names the
// goods, and the rest of the label prints.
TEST(LabelSheet, ACodeTheBarcodeCannotCarryLeavesTheBarsEmpty) {
    TempDb t;
    for (const char* code : {"螺丝一号", ""}) {
        const QSqlRecord goods = goodsRecord(t.db(), u("cp"), {u(code), u("无码商品"), 2.0});
        report::PreparedReport pages;
        QString warning;
        ASSERT_EQ(labels::PrepareLabels(t.folder(), goods, 4, &pages, &warning), QString());
        EXPECT_TRUE(warning.contains(u("无码商品"))) << warning.toStdString();
        const report::PreparedPage& page = pages.pages.first();
        for (int cell = 1; cell <= 4; ++cell) {
            EXPECT_TRUE(page.firstNamed(u("barcode") + QString::number(cell))->text.isEmpty());
            EXPECT_EQ(page.firstNamed(u("mc") + QString::number(cell))->text, u("无码商品"));
        }
        const QImage image = report::pageImage(page, 4, report::OutputPurpose::Print);
        EXPECT_FALSE(image.isNull());
    }
}

// Printed to a PDF (a machine without a printer) and read back; the page as a picture, its
// barcodes read by a scanner program.
TEST(LabelSheet, ThePrintedSheetReadsBackAndItsBarcodesScan) {
    TempDb t;
    const QSqlRecord goods = goodsRecord(
        t.db(), u("cp"), {u("GX-2026-01"), u("不锈钢螺丝"), 12.5, noNumber(), u("五金"), u("M6")});
    report::PreparedReport pages;
    ASSERT_EQ(labels::PrepareLabels(t.folder(), goods, 3, &pages, nullptr), QString());

    Printing::setForcePdf(true);
    const Printing::Outcome out = Printing::printReport(pages, t.folder(), u("商品条码"));
    Printing::setForcePdf(false);
    ASSERT_TRUE(out.ok && out.toPdf) << out.message.toStdString();
    const QString text = fixture::pdfText(out.pdfPath);
    EXPECT_EQ(text.count(u("不锈钢螺丝")), 3) << text.toStdString();
    EXPECT_EQ(text.count(u("12.50")), 3) << text.toStdString();

    // The sheet as a picture at 300 dpi; a scanner program reads each label's barcode from its
    // own piece of the picture (it reports equal codes of one picture once).
    const QByteArray shots = qgetenv("TRFP_SHOTS");
    const QString folder = shots.isEmpty() ? t.folder() : QString::fromLocal8Bit(shots);
    ASSERT_EQ(report::exportImages(pages, QDir(folder).filePath(u("labels.png")), 300), QString());
    constexpr double dotsPerMm = 300 / 25.4;
    const QImage sheet = report::pageImage(pages.pages.first(), dotsPerMm, report::OutputPurpose::Print);
    QStringList pieces;
    for (const report::PreparedItem* bars : pages.pages.first().itemsNamed(u("barcode1")) +
                                                pages.pages.first().itemsNamed(u("barcode2")) +
                                                pages.pages.first().itemsNamed(u("barcode3"))) {
        const QRectF mm = bars->rect.adjusted(-3, -3, 3, 3);
        const QRect dots(QPoint(int(mm.left() * dotsPerMm), int(mm.top() * dotsPerMm)),
                         QPoint(int(mm.right() * dotsPerMm), int(mm.bottom() * dotsPerMm)));
        pieces << QDir(t.folder()).filePath(bars->name + u(".png"));
        ASSERT_TRUE(sheet.copy(dots).save(pieces.last()));
    }
    ASSERT_EQ(pieces.size(), 3);
    const QString zbarimg = QStandardPaths::findExecutable(u("zbarimg"));
    if (zbarimg.isEmpty())
        GTEST_SKIP() << "zbarimg (package zbar-tools) is not installed: the barcodes were not scanned";
    QProcess scan;
    scan.start(zbarimg, QStringList{u("--quiet")} + pieces);
    ASSERT_TRUE(scan.waitForFinished(60000));
    const QStringList decoded =
        QString::fromUtf8(scan.readAllStandardOutput()).split(u("\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(decoded, QStringList(3, u("CODE-128:GX-2026-01")));
}

// The designer's save goes through a temporary file: when the disk refuses the new template
// halfway, the old one stays whole and the message names the file.
TEST(LabelTemplate, AFailedSaveKeepsTheOldTemplate) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u("sptm.fr3"));
    ASSERT_EQ(labels::SaveTemplate(path, "<report version=\"1\"/>"), QString());
    const QByteArray old = "<report version=\"1\" title=\"旧\"/>";
    ASSERT_EQ(labels::SaveTemplate(path, old), QString());

    // Files may grow to 1 kB only, as on a full disk.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString message = labels::SaveTemplate(path, QByteArray(64 * 1024, 'x'));
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(message.contains(path)) << message.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u("sptm.fr3")});
}
