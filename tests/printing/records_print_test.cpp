// The format window as the main window wires it to the records page: it prints the note it was
// opened for, and the settings' preview shows a stored note even before the records page listed any.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include "app/main_window.h"
#include "data/app_context.h"
#include "data/db.h"
#include "delivery/entry_page.h"
#include "delivery/xzcp_form.h"
#include "platform/clock.h"
#include "platform/grid_registry.h"
#include "platform/printing.h"
#include "platform/report/report_document.h"
#include "platform/report/report_preview.h"
#include "printing/printing_windows.h"
#include "printing/records_install.h"
#include "printing/records_page.h"
#include "printing/report_formats.h"
#include "printing/sprn_form.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

namespace {

// One title band showing the note's number and customer, one line band.
QByteArray numberFormat() {
    report::ReportDocument doc;
    doc.page.widthMm = 200;
    doc.page.heightMm = 100;
    report::Band title;
    title.kind = report::BandKind::ReportTitle;
    title.heightMm = 10;
    report::ReportObject no;
    no.name = QStringLiteral("shdno");
    no.rect = QRectF(0, 0, 60, 6);
    report::ReportObject customer;
    customer.name = QStringLiteral("kh");
    customer.text = QStringLiteral("[xhbdbst.\"客户名称\"]");
    customer.rect = QRectF(60, 0, 80, 6);
    title.objects = {no, customer};
    report::Band lines;
    lines.kind = report::BandKind::MasterData;
    lines.dataset = QStringLiteral("sdbst");
    lines.heightMm = 6;
    report::ReportObject name;
    name.name = QStringLiteral("mc");
    name.text = QStringLiteral("[sdbst.\"名称\"]");
    name.rect = QRectF(0, 0, 60, 6);
    lines.objects = {name};
    doc.bands = {title, lines};
    return doc.toXml();
}

QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class RecordsPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Pinning the clock makes anything dated through Clock come out the same on every run.
        Clock::setFixed(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        // Printing is switched through the class, not an instance, so the switch outlives this
        // test; TearDown turns it back off. With it on, a print becomes a PDF under 打印输出, which
        // pdfs() collects.
        Printing::setForcePdf(true);
        Db& db = t.db();
        // bbmc is emptied before AddFormat, so its rows here are only the ones this fixture adds.
        db.exec(QStringLiteral("DELETE FROM bbmc"));
        formats::AddFormat(db, QStringLiteral("单号格式"), formats::kDeliveryCategory, numberFormat());
        // Every seller row names the format just added as its default and turns on 直接打印. The first
        // test counts on this when pressing prnbtn leaves exactly one PDF.
        db.exec(QStringLiteral("UPDATE 销货单位 SET 默认格式 = '单号格式', 直接打印 = TRUE"));
        db.exec(QStringLiteral("INSERT INTO sp (商品编号, 名称, 库存) VALUES ('A1', '螺丝', 100)"));
        // Two unprinted notes; U2 is stored last.
        for (const char* n : {"U1", "U2"}) {
            // Each note is 未打印 with customer 客户 plus its number. U2 is inserted last, and the
            // second test expects the preview to fall back to it.
            db.exec(QStringLiteral("INSERT INTO shd (送货单号, 客户名称, 状态, 日期, 总金额) VALUES (:n, :c, "
                                   "'未打印', '2026年03月09日', 10)"),
                    {{QStringLiteral("n"), QString::fromLatin1(n)},
                     {QStringLiteral("c"), QStringLiteral("客户") + QString::fromLatin1(n)}});
            // Each note gets one line named 货物 plus its number, so text in the output shows whose
            // lines were printed.
            db.exec(
                QStringLiteral(
                    "INSERT INTO shdsp (送货单号, 商品编号, 名称, 数量, 金额) VALUES (:n, 'A1', :m, 1, 10)"),
                {{QStringLiteral("n"), QString::fromLatin1(n)},
                 {QStringLiteral("m"), QStringLiteral("货物") + QString::fromLatin1(n)}});
        }
        // This load runs after the updates above, so whatever it reads from the database includes
        // the new default format.
        ctx.settings.load(db);
        ctx.session.userName = QStringLiteral("Admin");
        ctx.session.user = db.first(QStringLiteral("SELECT * FROM usertable WHERE 用户 = 'Admin'"));
        // SetUp does not check that the page was found; each test asserts that page is not null
        // before using it.
        installPrintingWindows(main, ctx, main.entryPage(), xzcpChooserMaker(db));
        page = recordsPage(main);
    }
    void TearDown() override {
        Printing::setForcePdf(false);
        Clock::clearFixed();
    }
    // Only files ending in .pdf are gathered. The first test expects exactly one.
    QStringList pdfs() {
        const QDir out(QDir(t.folder()).filePath(QStringLiteral("打印输出")));
        QStringList paths;
        for (const QString& f : out.entryList({QStringLiteral("*.pdf")}, QDir::Files))
            paths << out.filePath(f);
        return paths;
    }
    QString state(const char* number) {
        return t.db()
            .scalar(QStringLiteral("SELECT 状态 FROM shd WHERE 送货单号 = :n"),
                    {{QStringLiteral("n"), QString::fromLatin1(number)}})
            .toString();
    }

    // Members are built in the order they are declared. ctx, grids and main all use t's database
    // or folder, and main uses ctx and grids, so t must come first and main after both.
    TempDb t;
    AppContext ctx{t.db(), t.folder()};
    ScriptedDialogs dialogs;
    GridRegistry grids{QDir(t.folder()).filePath(QStringLiteral("kvjxc.ini"))};
    MainWindow main{ctx, grids};
    RecordsPage* page = nullptr;
};

// With the list showing only unprinted notes, the note just marked printed leaves the list and the
// current row moves on to another note; the print is still of the note the button was pressed on.
TEST_F(RecordsPrintTest, PrintsTheNoteItWasOpenedForAfterTheListMovedOn) {
    ASSERT_NE(page, nullptr);
    // Filtering on 未打印 is what makes U1 drop out of the list once it is marked printed.
    page->findChild<QLineEdit*>(QStringLiteral("ztedit"))->setText(QStringLiteral("未打印"));
    ASSERT_TRUE(page->selectNumber(QStringLiteral("U1")));
    QString currentWhilePrinting;
    // The handler gets every modal dialog and answers each with Rejected. Only for the format
    // window does it record the page's current note and then press prnbtn.
    dialogs.onModal([&](QDialog* d) {
        if (auto* form = qobject_cast<SprnForm*>(d)) {
            currentWhilePrinting = page->currentNumber();
            form->findChild<QPushButton*>(QStringLiteral("prnbtn"))->click();
        }
        return int(QDialog::Rejected);
    });
    page->findChild<QPushButton*>(QStringLiteral("BitBtn7"))->click();
    // U1 left the filtered list when it was marked 已打印, so the row moved to U2 while the window
    // was still open.
    EXPECT_EQ(currentWhilePrinting, QStringLiteral("U2")); // the list moved on
    EXPECT_EQ(state("U1"), QStringLiteral("已打印"));
    EXPECT_EQ(state("U2"), QStringLiteral("未打印"));
    const QStringList written = pdfs();
    ASSERT_EQ(written.size(), 1);
    const QString text = pdfText(written.first());
    EXPECT_TRUE(text.contains(QStringLiteral("U1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("货物U1")));
    // Both 客户U2 and 货物U2 contain U2, so this one check rules out the other note's customer and its
    // line.
    EXPECT_FALSE(text.contains(QStringLiteral("U2"))) << text.toStdString();
}

// The records page never listed anything: the settings' preview and the designer show the note
// stored last; once a note is chosen there, that one.
TEST_F(RecordsPrintTest, SettingsPreviewShowsTheNewestNoteUntilOneIsChosen) {
    ASSERT_NE(page, nullptr);
    // An empty current number means the page has listed nothing yet.
    ASSERT_TRUE(page->currentNumber().isEmpty());
    SprnForm* form = formatWindow(main, ctx, main.entryPage());
    QStringList texts;
    dialogs.onModal([&](QDialog* d) {
        // Clearing at the start of each dialog means texts holds only the last preview shown.
        // pages.value(0) yields an empty page if there is none, so texts then stays empty.
        texts.clear();
        if (auto* preview = qobject_cast<ReportPreview*>(d))
            for (const report::PreparedItem& item : preview->pages().pages.value(0).items)
                texts << item.text;
        return int(QDialog::Rejected);
    });
    form->prepare(SprnForm::Mode::Settings);
    form->findChild<QPushButton*>(QStringLiteral("VBTN"))->click();
    // No note is chosen, so the preview falls back to U2, the note stored last.
    EXPECT_TRUE(texts.contains(QStringLiteral("U2"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("货物U2")));

    // The page has to list the notes before selectNumber can find U1.
    page->showAll();
    ASSERT_TRUE(page->selectNumber(QStringLiteral("U1")));
    form->prepare(SprnForm::Mode::Settings);
    form->findChild<QPushButton*>(QStringLiteral("VBTN"))->click();
    EXPECT_TRUE(texts.contains(QStringLiteral("U1"))) << texts.join(QLatin1Char('|')).toStdString();
    // Previewing changes no note.
    EXPECT_EQ(state("U1"), QStringLiteral("未打印"));
}

} // namespace
