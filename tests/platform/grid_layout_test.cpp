/*
 * Tests saving and restoring grid column layouts in an ini file. saveGridLayout writes one key per
 * column, "<gridName>.<field>", holding seven comma-separated integers that start with position
 * and width. It also writes "<gridName>.(Default)" holding row height and row lines.
 * restoreGridLayout reads these back into a layout built from the design. The tests cover round
 * trips, grids sharing a section, absent data, rejection of damaged values and how recorded
 * positions are merged with the design. Small helpers compare layouts field by field and list the
 * fields in display order.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/grid_layout.h"
#include "platform/inifile.h"

namespace {

// Four columns as a window designs them.
GridLayout designed(const QString& gridName) {
    // Positions equal the vector index, so the designed display order is 编号 名称 数量 单价.
    GridLayout g;
    g.gridName = gridName;
    g.rowHeight = 24;
    g.rowLines = 1;
    g.columns = {
        {QStringLiteral("编号"), 0, 60, 0, true, 0, 0},
        {QStringLiteral("名称"), 1, 160, 0, true, 8, 200},
        {QStringLiteral("数量"), 2, 80, 0, true, 0, 0},
        {QStringLiteral("单价"), 3, 80, 0, true, 0, 0},
    };
    return g;
}

// On a missing field the test is marked failed and a static default is returned, so callers can
// still read a member.
const ColumnLayout& col(const GridLayout& g, const QString& field) {
    for (const ColumnLayout& c : g.columns)
        if (c.field == field)
            return c;
    static const ColumnLayout none;
    ADD_FAILURE() << "no column " << field.toStdString();
    return none;
}

bool sameColumn(const ColumnLayout& a, const ColumnLayout& b) {
    return a.field == b.field && a.position == b.position && a.width == b.width &&
           a.sortMarker == b.sortMarker && a.visible == b.visible && a.dropDownRows == b.dropDownRows &&
           a.dropDownWidth == b.dropDownWidth;
}

// Compares columns by vector index, so both layouts need the same column order in the vector, not
// just the same positions; gridName is not compared.
bool sameLayout(const GridLayout& a, const GridLayout& b) {
    if (a.rowHeight != b.rowHeight || a.rowLines != b.rowLines || a.columns.size() != b.columns.size())
        return false;
    for (qsizetype i = 0; i < a.columns.size(); ++i)
        if (!sameColumn(a.columns[i], b.columns[i]))
            return false;
    return true;
}

// Puts each field at its position, e.g. positions {3, 0, 1, 2} give 名称 数量 单价 编号.
QStringList order(const GridLayout& g) {
    QStringList out(g.columns.size());
    for (const ColumnLayout& c : g.columns)
        out[c.position] = c.field;
    return out;
}

class GridLayoutTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary directory, so no ini file carries over between tests.
    QString iniPath() const { return QDir(dir.path()).filePath(QStringLiteral("kvjxc.ini")); }
    QTemporaryDir dir;
};

TEST_F(GridLayoutTest, ChangedWidthOrderVisibilityAndSortSurviveTheFile) {
    GridLayout changed = designed(QStringLiteral("hgrid"));
    changed.rowHeight = 30;
    changed.rowLines = 2;
    changed.columns[0].position = 3; // 编号 dragged to the end
    changed.columns[1].position = 0;
    changed.columns[2].position = 1;
    changed.columns[3].position = 2;
    changed.columns[2].width = 155;
    changed.columns[3].visible = false;
    changed.columns[1].sortMarker = 2;
    {
        IniFile ini(iniPath());
        saveGridLayout(ini, QStringLiteral("h"), changed);
        ASSERT_TRUE(ini.save());
    }
    IniFile ini(iniPath());
    ASSERT_TRUE(ini.load());
    // Fields in order: position 1, width 155, sort marker 0, visible 1, then three zeros.
    EXPECT_EQ(ini.value(QStringLiteral("h"), QStringLiteral("hgrid.数量")),
              QStringLiteral("1,155,0,1,0,0,0"));
    EXPECT_EQ(ini.value(QStringLiteral("h"), QStringLiteral("hgrid.(Default)")), QStringLiteral("30,2"));

    GridLayout restored = designed(QStringLiteral("hgrid"));
    ASSERT_TRUE(restoreGridLayout(ini, QStringLiteral("h"), restored));
    EXPECT_TRUE(sameLayout(restored, changed));
    EXPECT_EQ(order(restored), (QStringList{QStringLiteral("名称"), QStringLiteral("数量"),
                                            QStringLiteral("单价"), QStringLiteral("编号")}));
}

// Both grids save into section "cp" under keys prefixed with their grid names. The third save uses
// "CP" and still lands in the same section, which the count of 10 keys (2 grids × (4 columns +
// Default)) shows.
TEST_F(GridLayoutTest, TwoGridsInOneSectionKeepTheirOwnKeys) {
    IniFile ini(iniPath());
    GridLayout cp = designed(QStringLiteral("cpgrid"));
    GridLayout sp = designed(QStringLiteral("spgrid"));
    cp.columns[2].width = 111;
    sp.columns[2].width = 222;
    saveGridLayout(ini, QStringLiteral("cp"), cp);
    saveGridLayout(ini, QStringLiteral("cp"), sp);
    // Saving one grid again touches only its own keys.
    sp.columns[2].width = 333;
    sp.rowHeight = 40;
    saveGridLayout(ini, QStringLiteral("CP"), sp);
    ASSERT_TRUE(ini.save());

    IniFile loaded(iniPath());
    ASSERT_TRUE(loaded.load());
    EXPECT_EQ(loaded.keys(QStringLiteral("cp")).size(), 10);
    GridLayout cpBack = designed(QStringLiteral("cpgrid"));
    GridLayout spBack = designed(QStringLiteral("spgrid"));
    ASSERT_TRUE(restoreGridLayout(loaded, QStringLiteral("cp"), cpBack));
    ASSERT_TRUE(restoreGridLayout(loaded, QStringLiteral("cp"), spBack));
    EXPECT_EQ(col(cpBack, QStringLiteral("数量")).width, 111);
    // cpgrid keeps height 24 because re-saving spgrid wrote only spgrid keys.
    EXPECT_EQ(cpBack.rowHeight, 24);
    EXPECT_EQ(col(spBack, QStringLiteral("数量")).width, 333);
    EXPECT_EQ(spBack.rowHeight, 40);
}

TEST_F(GridLayoutTest, NothingRecordedKeepsTheDesign) {
    // A file in a folder that does not exist still loads without error, only empty. Restoring then
    // returns false and leaves the design as it was.
    IniFile missingFile(QDir(dir.path()).filePath(QStringLiteral("none/kvjxc.ini")));
    ASSERT_TRUE(missingFile.load());
    GridLayout g = designed(QStringLiteral("hgrid"));
    EXPECT_FALSE(restoreGridLayout(missingFile, QStringLiteral("h"), g));
    EXPECT_TRUE(sameLayout(g, designed(QStringLiteral("hgrid"))));

    // The section exists but holds only another grid's keys.
    IniFile other(iniPath());
    // The "h" section holds only xggrid keys, and "cp" does not exist, so both restores return
    // false.
    saveGridLayout(other, QStringLiteral("h"), designed(QStringLiteral("xggrid")));
    EXPECT_FALSE(restoreGridLayout(other, QStringLiteral("h"), g));
    EXPECT_FALSE(restoreGridLayout(other, QStringLiteral("cp"), g));
    EXPECT_TRUE(sameLayout(g, designed(QStringLiteral("hgrid"))));
}

// A bad 数量 value is skipped on its own: 数量 stays exactly as designed, but restore still returns
// true. Widths of 0, negative or 5001 are rejected, and position 4 lies past the last index 3.
TEST_F(GridLayoutTest, ADamagedColumnValueKeepsThatColumnAsDesigned) {
    const struct {
        const char* value;
        const char* why;
    } cases[] = {
        {"", "empty"},
        {"1,80", "too few numbers"},
        {"1,80,0,1,0,0,0,9", "too many numbers"},
        {"a,b,c,d,e,f,g", "not numbers"},
        {"1,80.5,0,1,0,0,0", "not an integer"},
        {"1,-80,0,1,0,0,0", "negative width"},
        {"1,0,0,1,0,0,0", "zero width"},
        {"1,5001,0,1,0,0,0", "absurd width"},
        {"1,99999999999,0,1,0,0,0", "width beyond int"},
        {"4,80,0,1,0,0,0", "position past the last column"},
        {"-1,80,0,1,0,0,0", "negative position"},
        {"1,80,3,1,0,0,0", "unknown sort marker"},
        {"1,80,0,2,0,0,0", "visibility neither 0 nor 1"},
        {"1,80,0,1,-3,0,0", "negative drop-down rows"},
        {"1,80,0,1,0,-5,0", "negative drop-down width"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        IniFile ini(iniPath());
        ini.setValue(QStringLiteral("h"), QStringLiteral("hgrid.数量"), QString::fromLatin1(c.value));
        // 单价 keeps its designed position 3, so only its width changes and a rejected 数量 cannot
        // collide with it.
        ini.setValue(QStringLiteral("h"), QStringLiteral("hgrid.单价"), QStringLiteral("3,99,0,1,0,0,0"));
        GridLayout g = designed(QStringLiteral("hgrid"));
        EXPECT_TRUE(restoreGridLayout(ini, QStringLiteral("h"), g));
        EXPECT_TRUE(sameColumn(col(g, QStringLiteral("数量")), designed(QStringLiteral("hgrid")).columns[2]));
        EXPECT_EQ(col(g, QStringLiteral("单价")).width, 99); // a sound neighbour still applies
    }
}

// A bad Default value (too few or too many numbers, zero height or lines, height 9999, negative
// height) rejects the whole grid. Restore returns false and even the valid 数量 key is not applied.
TEST_F(GridLayoutTest, ADamagedDefaultKeepsTheWholeGridAsDesigned) {
    for (const char* value : {"", "abc", "24", "24,1,7", "0,1", "24,0", "9999,1", "-24,1"}) {
        SCOPED_TRACE(value);
        IniFile ini(iniPath());
        ini.setValue(QStringLiteral("h"), QStringLiteral("hgrid.(Default)"), QString::fromLatin1(value));
        ini.setValue(QStringLiteral("h"), QStringLiteral("hgrid.数量"), QStringLiteral("2,155,0,1,0,0,0"));
        GridLayout g = designed(QStringLiteral("hgrid"));
        EXPECT_FALSE(restoreGridLayout(ini, QStringLiteral("h"), g));
        EXPECT_TRUE(sameLayout(g, designed(QStringLiteral("hgrid"))));
    }
}

TEST_F(GridLayoutTest, RecordedPositionsReorderOnlyTheColumnsThatHaveKeys) {
    IniFile ini(iniPath());
    // 单价 asks for the front, 编号 for the back; 名称 and 数量 have no keys.
    ini.setValue(QStringLiteral("h"), QStringLiteral("hgrid.编号"), QStringLiteral("3,60,0,1,0,0,0"));
    ini.setValue(QStringLiteral("h"), QStringLiteral("hgrid.单价"), QStringLiteral("0,80,0,1,0,0,0"));
    GridLayout g = designed(QStringLiteral("hgrid"));
    ASSERT_TRUE(restoreGridLayout(ini, QStringLiteral("h"), g));
    EXPECT_EQ(order(g), (QStringList{QStringLiteral("单价"), QStringLiteral("名称"), QStringLiteral("数量"),
                                     QStringLiteral("编号")}));

    // A column the design gained since the layout was saved keeps its designed place.
    GridLayout saved = designed(QStringLiteral("hgrid"));
    // Saved order is 单价 数量 名称 编号, the design reversed.
    saved.columns[0].position = 3;
    saved.columns[1].position = 2;
    saved.columns[2].position = 1;
    saved.columns[3].position = 0; // reversed: 单价 数量 名称 编号
    IniFile reversed(iniPath());
    saveGridLayout(reversed, QStringLiteral("h"), saved);
    GridLayout grown = designed(QStringLiteral("hgrid"));
    grown.columns.insert(2, ColumnLayout{QStringLiteral("规格"), 2, 90, 0, true, 0, 0});
    // Shifts the positions after the inserted column so the grown design runs 0 to 4.
    for (int i = 3; i < grown.columns.size(); ++i)
        grown.columns[i].position = i;
    ASSERT_TRUE(restoreGridLayout(reversed, QStringLiteral("h"), grown));
    // 规格 has no key and keeps its designed place 2. The recorded columns fill the remaining places
    // 0, 1, 3 and 4 in their recorded order.
    EXPECT_EQ(order(grown),
              (QStringList{QStringLiteral("单价"), QStringLiteral("数量"), QStringLiteral("规格"),
                           QStringLiteral("名称"), QStringLiteral("编号")}));
}

// All four columns claim position 0; the result shows ties fall back to the designed order, so
// each column still gets its own place.
TEST_F(GridLayoutTest, DuplicatePositionsStillGiveEveryColumnItsOwnPlace) {
    IniFile ini(iniPath());
    for (const QString& field :
         {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("单价")})
        ini.setValue(QStringLiteral("h"), QStringLiteral("hgrid.") + field, QStringLiteral("0,70,0,1,0,0,0"));
    GridLayout g = designed(QStringLiteral("hgrid"));
    ASSERT_TRUE(restoreGridLayout(ini, QStringLiteral("h"), g));
    EXPECT_EQ(order(g), (QStringList{QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("数量"),
                                     QStringLiteral("单价")}));
}

} // namespace
