/*
 * Checks that HeaderPanel, given an object name and a table of HeaderField rows, builds the
 * matching editor widgets, their caption labels and the lookups by field name and by stored
 * column, and lays them out on a grid. The shared table holds a plain text box, a date picker, a
 * read-only text box without a caption placed beside the picker, and a pick list tied to a stored
 * column. Both tests build a fresh panel from that table.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>

#include "platform/header_panel.h"

namespace {

using Kind = HeaderField::Kind;

// Field table shared by both tests. kpdate gives no row or cell and relies on beside; the layout
// test expects it on kp's line, to its right.
QList<HeaderField> fields() {
    return {
        {.name = QStringLiteral("shdno"), .caption = QStringLiteral("送货单号"), .row = 0, .cell = 0},
        {.name = QStringLiteral("kp"),
         .caption = QStringLiteral("送货日期"),
         .kind = Kind::Date,
         .row = 0,
         .cell = 2},
        {.name = QStringLiteral("kpdate"),
         .readOnly = true,
         .beside = true,
         .accessibleName = QStringLiteral("送货日期文字")},
        {.name = QStringLiteral("skfs"),
         .caption = QStringLiteral("付款方式"),
         .column = QStringLiteral("收款方式"),
         .kind = Kind::PickList,
         .row = 1,
         .cell = 0,
         .span = 3,
         .minWidth = 150},
    };
}

} // namespace

TEST(HeaderPanel, BuildsLabelledBoxesFromItsTable) {
    HeaderPanel panel(QStringLiteral("hpan"), fields());
    EXPECT_EQ(panel.objectName(), QStringLiteral("hpan"));
    ASSERT_NE(panel.lineEdit(QStringLiteral("shdno")), nullptr);
    ASSERT_NE(panel.dateEdit(QStringLiteral("kp")), nullptr);
    ASSERT_NE(panel.pickList(QStringLiteral("skfs")), nullptr);
    // The lookups are typed by widget kind, so asking for the wrong kind gives null rather than
    // the box.
    EXPECT_EQ(panel.lineEdit(QStringLiteral("skfs")), nullptr) << "a pick list is not a line edit";

    // Every captioned box is its label's buddy and named by it; a box without a label is named by
    // its accessible name.
    QHash<QWidget*, QString> buddies;
    // Maps each label's buddy to the label's text, so a box's caption can be looked up; a box that
    // no label points at is absent from the map.
    for (QLabel* label : panel.findChildren<QLabel*>())
        buddies.insert(label->buddy(), label->text());
    EXPECT_EQ(buddies.value(panel.box(QStringLiteral("shdno"))), QStringLiteral("送货单号"));
    EXPECT_EQ(buddies.value(panel.box(QStringLiteral("skfs"))), QStringLiteral("付款方式"));
    EXPECT_FALSE(buddies.contains(panel.box(QStringLiteral("kpdate"))));
    EXPECT_EQ(panel.box(QStringLiteral("kpdate"))->accessibleName(), QStringLiteral("送货日期文字"));
    EXPECT_TRUE(panel.lineEdit(QStringLiteral("kpdate"))->isReadOnly());
    EXPECT_EQ(panel.box(QStringLiteral("skfs"))->minimumWidth(), 150);

    // The stored column a box shows, both ways.
    EXPECT_EQ(panel.boxOfColumn(QStringLiteral("收款方式")), panel.box(QStringLiteral("skfs")));
    // A column that no field names gives null.
    EXPECT_EQ(panel.boxOfColumn(QStringLiteral("备注")), nullptr);
    // Only skfs sets a column, so exactly one box is mapped.
    EXPECT_EQ(panel.columnsByBox().size(), 1);
}

TEST(HeaderPanel, PlacesBoxesOnTheGridBesideEachOther) {
    HeaderPanel panel(QStringLiteral("hpan"), fields());
    // Created without a parent; the reparenting to the panel is checked below.
    auto* button = new QPushButton(QStringLiteral("…"));
    panel.addBeside(QStringLiteral("shdno"), button);
    // Showing at a fixed size and activating the layout makes the geometries final now; before
    // that, the boxes' geometries would not reflect the grid.
    panel.resize(900, 120);
    panel.show();
    panel.layout()->activate();

    const auto geometry = [&](const char* name) { return panel.box(QString::fromLatin1(name))->geometry(); };
    // The date text sits right of the picker on the same line; the pick list is on the next line.
    EXPECT_LE(std::abs(geometry("kpdate").center().y() - geometry("kp").center().y()), 2);
    EXPECT_GT(geometry("kpdate").left(), geometry("kp").right());
    EXPECT_GT(geometry("skfs").top(), geometry("shdno").bottom());
    // The window's own button joins the number box's cell.
    EXPECT_EQ(button->parentWidget(), &panel);
    // Lying right of shdno and left of kp puts the button between the two boxes of the first row.
    EXPECT_GT(button->geometry().left(), geometry("shdno").right());
    EXPECT_LT(button->geometry().right(), geometry("kp").left());
}
