/*
 * Tests FillNoteObjects, which writes seller settings and a note's figures into named objects of a
 * report template. The file also covers MoneyLabel, the LTU user function, literal texts in a
 * prepared report and the shipped formats. Each FillObjectsTest builds a fresh template in which
 * every name in kFilled holds the placeholder 模板 with format %2.2n, so a filled object can be told
 * from one left alone. SetUp writes one seller row and loads it into seller, so a test that
 * changes the row must reload seller before filling. FillOptions carries the format name, print
 * path, user name and price blanking that steer the fill.
 */
#include <gtest/gtest.h>

#include "data/db.h"
#include "data/settings_record.h"
#include "platform/report/report_engine.h"
#include "printing/note_printing.h"
#include "printing/report_formats.h"
#include "support/temp_db.h"

namespace {

// Every object name the fill may write; gsbz is built as a picture and shdbc as a barcode, all
// others as text.
const char* const kFilled[] = {"gsbz", "kdr",   "shr", "shdbz", "memo22", "dj",   "je",   "zje",
                               "dxje", "m1",    "m8",  "yy",    "mm",     "dd",   "gsmc", "ywmc",
                               "gsdz", "dhcz",  "cz",  "wz",    "yx",     "sj",   "lxr",  "qq",
                               "shrq", "shdno", "xje", "shdbc", "sqje",   "bcje", "bcsk", "ljqk"};

// A template holding every object the program fills, each with a text of its own.
report::Report reportWithAllObjects() {
    report::ReportDocument doc;
    report::Band band;
    band.kind = report::BandKind::ReportTitle;
    band.heightMm = 100;
    for (const char* name : kFilled) {
        report::ReportObject o;
        o.name = QString::fromUtf8(name);
        o.kind = o.name == QStringLiteral("gsbz")    ? report::ObjectKind::Picture
                 : o.name == QStringLiteral("shdbc") ? report::ObjectKind::Barcode
                                                     : report::ObjectKind::Text;
        o.text = QStringLiteral("模板");
        // The baseline format; only memo22's format is expected to change with 小数位数.
        o.displayFormat = QStringLiteral("%2.2n");
        band.objects.append(o);
    }
    doc.bands.append(band);
    report::Report r;
    r.setDocument(doc);
    return r;
}

class FillObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 是否打印标志 and 打印用户名 are FALSE here, so gsbz stays hidden and kdr takes 开单人; 小数位数 3 is
        // expected back as %2.3n on memo22.
        t.db().exec(QStringLiteral("UPDATE 销货单位 SET 中文名称 = '华南五金', 英文名称 = 'South Hardware', "
                                   "公司地址 = '广州市', 公司电话 = '020-1',"
                                   " 公司传真 = '020-2', 公司网址 = 'www.x.cn', 公司邮箱 = 'a@x.cn', 手机 = "
                                   "'139', 联系人 = '王五', qq = '888',"
                                   " 开单人 = '李开单', 送货人 = '赵送货', 送货单备注 = '货物当面点清', "
                                   "是否打印标志 = FALSE, 打印用户名 = FALSE, 小数位数 = 3"));
        seller.load(t.db());
        note.dateText = QStringLiteral("2026年03月05日");
        note.number = QStringLiteral("2026030007");
        // Previous debt 100 plus this note's 46 gives the 146 expected in ljqk.
        note.total = 46;
        note.previousDebt = 100;
        note.delivered = 46;
        note.debtAfter = 146;
    }
    QString textOf(report::Report& r, const char* name) {
        return r.findObject(QString::fromUtf8(name))->text;
    }

    TempDb t;
    SettingsRecord seller;
    NoteFigures note;
};

TEST_F(FillObjectsTest, SellerAndNoteValues) {
    report::Report r = reportWithAllObjects();
    FillOptions o;
    o.formatName = QStringLiteral("送货单(A4)");
    // Under this format name, ywmc, shdbc and dj keep the placeholder, and bcsk is empty because
    // the fixture sets no received amount.
    FillNoteObjects(r, seller, o, note);
    const std::pair<const char*, const char*> expected[] = {
        {"kdr", "李开单"},
        {"shr", "赵送货"},
        {"shdbz", "货物当面点清"},
        {"yy", "26"},
        {"mm", "03"},
        {"dd", "05"},
        {"gsmc", "华南五金"},
        {"gsdz", "广州市"},
        {"dhcz", "电话: 020-1"},
        {"cz", "传真: 020-2"},
        {"sj", "139"},
        {"lxr", "王五"},
        {"shrq", "2026年03月05日"},
        {"shdno", "2026030007"},
        {"xje", "￥46.00"},
        {"sqje", "￥100.00"},
        {"bcje", "￥46.00"},
        {"bcsk", ""},
        {"ljqk", "￥146.00"},
        {"ywmc", "模板"},
        {"shdbc", "模板"},
        {"dj", "模板"}, // not this format's, prices kept
    };
    for (const auto& [name, text] : expected)
        EXPECT_EQ(textOf(r, name), QString::fromUtf8(text)) << name;
    EXPECT_EQ(r.findObject(QStringLiteral("memo22"))->displayFormat, QStringLiteral("%2.3n"));
    // With 是否打印标志 FALSE the logo is both hidden and kept off the printout.
    EXPECT_FALSE(r.findObject(QStringLiteral("gsbz"))->visible);
    EXPECT_FALSE(r.findObject(QStringLiteral("gsbz"))->printable);
}

// Only the separator differs by path: EntryPrint uses a bare colon, RecordsPrint a full-width
// colon and Preview a colon plus a space.
TEST_F(FillObjectsTest, LabelsDifferByPath) {
    const struct {
        PrintPath path;
        const char *wz, *yx, *qq;
    } cases[] = {
        {PrintPath::EntryPrint, "网址:www.x.cn", "邮箱:a@x.cn", "QQ:888"},
        {PrintPath::RecordsPrint, "网址：www.x.cn", "邮箱：a@x.cn", "QQ：888"},
        {PrintPath::Preview, "网址: www.x.cn", "邮箱: a@x.cn", "QQ: 888"},
    };
    for (const auto& c : cases) {
        // A fresh template per path, since a fill overwrites the texts it sets.
        report::Report r = reportWithAllObjects();
        FillOptions o;
        o.path = c.path;
        FillNoteObjects(r, seller, o, note);
        EXPECT_EQ(textOf(r, "wz"), QString::fromUtf8(c.wz));
        EXPECT_EQ(textOf(r, "yx"), QString::fromUtf8(c.yx));
        EXPECT_EQ(textOf(r, "qq"), QString::fromUtf8(c.qq));
    }
}

TEST_F(FillObjectsTest, PricesBlankedAndSpecialFormats) {
    report::Report r = reportWithAllObjects();
    FillOptions o;
    // Price blanking empties dj, je, zje, dxje, m1, m8 and bcje, while sqje and ljqk keep their
    // amounts; under this format ywmc takes the English name.
    o.blankPrices = true;
    o.formatName = QStringLiteral("Oberlin科技格式(不打单价)");
    FillNoteObjects(r, seller, o, note);
    for (const char* name : {"dj", "je", "zje", "dxje", "m1", "m8", "bcje"})
        EXPECT_EQ(textOf(r, name), QString()) << name;
    // The debts are the customer's own business, not the prices'.
    EXPECT_EQ(textOf(r, "sqje"), QStringLiteral("￥100.00"));
    EXPECT_EQ(textOf(r, "ljqk"), QStringLiteral("￥146.00"));
    EXPECT_EQ(textOf(r, "ywmc"), QStringLiteral("South Hardware"));

    report::Report castell = reportWithAllObjects();
    // o still has blankPrices set; only the format name changes, and under this name shdbc gets
    // the note number while ywmc keeps the placeholder.
    o.formatName = QStringLiteral("Castell塑胶格式");
    FillNoteObjects(castell, seller, o, note);
    EXPECT_EQ(textOf(castell, "shdbc"), QStringLiteral("2026030007"));
    EXPECT_EQ(textOf(castell, "ywmc"), QStringLiteral("模板"));
}

TEST_F(FillObjectsTest, DecimalsOnlyFromOneToEight) {
    const struct {
        const char* stored;
        const char* format;
    } cases[] = {{"1", "%2.1n"}, {"8", "%2.8n"}, {"9", "%2.2n"}, {"0", "%2.2n"}, {"NULL", "%2.2n"}};
    for (const auto& c : cases) {
        // Spliced as SQL text, so the case NULL stores a real NULL.
        t.db().exec(QStringLiteral("UPDATE 销货单位 SET 小数位数 = %1").arg(QString::fromUtf8(c.stored)));
        seller.load(t.db());
        report::Report r = reportWithAllObjects();
        FillNoteObjects(r, seller, FillOptions(), note);
        EXPECT_EQ(r.findObject(QStringLiteral("memo22"))->displayFormat, QString::fromUtf8(c.format))
            << c.stored;
    }
}

TEST_F(FillObjectsTest, IssuerIsTheUserWhenAskedAndLogoShownWhenAsked) {
    // With both flags on, kdr takes the user name passed in FillOptions instead of 开单人, and the
    // logo is made visible.
    t.db().exec(QStringLiteral("UPDATE 销货单位 SET 打印用户名 = TRUE, 是否打印标志 = TRUE"));
    seller.load(t.db());
    report::Report r = reportWithAllObjects();
    FillOptions o;
    o.userName = QStringLiteral("小陈");
    FillNoteObjects(r, seller, o, note);
    EXPECT_EQ(textOf(r, "kdr"), QStringLiteral("小陈"));
    EXPECT_TRUE(r.findObject(QStringLiteral("gsbz"))->visible);
}

TEST_F(FillObjectsTest, ATemplateWithoutTheNamedObjectsIsLeftAlone) {
    report::ReportDocument doc;
    report::Band band;
    band.kind = report::BandKind::ReportTitle;
    report::ReportObject o;
    o.name = QStringLiteral("标题");
    o.text = QStringLiteral("送货单");
    band.objects.append(o);
    doc.bands.append(band);
    report::Report r;
    r.setDocument(doc);
    // A template with none of the known names keeps its one object and its text unchanged.
    FillNoteObjects(r, seller, FillOptions(), note);
    EXPECT_EQ(r.document().bands.first().objects.size(), 1);
    EXPECT_EQ(textOf(r, "标题"), QStringLiteral("送货单"));
}

TEST(MoneyLabelTest, TwoDecimalsOrNothing) {
    // No value gives an empty text; -0.001 rounds to ￥0.00 with no minus sign; a negative amount
    // keeps its sign after the ￥, and 1234.5 is padded to two decimals.
    EXPECT_EQ(MoneyLabel(std::nullopt), QString());
    EXPECT_EQ(MoneyLabel(0.0), QStringLiteral("￥0.00"));
    EXPECT_EQ(MoneyLabel(-0.001), QStringLiteral("￥0.00"));
    EXPECT_EQ(MoneyLabel(1234.5), QStringLiteral("￥1234.50"));
    EXPECT_EQ(MoneyLabel(-12.345), QStringLiteral("￥-12.35"));
}

TEST(LtuTest, AmountInCapitalsForTemplates) {
    report::Report r;
    // Registers exactly one function; it accepts a number or a numeric string, returns null when
    // called with no argument and an empty string for 1e16.
    formats::RegisterLtu(r);
    ASSERT_EQ(r.functions().size(), 1);
    const report::UserFunction& ltu = r.functions().first();
    EXPECT_EQ(ltu.declaration, QStringLiteral("function LTU(Value:Extended):string"));
    EXPECT_EQ(ltu.category, QStringLiteral("Money"));
    EXPECT_EQ(ltu.description, QStringLiteral("L TO U"));
    EXPECT_EQ(ltu.call({101.5}).toString(), QStringLiteral("壹佰零壹圆伍角整"));
    EXPECT_EQ(ltu.call({QStringLiteral("101.5")}).toString(), QStringLiteral("壹佰零壹圆伍角整"));
    EXPECT_TRUE(ltu.call({}).isNull());
    EXPECT_EQ(ltu.call({1e16}).toString(), QString());
}

} // namespace

namespace {

TEST(ProgramTextTest, FilledTextsPrintAsTheyStand) {
    report::ReportDocument doc;
    report::Band band;
    band.kind = report::BandKind::ReportTitle;
    band.heightMm = 20;
    report::ReportObject o;
    o.name = QStringLiteral("gsmc");
    // The object starts bound to a field expression, which setText below replaces.
    o.text = QStringLiteral("[xhbdbst.\"客户名称\"]");
    o.rect = QRectF(0, 0, 80, 8);
    band.objects.append(o);
    doc.bands.append(band);
    report::Report r;
    r.setDocument(doc);
    // A company name with brackets is a name, not an expression.
    r.setText(QStringLiteral("gsmc"), QStringLiteral("[总部]华南五金"));
    // Preparing must print the set text verbatim, brackets included, and record no error.
    const report::PreparedReport pages = r.prepare();
    ASSERT_EQ(pages.pages.size(), 1);
    ASSERT_TRUE(pages.pages.first().firstNamed(QStringLiteral("gsmc")));
    EXPECT_EQ(pages.pages.first().firstNamed(QStringLiteral("gsmc"))->text, QStringLiteral("[总部]华南五金"));
    EXPECT_TRUE(r.errors().isEmpty());
}

} // namespace

namespace {

// A fresh database lists ten formats, oldest first, in the order below, each loading as valid XML;
// the default format is kDefaultFormat and 客户对账单 is filed under kOtherCategory.
TEST(ShippedFormatsTest, ANewDatabaseHasThemWithADefault) {
    TempDb t;
    QStringList names;
    for (const formats::FormatEntry& f : formats::ListFormats(t.db(), formats::Listing::AllOldestFirst)) {
        names << f.name;
        report::ReportDocument doc;
        EXPECT_TRUE(doc.loadXml(formats::TemplateOf(t.db(), f.name).value())) << f.name.toStdString();
    }
    EXPECT_EQ(names,
              QStringList({QStringLiteral("送货单(三联241×93)"), QStringLiteral("送货单(A4)"),
                           QStringLiteral("Oberlin科技格式"), QStringLiteral("Oberlin科技格式(不打单价)"),
                           QStringLiteral("Castell塑胶格式"), QStringLiteral("客户对账单"),
                           QStringLiteral("退货单"), QStringLiteral("产品入库单"), QStringLiteral("入库单"),
                           QStringLiteral("客户订单")}));
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT 默认格式 FROM 销货单位")).toString(),
              formats::kDefaultFormat);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT 类别 FROM bbmc WHERE 报表名称 = '客户对账单'")).toString(),
              formats::kOtherCategory);
    // Installing again adds nothing and keeps a chosen default.
    t.db().exec(QStringLiteral("UPDATE 销货单位 SET 默认格式 = 'Castell塑胶格式'"));
    formats::InstallShippedFormats(t.db());
    // Still ten rows after the second install, and the chosen default is kept.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM bbmc")).toInt(), 10);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT 默认格式 FROM 销货单位")).toString(),
              QStringLiteral("Castell塑胶格式"));
}

} // namespace
