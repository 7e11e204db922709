/*
 * Drives the report designer window the way an operator would: toolbar actions looked up by object
 * name, property widgets, mouse drags and keys on the canvas, and the page setup, preview and
 * close paths. The DesignerTest fixture builds a ReportDesigner on a template's XML and gives it a
 * save callback. The callback appends each XML it receives to saved and returns the error text
 * chosen in open(). ScriptedDialogs supplies the answers to questions, file choices and modal
 * dialogs, and records each message. Each test then checks the resulting ReportDocument, the
 * canvas selection, the property widgets and the modified flag.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "designer_fixture.h"
#include "platform/report/designer_canvas.h"
#include "platform/report/designer_properties.h"
#include "platform/report/report_designer.h"
#include "platform/report/report_preview.h"
#include "support/scripted_dialogs.h"

using namespace report;

namespace {

// A designer on the sample note, with a save function that records what it was given.
class DesignerTest : public ::testing::Test {
protected:
    // Each call builds a new designer; assigning the unique_ptr destroys the previous one, so a
    // test can reopen with another save error.
    void open(const QByteArray& bytes, QString saveError = QString()) {
        // Read by the save callback on each save, so the error chosen here applies to every save
        // of this designer.
        m_saveError = saveError;
        designer = std::make_unique<ReportDesigner>(QStringLiteral("送货单A4"), bytes, source, dir.path(),
                                                    [this](const QByteArray& xml) {
                                                        saved.append(xml);
                                                        // An empty string goes with a successful save; a
                                                        // non-empty one is shown to the operator, as
                                                        // AFailedSaveSaysWhyAndStaysModified expects.
                                                        return m_saveError;
                                                    });
        // Shown, so that visibility checks, focus and close behave as on screen.
        designer->show();
        // Both pointers refer to children of the designer; they become dangling once the designer
        // is reset or reopened.
        canvas = designer->findChild<DesignerCanvas*>();
        properties = designer->findChild<DesignerProperties*>();
        ASSERT_NE(canvas, nullptr);
        ASSERT_NE(properties, nullptr);
    }
    void openSample() { open(sampleNote().toXml()); }

    // Toolbar buttons, including the save, close and page setup buttons, are reached as QAction
    // objects through their object names.
    void trigger(const char* action) {
        auto* a = designer->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }
    // Returns null when no child of that type has this object name.
    template <typename T> T* field(const char* name) {
        return designer->findChild<T*>(QString::fromLatin1(name));
    }
    QString status() { return field<QStatusBar>("statusBar")->currentMessage(); }
    ReportDocument& doc() { return designer->document(); }

    // Press, one move halfway, one move at the target, then release. The moves are built by hand
    // so that each one reports the left button as held.
    void drag(QPointF from, QPointF to) {
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from.toPoint());
        const QPointF steps[] = {from + (to - from) / 2, to};
        for (const QPointF& p : steps) {
            QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(canvas, &move);
        }
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to.toPoint());
    }

    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    // Handed to the designer as the data for preview; a test may fill its datasets before open().
    Report source;
    QList<QByteArray> saved;
    std::unique_ptr<ReportDesigner> designer;
    DesignerCanvas* canvas = nullptr;
    DesignerProperties* properties = nullptr;

private:
    QString m_saveError;
};

TEST_F(DesignerTest, OpensACopyOfTheTemplate) {
    openSample();
    EXPECT_EQ(designer->objectName(), QStringLiteral("ReportDesigner"));
    EXPECT_EQ(designer->windowTitle(), QStringLiteral("报表设计 - 送货单A4"));
    // The sample template is expected to have five bands and a barcode object named shdbc.
    EXPECT_EQ(doc().bands.size(), 5);
    EXPECT_NE(doc().findObject(QStringLiteral("shdbc")), nullptr);
    EXPECT_FALSE(designer->isModified());
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(DesignerTest, AnUnreadableTemplateSaysSoAndOpensABlankPage) {
    // Truncated XML. It gives one critical message and falls back to the blank document, which is
    // not counted as a change.
    open(QByteArrayLiteral("<report><band kind="));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first().icon, Dialogs::Icon::Critical);
    EXPECT_EQ(doc().bands.size(), ReportDocument::blank().bands.size());
    EXPECT_FALSE(designer->isModified());

    dialogs.clear();
    open(QByteArray()); // a new format: blank without a word
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(doc().bands.size(), ReportDocument::blank().bands.size());
}

TEST_F(DesignerTest, ToolbarInsertsIntoTheSelectedBandAndSelectsTheNewObject) {
    openSample();
    // With a band selected and no object, each insert goes into that band.
    const int summary = bandIndex(doc(), BandKind::Summary);
    canvas->selectBand(summary);
    const struct {
        const char* action;
        ObjectKind kind;
        const char* name;
    } cases[] = {
        {"insertText", ObjectKind::Text, "文本1"},       {"insertPicture", ObjectKind::Picture, "图片1"},
        {"insertBarcode", ObjectKind::Barcode, "条码1"}, {"insertLine", ObjectKind::Line, "直线1"},
        {"insertBox", ObjectKind::Box, "方框1"},         {"insertText", ObjectKind::Text, "文本2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trigger(c.action);
        const QString name = QString::fromUtf8(c.name);
        const ReportObject* o = doc().findObject(name);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->kind, c.kind);
        EXPECT_EQ(canvas->selectedObject(), name);
        EXPECT_EQ(canvas->selectedBand(), summary); // the next insert goes to the same band
        EXPECT_EQ(field<QLineEdit>("nameEdit")->text(), name);
    }
    EXPECT_TRUE(designer->isModified());
}

TEST_F(DesignerTest, RenamingRefusesANameInUse) {
    openSample();
    canvas->selectObject(QStringLiteral("kdr"));
    auto* name = field<QLineEdit>("nameEdit");
    ASSERT_EQ(name->text(), QStringLiteral("kdr"));

    // gsmc already exists in the sample, so this rename must be refused.
    name->setText(QStringLiteral("gsmc"));
    Q_EMIT name->editingFinished();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("名称已被使用"));
    // The refused name is put back in the field, and the document and modified flag stay
    // untouched.
    EXPECT_EQ(name->text(), QStringLiteral("kdr"));
    EXPECT_NE(doc().findObject(QStringLiteral("kdr")), nullptr);
    EXPECT_FALSE(designer->isModified());

    name->setText(QStringLiteral("开单人"));
    Q_EMIT name->editingFinished();
    EXPECT_EQ(doc().findObject(QStringLiteral("kdr")), nullptr);
    EXPECT_NE(doc().findObject(QStringLiteral("开单人")), nullptr);
    // The selection follows the renamed object.
    EXPECT_EQ(canvas->selectedObject(), QStringLiteral("开单人"));
    EXPECT_TRUE(designer->isModified());
}

TEST_F(DesignerTest, PropertiesWriteIntoTheDocumentAtOnce) {
    openSample();
    canvas->selectObject(QStringLiteral("d2"));
    // Each widget change below is written into the document at once, without an apply step.
    field<QPlainTextEdit>("textEdit")->setPlainText(QStringLiteral("[sdbst.\"数量\"]件"));
    field<QComboBox>("formatCombo")->setCurrentText(QStringLiteral("%2.0n"));
    field<QComboBox>("alignH")->setCurrentIndex(1);
    field<QDoubleSpinBox>("xSpin")->setValue(12.25);
    const ReportObject* o = doc().findObject(QStringLiteral("d2"));
    EXPECT_EQ(o->text, QStringLiteral("[sdbst.\"数量\"]件"));
    EXPECT_EQ(o->displayFormat, QStringLiteral("%2.0n"));
    // Index 1 of alignH gives horizontal centring; the vertical part is expected to stay centred.
    EXPECT_EQ(o->alignment, Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_DOUBLE_EQ(o->rect.x(), 12.25);
    EXPECT_TRUE(designer->isModified());

    // Without an object the panel edits the band.
    const int master = bandIndex(doc(), BandKind::MasterData);
    canvas->selectBand(master);
    auto* height = field<QDoubleSpinBox>("bandHeight");
    ASSERT_TRUE(height->isVisibleTo(designer.get()));
    // The dataset choice is shown for the master data band but hidden for the summary band.
    EXPECT_TRUE(field<QComboBox>("bandDataset")->isVisibleTo(designer.get()));
    height->setValue(9);
    EXPECT_DOUBLE_EQ(doc().bands[master].heightMm, 9);
    canvas->selectBand(bandIndex(doc(), BandKind::Summary));
    EXPECT_FALSE(field<QComboBox>("bandDataset")->isVisibleTo(designer.get()));
}

TEST_F(DesignerTest, DraggingMovesSnapsAndCrossesBands) {
    openSample();
    const double s = canvas->pixelsPerMm();
    // kdr sits in the page footer at (0, 1) mm; s converts millimetres to canvas pixels.
    const QRectF start = canvas->pixelRect(QStringLiteral("kdr")); // page footer, at (0, 1)
    const QPointF grip = start.center();

    // 10.3 mm right, 2.1 mm down: lands on the grid at (10.5, 3).
    drag(grip, grip + QPointF(10.3 * s, 2.1 * s));
    EXPECT_EQ(canvas->selectedObject(), QStringLiteral("kdr"));
    QRectF r = doc().findObject(QStringLiteral("kdr"))->rect;
    EXPECT_NEAR(r.x(), 10.5, 1e-9);
    EXPECT_NEAR(r.y(), 3, 1e-9);
    EXPECT_TRUE(designer->isModified());

    // Up into the summary band.
    const int summary = bandIndex(doc(), BandKind::Summary);
    const QPointF from = canvas->pixelRect(QStringLiteral("kdr")).center();
    // The distance from kdr's top to the summary band's bottom, plus 3 mm, puts kdr's top 3 mm
    // inside the summary band.
    const double up =
        canvas->pixelRect(QStringLiteral("kdr")).top() - canvas->bandBottomPixels(summary) + 3 * s;
    drag(from, from - QPointF(0, up));
    // An object moved into another band is appended after that band's other objects, and the
    // selection moves to that band.
    EXPECT_EQ(doc().bands[summary].objects.last().name, QStringLiteral("kdr"));
    EXPECT_EQ(canvas->selectedBand(), summary);

    // A click that does not move leaves the object where it is.
    r = doc().findObject(QStringLiteral("kdr"))->rect;
    const QPointF c = canvas->pixelRect(QStringLiteral("kdr")).center();
    // A one-pixel move is expected to count as a click and leave the rect unchanged.
    drag(c, c + QPointF(1, 0));
    EXPECT_EQ(doc().findObject(QStringLiteral("kdr"))->rect, r);
}

TEST_F(DesignerTest, DraggingAHandleResizesAndTheBandEdgeChangesTheHeight) {
    openSample();
    const double s = canvas->pixelsPerMm();
    canvas->selectObject(QStringLiteral("kdr"));
    const QRectF r = canvas->pixelRect(QStringLiteral("kdr"));
    // The bottom-right handle keeps the left edge fixed (x stays 0). The new width and height land
    // on 55 and 5 mm after snapping.
    drag(r.bottomRight(), r.bottomRight() + QPointF(5.2 * s, -1.1 * s));
    const QRectF resized = doc().findObject(QStringLiteral("kdr"))->rect;
    EXPECT_NEAR(resized.width(), 55, 1e-9);
    EXPECT_NEAR(resized.height(), 5, 1e-9);
    EXPECT_NEAR(resized.x(), 0, 1e-9);

    const int master = bandIndex(doc(), BandKind::MasterData);
    // A point on the master data band's bottom edge, taken at 150 mm across the page.
    const QPointF edge(canvas->toPixels({150, 0}).x(), canvas->bandBottomPixels(master));
    drag(edge, edge + QPointF(0, 3.2 * s));
    EXPECT_NEAR(doc().bands[master].heightMm, 10, 1e-9);
    EXPECT_EQ(canvas->selectedBand(), master);
    // The new band height also shows in the band panel's spin box.
    EXPECT_DOUBLE_EQ(field<QDoubleSpinBox>("bandHeight")->value(), 10);
}

TEST_F(DesignerTest, KeysNudgeResizeAndDelete) {
    openSample();
    canvas->selectObject(QStringLiteral("gsmc")); // (30, 0, 130, 10)
    // Worked numbers from (30, 0, 130, 10): Right gives x 30.5, Down gives y 0.5, and Shift+Left
    // narrows the width by 0.1 to 129.9.
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Down);
    QTest::keyClick(canvas, Qt::Key_Left, Qt::ShiftModifier);
    const QRectF r = doc().findObject(QStringLiteral("gsmc"))->rect;
    EXPECT_NEAR(r.x(), 30.5, 1e-9);
    EXPECT_NEAR(r.y(), 0.5, 1e-9);
    EXPECT_NEAR(r.width(), 129.9, 1e-9);
    EXPECT_NEAR(field<QDoubleSpinBox>("xSpin")->value(), 30.5, 1e-9);

    // Delete removes the object without a question, and the selection falls back to the band that
    // held it.
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_EQ(doc().findObject(QStringLiteral("gsmc")), nullptr);
    EXPECT_TRUE(canvas->selectedObject().isEmpty());
    EXPECT_EQ(canvas->selectedBand(), bandIndex(doc(), BandKind::ReportTitle));
    EXPECT_TRUE(dialogs.messages().isEmpty()); // no question asked

    canvas->selectObject(QStringLiteral("bt"));
    trigger("deleteObject");
    EXPECT_EQ(doc().findObject(QStringLiteral("bt")), nullptr);
}

TEST_F(DesignerTest, PageSetupTurnsThePage) {
    openSample();
    dialogs.onModal([](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("PageSetupDialog"));
        // Landscape swaps the sample's page to 297 × 210 mm.
        d->findChild<QRadioButton*>(QStringLiteral("landscape"))->setChecked(true);
        d->findChild<QDoubleSpinBox*>(QStringLiteral("leftMargin"))->setValue(15);
        return int(QDialog::Accepted);
    });
    trigger("pageSetupButton");
    EXPECT_DOUBLE_EQ(doc().page.widthMm, 297);
    EXPECT_DOUBLE_EQ(doc().page.heightMm, 210);
    EXPECT_TRUE(doc().page.landscape);
    EXPECT_DOUBLE_EQ(doc().page.leftMm, 15);
    EXPECT_TRUE(designer->isModified());

    // The three-part paper, then back upright; a cancelled dialog changes nothing.
    dialogs.onModal([](QDialog* d) {
        // Index 2 of the paper list is expected to give 241 × 93 mm; portrait keeps those sides as
        // they are.
        d->findChild<QComboBox*>(QStringLiteral("paperCombo"))->setCurrentIndex(2);
        d->findChild<QRadioButton*>(QStringLiteral("portrait"))->setChecked(true);
        return int(QDialog::Accepted);
    });
    trigger("pageSetupButton");
    EXPECT_DOUBLE_EQ(doc().page.widthMm, 241);
    EXPECT_DOUBLE_EQ(doc().page.heightMm, 93);
    EXPECT_FALSE(doc().page.landscape);

    dialogs.onModal([](QDialog* d) {
        // Index 3 enables the width field. The dialog is rejected afterwards, so the width must
        // stay 241.
        d->findChild<QComboBox*>(QStringLiteral("paperCombo"))->setCurrentIndex(3);
        auto* width = d->findChild<QDoubleSpinBox*>(QStringLiteral("paperWidth"));
        EXPECT_TRUE(width->isEnabled());
        width->setValue(100);
        return int(QDialog::Rejected);
    });
    trigger("pageSetupButton");
    EXPECT_DOUBLE_EQ(doc().page.widthMm, 241);

    // Margins that leave nothing to print are refused.
    dialogs.onModal([](QDialog* d) {
        // 130 + 130 mm of margin is more than the 241 mm width, so a warning is shown and the
        // earlier 15 mm left margin is kept.
        d->findChild<QDoubleSpinBox*>(QStringLiteral("leftMargin"))->setValue(130);
        d->findChild<QDoubleSpinBox*>(QStringLiteral("rightMargin"))->setValue(130);
        return int(QDialog::Accepted);
    });
    trigger("pageSetupButton");
    EXPECT_EQ(dialogs.messages().last().icon, Dialogs::Icon::Warning);
    EXPECT_DOUBLE_EQ(doc().page.leftMm, 15);
}

TEST_F(DesignerTest, SaveWritesXmlThatLoadsBackTheSame) {
    openSample();
    trigger("insertBarcode");
    canvas->selectObject(QStringLiteral("d4"));
    field<QComboBox>("formatCombo")->setCurrentText(QStringLiteral("%2.4n"));
    trigger("saveButton");
    ASSERT_EQ(saved.size(), 1);
    EXPECT_FALSE(designer->isModified());
    // A successful save shows 已保存 in the status bar and clears the modified flag.
    EXPECT_EQ(status(), QStringLiteral("已保存"));
    EXPECT_TRUE(dialogs.messages().isEmpty());

    ReportDocument back;
    QString why;
    ASSERT_TRUE(back.loadXml(saved.first(), &why)) << why.toStdString();
    // Reloading and writing again gives the same bytes, so the XML written by save is stable under
    // a load and save round trip.
    EXPECT_EQ(back.toXml(), saved.first());
    EXPECT_EQ(back.findObject(QStringLiteral("d4"))->displayFormat, QStringLiteral("%2.4n"));
    ASSERT_NE(back.findObject(QStringLiteral("条码1")), nullptr);
    EXPECT_EQ(back.findObject(QStringLiteral("条码1"))->kind, ObjectKind::Barcode);
    EXPECT_EQ(back.bands.size(), doc().bands.size());
}

TEST_F(DesignerTest, SaveTakesANameStillBeingTyped) {
    openSample();
    canvas->selectObject(QStringLiteral("kdr"));
    field<QLineEdit>("nameEdit")->setText(QStringLiteral("开单人"));
    // The spin box text includes its " mm" suffix and is typed without being confirmed; save must
    // still read 66 from it.
    field<QDoubleSpinBox>("wSpin")->findChild<QLineEdit*>()->setText(QStringLiteral("66 mm"));
    trigger("saveButton"); // the toolbar takes no focus, so nothing ended the editing
    ASSERT_EQ(saved.size(), 1);
    ReportDocument back;
    ASSERT_TRUE(back.loadXml(saved.first()));
    ASSERT_NE(back.findObject(QStringLiteral("开单人")), nullptr);
    EXPECT_DOUBLE_EQ(back.findObject(QStringLiteral("开单人"))->rect.width(), 66);
    EXPECT_FALSE(designer->isModified());
}

TEST_F(DesignerTest, PicturesAreLoadedFromAFile) {
    openSample();
    const QString png = dir.filePath(QStringLiteral("标志.png"));
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    const QString broken = dir.filePath(QStringLiteral("坏.png"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();

    canvas->selectObject(QStringLiteral("gsbz"));
    auto* load = field<QPushButton>("loadPicture");
    ASSERT_TRUE(load->isVisibleTo(designer.get()));
    // For a picture object the load button is shown and the display format choice is hidden.
    EXPECT_FALSE(field<QComboBox>("formatCombo")->isVisibleTo(designer.get()));

    // A file that is not an image gives a warning and changes nothing.
    dialogs.chooseNext(broken);
    load->click();
    EXPECT_EQ(dialogs.messages().last().icon, Dialogs::Icon::Warning);
    EXPECT_FALSE(designer->isModified());

    // An empty choice means the file dialog was cancelled; nothing changes and no message is
    // needed.
    dialogs.chooseNext(QString()); // cancelled
    load->click();
    EXPECT_FALSE(designer->isModified());

    dialogs.chooseNext(png);
    load->click();
    EXPECT_EQ(doc().findObject(QStringLiteral("gsbz"))->picture.size(), QSize(40, 20));
    EXPECT_TRUE(designer->isModified());
}

TEST_F(DesignerTest, AFailedSaveSaysWhyAndStaysModified) {
    open(sampleNote().toXml(), QStringLiteral("数据库已锁定"));
    trigger("insertText");
    trigger("saveButton");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first().icon, Dialogs::Icon::Critical);
    // The error text returned by the save callback appears in the critical message.
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("数据库已锁定")));
    EXPECT_TRUE(designer->isModified());
}

TEST_F(DesignerTest, ClosingWithChangesAsks) {
    // One row per close path: whether something was changed, the answer to the save question, the
    // expected number of saves and the dialog result.
    const struct {
        const char* what;
        bool changed;
        bool yes;
        qsizetype saves;
        int result;
    } cases[] = {{"unchanged closes quietly", false, false, 0, QDialog::Rejected},
                 {"yes saves", true, true, 1, QDialog::Accepted},
                 {"no discards", true, false, 0, QDialog::Rejected}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        saved.clear();
        dialogs.clear();
        // Reopened for each row, so each case starts unchanged with an empty saved list.
        openSample();
        if (c.changed) {
            trigger("insertLine");
            // Queued before the close, so it answers the save question that closing with changes
            // asks.
            dialogs.answerNext(c.yes);
        }
        trigger("closeButton");
        EXPECT_EQ(dialogs.messages().size(), c.changed ? 1 : 0);
        if (c.changed) {
            EXPECT_EQ(dialogs.messages().first().text, QStringLiteral("报表格式已修改，是否保存？"));
        }
        EXPECT_EQ(saved.size(), c.saves);
        EXPECT_FALSE(designer->isVisible());
        // Only a close that saved reports Accepted; closing without changes or discarding them
        // gives Rejected.
        EXPECT_EQ(designer->result(), c.result);
    }
}

TEST_F(DesignerTest, TheWindowCloseButtonAndEscAskToo) {
    openSample();
    trigger("insertText");
    dialogs.answerNext(true);
    // The window's own close asks the same question; the answer yes saves once and hides the
    // window.
    designer->close();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_FALSE(designer->isVisible());

    openSample();
    trigger("insertText");
    dialogs.clear();
    dialogs.answerNext(false);
    // Escape takes the same path and asks once.
    QTest::keyClick(designer.get(), Qt::Key_Escape);
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_FALSE(designer->isVisible());

    // A failed save keeps the window open with the changes.
    open(sampleNote().toXml(), QStringLiteral("磁盘已满"));
    trigger("insertText");
    dialogs.answerNext(true);
    // The save fails with the callback's error, so the window stays open and the changes stay
    // marked.
    designer->close();
    EXPECT_TRUE(designer->isVisible());
    EXPECT_TRUE(designer->isModified());
}

TEST_F(DesignerTest, ClosingTheProgramWhileANameIsBeingTypedIsSafe) {
    openSample();
    designer->activateWindow();
    // Waits until the window is really active, so the name box holds real focus and loses it when
    // the designer is destroyed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer.get()));
    canvas->selectObject(QStringLiteral("kdr"));
    auto* name = field<QLineEdit>("nameEdit");
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("x"));
    designer.reset(); // the focus leaves the name box while the window goes
    // No message is recorded while the designer is destroyed with an unconfirmed name in the box.
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(DesignerTest, PreviewShowsTheEditedTemplateOnTheCallersData) {
    Dataset lines;
    lines.columns = {QStringLiteral("商品名称"), QStringLiteral("数量"), QStringLiteral("单价"),
                     QStringLiteral("金额")};
    lines.rows = {{QStringLiteral("螺丝"), 10, 0.5, 5}, {QStringLiteral("螺母"), 20, 0.25, 5}};
    // Set on source before open(), so the designer's preview gets these two rows under the name
    // sdbst.
    source.setDataset(QStringLiteral("sdbst"), lines);
    openSample();
    canvas->selectObject(QStringLiteral("gsmc"));
    field<QPlainTextEdit>("textEdit")->setPlainText(QStringLiteral("改过的标题"));

    int pages = -1;
    QString objectName;
    dialogs.onModal([&](QDialog* d) {
        // Records the class of whatever modal dialog opens, and its page count if it is a
        // ReportPreview.
        objectName = d->metaObject()->className();
        if (auto* preview = qobject_cast<ReportPreview*>(d))
            pages = preview->pageCount();
        return int(QDialog::Rejected);
    });
    trigger("previewButton");
    EXPECT_EQ(objectName, QStringLiteral("ReportPreview"));
    // The edited template with two rows is expected to fit on one page; showing it neither saves
    // nor clears the modified flag.
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(designer->isModified()); // previewing saves nothing
    EXPECT_TRUE(saved.isEmpty());
}

TEST_F(DesignerTest, ZoomScalesTheCanvas) {
    openSample();
    auto* zoom = field<QComboBox>("zoomCombo");
    zoom->setCurrentIndex(zoom->findText(QStringLiteral("100%")));
    const double at100 = canvas->pixelRect(QStringLiteral("gsmc")).width();
    // Worked numbers: gsmc is 130 mm wide, and at 96 pixels per inch (25.4 mm) that is 130 × 96 /
    // 25.4 ≈ 491.3 px at 100%.
    EXPECT_NEAR(at100, 130 * 96 / 25.4, 1e-6);
    zoom->setCurrentIndex(zoom->findText(QStringLiteral("200%")));
    EXPECT_NEAR(canvas->pixelRect(QStringLiteral("gsmc")).width(), 2 * at100, 1e-6);
    // At 200% the canvas must be at least as wide as a 210 mm page at that scale, about 1587 px.
    EXPECT_GE(canvas->minimumWidth(), int(2 * 210 * 96 / 25.4));
}

TEST_F(DesignerTest, Screenshot) {
    openSample();
    canvas->selectObject(QStringLiteral("d2"));
    // Runs only when TRFP_SHOT_DIR names a folder; otherwise the test is skipped.
    const QString out = qEnvironmentVariable("TRFP_SHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "set TRFP_SHOT_DIR to write screenshots";
    QDir().mkpath(out);
    QCoreApplication::processEvents(); // let the layouts settle as they would on screen
    EXPECT_TRUE(designer->grab().save(out + QStringLiteral("/designer_text.png")));
    canvas->selectObject(QStringLiteral("shdbc"));
    EXPECT_TRUE(designer->grab().save(out + QStringLiteral("/designer_barcode.png")));
    canvas->selectBand(bandIndex(doc(), BandKind::MasterData));
    EXPECT_TRUE(designer->grab().save(out + QStringLiteral("/designer_band.png")));
    canvas->selectObject(QStringLiteral("l1"));
    EXPECT_TRUE(designer->grab().save(out + QStringLiteral("/designer_line.png")));
    canvas->selectObject(QStringLiteral("gsbz"));
    field<QComboBox>("zoomCombo")
        ->setCurrentIndex(field<QComboBox>("zoomCombo")->findText(QStringLiteral("50%")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(designer->grab().save(out + QStringLiteral("/designer_picture_50.png")));
    // The page setup dialog is sized, grabbed inside the hook and then rejected, so the page is
    // left unchanged.
    dialogs.onModal([&](QDialog* d) {
        d->adjustSize();
        d->grab().save(out + QStringLiteral("/page_setup.png"));
        return int(QDialog::Rejected);
    });
    trigger("pageSetupButton");
}

} // namespace
