// The report templates shipped in templates/: each one loads, carries the object names the
// program fills, reads only dataset columns that every data source provides, fits its paper,
// and prints a realistic note whose text can be read back from the PDF.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <ostream>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "data/settings_record.h"
#include "delivery/amount_in_capitals.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_output.h"
#include "printing/note_printing.h"
#include "printing/report_formats.h"
#include "support/temp_db.h"

// Failure messages show texts as text.
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    // Converting through toStdString yields UTF-8, so gtest failure messages show the Chinese
    // format and object names as readable characters.
    return os << s.toStdString();
}

namespace {

QString templatesDir() {
    // TRFP_FIXTURES is a path the build supplies; the shipped templates are found two directories
    // above it, and cleanPath folds the "../.." away.
    return QDir::cleanPath(QStringLiteral(TRFP_FIXTURES) + QStringLiteral("/../../templates"));
}

// One row of formats.txt: the template's file name relative to the templates directory, the format
// name that titles the report, and its category.
struct Shipped {
    QString file;
    QString name;
    QString category;
};

// Returns an empty list when formats.txt cannot be opened; the list test turns that into a failure
// naming the directory searched.
QList<Shipped> shippedFormats() {
    QList<Shipped> out;
    QFile f(templatesDir() + QStringLiteral("/formats.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        // Only lines with exactly three tab-separated fields count, so blank lines, such as one
        // after the final newline, are skipped.
        if (parts.size() == 3)
            out.append({parts[0], parts[1], parts[2]});
    }
    return out;
}

QByteArray templateBytes(const Shipped& s) {
    QFile f(templatesDir() + QLatin1Char('/') + s.file);
    // An unreadable file gives empty bytes rather than an error; the list test requires them to be
    // non-empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList words(const char* text) {
    // Splits on single spaces and drops empty pieces, so doubled spaces or the concatenated string
    // pieces in kExpected give no empty names.
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// What each shipped format must (and must not) contain, by object name.
struct Expectation {
    // Matched against the format name in formats.txt, not the file name.
    const char* name;
    // Space-separated object names that must exist; gsbz must be a picture, shdbc a barcode, every
    // other name text.
    const char* mustHave;
    // Space-separated object names that must be absent, for example the money fields in the format
    // that prints no prices.
    const char* mustNotHave;
};

// Every entry's name must appear in formats.txt, and every listed format not printed elsewhere
// must have an entry here.
const Expectation kExpected[] = {
    {"送货单(三联241×93)",
     "gsbz gsmc gsdz dhcz cz shrq shdno kdr shr shdbz dj je zje dxje memo22 sqje bcje bcsk ljqk",
     "ywmc shdbc"},
    {"送货单(A4)",
     "gsbz gsmc gsdz dhcz cz wz yx qq sj lxr yy mm dd shdno kdr shr shdbz dj je zje dxje memo22 sqje bcje "
     "bcsk "
     "ljqk",
     "ywmc shdbc"},
    {"Oberlin科技格式",
     "gsbz gsmc ywmc gsdz dhcz cz wz yx shrq shdno kdr shr shdbz dj je zje dxje memo22 sqje bcje bcsk ljqk",
     "shdbc"},
    {"Oberlin科技格式(不打单价)", "gsbz gsmc ywmc gsdz dhcz cz wz yx shrq shdno kdr shr shdbz memo22",
     "dj je zje dxje sqje bcje bcsk ljqk shdbc"},
    {"Castell塑胶格式",
     "gsbz gsmc gsdz dhcz cz shdbc shrq shdno kdr shr shdbz dj je zje dxje memo22 sqje bcje bcsk ljqk",
     "ywmc"},
    {"客户对账单", "gsmc gsdz gsdh yf kfmc dh cz dz", "shdno"},
};

const Expectation* expectationFor(const QString& name) {
    // Linear search; nullptr means the format has no entry, which LoadsWithTheNamesTheProgramFills
    // turns into a fatal assertion.
    for (const Expectation& e : kExpected)
        if (QString::fromUtf8(e.name) == name)
            return &e;
    return nullptr;
}

// Sample texts in the form the program sets them.
const char* const kCustomer = "东莞市长安镇宏达电子科技有限公司";
// Searched for in the PDF text and repeated on every page as shdno, so it must stay a string no
// other field produces.
const char* const kNumber = "SH20240518001";
// Both the PDF test and the no-prices test look for this name as proof that the note's lines were
// printed.
const char* const kProduct = "不锈钢六角螺栓";

QHash<QString, QString> noteTexts() {
    // Keys are object names passed to setText; an object named here but absent from a template is
    // simply not used by that format.
    const std::pair<const char*, const char*> pairs[] = {
        {"gsmc", "深圳市华南精密五金制品有限公司"},
        {"ywmc", "Shenzhen Huanan Precision Hardware Co., Ltd."},
        {"gsdz", "深圳市宝安区西乡街道固戍工业园A栋3楼"},
        {"dhcz", "电话: 0755-27891234"},
        {"cz", "传真: 0755-27891235"},
        {"wz", "网址: www.hnjm-hardware.com"},
        {"yx", "邮箱: sales@hnjm-hardware.com"},
        {"qq", "QQ: 1234567890"},
        {"sj", "13800138000"},
        {"lxr", "王经理"},
        {"kdr", "李小红"},
        {"shr", "张师傅"},
        {"shdbz", "请收货单位当面核对数量及规格，如有异议请于三日内提出，逾期视为验收合格。"},
        {"yy", "24"},
        {"mm", "05"},
        {"dd", "18"},
        {"shrq", "2024年05月18日"},
        {"shdno", kNumber},
        {"sqje", "￥12345.60"},
        {"bcje", "￥8888.88"},
        {"bcsk", "￥5000.00"},
        {"ljqk", "￥16234.48"},
    };
    QHash<QString, QString> out;
    for (const auto& [k, v] : pairs)
        out.insert(QString::fromUtf8(k), QString::fromUtf8(v));
    return out;
}

QHash<QString, QString> statementTexts() {
    // The statement's own header texts, set on its objects instead of the delivery note's.
    const std::pair<const char*, const char*> pairs[] = {
        {"gsmc", "深圳市华南精密五金制品有限公司"},
        {"gsdz", "地址:深圳市宝安区西乡街道固戍工业园A栋3楼"},
        {"gsdh", "电话:0755-27891234  传真:0755-27891235"},
        {"yf", "日期从: 2024-05-01 到: 2024-05-31"},
        {"kfmc", kCustomer},
        {"dh", "0769-85301234"},
        {"cz", "0769-85301235"},
        {"dz", "东莞市长安镇锦厦社区振安中路128号"},
    };
    QHash<QString, QString> out;
    for (const auto& [k, v] : pairs)
        out.insert(QString::fromUtf8(k), QString::fromUtf8(v));
    return out;
}

// One delivery line; qty may be fractional, as in the 36.5 line.
struct Line {
    const char* code;
    const char* name;
    const char* model;
    const char* unit;
    double qty;
    double price;
    const char* note;
};

// Twelve lines, enough to cover the expected count of 12 printed lines; statementDataset and
// statementTotal both treat index 11 as the return.
const Line kLines[] = {
    {"HN-B0830", "不锈钢六角螺栓", "M8×30 304", "个", 500, 0.35, "加急"},
    {"HN-N0800", "不锈钢六角螺母", "M8 304", "个", 500, 0.12, ""},
    {"HN-W0816", "平垫圈", "Φ8×16×1.5", "个", 1000, 0.05, ""},
    {"HN-S0412", "十字沉头自攻螺丝", "ST4.2×12 镀锌", "千只", 12, 38.5, "散装"},
    {"HN-P2040", "铝合金型材", "2040欧标 6063-T5", "米", 36.5, 28.8, "切6米"},
    {"HN-H0010", "冷轧钢板支架", "120×80×2.0mm", "件", 240, 6.75, ""},
    {"HN-C3020", "尼龙扎带", "3×200mm 白色", "包", 50, 9.9, "100条/包"},
    {"HN-R0505", "O型密封圈", "NBR 内径25×3.5", "个", 2000, 0.18, ""},
    {"HN-G1032", "镀锌膨胀螺栓", "M10×80", "套", 300, 1.45, ""},
    {"HN-T2516", "弹簧垫圈", "M6 65Mn", "个", 1500, 0.03, ""},
    {"6901234500011", "钣金机箱外壳", "450×320×120 喷塑", "台", 46, 2685.57, "样品"},
    {"HN-L0001", "铜接线端子", "SC25-8 镀锡", "个", 400, 0.86, ""},
};

double lineAmount(const Line& l) {
    // Rounds to cents the same way for datasets and expected totals; for example 36.5 × 28.8 =
    // 1051.2, ×100 = 105120, rounded and divided gives 1051.20.
    return std::round(l.qty * l.price * 100) / 100;
}

double linesTotal() {
    // Sums the rounded line amounts, giving 128633.42 for kLines; the largest term is 46 × 2685.57
    // = 123536.22.
    double t = 0;
    for (const Line& l : kLines)
        t += lineAmount(l);
    return t;
}

// Keeps the columns of table a that table b also has, in table a's order; the result is what a
// template can read whichever table feeds it.
QStringList commonColumns(Db& db, const QString& a, const QString& b) {
    QStringList out;
    const QStringList other = db.columns(b);
    for (const QString& c : db.columns(a))
        if (other.contains(c))
            out.append(c);
    return out;
}

QVariantList rowFor(const QStringList& columns, const QHash<QString, QVariant>& values) {
    QVariantList row;
    for (const QString& c : columns)
        row.append(values.value(c));
    return row;
}

// The header dataset as both of its sources can give it: only the columns that the customer
// table and the note table share.
report::Dataset headerDataset(Db& db) {
    report::Dataset d;
    // Only the columns both cust and shd share; a template field reading any other column then
    // shows up as an error in ReadsOnlyColumnsEverySourceHas.
    d.columns = commonColumns(db, QStringLiteral("cust"), QStringLiteral("shd"));
    const QHash<QString, QVariant> values = {
        {QStringLiteral("客户名称"), QString::fromUtf8(kCustomer)},
        {QStringLiteral("送货地址"), QString::fromUtf8("东莞市长安镇锦厦社区振安中路128号")},
        {QStringLiteral("联系人"), QString::fromUtf8("陈先生")},
        {QStringLiteral("联系电话"), QString::fromUtf8("0769-85301234")},
        {QStringLiteral("订单号码"), QString::fromUtf8("PO-2405-0117")},
    };
    // One header row, whatever the columns turn out to be.
    d.rows.append(rowFor(d.columns, values));
    return d;
}

report::Dataset linesDataset(Db& db) {
    report::Dataset d;
    // The line dataset is cut to the columns shared by cust_sp and shdsp in the same way as the
    // header.
    d.columns = commonColumns(db, QStringLiteral("cust_sp"), QStringLiteral("shdsp"));
    for (const Line& l : kLines) {
        const QHash<QString, QVariant> values = {
            {QStringLiteral("商品编号"), QString::fromUtf8(l.code)},
            {QStringLiteral("名称"), QString::fromUtf8(l.name)},
            {QStringLiteral("规格型号"), QString::fromUtf8(l.model)},
            {QStringLiteral("单位"), QString::fromUtf8(l.unit)},
            {QStringLiteral("数量"), l.qty},
            {QStringLiteral("售价"), l.price},
            {QStringLiteral("金额"), lineAmount(l)},
            {QStringLiteral("备注"), QString::fromUtf8(l.note)},
            {QStringLiteral("订单号码"), QString::fromUtf8("PO-2405-0117")},
            {QStringLiteral("颜色"), QString::fromUtf8("本色")},
        };
        // One row per kLines entry, so the printed note must show 12 lines.
        d.rows.append(rowFor(d.columns, values));
    }
    return d;
}

// The statement's rows: deliveries of two notes and one return (negative quantity and amount).
report::Dataset statementDataset() {
    report::Dataset d;
    // A fixed column list, not read from the database; rowFor leaves the columns not set below
    // empty.
    d.columns = words(
        "送货单号 客户名称 送货车牌 月份 日期2 状态 业务员 id 订单号码 商品编号 名称 产地 类别 规格型号 单位 "
        "数量 售价 散数 散数单价 折扣 税率 含税单价 税额 金额 备注 其它1 其它2 其它3 货号 长 宽 高 面积 "
        "颜色");
    int i = 0;
    for (const Line& l : kLines) {
        // The twelfth line becomes the return; statementTotal relies on the same index.
        const bool isReturn = i == 11;
        const QString number = isReturn
                                   ? QStringLiteral("TH20240526001")
                                   : (i < 6 ? QString::fromUtf8(kNumber) : QStringLiteral("SH20240522004"));
        // The return's quantity and amount are negated, so its 344.00 is subtracted instead of
        // added.
        const double sign = isReturn ? -1 : 1;
        const QHash<QString, QVariant> values = {
            {QStringLiteral("送货单号"), number},
            {QStringLiteral("客户名称"), QString::fromUtf8(kCustomer)},
            {QStringLiteral("日期2"), i < 6 ? QDate(2024, 5, 18) : QDate(2024, 5, 22)},
            {QStringLiteral("状态"), isReturn ? QString::fromUtf8("退货") : QString::fromUtf8("已打印")},
            {QStringLiteral("商品编号"), QString::fromUtf8(l.code)},
            {QStringLiteral("名称"), QString::fromUtf8(l.name)},
            {QStringLiteral("规格型号"), QString::fromUtf8(l.model)},
            {QStringLiteral("单位"), QString::fromUtf8(l.unit)},
            {QStringLiteral("数量"), sign * l.qty},
            {QStringLiteral("售价"), l.price},
            {QStringLiteral("金额"), sign * lineAmount(l)},
            {QStringLiteral("备注"), QString::fromUtf8(l.note)},
        };
        d.rows.append(rowFor(d.columns, values));
        ++i;
    }
    return d;
}

double statementTotal() {
    double t = 0;
    // Mirrors statementDataset's sign rule: 128633.42 − 2 × 344 = 127945.42, the sum the
    // statement's capitals must show.
    for (int i = 0; i < 12; ++i)
        t += (i == 11 ? -1 : 1) * lineAmount(kLines[i]);
    return t;
}

bool isStatement(const Shipped& s) {
    // Identified by format name only; the statement uses its own datasets, texts and totals object
    // throughout the tests.
    return s.name == QString::fromUtf8("客户对账单");
}

// Formats of other documents (returns, purchases, orders), laid out and read back by the tests of their own
// windows.
bool printedElsewhere(const Shipped& s) {
    // These formats still appear in formats.txt but need no kExpected entry and are filed under
    // 其它.
    return s.name == QString::fromUtf8("退货单") || s.name == QString::fromUtf8("产品入库单") ||
           s.name == QString::fromUtf8("入库单") || s.name == QString::fromUtf8("客户订单");
}

// Loads a shipped template and fills it the way the program does before printing.
void prepareLikeTheProgram(report::Report& r, const Shipped& s, Db& db) {
    QString error;
    // A fatal assertion here returns from this helper only, not from the calling test.
    ASSERT_TRUE(r.loadFromBytes(templateBytes(s), &error)) << s.file << ": " << error;
    // Called after loading, before any dataset or text is set.
    formats::RegisterLtu(r);
    if (isStatement(s)) {
        // The statement is fed only its dataset and texts; it gets no barcode or picture.
        r.setDataset(QStringLiteral("dzdbdst"), statementDataset());
        const auto texts = statementTexts();
        for (auto it = texts.begin(); it != texts.end(); ++it)
            r.setText(it.key(), it.value());
    } else {
        // Delivery formats get two datasets, the header row and the twelve lines, under the
        // dataset names the templates read.
        r.setDataset(QStringLiteral("xhbdbst"), headerDataset(db));
        r.setDataset(QStringLiteral("sdbst"), linesDataset(db));
        const auto texts = noteTexts();
        for (auto it = texts.begin(); it != texts.end(); ++it)
            r.setText(it.key(), it.value());
        // Gives the shdbc barcode the note number; formats without that object are expected not to
        // have it.
        r.setBarcodeText(QStringLiteral("shdbc"), QString::fromUtf8(kNumber));
        QImage logo(120, 90, QImage::Format_RGB32);
        // A solid-colour 120×90 picture for gsbz, so picture objects have real image content when
        // laid out.
        logo.fill(QColor(0x1f, 0x3a, 0x68));
        r.setPicture(QStringLiteral("gsbz"), logo);
    }
}

QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // Waits up to 60 s; a timeout or a missing pdftotext gives an empty string, which the PDF test
    // reports as "pdftotext gave nothing".
    if (!p.waitForFinished(60000))
        return {};
    // All whitespace is removed so that a name split across lines or spaced out by the layout
    // still matches as one string; the searched strings contain no spaces.
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
}

// The width and height a single line of text takes, in millimetres.
QSizeF textSizeMm(const QString& text, const report::TextStyle& style) {
    // Built once; a 300 dpi device makes font metrics match print resolution rather than screen
    // resolution.
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        img.setDotsPerMeterX(11811); // 300 dpi
        img.setDotsPerMeterY(11811);
        return img;
    }();
    QFont font(style.family);
    // The style's family, point size, bold and italic are all applied, since each changes the
    // advance width.
    font.setPointSizeF(style.pointSize);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    const QFontMetricsF fm(font, &device);
    // About 11.81 pixels per millimetre; for example a 118 px advance gives about 10 mm.
    const double pxPerMm = 300.0 / 25.4;
    return {fm.horizontalAdvance(text) / pxPerMm, fm.height() / pxPerMm};
}

// The parameter is an index into shippedFormats().
class ShippedTemplates : public ::testing::TestWithParam<int> {};

TEST(ShippedTemplatesList, ListsEveryTemplateOnceWithAKnownCategory) {
    const QList<Shipped> list = shippedFormats();
    ASSERT_FALSE(list.isEmpty()) << "formats.txt missing in " << templatesDir();
    QSet<QString> names;
    for (const Shipped& s : list) {
        // Format names must be unique, since expectations, statement detection and paramName all
        // go by them.
        EXPECT_FALSE(names.contains(s.name)) << s.name;
        names.insert(s.name);
        EXPECT_TRUE(s.category == QString::fromUtf8("送货单") || s.category == QString::fromUtf8("其它"))
            << s.name;
        EXPECT_FALSE(templateBytes(s).isEmpty()) << s.file;
        if (!printedElsewhere(s)) {
            EXPECT_NE(expectationFor(s.name), nullptr)
                << s.name << " has no entry in the table of object names";
        }
        // Format names are capped at 50 characters to fit the 报表名称 column of bbmc.
        EXPECT_LE(s.name.size(), 50) << s.name; // bbmc.报表名称 holds 50 characters
    }
    for (const Expectation& e : kExpected) {
        // The reverse check: no expectation may refer to a format that formats.txt does not list.
        EXPECT_TRUE(names.contains(QString::fromUtf8(e.name))) << e.name << " missing from formats.txt";
    }
}

TEST(ShippedTemplatesList, StatementIsFiledUnderOther) {
    for (const Shipped& s : shippedFormats()) {
        // Category is 其它 exactly for the statement and the formats printed elsewhere; every other
        // format must be filed under 送货单.
        EXPECT_EQ(s.category == QString::fromUtf8("其它"), isStatement(s) || printedElsewhere(s)) << s.name;
    }
}

TEST_P(ShippedTemplates, LoadsWithTheNamesTheProgramFills) {
    const Shipped s = shippedFormats().value(GetParam());
    SCOPED_TRACE(s.name.toStdString());
    report::ReportDocument doc;
    QString error;
    ASSERT_TRUE(doc.loadXml(templateBytes(s), &error)) << error;
    // The template's title must equal its name in formats.txt.
    EXPECT_EQ(doc.title, s.name);
    const Expectation* e = expectationFor(s.name);
    ASSERT_NE(e, nullptr);
    for (const QString& name : words(e->mustHave)) {
        const report::ReportObject* o = doc.findObject(name);
        ASSERT_NE(o, nullptr) << name;
        // Kind is inferred from the name: gsbz is a picture, shdbc a barcode, anything else text.
        const report::ObjectKind kind = name == QStringLiteral("gsbz")    ? report::ObjectKind::Picture
                                        : name == QStringLiteral("shdbc") ? report::ObjectKind::Barcode
                                                                          : report::ObjectKind::Text;
        EXPECT_EQ(int(o->kind), int(kind)) << name;
        if (kind == report::ObjectKind::Barcode) {
            EXPECT_EQ(o->barcodeType, QStringLiteral("Code128"));
        }
    }
    for (const QString& name : words(e->mustNotHave)) {
        EXPECT_EQ(doc.findObject(name), nullptr) << name;
    }
    if (const report::ReportObject* m = doc.findObject(QStringLiteral("memo22"))) {
        // Checked only if the template has memo22; any display format beginning "%2." passes.
        EXPECT_TRUE(m->displayFormat.startsWith(QStringLiteral("%2."))) << m->displayFormat;
    }
    if (const report::ReportObject* z = doc.findObject(QStringLiteral("zje"))) {
        // When zje exists its display format must be exactly "%2.2n".
        EXPECT_EQ(z->displayFormat, QStringLiteral("%2.2n"));
    }
}

TEST_P(ShippedTemplates, FitsItsPaperInOneFont) {
    const Shipped s = shippedFormats().value(GetParam());
    SCOPED_TRACE(s.name.toStdString());
    report::ReportDocument doc;
    ASSERT_TRUE(doc.loadXml(templateBytes(s)));
    // All widths and heights are in millimetres of the printable area.
    const QSizeF printable = doc.page.printableSize();
    double fixedHeight = 0;
    for (const report::Band& band : doc.bands) {
        // Every band except the master data band is counted once as fixed height, which treats all
        // of them as fitting on one page together.
        if (band.kind != report::BandKind::MasterData)
            fixedHeight += band.heightMm;
        QSet<QString> seen;
        for (const report::ReportObject& o : band.objects) {
            EXPECT_FALSE(o.name.isEmpty());
            // A 0.01 mm tolerance absorbs rounding in the stored coordinates.
            EXPECT_GE(o.rect.left(), -0.01) << o.name;
            EXPECT_LE(o.rect.right(), printable.width() + 0.01) << o.name;
            // An object's bottom is measured against its band's own height, so coordinates are
            // band-relative.
            EXPECT_LE(o.rect.bottom(), band.heightMm + 0.01) << o.name << " sticks out of " << band.name;
            if (o.kind == report::ObjectKind::Text) {
                // Every text object uses the same family, the one textSizeMm also measures with.
                EXPECT_EQ(o.style.family, QStringLiteral("WenQuanYi Micro Hei")) << o.name;
            }
        }
    }
    // Head, summary and footer on one page leave room for a few lines of the note.
    const report::Band* master = doc.findBand(report::BandKind::MasterData);
    ASSERT_NE(master, nullptr);
    // At least four master rows must fit; for example 80 mm printable, 60 mm of fixed bands and a
    // 5 mm master row leave 20 mm, exactly enough.
    EXPECT_GE(printable.height() - fixedHeight, 4 * master->heightMm);
}

TEST_P(ShippedTemplates, ReadsOnlyColumnsEverySourceHas) {
    const Shipped s = shippedFormats().value(GetParam());
    SCOPED_TRACE(s.name.toStdString());
    TempDb tdb;
    report::Report r;
    prepareLikeTheProgram(r, s, tdb.db());
    // Prepared from the datasets cut to shared columns, so a field reading a column only one
    // source has leaves something in errors().
    const report::PreparedReport prepared = r.prepare();
    ASSERT_FALSE(prepared.isEmpty());
    // All recorded errors are joined so the failure shows each of them.
    EXPECT_TRUE(r.errors().isEmpty()) << r.errors().join(QLatin1Char('\n'));
}

TEST_P(ShippedTemplates, PrintsEveryLineWithHeadAndFooterOnEachPage) {
    const Shipped s = shippedFormats().value(GetParam());
    SCOPED_TRACE(s.name.toStdString());
    TempDb tdb;
    report::Report r;
    prepareLikeTheProgram(r, s, tdb.db());
    const report::PreparedReport prepared = r.prepare();
    ASSERT_FALSE(prepared.isEmpty());
    int lines = 0;
    QStringList numbers;
    for (int p = 0; p < prepared.pages.size(); ++p) {
        const report::PreparedPage& page = prepared.pages[p];
        // Each printed line has one item named mc, so counting them over all pages must reach 12
        // with no line lost or repeated at a page break.
        lines += page.itemsNamed(QStringLiteral("mc")).size();
        for (const report::PreparedItem* item : page.itemsNamed(QStringLiteral("xh")))
            numbers.append(item->text);
        const report::PreparedItem* pageNo = page.firstNamed(QStringLiteral("ym"));
        ASSERT_NE(pageNo, nullptr) << "page " << p + 1;
        // ym must read 第n页 共m页 with n starting at 1 and m the final page count.
        EXPECT_EQ(pageNo->text, QString::fromUtf8("第%1页 共%2页").arg(p + 1).arg(prepared.pages.size()));
        if (!isStatement(s)) {
            // Delivery formats must repeat the note number on every page, not only the first.
            EXPECT_NE(page.firstNamed(QStringLiteral("shdno")), nullptr) << "page " << p + 1;
        }
    }
    EXPECT_EQ(lines, 12);
    if (!numbers.isEmpty()) {
        EXPECT_EQ(numbers, words("1 2 3 4 5 6 7 8 9 10 11 12"));
    }
    // The totals come once, after the last line.
    const char* total = isStatement(s) ? "dxje" : "memo22";
    // The totals item is dxje on the statement and memo22 on delivery notes; exactly one must
    // appear, on the last page.
    EXPECT_EQ(prepared.pages.last().itemsNamed(QString::fromUtf8(total)).size(), 1);
    for (int p = 0; p + 1 < prepared.pages.size(); ++p) {
        // Every page before the last must have no totals item.
        EXPECT_TRUE(prepared.pages[p].itemsNamed(QString::fromUtf8(total)).isEmpty()) << "page " << p + 1;
    }
}

// Realistic texts (long company and customer names, full addresses, capitals of a five-digit
// sum) must not run out of their boxes.
TEST_P(ShippedTemplates, RealisticTextsFitTheirBoxes) {
    const Shipped s = shippedFormats().value(GetParam());
    SCOPED_TRACE(s.name.toStdString());
    TempDb tdb;
    report::Report r;
    prepareLikeTheProgram(r, s, tdb.db());
    const report::PreparedReport prepared = r.prepare();
    ASSERT_FALSE(prepared.isEmpty());
    for (const report::PreparedPage& page : prepared.pages) {
        for (const report::PreparedItem& item : page.items) {
            // Only non-empty text items are measured; pictures, barcodes and blank fields are
            // skipped.
            if (item.kind != report::ObjectKind::Text || item.text.isEmpty())
                continue;
            const QSizeF size = textSizeMm(item.text, item.style);
            // Text is drawn 0.5 mm inside either side of its box.
            if (!item.wordWrap) {
                // Width is checked only for non-wrapping text; for a 40 mm box the measured width
                // may be at most 39 mm.
                EXPECT_LE(size.width(), item.rect.width() - 1.0) << item.name << " \"" << item.text << "\"";
            }
            // Height applies to wrapping text too, but only one line's height is measured, with
            // 0.3 mm of slack.
            EXPECT_LE(size.height(), item.rect.height() + 0.3) << item.name << " \"" << item.text << "\"";
        }
    }
}

TEST_P(ShippedTemplates, PdfReadsBackAsPrinted) {
    const Shipped s = shippedFormats().value(GetParam());
    SCOPED_TRACE(s.name.toStdString());
    TempDb tdb;
    report::Report r;
    prepareLikeTheProgram(r, s, tdb.db());
    const report::PreparedReport prepared = r.prepare();
    ASSERT_FALSE(prepared.isEmpty());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("note.pdf"));
    // exportPdf returns an empty string on success, otherwise an error text that this assertion
    // shows.
    ASSERT_EQ(report::exportPdf(prepared, pdf), QString());
    const QString text = pdfText(pdf);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext gave nothing";

    EXPECT_TRUE(text.contains(QString::fromUtf8(kCustomer)));
    EXPECT_TRUE(text.contains(QString::fromUtf8(kProduct)));
    EXPECT_TRUE(text.contains(QString::fromUtf8(kNumber)));
    // The capitals of 127945.42 for the statement or 128633.42 for notes; the check is meaningful
    // only if AmountInCapitals returns something.
    const QString capitals = AmountInCapitals(isStatement(s) ? statementTotal() : linesTotal());
    ASSERT_FALSE(capitals.isEmpty());
    // Formats whose name contains 不打单价 must show neither the capitals nor the unit price, and all
    // others must show both.
    const bool showsMoney = !s.name.contains(QString::fromUtf8("不打单价"));
    EXPECT_EQ(text.contains(capitals), showsMoney) << capitals;
    // A unit price that occurs nowhere else on the note.
    EXPECT_EQ(text.contains(QStringLiteral("2685.57")), showsMoney);

    // With TRFP_SHOTS set, each page is saved as a PNG named after the template file and the page
    // number, and the PDF is copied beside them for inspection.
    const QByteArray shots = qgetenv("TRFP_SHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(shots));
        const QString base =
            QString::fromLocal8Bit(shots) + QLatin1Char('/') + QFileInfo(s.file).completeBaseName();
        for (int p = 0; p < prepared.pages.size(); ++p)
            report::pageImage(prepared.pages[p], 100 / 25.4, report::OutputPurpose::Print)
                .save(base + QStringLiteral("_%1.png").arg(p + 1));
        QFile::copy(pdf, base + QStringLiteral(".pdf"));
    }
}

// A customer who wants no prices gets none on any delivery format: neither unit prices, amounts,
// the total and its capitals, nor 本次发货, which is that total again.
TEST_P(ShippedTemplates, ACustomerWithoutPricesSeesNoAmountThatRevealsThem) {
    const Shipped s = shippedFormats().value(GetParam());
    // The statement has no price-hiding option, so only delivery formats run this test.
    if (isStatement(s))
        GTEST_SKIP() << "not a delivery note";
    SCOPED_TRACE(s.name.toStdString());
    TempDb tdb;
    report::Report r;
    prepareLikeTheProgram(r, s, tdb.db());
    SettingsRecord seller;
    // FillNoteObjects also takes the seller's settings, loaded from the same temporary database.
    seller.load(tdb.db());
    FillOptions options;
    options.formatName = s.name;
    // The option under test: prices must be blanked on whatever format is named.
    options.blankPrices = true;
    NoteFigures note;
    note.number = QString::fromUtf8(kNumber);
    note.total = linesTotal();
    note.previousDebt = 12345.6;
    note.delivered = linesTotal();
    note.received = 5000;
    // The debt after the note is the previous debt plus this delivery minus the payment: 12345.6 +
    // 128633.42 − 5000 = 135979.02.
    note.debtAfter = 12345.6 + linesTotal() - 5000;
    FillNoteObjects(r, seller, options, note);
    const report::PreparedReport prepared = r.prepare();
    ASSERT_FALSE(prepared.isEmpty());
    // The total written with two decimals, "128633.42"; delivered equals total, so this one string
    // covers both.
    const QString total = QString::number(linesTotal(), 'f', 2);
    const QString capitals = AmountInCapitals(linesTotal());
    QStringList printed;
    for (const report::PreparedPage& page : prepared.pages)
        for (const report::PreparedItem& item : page.items)
            printed << item.text;
    // Joining with '|' keeps a match from spanning two items, and removing commas lets a grouped
    // "128,633.42" still match the plain total.
    const QString all = printed.join(QLatin1Char('|')).remove(QLatin1Char(','));
    // 2685.57 is a unit price that appears in no other figure, so finding it means a unit price
    // leaked.
    EXPECT_FALSE(all.contains(QStringLiteral("2685.57"))) << all;
    EXPECT_FALSE(all.contains(total)) << total << "\n" << all;
    EXPECT_FALSE(all.contains(capitals)) << all;
    EXPECT_TRUE(all.contains(QString::fromUtf8(kProduct))); // the note itself still prints

    const QByteArray shots = qgetenv("TRFP_SHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(shots));
        // With TRFP_SHOTS set, the no-prices PDF is saved beside the normal one under a _no_prices
        // suffix.
        report::exportPdf(prepared, QString::fromLocal8Bit(shots) + QLatin1Char('/') +
                                        QFileInfo(s.file).completeBaseName() +
                                        QStringLiteral("_no_prices.pdf"));
    }
}

std::string paramName(const ::testing::TestParamInfo<int>& info) {
    const Shipped s = shippedFormats().value(info.param);
    std::string out;
    for (char c : QFileInfo(s.file).completeBaseName().toStdString())
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    // An index past the end of the list gives an empty file name, and the instance is then named
    // "missing" followed by the index.
    return out.empty() ? "missing" + std::to_string(info.param) : out;
}

// One instance per index from 0 up to the number of kExpected entries; each index selects the
// formats.txt row at that position.
INSTANTIATE_TEST_SUITE_P(All, ShippedTemplates, ::testing::Range(0, int(std::size(kExpected))), paramName);

} // namespace
