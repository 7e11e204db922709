/*
 * Checks the waybill layout module without widgets: how a field's screen place, the operator's
 * millimetre offsets and the printer's resolution become printer pixels; how per-courier layout
 * INI files and the shared offsets file are written and read back; how typed offsets are parsed;
 * which courier names are refused; and which fields the fill rule writes or clears. Files go into
 * a temporary folder and are read back both through LoadLayout and directly through IniFile, so
 * both the round trip and the exact keys on disk are pinned.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/inifile.h"
#include "waybills/waybill_layout.h"

using namespace waybill;

namespace {

// Returns the whole file as UTF-8 text, or an empty string when it cannot be opened, so a missing
// file compares as "" instead of stopping the test here.
QString readFileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// One row of PrinterPoint inputs and its expected result: the field's place in screen pixels
// (left, top), the offsets in millimetres (x, y), the resolution across and down, the average
// character width and the unprintable top.
struct PointCase {
    const char* what;
    double left, top, x, y, dpiX, dpiY, average, unprintableTop;
    double wantX, wantY;
};

} // namespace

// Where a text lands on the printer, in printer pixels.
TEST(WaybillPrintPoint, FollowsThePrinterConversion) {
    // Worked example: 378 screen pixels count as 100 mm, so at 300 dpi they become 1181.10 and
    // round to 1181, and x then gains twice the average width (2 × 10 = 20). y never gets the
    // character width, and the unprintable top is taken off y only.
    const PointCase cases[] = {
        {"left 0 at 300 dpi: only the two characters", 0, 0, 0, 0, 300, 300, 10, 0, 20, 0},
        // 378 px = 100 mm = 1181.10 px at 300 dpi, 2362.20 at 600.
        {"378 px to the right at 300 dpi", 378, 0, 0, 0, 300, 300, 10, 0, 1181 + 20, 0},
        {"378 px to the right at 600 dpi", 378, 0, 0, 0, 600, 600, 20, 0, 2362 + 40, 0},
        {"378 px down at 600 dpi", 0, 378, 0, 0, 600, 600, 0, 0, 0, 2362},
        // 5 mm = 59.06 px, -3 mm = -35.43 px at 300 dpi.
        {"offset X 5 mm", 0, 0, 5, 0, 300, 300, 0, 0, 59, 0},
        {"offset Y -3 mm", 0, 0, 0, -3, 300, 300, 0, 0, 0, -35},
        {"both offsets with a field", 378, 378, 5, -3, 300, 300, 0, 0, 1181 + 59, 1181 - 35},
        // 254 dpi is 10 px per mm: a quarter millimetre is 2.5 px, rounded to the even 2.
        {"a half rounds down to even", 0, 0, 0.25, 0.25, 254, 254, 0, 0, 2, 2},
        {"a half rounds up to even", 0, 0, 0.35, 0.35, 254, 254, 0, 0, 4, 4},
        {"a negative half rounds to even", 0, 0, -0.25, -0.25, 254, 254, 0, 0, -2, -2},
        {"the unprintable top moves y up", 378, 378, 0, 0, 300, 300, 0, 50, 1181, 1181 - 50},
        {"different resolutions across and down", 378, 378, 0, 0, 600, 300, 0, 0, 2362, 1181},
    };
    // EXPECT rather than ASSERT, so every failing row is reported with its description instead of
    // only the first.
    for (const PointCase& c : cases) {
        const PrintPoint p =
            PrinterPoint(c.left, c.top, c.x, c.y, c.dpiX, c.dpiY, c.average, c.unprintableTop);
        // Exact double comparison against whole numbers: PrinterPoint must return already rounded
        // pixels, with halves going to the even neighbour as the 254 dpi rows show.
        EXPECT_DOUBLE_EQ(p.x, c.wantX) << c.what;
        EXPECT_DOUBLE_EQ(p.y, c.wantY) << c.what;
    }
}

// A failed load must leave the layout as it was: a field moved away from its built-in place (jgs)
// and one left there (sdz) both keep their place.
TEST(WaybillLayoutFile, MissingFileLeavesTheFieldsWhereTheyAre) {
    QTemporaryDir dir;
    Layout layout = BuiltInLayout();
    layout[QStringLiteral("jgs")].place.moveTo(7, 9);
    const Layout before = layout;
    // The temporary folder is empty, so the courier's file does not exist and LoadLayout reports
    // false.
    EXPECT_FALSE(LoadLayout(LayoutFile(dir.path(), QStringLiteral("新快递")), layout));
    EXPECT_EQ(layout[QStringLiteral("jgs")].place, before[QStringLiteral("jgs")].place);
    EXPECT_EQ(layout[QStringLiteral("sdz")].place, before[QStringLiteral("sdz")].place);
}

TEST(WaybillLayoutFile, FirstSaveCreatesFolderAndFileAndReadsBack) {
    QTemporaryDir dir;
    const QString path = LayoutFile(dir.path(), QStringLiteral("顺丰"));
    // The file lives in a Kdini subfolder named after the courier plus ".INI"; that subfolder does
    // not exist yet, so SaveLayout must create it.
    EXPECT_EQ(path, QDir(dir.path()).filePath(QStringLiteral("Kdini/顺丰.INI")));
    Layout layout = BuiltInLayout();
    FieldLayout& sdz = layout[QStringLiteral("sdz")];
    sdz.place = QRect(110, 320, 260, 60);
    sdz.fontName = QStringLiteral("黑体");
    sdz.fontSize = 14;
    sdz.bold = true;
    sdz.italic = true;
    layout[QStringLiteral("jf")].place.moveTo(500, 100);
    ASSERT_TRUE(SaveLayout(path, layout));
    ASSERT_TRUE(QFile::exists(path));

    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    // The comparison is order-sensitive: a text field's seven keys must be written in exactly this
    // order.
    EXPECT_EQ(ini.keys(QStringLiteral("sdz")),
              (QStringList{QStringLiteral("left"), QStringLiteral("top"), QStringLiteral("name"),
                           QStringLiteral("size"), QStringLiteral("style"), QStringLiteral("height"),
                           QStringLiteral("width")}));
    // Check boxes keep only their place.
    EXPECT_EQ(ini.keys(QStringLiteral("jf")), (QStringList{QStringLiteral("left"), QStringLiteral("top")}));

    // A fresh built-in layout is read into, so every checked value must have come from the file
    // and not from the saved object.
    Layout back = BuiltInLayout();
    ASSERT_TRUE(LoadLayout(path, back));
    EXPECT_EQ(back[QStringLiteral("sdz")].place, QRect(110, 320, 260, 60));
    EXPECT_EQ(back[QStringLiteral("sdz")].fontName, QStringLiteral("黑体"));
    EXPECT_EQ(back[QStringLiteral("sdz")].fontSize, 14);
    EXPECT_TRUE(back[QStringLiteral("sdz")].bold);
    EXPECT_TRUE(back[QStringLiteral("sdz")].italic);
    // jgs was never changed, so the bold and italic of sdz must not leak into another section.
    EXPECT_FALSE(back[QStringLiteral("jgs")].bold);
    EXPECT_EQ(back[QStringLiteral("jf")].place.topLeft(), QPoint(500, 100));
}

// A file with few keys: every missing key takes its default, per field.
TEST(WaybillLayoutFile, MissingKeysTakeTheirDefaults) {
    QTemporaryDir dir;
    const QString path = LayoutFile(dir.path(), QStringLiteral("中通"));
    IniFile ini(path);
    // Only two keys are written, jgs's left and jdz's size; every other key of every section is
    // absent from the file.
    ini.setValue(QStringLiteral("jgs"), QStringLiteral("left"), QStringLiteral("30"));
    ini.setValue(QStringLiteral("jdz"), QStringLiteral("size"), QStringLiteral("9"));
    ASSERT_TRUE(ini.save());
    Layout layout = BuiltInLayout();
    ASSERT_TRUE(LoadLayout(path, layout));

    struct Want {
        const char* section;
        QRect place;
        int size;
    };
    // jgs takes left 30 from the file and defaults for the rest; jdz keeps the default place but
    // size 9; the others all sit at (120, 16) with their own default width and height and size 12.
    const Want wants[] = {
        {"jgs", QRect(30, 16, 160, 23), 12},  {"jdz", QRect(120, 16, 254, 48), 9},
        {"jno", QRect(120, 16, 150, 23), 12}, {"jlx", QRect(120, 16, 65, 23), 12},
        {"jqh", QRect(120, 16, 80, 23), 12},  {"sjno", QRect(120, 16, 160, 23), 12},
        {"kbz", QRect(120, 16, 254, 48), 12},
    };
    for (const Want& w : wants) {
        const FieldLayout& l = layout[QString::fromLatin1(w.section)];
        EXPECT_EQ(l.place, w.place) << w.section;
        EXPECT_EQ(l.fontSize, w.size) << w.section;
        EXPECT_EQ(l.fontName, QStringLiteral("宋体")) << w.section;
    }
    // Only the top-left of dsf is compared.
    EXPECT_EQ(layout[QStringLiteral("dsf")].place.topLeft(), QPoint(120, 16));
}

// A missing offsets file is created by ReadOffsets itself with X=0 and Y=0 and read as zeros;
// WriteOffsets rewrites both lines.
TEST(WaybillOffsets, ConfigFileAndTypedValues) {
    QTemporaryDir dir;
    const QString path = OffsetsFile(dir.path());
    // Missing: created with both 0.
    const Offsets missing = ReadOffsets(path);
    EXPECT_EQ(missing.x, 0);
    EXPECT_EQ(missing.y, 0);
    EXPECT_EQ(readFileText(path), QStringLiteral("X=0\nY=0\n"));

    ASSERT_TRUE(WriteOffsets(path, {5, -3}));
    EXPECT_EQ(readFileText(path), QStringLiteral("X=5\nY=-3\n"));
    const Offsets back = ReadOffsets(path);
    EXPECT_EQ(back.x, 5);
    EXPECT_EQ(back.y, -3);

    // Blank or space-only text counts as 0; surrounding spaces and a leading sign are accepted;
    // anything else that is not a plain whole number, such as a fraction, letters, an exponent or
    // a lone sign, gives nullopt.
    const std::pair<const char*, std::optional<int>> typed[] = {
        {"", 0},
        {"  ", 0},
        {"5", 5},
        {" -3 ", -3},
        {"+2", 2},
        {"5.5", std::nullopt},
        {"abc", std::nullopt},
        {"1e2", std::nullopt},
        {"-", std::nullopt},
    };
    for (const auto& [text, want] : typed)
        EXPECT_EQ(ParseOffset(QString::fromUtf8(text)), want) << text;
}

// A courier's name is the name of its files.
TEST(WaybillCourierNames, RefusesNamesThatCannotBeFileNames) {
    const std::pair<const char*, bool> names[] = {
        {"顺丰", true},  {"EMS 国际", true}, {"", false},        {"   ", false}, {"a/b", false},
        {"a\\b", false}, {"c:", false},      {"x*", false},      {"问?", false}, {"\"引\"", false},
        {"<a>", false},  {"a|b", false},     {".hidden", false}, {"..", false},  {"a.b", true},
    };
    // An empty problem text means the name is accepted.
    for (const auto& [name, ok] : names)
        EXPECT_EQ(CourierNameProblem(QString::fromUtf8(name)).isEmpty(), ok) << name;
}

// A null source empties its field; a telephone's null part counts as empty text.
TEST(WaybillFillRule, NullSourcesClearTheirFields) {
    // Only four sources are set; all others stay null, which is what the test is about.
    FillSources s;
    s.company = QStringLiteral("卖家公司");
    s.phone = QStringLiteral("0755-1234");
    s.customer = QStringLiteral("买家");
    s.customerMobile = QStringLiteral("13800138000");
    const QHash<QString, QString> t = FilledTexts(s);
    EXPECT_EQ(t.value(QStringLiteral("jgs")), QStringLiteral("卖家公司"));
    // A telephone joins the phone and the mobile with a space; the null part becomes empty text,
    // so jtel keeps a trailing space and stel a leading one.
    EXPECT_EQ(t.value(QStringLiteral("jtel")), QStringLiteral("0755-1234 "));
    EXPECT_EQ(t.value(QStringLiteral("stel")), QStringLiteral(" 13800138000"));
    EXPECT_EQ(t.value(QStringLiteral("sgs")), QStringLiteral("买家"));
    // A field whose source is null is present in the result with empty text, so the page clears it
    // instead of keeping the old value.
    for (const char* cleared : {"jlx", "jdz", "slx", "sdz"}) {
        ASSERT_TRUE(t.contains(QString::fromLatin1(cleared))) << cleared;
        EXPECT_TRUE(t.value(QString::fromLatin1(cleared)).isEmpty()) << cleared;
    }
    // The fields the rule does not fill are not touched.
    for (const char* kept : {"jno", "jqh", "sjno", "sjqh", "kbz"})
        EXPECT_FALSE(t.contains(QString::fromLatin1(kept))) << kept;
}
