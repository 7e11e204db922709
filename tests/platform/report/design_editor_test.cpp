/*
 * Tests DesignEditor, which edits a ReportDocument through a pointer: it stacks the bands into
 * vertical slots with caption strips, inserts, names, moves, resizes, removes and hit-tests
 * objects, and changes band heights. The fixture builds the editor over a sampleNote document with
 * 5 unit captions. The table-driven tests assign a fresh sampleNote to doc for each case so
 * earlier edits do not carry over, and the editor then sees the new content through the same
 * pointer. The last test covers the free page-setup helpers withOrientation, withPaper,
 * standardPapers and paperIndexOf.
 */
#include <gtest/gtest.h>

#include "designer_fixture.h"
#include "platform/report/designer_editor.h"
#include "support/qstring_printer.h"

using namespace report;

namespace {

class DesignEditorTest : public ::testing::Test {
protected:
    // A caption height of 5 is the gap the first test expects between each caption's top and its
    // band's top.
    DesignEditorTest() : editor(&doc) { editor.setCaptionHeight(5); }
    int band(BandKind kind) const { return bandIndex(doc, kind); }
    // Members initialise in declaration order, so doc is built before editor's constructor
    // receives its address.
    ReportDocument doc = sampleNote();
    DesignEditor editor;
};

TEST_F(DesignEditorTest, BandsStackInLayoutOrderWhateverTheirOrderInTheDocument) {
    // Slots come in layout order; each caption starts where the previous band ended. For example,
    // a first band of height h gives captionTop 0, top 5, and the next caption at 5 + h.
    const QList<BandSlot> slots = editor.bandSlots();
    ASSERT_EQ(slots.size(), 5);
    const BandKind expected[] = {BandKind::ReportTitle, BandKind::PageHeader, BandKind::MasterData,
                                 BandKind::Summary, BandKind::PageFooter};
    double y = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(doc.bands[slots[i].band].kind, expected[i]);
        EXPECT_DOUBLE_EQ(slots[i].captionTop, y);
        EXPECT_DOUBLE_EQ(slots[i].top, y + 5);
        y = slots[i].top + slots[i].height;
    }
    EXPECT_DOUBLE_EQ(editor.totalHeight(), y);
    // With no band named, MasterData is the default.
    EXPECT_EQ(editor.defaultBand(), band(BandKind::MasterData));
}

TEST_F(DesignEditorTest, InsertGivesEachKindAUniqueNameAndAFreeSpot) {
    const int summary = band(BandKind::Summary);
    struct Case {
        ObjectKind kind;
        QString first, second;
    };
    // Each kind numbers its own names from 1, so inserting twice gives 1 then 2.
    const Case cases[] = {
        {ObjectKind::Text, QStringLiteral("文本1"), QStringLiteral("文本2")},
        {ObjectKind::Picture, QStringLiteral("图片1"), QStringLiteral("图片2")},
        {ObjectKind::Barcode, QStringLiteral("条码1"), QStringLiteral("条码2")},
        {ObjectKind::Line, QStringLiteral("直线1"), QStringLiteral("直线2")},
        {ObjectKind::Box, QStringLiteral("方框1"), QStringLiteral("方框2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        EXPECT_EQ(editor.insert(c.kind, summary), c.first);
        EXPECT_EQ(editor.insert(c.kind, summary), c.second);
        EXPECT_EQ(editor.bandOf(c.first), summary);
        EXPECT_EQ(editor.object(c.first)->kind, c.kind);
    }
    // Nothing placed on top of anything else, nothing past the right margin.
    const Band& b = doc.bands[summary];
    // Objects must stay within the page's printable width; 1e-9 absorbs floating-point error.
    const double width = doc.page.printableSize().width();
    for (int i = 0; i < b.objects.size(); ++i) {
        const QRectF a = b.objects[i].rect.normalized();
        EXPECT_LE(a.right(), width + 1e-9) << b.objects[i].name.toStdString();
        for (int j = i + 1; j < b.objects.size(); ++j) {
            const QRectF o = b.objects[j].rect.normalized();
            // Strict comparisons, so boxes that only share an edge do not count as overlapping.
            const bool overlap =
                a.left() < o.right() && o.left() < a.right() && a.top() < o.bottom() && o.top() < a.bottom();
            EXPECT_FALSE(overlap) << b.objects[i].name.toStdString() << " / "
                                  << b.objects[j].name.toStdString();
        }
    }
    // The summary was full: it grew to hold everything.
    for (const ReportObject& o : b.objects)
        EXPECT_LE(o.rect.normalized().bottom(), b.heightMm + 1e-9) << o.name.toStdString();
}

TEST_F(DesignEditorTest, InsertFindsTheGapBesideAndBelowExistingObjects) {
    const int master = band(BandKind::MasterData);
    // An empty 20 high master band with one 100 by 6 object at the left makes the next free spot
    // predictable.
    doc.bands[master].objects.clear();
    doc.bands[master].heightMm = 20;
    ReportObject left;
    left.name = QStringLiteral("left");
    left.rect = {0, 0, 100, 6};
    doc.bands[master].objects.append(left);

    const QString beside = editor.insert(ObjectKind::Text, master);
    // A new text is 30 by 6 and goes flush against left's right edge at x 100.
    EXPECT_EQ(editor.object(beside)->rect, QRectF(100, 0, 30, 6));

    editor.object(QStringLiteral("left"))->rect = {0, 0, 170, 6}; // no room left on the first row
    editor.remove(beside);
    const QString below = editor.insert(ObjectKind::Text, master);
    // With left reaching 170, a 30 wide box no longer fits beside it, so it drops to y 6 under
    // left.
    EXPECT_EQ(editor.object(below)->rect, QRectF(0, 6, 30, 6));
    // 6 to 12 fits the 20 high band, so the band does not grow.
    EXPECT_DOUBLE_EQ(doc.bands[master].heightMm, 20);
}

TEST_F(DesignEditorTest, UniqueNameTakesTheFirstUnusedNumber) {
    // Taking 文本1 and 文本3 leaves 2 as the lowest free number; once 2 is used, the next is 4, not 3.
    editor.object(QStringLiteral("kdr"))->name = QStringLiteral("文本1");
    editor.object(QStringLiteral("shdno"))->name = QStringLiteral("文本3");
    EXPECT_EQ(editor.uniqueName(ObjectKind::Text), QStringLiteral("文本2"));
    // A band of -1 still inserts, as the returned names show.
    EXPECT_EQ(editor.insert(ObjectKind::Text, -1), QStringLiteral("文本2"));
    EXPECT_EQ(editor.insert(ObjectKind::Text, -1), QStringLiteral("文本4"));
}

TEST(DesignEditor, InsertIntoADocumentWithoutBandsMakesAMasterBand) {
    ReportDocument doc;
    DesignEditor editor(&doc);
    // The document has no bands; the editor makes one MasterData band at index 0 and puts the
    // object there, though band 3 was asked for.
    const QString name = editor.insert(ObjectKind::Text, 3);
    ASSERT_EQ(doc.bands.size(), 1);
    EXPECT_EQ(doc.bands[0].kind, BandKind::MasterData);
    EXPECT_EQ(editor.bandOf(name), 0);
    // The new band is at least tall enough to hold the object.
    EXPECT_GE(doc.bands[0].heightMm, editor.object(name)->rect.bottom());
}

TEST_F(DesignEditorTest, RenameRefusesDuplicatesAndEmptyNames) {
    struct Case {
        QString wanted;
        QString error;
        QString nameAfter;
    };
    // Another object's name and a blank name are refused with a message and leave kdr as it was;
    // kdr's own name is accepted with no error; surrounding spaces are trimmed.
    const Case cases[] = {
        {QStringLiteral("gsmc"), QStringLiteral("名称已被使用"), QStringLiteral("kdr")},
        {QStringLiteral("  "), QStringLiteral("名称不能为空"), QStringLiteral("kdr")},
        {QStringLiteral("kdr"), QString(), QStringLiteral("kdr")},
        {QStringLiteral(" 开单人 "), QString(), QStringLiteral("开单人")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted.toStdString());
        // Reset so each case renames the untouched kdr.
        doc = sampleNote();
        EXPECT_EQ(editor.rename(QStringLiteral("kdr"), c.wanted), c.error);
        EXPECT_NE(editor.object(c.nameAfter), nullptr);
        EXPECT_NE(editor.object(QStringLiteral("gsmc")), nullptr);
    }
}

TEST_F(DesignEditorTest, MoveSnapsToTheGridAndCrossesIntoTheBandUnderTheCorner) {
    const BandSlot master = editor.slot(band(BandKind::MasterData));
    const BandSlot summary = editor.slot(band(BandKind::Summary));
    const BandSlot footer = editor.slot(band(BandKind::PageFooter));
    struct Case {
        const char* what;
        QPointF to;
        BandKind band;
        QPointF local;
    };
    // The grid step is 0.5: 10.26 and 0.74 snap to 10.5 and 0.5, while 10.24 and 0.24 snap to 10
    // and 0. Negative x clamps to 0; a point in master's or the summary's caption lands in that
    // band at y 0; a point past the last band stays in the footer at its full offset.
    const Case cases[] = {
        {"within the band", {10.26, master.top + 0.74}, BandKind::MasterData, {10.5, 0.5}},
        {"just below the grid step", {10.24, master.top + 0.24}, BandKind::MasterData, {10, 0}},
        {"left of the margin, above the band top", {-3, master.top - 0.1}, BandKind::MasterData, {0, 0}},
        {"into the summary", {20, summary.top + 3.1}, BandKind::Summary, {20, 3}},
        {"onto the summary's caption", {20, summary.captionTop + 1}, BandKind::Summary, {20, 0}},
        {"below every band",
         {0, footer.top + footer.height + 40},
         BandKind::PageFooter,
         {0, footer.height + 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc = sampleNote();
        // Kept to check that moving never changes the size.
        const QSizeF size = editor.object(QStringLiteral("d2"))->rect.size();
        editor.moveTo(QStringLiteral("d2"), c.to);
        const int b = editor.bandOf(QStringLiteral("d2"));
        ASSERT_GE(b, 0);
        EXPECT_EQ(doc.bands[b].kind, c.band);
        const QRectF r = editor.object(QStringLiteral("d2"))->rect;
        EXPECT_NEAR(r.x(), c.local.x(), 1e-9);
        EXPECT_NEAR(r.y(), c.local.y(), 1e-9);
        EXPECT_EQ(r.size(), size);
    }
}

TEST_F(DesignEditorTest, MovingIntoAnotherBandTakesTheObjectOutOfItsOwn) {
    const int master = band(BandKind::MasterData);
    const int summary = band(BandKind::Summary);
    const qsizetype before = doc.bands[master].objects.size();
    editor.moveTo(QStringLiteral("d1"), {0, editor.slot(summary).top + 2});
    EXPECT_EQ(doc.bands[master].objects.size(), before - 1);
    // The moved object is appended to the summary's list with its text unchanged.
    EXPECT_EQ(doc.bands[summary].objects.last().name, QStringLiteral("d1"));
    EXPECT_EQ(doc.bands[summary].objects.last().text, QStringLiteral("[sdbst.\"商品名称\"]"));
}

TEST_F(DesignEditorTest, ResizingKeepsObjectsVisible) {
    struct Case {
        const char* what;
        QString name;
        QRectF asked;
        bool snap;
        QRectF expected;
    };
    // Snapping rounds the edges, not the size: x 0.2 to 0, y 1.3 to 1.5, right 50.3 to 50.5,
    // bottom 7.7 to 7.5, giving width 50.5 and height 6. A negative size is flipped (x 50 width
    // -20 becomes 30 to 50). Zero sizes grow to 0.5, but a flat line keeps its zero height.
    const Case cases[] = {
        {"snapped edges", QStringLiteral("kdr"), {0.2, 1.3, 50.1, 6.4}, true, {0, 1.5, 50.5, 6}},
        {"typed values kept", QStringLiteral("kdr"), {0.2, 1.3, 50.1, 6.4}, false, {0.2, 1.3, 50.1, 6.4}},
        {"dragged past the opposite edge", QStringLiteral("kdr"), {50, 7, -20, -6}, false, {30, 1, 20, 6}},
        {"squeezed to nothing", QStringLiteral("kdr"), {5, 1, 0, 0}, false, {5, 1, 0.5, 0.5}},
        {"flat line stays flat", QStringLiteral("l1"), {0, 8, 120, 0}, false, {0, 8, 120, 0}},
        {"line squeezed to a point", QStringLiteral("l1"), {0, 8, 0, 0}, false, {0, 8, 0.5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc = sampleNote();
        editor.setRect(c.name, c.asked, c.snap);
        const QRectF r = editor.object(c.name)->rect;
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(r.y(), c.expected.y(), 1e-9);
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-9);
    }
}

TEST_F(DesignEditorTest, NudgingStaysInTheBandAndFineResizeStopsAtTheMinimum) {
    // Moving 5 up from y 1 would leave the band; the object is clamped to the band's top-left
    // corner and stays in the page footer.
    editor.moveBy(QStringLiteral("kdr"), -DesignEditor::kNudge, -5); // kdr sits at (0, 1)
    EXPECT_EQ(editor.object(QStringLiteral("kdr"))->rect.topLeft(), QPointF(0, 0));
    EXPECT_EQ(editor.bandOf(QStringLiteral("kdr")), band(BandKind::PageFooter));

    // The expected 50.1 and 5.9 lie one fine step from the sizes in the snapping case above, in
    // opposite directions.
    editor.resizeBy(QStringLiteral("kdr"), DesignEditor::kFineStep, -DesignEditor::kFineStep);
    EXPECT_NEAR(editor.object(QStringLiteral("kdr"))->rect.width(), 50.1, 1e-9);
    EXPECT_NEAR(editor.object(QStringLiteral("kdr"))->rect.height(), 5.9, 1e-9);

    // A flat line may shrink its length but never to a point.
    for (int i = 0; i < 3000; ++i)
        editor.resizeBy(QStringLiteral("l1"), -DesignEditor::kFineStep, 0);
    const QRectF line = editor.object(QStringLiteral("l1"))->rect;
    // Taking the larger side accepts either orientation of a flat line.
    EXPECT_GE(std::max(line.width(), line.height()), DesignEditor::kMinObjectSize - 1e-9);
}

TEST_F(DesignEditorTest, BandHeightSnapsAndKeepsAMinimum) {
    const int master = band(BandKind::MasterData);
    const struct {
        double asked;
        bool snap;
        double expected;
    } cases[] = {{12.3, true, 12.5},
                 {12.3, false, 12.3},
                 {0.2, true, DesignEditor::kMinBandHeight},
                 {-8, false, DesignEditor::kMinBandHeight}};
    for (const auto& c : cases) {
        editor.setBandHeight(master, c.asked, c.snap);
        EXPECT_DOUBLE_EQ(doc.bands[master].heightMm, c.expected) << c.asked;
    }
    // The last case left master at the minimum, so raising it by 10 must push the summary slot
    // down by exactly 10.
    const double before = editor.slot(band(BandKind::Summary)).top;
    editor.setBandHeight(master, DesignEditor::kMinBandHeight + 10);
    EXPECT_DOUBLE_EQ(editor.slot(band(BandKind::Summary)).top, before + 10);
}

TEST_F(DesignEditorTest, RemoveTakesOnlyThatObject) {
    const int master = band(BandKind::MasterData);
    // Returns true only when something was removed; the second call finds nothing.
    EXPECT_TRUE(editor.remove(QStringLiteral("d3")));
    EXPECT_FALSE(editor.remove(QStringLiteral("d3")));
    EXPECT_EQ(editor.object(QStringLiteral("d3")), nullptr);
    // Master held four objects; only d3 is gone.
    EXPECT_EQ(doc.bands[master].objects.size(), 3);
    EXPECT_NE(editor.object(QStringLiteral("d4")), nullptr);
}

TEST_F(DesignEditorTest, HitTestingPrefersWhatABoxFrames) {
    const int summary = band(BandKind::Summary);
    const double top = editor.slot(summary).top;
    // b1 spans x 0..60, y 9..14 of the summary; a text inside it wins over the box.
    ReportObject inside;
    inside.name = QStringLiteral("inside");
    inside.rect = {10, 10, 20, 3};
    // Put first in the band's list, ahead of b1.
    doc.bands[summary].objects.prepend(inside);
    EXPECT_EQ(editor.objectAt({15, top + 11}), QStringLiteral("inside"));
    // x 45 is inside b1 but right of the inner text's 10 to 30 span.
    EXPECT_EQ(editor.objectAt({45, top + 11.5}), QStringLiteral("b1"));      // inside, nothing else there
    EXPECT_EQ(editor.objectAt({59.8, top + 11.5}), QStringLiteral("b1"));    // on the border
    // The point lies off the flat line; with a 0.5 tolerance it hits l1, with the default it hits
    // nothing.
    EXPECT_EQ(editor.objectAt({100, top + 8.3}, 0.5), QStringLiteral("l1")); // a flat line, with tolerance
    EXPECT_EQ(editor.objectAt({100, top + 8.3}), QString());
}

TEST(PageSetupLogic, TurningThePageSwapsWidthAndHeight) {
    PageSetup a4;
    // The default PageSetup is portrait 210 by 297, as the swapped values show.
    const PageSetup turned = withOrientation(a4, true);
    EXPECT_DOUBLE_EQ(turned.widthMm, 297);
    EXPECT_DOUBLE_EQ(turned.heightMm, 210);
    EXPECT_TRUE(turned.landscape);
    const PageSetup again = withOrientation(turned, true); // already landscape: unchanged
    EXPECT_DOUBLE_EQ(again.widthMm, 297);
    const PageSetup back = withOrientation(turned, false);
    EXPECT_DOUBLE_EQ(back.widthMm, 210);
    EXPECT_DOUBLE_EQ(back.heightMm, 297);

    // withPaper's last argument sets landscape, so 148 by 210 paper comes out 210 wide and 148
    // high, and the margins are kept from the old setup.
    const PageSetup a5 = withPaper(turned, {148, 210}, true);
    EXPECT_DOUBLE_EQ(a5.widthMm, 210);
    EXPECT_DOUBLE_EQ(a5.heightMm, 148);
    EXPECT_DOUBLE_EQ(a5.leftMm, a4.leftMm);

    const QList<PaperSize> papers = standardPapers();
    // The orientation does not change which paper is matched.
    EXPECT_EQ(paperIndexOf(a4), 0);
    EXPECT_EQ(paperIndexOf(turned), 0);
    EXPECT_EQ(paperIndexOf(withPaper(a4, {241, 93}, false)), 2);
    PageSetup odd;
    odd.widthMm = 200;
    // A size matching no entry gives the last index, whose size is invalid.
    EXPECT_EQ(paperIndexOf(odd), papers.size() - 1);
    EXPECT_FALSE(papers.last().sizeMm.isValid());
}

} // namespace
