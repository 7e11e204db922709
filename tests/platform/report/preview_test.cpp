/*
 * Drives the ReportPreview window through its actions, keys, page box, zoom box and wheel, and
 * checks printing, export, find and page setup through it. Actions and widgets are looked up by
 * object name, so those names are what these tests depend on. The PreviewOutput tests force
 * printing to PDF and hold a ScriptedDialogs, which supplies scripted answers to file, text and
 * modal dialogs and records the messages shown, so outcomes are read from that record. findText is
 * also tested on its own, without a window, for search order, case and wrap-around.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <QDoubleSpinBox>

#include "platform/clock.h"
#include "platform/report/report_output.h"
#include "platform/report/report_preview.h"
#include "platform/report/report_preview_tools.h"
#include "prepared_fixture.h"
#include "support/scripted_dialogs.h"

namespace {

// Adds a third A4 page holding 第三页, so navigation has a middle page and find can move across
// pages.
report::PreparedReport threePages() {
    report::PreparedReport r = fixture::twoPageNote();
    report::PreparedPage third;
    third.sizeMm = QSizeF(210, 297);
    third.items.append(
        fixture::text(QStringLiteral("end"), QRectF(10, 10, 80, 10), QStringLiteral("第三页")));
    r.pages.append(third);
    return r;
}

// Only actions whose object name starts with "preview" count, and the list is sorted so
// comparisons ignore creation order.
QStringList actionNames(const QWidget& w) {
    QStringList names;
    for (const QAction* a : w.findChildren<QAction*>())
        if (a->objectName().startsWith(QStringLiteral("preview")))
            names << a->objectName();
    names.sort();
    return names;
}

// Returns null when no action has that name; callers trigger the result directly and so assume it
// exists.
QAction* action(const QWidget& w, const char* name) {
    return w.findChild<QAction*>(QString::fromLatin1(name));
}

TEST(ReportPreview, OffersOnlyTheActionsOfItsButtonSet) {
    // The exportAndZoom set: close, export, navigation and zoom actions.
    const QStringList exportAndZoom{
        QStringLiteral("previewClose"),      QStringLiteral("previewExport"),
        QStringLiteral("previewExportJpeg"), QStringLiteral("previewExportPdf"),
        QStringLiteral("previewExportPng"),  QStringLiteral("previewExportXlsx"),
        QStringLiteral("previewFirst"),      QStringLiteral("previewLast"),
        QStringLiteral("previewNext"),       QStringLiteral("previewPrev"),
        QStringLiteral("previewZoomIn"),     QStringLiteral("previewZoomOut"),
        QStringLiteral("previewZoomWhole"),  QStringLiteral("previewZoomWidth"),
    };
    // The full set adds print, find, find next and page setup; it is sorted to match actionNames.
    QStringList all = exportAndZoom;
    all << QStringLiteral("previewPrint") << QStringLiteral("previewFind")
        << QStringLiteral("previewFindNext") << QStringLiteral("previewPageSetup");
    all.sort();
    struct Case {
        const char* what;
        ReportPreview::Buttons buttons;
        QStringList actions;
        bool zoomBox, pageBox;
    } cases[] = {
        {"all", ReportPreview::allButtons(), all, true, true},
        {"exportAndZoom", ReportPreview::exportAndZoom(), exportAndZoom, true, true},
        {"print only",
         ReportPreview::Buttons(ReportPreview::Button::Print),
         {QStringLiteral("previewClose"), QStringLiteral("previewPrint")},
         false,
         false},
    };
    // A fresh preview per case; the empty third argument is the data path, unused by these checks.
    for (const Case& c : cases) {
        ReportPreview preview(fixture::twoPageNote(), c.buttons, QString());
        EXPECT_EQ(actionNames(preview), c.actions) << c.what;
        EXPECT_EQ(preview.findChild<QComboBox*>(QStringLiteral("previewZoom")) != nullptr, c.zoomBox)
            << c.what;
        EXPECT_EQ(preview.findChild<QSpinBox*>(QStringLiteral("previewPage")) != nullptr, c.pageBox)
            << c.what;
        // The object name and window title are the same whatever button set is chosen.
        EXPECT_EQ(preview.objectName(), QStringLiteral("ReportPreview"));
        EXPECT_EQ(preview.windowTitle(), QStringLiteral("打印预览"));
    }
}

TEST(ReportPreview, NavigatesByButtonsKeysAndPageBox) {
    ReportPreview preview(threePages(), ReportPreview::allButtons(), QString());
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    auto* pageBox = preview.findChild<QSpinBox*>(QStringLiteral("previewPage"));
    ASSERT_TRUE(pageBox);
    // The preview opens on the first page, and the page box reads 第 1 页 / 共 3 页.
    EXPECT_EQ(preview.pageCount(), 3);
    EXPECT_EQ(preview.currentPage(), 0);
    EXPECT_EQ(pageBox->text(), QStringLiteral("第 1 页 / 共 3 页"));
    // Prev is disabled on the first page, as Next is on the last page below.
    EXPECT_FALSE(action(preview, "previewPrev")->isEnabled());

    action(preview, "previewNext")->trigger();
    EXPECT_EQ(preview.currentPage(), 1);
    EXPECT_EQ(pageBox->text(), QStringLiteral("第 2 页 / 共 3 页"));
    action(preview, "previewLast")->trigger();
    EXPECT_EQ(preview.currentPage(), 2);
    EXPECT_FALSE(action(preview, "previewNext")->isEnabled());
    // Next is disabled on the last page, so triggering it leaves the page at index 2.
    action(preview, "previewNext")->trigger(); // stays on the last page
    EXPECT_EQ(preview.currentPage(), 2);
    action(preview, "previewFirst")->trigger();
    EXPECT_EQ(preview.currentPage(), 0);

    auto* pages = preview.findChild<QScrollArea*>(QStringLiteral("previewPages"));
    // The scroll area takes focus so the key clicks below reach it.
    pages->setFocus();
    struct Key {
        Qt::Key key;
        int page;
    } keys[] = {{Qt::Key_PageDown, 1},
                {Qt::Key_PageDown, 2},
                {Qt::Key_PageUp, 1},
                {Qt::Key_End, 2},
                {Qt::Key_Home, 0}};
    for (const Key& k : keys) {
        QTest::keyClick(pages, k.key);
        EXPECT_EQ(preview.currentPage(), k.page) << k.key;
    }

    // The page box counts from one, so a value of 3 selects page index 2.
    pageBox->setValue(3);
    EXPECT_EQ(preview.currentPage(), 2);

    // Scrolling by hand moves the page number with the pages.
    pages->verticalScrollBar()->setValue(0);
    // The current page follows the scroll position: at the top it is page 0, and the box shows 1.
    EXPECT_EQ(preview.currentPage(), 0);
    EXPECT_EQ(pageBox->value(), 1);

    // Escape hides the preview window.
    QTest::keyClick(pages, Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());
}

TEST(ReportPreview, ZoomsByButtonsAndCtrlWheel) {
    ReportPreview preview(fixture::twoPageNote(), ReportPreview::exportAndZoom(), QString());
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    auto* zoomBox = preview.findChild<QComboBox*>(QStringLiteral("previewZoom"));
    // A new preview starts in the page-width mode.
    EXPECT_EQ(zoomBox->currentText(), QStringLiteral("页宽"));

    action(preview, "previewZoomWhole")->trigger();
    const double whole = preview.zoom();
    action(preview, "previewZoomWidth")->trigger();
    EXPECT_GT(preview.zoom(), whole); // an A4 page in a landscape window: its width fits at a larger zoom

    // QComboBox emits activated only on user interaction, so after setting the index the test
    // emits it by hand to apply 100%.
    zoomBox->setCurrentIndex(zoomBox->findText(QStringLiteral("100%")));
    Q_EMIT zoomBox->activated(zoomBox->currentIndex());
    EXPECT_DOUBLE_EQ(preview.zoom(), 1.0);
    // Zoom moves in steps of 0.25: 1.0 to 1.25, then two steps out to 1.0 and 0.75, and the zoom
    // box follows with 75%.
    action(preview, "previewZoomIn")->trigger();
    EXPECT_DOUBLE_EQ(preview.zoom(), 1.25);
    action(preview, "previewZoomOut")->trigger();
    action(preview, "previewZoomOut")->trigger();
    EXPECT_DOUBLE_EQ(preview.zoom(), 0.75);
    EXPECT_EQ(zoomBox->currentText(), QStringLiteral("75%"));

    QWidget* viewport = preview.findChild<QScrollArea*>(QStringLiteral("previewPages"))->viewport();
    const QPointF at(100, 100);
    // An angle delta of 120 is one wheel notch; with Ctrl held it zooms in one step, 0.75 to 1.0,
    // instead of scrolling.
    QWheelEvent up(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &up);
    EXPECT_DOUBLE_EQ(preview.zoom(), 1.0);
}

class PreviewOutput : public ::testing::Test {
protected:
    // Forcing PDF output makes printing work without a printer; TearDown switches it off so later
    // tests do not inherit it.
    void SetUp() override { Printing::setForcePdf(true); }
    void TearDown() override { Printing::setForcePdf(false); }
    QTemporaryDir data;
    ScriptedDialogs dialogs;
};

TEST_F(PreviewOutput, PrintingWithoutPrinterWritesPdfAndCountsAsPrinted) {
    ReportPreview preview(fixture::twoPageNote(), ReportPreview::allButtons(), data.path());
    // printed() stays false until a print succeeds.
    EXPECT_FALSE(preview.printed());
    action(preview, "previewPrint")->trigger();
    EXPECT_TRUE(preview.printed());
    // With PDF forced, lastPrint reports a PDF file written in a 打印输出 folder, and the one
    // information message shown is its message.
    ASSERT_TRUE(preview.lastPrint().toPdf);
    EXPECT_TRUE(QFileInfo(preview.lastPrint().pdfPath).absolutePath().endsWith(QStringLiteral("/打印输出")));
    EXPECT_TRUE(QFileInfo::exists(preview.lastPrint().pdfPath));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].icon, Dialogs::Icon::Information);
    EXPECT_EQ(dialogs.lastText(), preview.lastPrint().message);
}

TEST_F(PreviewOutput, TheLettersOfTheButtonsWorkAndTypingNeverGoesIntoTheZoomBox) {
    ReportPreview preview(fixture::twoPageNote(), ReportPreview::allButtons(), data.path());
    preview.show();
    // The window must be active for Alt mnemonics to reach it.
    QApplication::setActiveWindow(&preview);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
    auto* zoomBox = preview.findChild<QComboBox*>(QStringLiteral("previewZoom"));
    ASSERT_TRUE(zoomBox);
    // The zoom box must not start with focus; otherwise typed letters would land in its text.
    EXPECT_FALSE(zoomBox->hasFocus());
    // Alt+P goes to whichever widget has focus and must trigger printing through the button's
    // letter.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(preview.printed());
    EXPECT_FALSE(zoomBox->currentText().contains(QLatin1Char('p'), Qt::CaseInsensitive));
}

TEST_F(PreviewOutput, PrintFailureIsShownAndNotCountedAsPrinted) {
    // A report with no pages cannot be printed: a critical message is shown and printed() stays
    // false.
    ReportPreview preview(report::PreparedReport(), ReportPreview::allButtons(), data.path());
    action(preview, "previewPrint")->trigger();
    EXPECT_FALSE(preview.printed());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].icon, Dialogs::Icon::Critical);
}

// The chosen path gets the format's extension when it has none; the outcome is shown.
TEST_F(PreviewOutput, ExportsThroughTheMenu) {
    // A chosen path without an extension gets .pdf or .xlsx; image exports write one file per
    // page, so the two-page note gives 图.png and 图_2.png.
    struct Case {
        const char* action;
        const char* chosen;
        QStringList files;
    } cases[] = {
        {"previewExportPdf", "单据", {QStringLiteral("单据.pdf")}},
        {"previewExportPng", "图.png", {QStringLiteral("图.png"), QStringLiteral("图_2.png")}},
        {"previewExportJpeg", "图.jpeg", {QStringLiteral("图.jpeg"), QStringLiteral("图_2.jpeg")}},
        {"previewExportXlsx", "表", {QStringLiteral("表.xlsx")}},
    };
    for (const Case& c : cases) {
        QTemporaryDir out;
        // Each case gets a fresh preview and a cleared record, so the last message belongs to this
        // export.
        ReportPreview preview(fixture::twoPageNote(), ReportPreview::exportAndZoom(), data.path());
        dialogs.clear();
        // The next file dialog answers with this path in the case's own temporary folder.
        dialogs.chooseNext(QDir(out.path()).filePath(QString::fromUtf8(c.chosen)));
        action(preview, c.action)->trigger();
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files, QDir::Name), c.files) << c.action;
        ASSERT_FALSE(dialogs.messages().isEmpty());
        EXPECT_EQ(dialogs.messages().last().icon, Dialogs::Icon::Information) << c.action;
        // The success message names the first written file.
        EXPECT_TRUE(dialogs.lastText().contains(c.files.first())) << dialogs.lastText().toStdString();
    }
    // Cancelling the file dialog writes nothing and says nothing more.
    ReportPreview preview(fixture::twoPageNote(), ReportPreview::exportAndZoom(), data.path());
    // No path is queued, so the file dialog is cancelled; the message count must stay at one,
    // meaning no outcome message was added.
    dialogs.clear();
    action(preview, "previewExportPdf")->trigger();
    EXPECT_EQ(dialogs.messages().size(), 1);
}

TEST_F(PreviewOutput, FindsTextAcrossPagesAndSaysWhenItIsNotThere) {
    ReportPreview preview(threePages(), ReportPreview::allButtons(), data.path());
    // Sized before searching so the found item's page can be scrolled to.
    preview.resize(900, 700);
    struct Step {
        const char* action;
        const char* typed; // for 查找
        int page;          // -1: not found
    } steps[] = {
        {"previewFind", "第三", 2},
        {"previewFindNext", nullptr, 2}, // only once in the report: found again
        {"previewFind", "长宽", 1},
        {"previewFind", "没有的字", -1},
    };
    for (const Step& s : steps) {
        dialogs.clear();
        if (s.typed)
            dialogs.typeNext(QString::fromUtf8(s.typed));
        action(preview, s.action)->trigger();
        EXPECT_EQ(preview.found().page, s.page) << s.action << (s.typed ? s.typed : "");
        if (s.page >= 0) {
            EXPECT_EQ(preview.currentPage(), s.page);
            // found().item indexes the hit on its page; for find next the search text is the
            // earlier 第三.
            EXPECT_TRUE(preview.pages().pages[s.page].items[preview.found().item].text.contains(
                QString::fromUtf8(s.typed ? s.typed : "第三")));
        } else {
            // The not-found message quotes the search text.
            EXPECT_EQ(dialogs.lastText(), QStringLiteral("找不到“没有的字”。"));
        }
    }
    // Cancelling the question searches nothing.
    dialogs.clear();
    // No typed text is queued, so the question is cancelled; the count must stay at one, with no
    // search result message after it.
    action(preview, "previewFind")->trigger();
    EXPECT_EQ(dialogs.messages().size(), 1);
}

TEST(ReportFind, FindsInOrderIgnoringCaseAndWrapsRound) {
    // Page 0 holds "Abc" and "x", page 1 holds "aBC 2"; "abc" matches both regardless of case.
    report::PreparedReport r;
    for (const QStringList& texts :
         {QStringList{QStringLiteral("Abc"), QStringLiteral("x")}, QStringList{QStringLiteral("aBC 2")}}) {
        report::PreparedPage p;
        for (const QString& t : texts)
            p.items.append(fixture::text(QStringLiteral("t"), QRectF(0, 0, 10, 5), t));
        r.pages.append(p);
    }
    const report::TextHit first = report::findText(r, QStringLiteral("abc"));
    EXPECT_EQ(std::pair(first.page, first.item), std::pair(0, 0));
    // Passing the previous hit resumes after it, so the second search finds page 1, item 0.
    const report::TextHit second = report::findText(r, QStringLiteral("abc"), first);
    EXPECT_EQ(std::pair(second.page, second.item), std::pair(1, 0));
    // After the last match the search wraps back to page 0, item 0.
    const report::TextHit wrapped = report::findText(r, QStringLiteral("abc"), second);
    EXPECT_EQ(std::pair(wrapped.page, wrapped.item), std::pair(0, 0));
    // An empty search text, or a report with no pages, finds nothing.
    EXPECT_FALSE(report::findText(r, QString()).found());
    EXPECT_FALSE(report::findText(report::PreparedReport(), QStringLiteral("a")).found());
}

// 页面设置 lays the report out again through its owner, who keeps the setup; refused setups and
// the owner's refusal leave the pages as they were.
TEST_F(PreviewOutput, PageSetupLaysOutAgainThroughItsOwner) {
    ReportPreview preview(threePages(), ReportPreview::allButtons(), data.path());
    // Page setup stays disabled until a handler to lay the report out again is set.
    EXPECT_FALSE(action(preview, "previewPageSetup")->isEnabled()); // nobody to lay it out again
    report::PageSetup kept;
    QString refusal;
    // The handler receives the new setup and the pages to replace; it returns an empty string on
    // success or the refusal text to show.
    preview.setPageSetupHandler([&](const report::PageSetup& setup, report::PreparedReport* pages) {
        if (!refusal.isEmpty())
            return refusal;
        kept = setup;
        report::PreparedPage one;
        one.sizeMm = QSizeF(setup.widthMm, setup.heightMm);
        one.items.append(fixture::text(QStringLiteral("t"), QRectF(0, 0, 10, 5), QStringLiteral("新版面")));
        // All pages are replaced by a single page sized from the setup, so pageCount() shows
        // whether the handler ran.
        pages->pages = {one};
        return QString();
    });
    ASSERT_TRUE(action(preview, "previewPageSetup")->isEnabled());
    // Queues an answer for the next modal dialog: spin boxes found by object name are set, then
    // the dialog is accepted.
    auto answer = [&](double width, double height, double left, double offsetX, double offsetY) {
        dialogs.onModal([=](QDialog* d) {
            const auto set = [d](const char* name, double v) {
                d->findChild<QDoubleSpinBox*>(QString::fromLatin1(name))->setValue(v);
            };
            set("paperWidth", width);
            set("paperHeight", height);
            set("marginLeft", left);
            set("offsetX", offsetX);
            set("offsetY", offsetY);
            return int(QDialog::Accepted);
        });
    };
    // Margins leaving no room: refused before the owner hears of it.
    answer(205, 93, 200, 0, 0);
    action(preview, "previewPageSetup")->trigger();
    EXPECT_EQ(preview.pageCount(), 3);
    EXPECT_EQ(dialogs.messages().last().icon, Dialogs::Icon::Warning);
    // The owner refuses (the format was deleted meanwhile).
    refusal = QStringLiteral("报表格式已不存在，页面设置没有保存。");
    // This setup is acceptable, but the handler returns the refusal, which is shown as the last
    // message while the pages stay unchanged.
    answer(241, 93, 5, 1, 1);
    action(preview, "previewPageSetup")->trigger();
    EXPECT_EQ(preview.pageCount(), 3);
    EXPECT_EQ(dialogs.lastText(), refusal);
    refusal.clear();
    // 241 × 140 mm is wider than high, so the kept setup is landscape; a negative offset is kept
    // as given.
    answer(241, 140, 5, 2.5, -1.5);
    action(preview, "previewPageSetup")->trigger();
    EXPECT_DOUBLE_EQ(kept.heightMm, 140);
    EXPECT_DOUBLE_EQ(kept.leftMm, 5);
    EXPECT_DOUBLE_EQ(kept.offsetXMm, 2.5);
    EXPECT_DOUBLE_EQ(kept.offsetYMm, -1.5);
    EXPECT_TRUE(kept.landscape);
    // The preview now shows the handler's single page; its page setup carries the new offset and
    // its title is unchanged.
    ASSERT_EQ(preview.pageCount(), 1);
    EXPECT_EQ(preview.pages().pages[0].items[0].text, QStringLiteral("新版面"));
    EXPECT_DOUBLE_EQ(preview.pages().page.offsetXMm, 2.5);
    EXPECT_EQ(preview.pages().title, threePages().title);
}

// Not an assertion on looks: writes the window for a person to look at.
TEST(ReportPreview, GrabToPng) {
    // The window is only grabbed to files when TRFP_SCREENSHOTS names a folder; otherwise the test
    // only checks the grab is not null.
    ReportPreview preview(threePages(), ReportPreview::allButtons(), QString());
    preview.resize(900, 700);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    QApplication::processEvents();
    const QString out = qEnvironmentVariable("TRFP_SCREENSHOTS");
    if (!out.isEmpty()) {
        preview.grab().save(QDir(out).filePath(QStringLiteral("preview.png")));
        action(preview, "previewZoomWhole")->trigger();
        action(preview, "previewNext")->trigger();
        QApplication::processEvents();
        preview.grab().save(QDir(out).filePath(QStringLiteral("preview_whole.png")));
        // Also writes the every-kind report as PDF for looking at; the export result is not
        // checked.
        report::exportPdf(fixture::everyKind(), QDir(out).filePath(QStringLiteral("every_kind.pdf")));
        ScriptedDialogs answers;
        // The find question is answered with 人民币, so the screenshot shows a hit on the first page.
        answers.typeNext(QStringLiteral("人民币"));
        action(preview, "previewFind")->trigger();
        QApplication::processEvents();
        preview.grab().save(QDir(out).filePath(QStringLiteral("preview_find.png")));
        // The page setup dialog opens with the sample report's page setup.
        PageSetupDialog setup(threePages().page);
        setup.show();
        QApplication::processEvents();
        setup.grab().save(QDir(out).filePath(QStringLiteral("page_setup.png")));
    }
    EXPECT_FALSE(preview.grab().isNull());
}

} // namespace
