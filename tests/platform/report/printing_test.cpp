/*
 * Checks the two printing entry points, printReport and printWithDialog, under two setups.
 * PrintingToPdf switches on PDF output and fixes the clock, so the file name, the message and the
 * PDF text can be compared exactly. PrintingOnPaper installs RecordingPrinters through
 * Printing::setPrinters, so each job that would go to paper is kept and its printer, copies, name
 * and pages can be inspected, while ScriptedDialogs answers the print dialog. Each fixture sets
 * these through static calls in SetUp and undoes them in TearDown, so no setting carries over into
 * later tests.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/clock.h"
#include "platform/printing.h"
#include "prepared_fixture.h"
#include "support/scripted_dialogs.h"

namespace {

class PrintingToPdf : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests of this fixture expect toPdf to be set on every successful outcome once this
        // switch is on.
        Printing::setForcePdf(true);
        // A fixed time makes the stamp in the PDF file name known in advance; the expected name
        // below is built from it.
        Clock::setFixed(QDateTime(QDate(2010, 12, 24), QTime(10, 30, 5)));
    }
    // Both settings are put back, so later tests get the normal printer path and the running
    // clock.
    void TearDown() override {
        Printing::setForcePdf(false);
        Clock::clearFixed();
    }
    // QTemporaryDir removes the folder and everything written into it when the fixture is
    // destroyed.
    QTemporaryDir data;
};

TEST_F(PrintingToPdf, WritesIntoThePrintFolderAndSaysWhere) {
    const Printing::Outcome out =
        Printing::printReport(fixture::twoPageNote(), data.path(), QStringLiteral("送货单 2010/12:24*"));
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    EXPECT_TRUE(out.toPdf);
    // Worked example: in the title "送货单 2010/12:24*", the '/', the ':' and the '*' each become
    // '_'. One more '_' separates the title from the clock stamp, which gives the double
    // underscore before 20101224_103005. The space is kept, and the file lands in the 打印输出 folder
    // under the data path.
    const QString expected =
        QDir(data.path()).filePath(QStringLiteral("打印输出/送货单 2010_12_24__20101224_103005.pdf"));
    EXPECT_EQ(out.pdfPath, expected);
    // The message shows the path with native separators, while pdfPath keeps Qt's '/' form, so the
    // two are compared in different forms.
    EXPECT_EQ(out.message,
              QStringLiteral("本机没有安装打印机，已打印到文件：\n") + QDir::toNativeSeparators(expected));
    EXPECT_TRUE(fixture::pdfText(out.pdfPath).contains(QStringLiteral("壹佰零壹圆伍角整")));
    // The preview-only hint text must not reach printed output.
    EXPECT_FALSE(fixture::pdfText(out.pdfPath).contains(QStringLiteral("仅预览提示")));

    // The same job within the same second gets a file of its own.
    const Printing::Outcome again =
        Printing::printReport(fixture::twoPageNote(), data.path(), QStringLiteral("送货单 2010/12:24*"));
    ASSERT_TRUE(again.ok);
    // Same title and same clock second, yet a different path. Both files still exist, so the
    // second job did not overwrite the first.
    EXPECT_NE(again.pdfPath, out.pdfPath);
    EXPECT_TRUE(QFileInfo::exists(out.pdfPath));
    EXPECT_TRUE(QFileInfo::exists(again.pdfPath));
}

TEST_F(PrintingToPdf, FailuresSayWhy) {
    // A report without pages fails and must give a reason rather than an empty message.
    const Printing::Outcome empty =
        Printing::printReport(report::PreparedReport(), data.path(), QStringLiteral("空"));
    EXPECT_FALSE(empty.ok);
    EXPECT_FALSE(empty.message.isEmpty());

    // The data folder is a file: the print folder cannot be made.
    const QString notAFolder = QDir(data.path()).filePath(QStringLiteral("文件"));
    QFile f(notAFolder);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const Printing::Outcome blocked =
        Printing::printReport(fixture::twoPageNote(), notAFolder, QStringLiteral("送货单"));
    // The outcome is expected to name the 打印输出 folder it could not create, so the operator can
    // tell where it failed.
    EXPECT_FALSE(blocked.ok);
    EXPECT_TRUE(blocked.message.contains(QStringLiteral("打印输出"))) << blocked.message.toStdString();
}

// Two printers that keep what they were sent.
class RecordingPrinters : public Printing::Printers {
public:
    // Two printer names; the first is also the default, which the dialog is expected to preselect.
    QStringList names() const override {
        return {QStringLiteral("办公室打印机"), QStringLiteral("仓库针式打印机")};
    }
    QString defaultName() const override { return QStringLiteral("办公室打印机"); }
    // Keeps a copy of each job. The empty string returned here goes with ok outcomes in every test
    // that uses this class.
    QString print(const Printing::Job& job) override {
        jobs.append(job);
        return {};
    }
    QList<Printing::Job> jobs;
};

// Returns the text of the first item on each page, in page order. QList::value gives a default
// item for a page without items, so such a page yields an empty string instead of an out-of-range
// access.
QStringList pageTexts(const Printing::Job& job) {
    QStringList out;
    for (const report::PreparedPage& page : job.pages)
        out << page.items.value(0).text;
    return out;
}

class PrintingOnPaper : public ::testing::Test {
protected:
    // Printing uses this recorder instead of the installed printers for each test of the fixture.
    void SetUp() override { Printing::setPrinters(&printers); }
    // Cleared so that Printing holds no pointer to this member after the fixture is gone.
    void TearDown() override { Printing::setPrinters(nullptr); }
    // Three pages, each starting with a text naming it.
    static report::PreparedReport threePages() {
        report::PreparedReport r;
        // 241 × 93 mm, set both on the report and on each page.
        r.page.widthMm = 241;
        r.page.heightMm = 93;
        for (const char* name : {"第一页", "第二页", "第三页"}) {
            report::PreparedPage p;
            p.sizeMm = QSizeF(241, 93);
            // The first item of each page carries the page's name, which pageTexts reads back to
            // tell which pages a job received.
            p.items.append(
                fixture::text(QStringLiteral("t"), QRectF(10, 20, 60, 8), QString::fromUtf8(name)));
            r.pages.append(p);
        }
        return r;
    }
    RecordingPrinters printers;
    // Takes the onPrint answers and records each message shown, which the tests read through
    // messages().
    ScriptedDialogs dialogs;
    QTemporaryDir data;
};

// What the operator answers in the print dialog is what reaches the printer.
TEST_F(PrintingOnPaper, ThePrintDialogChoosesPrinterCopiesAndPages) {
    // One row per operator answer. answer edits the proposed setup and returns whether the dialog
    // was accepted; the remaining fields are the expected outcome and job.
    struct Case {
        const char* what;
        std::function<bool(Dialogs::PrintSetup&)> answer;
        bool printed;
        QString printer;
        int copies;
        QStringList pages;
    } cases[] = {
        {"as proposed",
         [](Dialogs::PrintSetup&) { return true; },
         true,
         QStringLiteral("办公室打印机"),
         1,
         {QStringLiteral("第一页"), QStringLiteral("第二页"), QStringLiteral("第三页")}},
        {"other printer, two copies of pages 2-3",
         [](Dialogs::PrintSetup& s) {
             s.printer = QStringLiteral("仓库针式打印机");
             s.copies = 2;
             s.fromPage = 2;
             s.toPage = 3;
             return true;
         },
         true,
         QStringLiteral("仓库针式打印机"),
         2,
         {QStringLiteral("第二页"), QStringLiteral("第三页")}},
        {"range past the end is cut",
         [](Dialogs::PrintSetup& s) {
             s.fromPage = 3;
             s.toPage = 9;
             return true;
         },
         true,
         QStringLiteral("办公室打印机"),
         1,
         {QStringLiteral("第三页")}},
        {"range beyond the pages",
         [](Dialogs::PrintSetup& s) {
             s.fromPage = 4;
             s.toPage = 9;
             return true;
         },
         false,
         {},
         0,
         {}},
        {"cancelled", [](Dialogs::PrintSetup&) { return false; }, false, {}, 0, {}},
    };
    // Declared outside the loop and reset for each case, so a case never checks what the previous
    // one was asked.
    Dialogs::PrintSetup asked;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        printers.jobs.clear();
        dialogs.clear();
        asked = {};
        dialogs.onPrint([&](Dialogs::PrintSetup& s) {
            // The copy is taken before c.answer edits s, so the checks below see what the dialog
            // proposed, not what the answer chose.
            asked = s;
            return c.answer(s);
        });
        const Printing::Outcome out =
            Printing::printWithDialog(threePages(), data.path(), QStringLiteral("送货单 N1"));
        EXPECT_EQ(asked.printers, printers.names());
        EXPECT_EQ(asked.printer, QStringLiteral("办公室打印机"));
        // The dialog offers the installed printers, the default one, and the report's three pages,
        // whatever the answer.
        EXPECT_EQ(asked.pageCount, 3);
        // Exactly one entry, captioned 打印, is recorded in every case, including the cancelled one
        // and the empty range.
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages()[0].caption, QStringLiteral("打印"));
        EXPECT_EQ(out.ok, c.printed);
        // Printers exist, so even a failed or cancelled run never falls back to a PDF.
        EXPECT_FALSE(out.toPdf);
        if (!c.printed) {
            EXPECT_TRUE(printers.jobs.isEmpty());
            continue;
        }
        ASSERT_EQ(printers.jobs.size(), 1);
        const Printing::Job& job = printers.jobs.first();
        EXPECT_EQ(job.printer, c.printer);
        EXPECT_EQ(job.copies, c.copies);
        EXPECT_EQ(job.name, QStringLiteral("送货单 N1"));
        // Example: range 3–9 on three pages is cut to 3–3, so only 第三页 is sent; range 4–9 leaves
        // nothing and is not ok.
        EXPECT_EQ(pageTexts(job), c.pages);
    }
    // Cancelling is quiet; a range without pages says so.
    dialogs.onPrint([](Dialogs::PrintSetup&) { return false; });
    // A cancel is reported through the cancelled flag.
    EXPECT_TRUE(Printing::printWithDialog(threePages(), data.path(), QString()).cancelled);
    dialogs.onPrint([](Dialogs::PrintSetup& s) {
        s.fromPage = 4;
        s.toPage = 4;
        return true;
    });
    // A range that selects no page is reported with a non-empty message.
    EXPECT_FALSE(Printing::printWithDialog(threePages(), data.path(), QString()).message.isEmpty());
}

TEST_F(PrintingOnPaper, DirectPrintingAsksNothingAndUsesTheDefaultPrinter) {
    const Printing::Outcome out =
        Printing::printReport(threePages(), data.path(), QStringLiteral("送货单 N1"));
    EXPECT_TRUE(out.ok);
    // No dialog entry is recorded: printReport goes straight to the default printer with all
    // pages.
    EXPECT_TRUE(dialogs.messages().isEmpty());
    ASSERT_EQ(printers.jobs.size(), 1);
    EXPECT_EQ(printers.jobs[0].printer, QStringLiteral("办公室打印机"));
    EXPECT_EQ(printers.jobs[0].pages.size(), 3);
}

// The offset moves everything on paper, and only there.
TEST_F(PrintingOnPaper, TheFormatsOffsetMovesThePrintOnPaper) {
    report::PreparedReport r = threePages();
    // Worked numbers: the item at (10, 20) moves by (3.5, −2) and lands at (13.5, 18); width and
    // height stay 60 × 8.
    r.page.offsetXMm = 3.5;
    r.page.offsetYMm = -2;
    ASSERT_TRUE(Printing::printReport(r, data.path(), QString()).ok);
    ASSERT_EQ(printers.jobs.size(), 1);
    for (const report::PreparedPage& page : printers.jobs[0].pages)
        EXPECT_EQ(page.items[0].rect, QRectF(13.5, 18, 60, 8));
    EXPECT_EQ(r.pages[0].items[0].rect, QRectF(10, 20, 60, 8)); // the report itself stays
}

// Without any printer the pages still come out: as a PDF, without a dialog to answer.
TEST_F(PrintingOnPaper, WithoutPrintersThePdfStaysAndNothingIsAsked) {
    // Keeps the recording print(), so the empty jobs list below shows that nothing was sent to a
    // printer.
    class NoPrinters : public RecordingPrinters {
    public:
        QStringList names() const override { return {}; }
        QString defaultName() const override { return {}; }
    } none;
    // Replaces the fixture's recorder for this test only; TearDown clears the pointer afterwards.
    Printing::setPrinters(&none);
    const Printing::Outcome out =
        Printing::printWithDialog(threePages(), data.path(), QStringLiteral("送货单 N1"));
    EXPECT_TRUE(out.ok);
    // No PDF switch is set in this fixture, so the PDF here comes from the empty printer list
    // alone.
    EXPECT_TRUE(out.toPdf);
    EXPECT_TRUE(QFileInfo::exists(out.pdfPath));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_TRUE(none.jobs.isEmpty());
}

} // namespace
