/*
 * Holds the fixed table of waybill fields and turns it into layouts: the built-in places, a
 * courier's layout INI read over an existing layout or written back, and the folder and file paths
 * these files live under. Print offsets go through config.txt as X= and Y= lines, which are
 * parsed, read and written here. PrinterPoint turns a field's panel position plus the offsets into
 * printer pixels. The remaining helpers check a courier name that becomes a file name and build
 * the seller and customer texts that fill the fields. Fields() gives the layout functions their
 * section names and order.
 */
#include "waybills/waybill_layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <cmath>

#include "platform/inifile.h"

namespace waybill {

const QList<FieldDef>& Fields() {
    // A function-local static, built once on first call, so the pointers FindField hands out stay
    // valid for the life of the program. The defaultHeight and defaultWidth columns matter only to
    // LoadLayout, for a key the file lacks. They can differ from the built-in place: jgs sits 150
    // wide but defaults to 160.
    static const QList<FieldDef> fields = {
        {"jno", "寄件人编码", FieldKind::Text, QRect(99, 112, 150, 23), 23, 150, "寄件编码"},
        {"jgs", "寄件公司", FieldKind::Text, QRect(99, 141, 150, 23), 23, 160, "寄件公司"},
        {"jlx", "寄件联系人", FieldKind::Text, QRect(288, 142, 65, 23), 23, 65, "寄件人"},
        {"jdz", "寄件地址", FieldKind::MultiLine, QRect(99, 167, 254, 47), 48, 254, "寄件地址"},
        {"jqh", "寄件区号", FieldKind::Text, QRect(80, 220, 49, 23), 23, 80, "寄件区号"},
        {"jtel", "寄件联系电话", FieldKind::Text, QRect(168, 220, 97, 23), 23, 160, "寄件电话"},
        {"sjno", "收件人编码", FieldKind::Text, QRect(99, 261, 150, 23), 23, 160, "收件编码"},
        {"sgs", "收件公司", FieldKind::Text, QRect(99, 288, 142, 23), 23, 160, "收件公司"},
        {"slx", "收件联系人", FieldKind::Text, QRect(280, 286, 65, 23), 23, 160, "收件人"},
        {"sdz", "收件地址", FieldKind::MultiLine, QRect(98, 314, 254, 47), 48, 254, "收件地址"},
        {"sjqh", "收件区号", FieldKind::Text, QRect(86, 367, 49, 23), 23, 80, "收件区号"},
        {"stel", "收件联系电话", FieldKind::Text, QRect(168, 368, 185, 23), 23, 160, "收件电话"},
        {"kbz", "备注", FieldKind::MultiLine, QRect(368, 248, 265, 65), 48, 254, "备注"},
        {"dx", "短信", FieldKind::CheckBox, QRect(272, 224, 0, 0), 0, 0, "短信"},
        {"jf", "寄方付", FieldKind::CheckBox, QRect(561, 114, 0, 0), 0, 0, "寄方付"},
        {"sf", "收方付", FieldKind::CheckBox, QRect(615, 114, 0, 0), 0, 0, "收方付"},
        {"dsf", "第三方付", FieldKind::CheckBox, QRect(680, 114, 0, 0), 0, 0, "第三方付"},
    };
    return fields;
}

// A linear search over the 17 entries, compared by exact section name. An unknown or differently
// cased name gives nullptr.
const FieldDef* FindField(const QString& section) {
    for (const FieldDef& f : Fields())
        if (section == QLatin1String(f.section))
            return &f;
    return nullptr;
}

Layout BuiltInLayout() {
    // Only the place is set. Font name, size and style keep the FieldLayout defaults, and the
    // check boxes keep their zero size.
    Layout layout;
    for (const FieldDef& f : Fields()) {
        FieldLayout l;
        l.place = f.place;
        layout.insert(QString::fromLatin1(f.section), l);
    }
    return layout;
}

QString LayoutFolder(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("Kdini"));
}

QString LayoutFile(const QString& folder, const QString& courier) {
    // The courier name goes straight into the file name, which is why CourierNameProblem refuses
    // separators and leading dots.
    return QDir(LayoutFolder(folder)).filePath(courier + QStringLiteral(".INI"));
}

QString PictureFolder(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("快递单"));
}

QString PictureFile(const QString& folder, const QString& courier) {
    return QDir(PictureFolder(folder)).filePath(courier + QStringLiteral(".jpg"));
}

QString OffsetsFile(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("config.txt"));
}

namespace {

int intValue(const IniFile& ini, const QString& section, const char* key, int fallback) {
    bool ok = false;
    const int v = ini.value(section, QString::fromLatin1(key)).toInt(&ok);
    // A missing key or a non-number falls back, so "abc" as a left reads as the fallback, not as
    // 0.
    return ok ? v : fallback;
}

} // namespace

bool LoadLayout(const QString& path, Layout& layout) {
    // Both a missing file and an unreadable one return before any field is touched.
    if (!QFileInfo::exists(path))
        return false;
    IniFile ini(path);
    if (!ini.load())
        return false;
    for (const FieldDef& f : Fields()) {
        const QString section = QString::fromLatin1(f.section);
        // operator[] adds a field the passed layout lacked, so after a successful load every
        // section is present. moveLeft and moveTop keep the width and height already there.
        FieldLayout& l = layout[section];
        // A key the file lacks takes its default, as the file's reader always did.
        l.place.moveLeft(intValue(ini, section, "left", 120));
        l.place.moveTop(intValue(ini, section, "top", 16));
        // Check boxes take only left and top; their size stays whatever the layout held.
        if (f.kind == FieldKind::CheckBox)
            continue;
        l.fontName = ini.value(section, QStringLiteral("name"), QStringLiteral("宋体"));
        if (l.fontName.isEmpty())
            l.fontName = QStringLiteral("宋体");
        l.fontSize = intValue(ini, section, "size", 12);
        // A size of 0 or less, whether written or parsed, falls back to 12.
        if (l.fontSize <= 0)
            l.fontSize = 12;
        const QString style = ini.value(section, QStringLiteral("style"));
        // A substring test, so "bold,italic", "italic,bold" and "bold" all work. An empty style
        // leaves both flags false.
        l.bold = style.contains(QLatin1String("bold"));
        l.italic = style.contains(QLatin1String("italic"));
        // Height and width are kept at 1 or more, so a stored 0 or negative value cannot give an
        // empty field.
        l.place.setHeight(std::max(1, intValue(ini, section, "height", f.defaultHeight)));
        l.place.setWidth(std::max(1, intValue(ini, section, "width", f.defaultWidth)));
    }
    return true;
}

bool SaveLayout(const QString& path, const Layout& layout) {
    IniFile ini(path);
    ini.load(); // keeps sections of other programs' keys
    for (const FieldDef& f : Fields()) {
        const QString section = QString::fromLatin1(f.section);
        // A section the layout lacks writes a default FieldLayout: an empty rectangle at 0,0 in
        // the default font.
        const FieldLayout l = layout.value(section);
        ini.setValue(section, QStringLiteral("left"), QString::number(l.place.left()));
        ini.setValue(section, QStringLiteral("top"), QString::number(l.place.top()));
        if (f.kind == FieldKind::CheckBox)
            continue;
        ini.setValue(section, QStringLiteral("name"), l.fontName);
        ini.setValue(section, QStringLiteral("size"), QString::number(l.fontSize));
        QStringList style;
        if (l.bold)
            style << QStringLiteral("bold");
        if (l.italic)
            style << QStringLiteral("italic");
        // Joined with commas, so neither flag writes an empty style, which LoadLayout reads back
        // as plain.
        ini.setValue(section, QStringLiteral("style"), style.join(QLatin1Char(',')));
        ini.setValue(section, QStringLiteral("height"), QString::number(l.place.height()));
        ini.setValue(section, QStringLiteral("width"), QString::number(l.place.width()));
    }
    return ini.save();
}

std::optional<int> ParseOffset(const QString& text) {
    // Surrounding spaces are ignored. "  5 " gives 5, "" gives 0, and "-", "1.5" or "5mm" give
    // nullopt.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

bool WriteOffsets(const QString& path, const Offsets& offsets) {
    // QSaveFile writes to a temporary file and replaces the target only on commit(). A short write
    // skips the commit, so the old config.txt stays.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QByteArray text = QStringLiteral("X=%1\nY=%2\n").arg(offsets.x).arg(offsets.y).toUtf8();
    return file.write(text) == text.size() && file.commit();
}

Offsets ReadOffsets(const QString& path) {
    Offsets out;
    QFile file(path);
    // A missing file is created with zeros and zeros are returned. A file that exists but cannot
    // be opened also gives zeros, without rewriting it.
    if (!file.exists()) {
        WriteOffsets(path, out);
        return out;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // Keys are matched case-blind after trimming, so " x = 7" sets x to 7. A later X line
        // overrides an earlier one. A bad value reads 0 rather than keeping the earlier one.
        const QString key = line.left(eq).trimmed().toUpper();
        const std::optional<int> v = ParseOffset(line.mid(eq + 1));
        if (key == QLatin1String("X"))
            out.x = v.value_or(0);
        else if (key == QLatin1String("Y"))
            out.y = v.value_or(0);
    }
    return out;
}

double RoundHalfEven(double value) {
    // nearbyint follows the current floating-point rounding mode, so 2.5 gives 2 and 3.5 gives 4
    // only while that mode is left at its default.
    return std::nearbyint(value); // the default rounding mode: to nearest, ties to even
}

PrintPoint PrinterPoint(double left, double top, double offsetXMm, double offsetYMm, double dpiX, double dpiY,
                        double averageCharWidth, double unprintableTop) {
    // Example: left 378 px is 378/3.78 = 100 mm. With offset 2 that is 102 mm, and at 600 dpi
    // 102·600·10000/25.4 ≈ 24094488.19, which rounds to 24094488. Divided by 10000 that is
    // 2409.4488, which rounds to 2409. An average character width of 7 then gives x = 2423.
    const double x =
        RoundHalfEven(RoundHalfEven((left / kPixelsPerMm + offsetXMm) * dpiX * 10000 / 25.4) / 10000) +
        2 * averageCharWidth;
    const double y =
        RoundHalfEven(RoundHalfEven((top / kPixelsPerMm + offsetYMm) * dpiY * 10000 / 25.4) / 10000) -
        unprintableTop;
    return {x, y};
}

QString CourierNameProblem(const QString& name) {
    // A name of only spaces counts as empty.
    if (name.trimmed().isEmpty())
        return QStringLiteral("快递单名称不能为空。");
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    // The forbidden set holds the characters a Windows file name cannot contain; control
    // characters are refused as well. "顺丰/国际" is refused at the slash.
    for (const QChar ch : name)
        if (forbidden.contains(ch) || ch.category() == QChar::Other_Control)
            return QStringLiteral("快递单名称不能含有 / \\ : * ? \" < > | 等字符（名称也是文件名）。");
    if (name.startsWith(QLatin1Char('.')))
        return QStringLiteral("快递单名称不能以“.”开头（名称也是文件名）。");
    return {};
}

QHash<QString, QString> FilledTexts(const FillSources& s) {
    // A null QVariant gives an empty text instead of whatever toString would make of it.
    const auto text = [](const QVariant& v) { return v.isNull() ? QString() : v.toString(); };
    QHash<QString, QString> out;
    out.insert(QStringLiteral("jgs"), text(s.company));
    out.insert(QStringLiteral("jlx"), text(s.contact));
    out.insert(QStringLiteral("jdz"), text(s.address));
    // The space is always added: a null phone with mobile "5" gives " 5", and phone "123" with no
    // mobile gives "123 ".
    out.insert(QStringLiteral("jtel"), text(s.phone) + QLatin1Char(' ') + text(s.mobile));
    out.insert(QStringLiteral("sgs"), text(s.customer));
    out.insert(QStringLiteral("slx"), text(s.customerContact));
    out.insert(QStringLiteral("sdz"), text(s.customerAddress));
    // Only these eight sections are filled. The codes, area codes, note and the check boxes are
    // absent from the hash, so callers leave them as they are.
    out.insert(QStringLiteral("stel"), text(s.customerPhone) + QLatin1Char(' ') + text(s.customerMobile));
    return out;
}

} // namespace waybill
