/*
 * Stores a report template as XML and reads it back. toXml writes the page setup, then each band
 * with its objects through writeObject; loadXml parses the same shape through readBand and
 * readObjectAttributes into a local document that replaces *this only when the whole parse
 * succeeds. Band and object kinds map to XML names through two small tables that serve both
 * directions. A per-kind relevance decides which attributes are written even when they hold
 * defaults, and the Attributes reader falls back to defaults for anything missing or unreadable.
 * Text is filtered of characters XML cannot carry, so the writer's output always parses again.
 */
#include "platform/report/report_document.h"

#include <QBuffer>
#include <QLocale>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

namespace report {

// Searches bands in list order and each band's objects in order, so with a duplicate name the
// first object met wins; the pointer goes into the band lists and may be invalidated when bands or
// objects are added or removed.
ReportObject* ReportDocument::findObject(const QString& name) {
    for (Band& band : bands) {
        for (ReportObject& object : band.objects) {
            if (object.name == name)
                return &object;
        }
    }
    return nullptr;
}

// Reuses the non-const search; it only reads, and its result is handed back as const.
const ReportObject* ReportDocument::findObject(const QString& name) const {
    return const_cast<ReportDocument*>(this)->findObject(name);
}

// Returns the first band of the kind, so a second band of the same kind is never found here.
Band* ReportDocument::findBand(BandKind kind) {
    for (Band& band : bands) {
        if (band.kind == kind)
            return &band;
    }
    return nullptr;
}

const Band* ReportDocument::findBand(BandKind kind) const {
    return const_cast<ReportDocument*>(this)->findBand(kind);
}

// User-facing band names, which blank() also uses as the initial band names; a value outside the
// listed cases falls through to an empty string.
QString bandKindName(BandKind kind) {
    switch (kind) {
    case BandKind::ReportTitle:
        return QStringLiteral("报表标题");
    case BandKind::PageHeader:
        return QStringLiteral("页眉");
    case BandKind::MasterData:
        return QStringLiteral("主数据");
    case BandKind::Summary:
        return QStringLiteral("汇总");
    case BandKind::PageFooter:
        return QStringLiteral("页脚");
    }
    return {};
}

QString objectKindName(ObjectKind kind) {
    switch (kind) {
    case ObjectKind::Text:
        return QStringLiteral("文本");
    case ObjectKind::Picture:
        return QStringLiteral("图片");
    case ObjectKind::Barcode:
        return QStringLiteral("条码");
    case ObjectKind::Line:
        return QStringLiteral("直线");
    case ObjectKind::Box:
        return QStringLiteral("方框");
    }
    return {};
}

// Builds the five bands in page order with fixed heights in millimetres (20, 10, 7, 15, 10); only
// the master band gets a dataset, and the page keeps the PageSetup defaults of 210 by 297 mm.
ReportDocument ReportDocument::blank() {
    ReportDocument doc;
    const auto band = [](BandKind kind, double height, const QString& dataset = QString()) {
        Band b;
        b.kind = kind;
        b.name = bandKindName(kind);
        b.heightMm = height;
        b.dataset = dataset;
        return b;
    };
    doc.bands = {band(BandKind::ReportTitle, 20), band(BandKind::PageHeader, 10),
                 band(BandKind::MasterData, 7, QStringLiteral("sdbst")), band(BandKind::Summary, 15),
                 band(BandKind::PageFooter, 10)};
    return doc;
}

// ---------------------------------------------------------------------------------------------
// XML names and value conversions

namespace {

// One row mapping an XML band name to its enum; the same table serves both writing and reading, so
// the two cannot disagree.
struct KindName {
    const char* xml;
    BandKind kind;
};
constexpr KindName kBandKinds[] = {{"title", BandKind::ReportTitle},
                                   {"pageHeader", BandKind::PageHeader},
                                   {"masterData", BandKind::MasterData},
                                   {"summary", BandKind::Summary},
                                   {"pageFooter", BandKind::PageFooter}};

struct ObjectName {
    const char* xml;
    ObjectKind kind;
};
constexpr ObjectName kObjectKinds[] = {{"text", ObjectKind::Text},
                                       {"picture", ObjectKind::Picture},
                                       {"barcode", ObjectKind::Barcode},
                                       {"line", ObjectKind::Line},
                                       {"box", ObjectKind::Box}};

// Returns an empty string for a kind missing from the table.
QString bandXmlName(BandKind kind) {
    for (const KindName& k : kBandKinds) {
        if (k.kind == kind)
            return QString::fromLatin1(k.xml);
    }
    return {};
}

// Band kinds match without regard to case, so "MasterData" loads like "masterData"; on no match
// *kind is left untouched and false is returned.
bool bandKindFromXml(QStringView name, BandKind* kind) {
    for (const KindName& k : kBandKinds) {
        if (name.compare(QLatin1String(k.xml), Qt::CaseInsensitive) == 0) {
            *kind = k.kind;
            return true;
        }
    }
    return false;
}

QString objectXmlName(ObjectKind kind) {
    for (const ObjectName& k : kObjectKinds) {
        if (k.kind == kind)
            return QString::fromLatin1(k.xml);
    }
    return {};
}

// Unlike band kinds, element names must match exactly, case included; readBand skips an element
// that does not match.
bool objectKindFromXml(QStringView name, ObjectKind* kind) {
    for (const ObjectName& k : kObjectKinds) {
        if (name == QLatin1String(k.xml)) {
            *kind = k.kind;
            return true;
        }
    }
    return false;
}

// Shortest text that reads back as the same double.
QString numberText(double value) {
    // With 'g' and the shortest precision, 0.2 is written as "0.2" and 190 as "190", with no long
    // expansion and no trailing zeros.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString boolText(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Colours keep their alpha only when not opaque; an invalid colour is written as "".
QString colorText(const QColor& color) {
    if (!color.isValid())
        return {};
    // Opaque red is written as "#ff0000" and half-transparent red as "#80ff0000";
    // QColor::fromString reads both forms back.
    return color.alpha() == 255 ? color.name(QColor::HexRgb) : color.name(QColor::HexArgb);
}

// Each set side adds one letter in the order l, t, r, b: all four sides give "ltrb", and no sides
// give an empty string, which reads back as all sides off.
QString frameText(const FrameStyle& frame) {
    QString sides;
    if (frame.left)
        sides += QLatin1Char('l');
    if (frame.top)
        sides += QLatin1Char('t');
    if (frame.right)
        sides += QLatin1Char('r');
    if (frame.bottom)
        sides += QLatin1Char('b');
    return sides;
}

// The horizontal flags are tested in a fixed order and the first one set wins; an alignment with
// no horizontal flag gives an empty string.
QString hAlignText(Qt::Alignment alignment) {
    if (alignment & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (alignment & Qt::AlignRight)
        return QStringLiteral("right");
    if (alignment & Qt::AlignJustify)
        return QStringLiteral("justify");
    if (alignment & Qt::AlignLeft)
        return QStringLiteral("left");
    return {};
}

// Top is tested first, then bottom, centre and baseline; with none of them set the result is
// empty.
QString vAlignText(Qt::Alignment alignment) {
    if (alignment & Qt::AlignTop)
        return QStringLiteral("top");
    if (alignment & Qt::AlignBottom)
        return QStringLiteral("bottom");
    if (alignment & Qt::AlignVCenter)
        return QStringLiteral("center");
    if (alignment & Qt::AlignBaseline)
        return QStringLiteral("baseline");
    return {};
}

// An empty value means no horizontal flag at all, while an unrecognised word keeps the fallback;
// e.g. align="middle" keeps the default AlignLeft.
Qt::Alignment hAlignFromText(QStringView text, Qt::Alignment fallback) {
    if (text == u"left")
        return Qt::AlignLeft;
    if (text == u"center")
        return Qt::AlignHCenter;
    if (text == u"right")
        return Qt::AlignRight;
    if (text == u"justify")
        return Qt::AlignJustify;
    if (text.isEmpty())
        return {};
    return fallback;
}

// Same rules as the horizontal reader: an empty value clears the vertical part, and an unknown
// word keeps the fallback.
Qt::Alignment vAlignFromText(QStringView text, Qt::Alignment fallback) {
    if (text == u"top")
        return Qt::AlignTop;
    if (text == u"center")
        return Qt::AlignVCenter;
    if (text == u"bottom")
        return Qt::AlignBottom;
    if (text == u"baseline")
        return Qt::AlignBaseline;
    if (text.isEmpty())
        return {};
    return fallback;
}

// Characters XML 1.0 cannot carry at all (control characters other than tab, line feed and
// carriage return) are left out, so that a document written is always a document that loads.
QString xmlSafe(const QString& text) {
    // Works per UTF-16 unit, so both halves of a surrogate pair pass through intact; only C0
    // controls other than tab, LF and CR, and the noncharacters U+FFFE and U+FFFF, are dropped.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF)
            continue;
        out += c;
    }
    return out;
}

// Element text; a carriage return goes as a character reference, since a reader turns a
// literal "\r\n" into "\n".
void writeText(QXmlStreamWriter& xml, const QString& text) {
    // Splits the text at each carriage return. The pieces before and between are written as plain
    // characters, and each CR becomes "&#13;". For "a\r\nb" this writes "a", then "&#13;", then
    // "\nb".
    const QString safe = xmlSafe(text);
    qsizetype start = 0;
    for (qsizetype i = 0; i < safe.size(); ++i) {
        if (safe.at(i) == u'\r') {
            if (i > start)
                xml.writeCharacters(safe.mid(start, i - start));
            xml.writeEntityReference(QStringLiteral("#13"));
            start = i + 1;
        }
    }
    if (start < safe.size())
        xml.writeCharacters(safe.mid(start));
}

// Encodes the image as PNG in memory and then as Base64, so it fits in element text or an
// attribute; a null image gives an empty array, which reads back as a null image.
QByteArray pictureBase64(const QImage& image) {
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64();
}

QImage pictureFromBase64(QStringView text) {
    // Surrounding whitespace is trimmed before decoding; empty data, or bytes that do not load as
    // PNG, leave the image null.
    const QByteArray data = QByteArray::fromBase64(text.toLatin1().trimmed());
    QImage image;
    if (!data.isEmpty())
        image.loadFromData(data, "PNG");
    return image;
}

// Reads attributes with defaults: a missing or unreadable value keeps the default.
class Attributes {
public:
    explicit Attributes(const QXmlStreamAttributes& attributes) : m_attributes(attributes) {}
    bool has(const char* name) const { return m_attributes.hasAttribute(QLatin1String(name)); }
    // Returns the raw, untrimmed value, or the fallback when the attribute is absent.
    QString text(const char* name, const QString& fallback = QString()) const {
        return has(name) ? m_attributes.value(QLatin1String(name)).toString() : fallback;
    }
    // Only finite numbers are accepted, so "inf" or "nan" keeps the fallback; surrounding
    // whitespace is ignored.
    double number(const char* name, double fallback) const {
        if (!has(name))
            return fallback;
        bool ok = false;
        const double value = m_attributes.value(QLatin1String(name)).trimmed().toDouble(&ok);
        return ok && std::isfinite(value) ? value : fallback;
    }
    // Accepts "1"/"0" and "true"/"false" in any case; any other word, such as "yes", keeps the
    // fallback.
    bool flag(const char* name, bool fallback) const {
        if (!has(name))
            return fallback;
        const QStringView value = m_attributes.value(QLatin1String(name)).trimmed();
        if (value == u"1" || value.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        if (value == u"0" || value.compare(u"false", Qt::CaseInsensitive) == 0)
            return false;
        return fallback;
    }
    // A present but empty attribute means no colour (an invalid QColor), matching colorText's
    // empty output; an unparseable value keeps the fallback, so fill="" gives a box without fill.
    QColor color(const char* name, const QColor& fallback) const {
        if (!has(name))
            return fallback;
        const QString value = m_attributes.value(QLatin1String(name)).trimmed().toString();
        if (value.isEmpty())
            return QColor();
        const QColor color = QColor::fromString(value);
        return color.isValid() ? color : fallback;
    }

private:
    // A copy: the reader hands attributes out as a temporary, which a reference would outlive.
    const QXmlStreamAttributes m_attributes;
};

// ---------------------------------------------------------------------------------------------
// Writing

// Which attributes belong to a kind: those are always written; the others only when an object
// carries a value other than the default, so that nothing is lost in a round trip.
struct Relevance {
    // Each flag marks a group of attributes that is written for the kind even when the group holds
    // its default value.
    bool textStyle = false, frame = false, format = false, picture = false, barcode = false, line = false,
         fill = false;
};

// Only Box gets fill; Line and Box share the line group, whose colour is written as "color".
Relevance relevanceOf(ObjectKind kind) {
    Relevance r;
    switch (kind) {
    case ObjectKind::Text:
        r.textStyle = r.frame = r.format = true;
        break;
    case ObjectKind::Picture:
        r.frame = r.picture = true;
        break;
    case ObjectKind::Barcode:
        r.barcode = true;
        break;
    case ObjectKind::Line:
        r.line = true;
        break;
    case ObjectKind::Box:
        r.line = r.fill = true;
        break;
    }
    return r;
}

// Always writes the name, the rectangle and the visible and printable flags. Every other attribute
// is written when its group is relevant to the kind, or when the object's value differs from a
// default ReportObject. For example, a Line writes "font" only if its family differs from the
// default.
void writeObject(QXmlStreamWriter& xml, const ReportObject& o) {
    // Built once and compared against to decide which attributes can be left out.
    static const ReportObject d; // defaults
    const Relevance r = relevanceOf(o.kind);
    const auto attr = [&](const char* name, const QString& value) {
        // Every attribute value goes through xmlSafe, so a control character in a name or a format
        // cannot make the output unreadable.
        xml.writeAttribute(QLatin1String(name), xmlSafe(value));
    };
    xml.writeStartElement(objectXmlName(o.kind));
    attr("name", o.name);
    attr("x", numberText(o.rect.x()));
    attr("y", numberText(o.rect.y()));
    attr("w", numberText(o.rect.width()));
    attr("h", numberText(o.rect.height()));

    if (r.textStyle || o.style.family != d.style.family)
        attr("font", o.style.family);
    if (r.textStyle || o.style.pointSize != d.style.pointSize)
        attr("size", numberText(o.style.pointSize));
    if (r.textStyle || o.style.bold != d.style.bold)
        attr("bold", boolText(o.style.bold));
    if (r.textStyle || o.style.italic != d.style.italic)
        attr("italic", boolText(o.style.italic));
    if (r.textStyle || o.style.underline != d.style.underline)
        attr("underline", boolText(o.style.underline));
    // Lines and boxes use "color" for their own colour (below): a text colour they carry anyway
    // goes into "textColor".
    if (r.textStyle || o.style.color != d.style.color)
        attr(r.line ? "textColor" : "color", colorText(o.style.color));
    // Both halves are written together, so a change to the vertical part alone also writes
    // "align".
    if (r.textStyle || o.alignment != d.alignment) {
        attr("align", hAlignText(o.alignment));
        attr("valign", vAlignText(o.alignment));
    }
    if (r.textStyle || o.wordWrap != d.wordWrap)
        attr("wrap", boolText(o.wordWrap));
    // Width and colour are compared separately below; only the four side flags decide whether
    // "frame" is needed.
    const bool frameDiffers = o.frame.left != d.frame.left || o.frame.top != d.frame.top ||
                              o.frame.right != d.frame.right || o.frame.bottom != d.frame.bottom;
    if (r.frame || frameDiffers)
        attr("frame", frameText(o.frame));
    if (r.frame || o.frame.widthMm != d.frame.widthMm)
        attr("frameWidth", numberText(o.frame.widthMm));
    // Lines and boxes draw in the frame colour ("color" on their element).
    if (r.line) {
        // Lines and boxes draw in frame.color, so it is always written for them as "color";
        // readObjectAttributes reads it back from there for those two kinds.
        attr("color", colorText(o.frame.color));
    } else if (r.frame || o.frame.color != d.frame.color) {
        attr("frameColor", colorText(o.frame.color));
    }
    // The default format is empty, so any non-empty format is written whatever the kind.
    if (r.format || !o.displayFormat.isEmpty())
        attr("format", o.displayFormat);
    if (r.picture || o.keepAspect != d.keepAspect)
        attr("keepAspect", boolText(o.keepAspect));
    if (r.barcode || o.barcodeType != d.barcodeType)
        attr("type", o.barcodeType);
    if (r.barcode || o.barcodeShowText != d.barcodeShowText)
        attr("showText", boolText(o.barcodeShowText));
    if (r.line || o.lineWidthMm != d.lineWidthMm)
        attr("width", numberText(o.lineWidthMm));
    // For a box, an invalid fill is written as "", which Attributes::color reads back as invalid.
    if (r.fill || o.fillColor.isValid())
        attr("fill", colorText(o.fillColor));
    // Visibility and printability are written for every kind, whether default or not.
    attr("visible", boolText(o.visible));
    attr("printable", boolText(o.printable));

    // The element's text is the picture for a picture, else the object's text; the other one,
    // when an object carries it anyway, goes into an attribute.
    if (o.kind == ObjectKind::Picture) {
        // A picture's text moves to an attribute so that the element content holds only the Base64
        // PNG; a null image writes no content.
        if (!o.text.isEmpty())
            attr("text", o.text);
        xml.writeCharacters(QString::fromLatin1(pictureBase64(o.picture)));
    } else {
        // Other kinds carry a picture only in the "picture" attribute and keep their text, with
        // carriage returns preserved, as element content.
        if (!o.picture.isNull())
            attr("picture", QString::fromLatin1(pictureBase64(o.picture)));
        if (!o.text.isEmpty())
            writeText(xml, o.text);
    }
    xml.writeEndElement();
}

// ---------------------------------------------------------------------------------------------
// Reading

ReportObject readObjectAttributes(ObjectKind kind, const QXmlStreamAttributes& attributes) {
    // Starts from a default ReportObject and lets each present, readable attribute overwrite one
    // field, so a missing attribute keeps the default declared in the header.
    const Attributes a(attributes);
    ReportObject o;
    o.kind = kind;
    o.name = a.text("name");
    // A missing or unreadable coordinate becomes 0, so an object without a rectangle has zero
    // size.
    o.rect = QRectF(a.number("x", 0), a.number("y", 0), a.number("w", 0), a.number("h", 0));
    o.style.family = a.text("font", o.style.family);
    o.style.pointSize = a.number("size", o.style.pointSize);
    o.style.bold = a.flag("bold", o.style.bold);
    o.style.italic = a.flag("italic", o.style.italic);
    o.style.underline = a.flag("underline", o.style.underline);
    // For lines and boxes, "color" is the frame colour that writeObject wrote and the text colour
    // comes from "textColor"; for the other kinds, "color" is the text colour.
    const bool lineLike = kind == ObjectKind::Line || kind == ObjectKind::Box;
    if (lineLike) {
        o.frame.color = a.color("color", o.frame.color);
        o.style.color = a.color("textColor", o.style.color);
    } else {
        o.style.color = a.color("color", o.style.color);
    }
    if (a.has("align") || a.has("valign")) {
        // A missing attribute is read as "?", an unknown word, so that half keeps the default
        // alignment; only an explicitly empty attribute clears it. For example, valign="top" alone
        // gives AlignLeft | AlignTop.
        const Qt::Alignment h = hAlignFromText(a.text("align", QStringLiteral("?")).trimmed(),
                                               o.alignment & Qt::AlignHorizontal_Mask);
        const Qt::Alignment v = vAlignFromText(a.text("valign", QStringLiteral("?")).trimmed(),
                                               o.alignment & Qt::AlignVertical_Mask);
        o.alignment = h | v;
    }
    o.wordWrap = a.flag("wrap", o.wordWrap);
    // Sides are found by letter anywhere in the value, case ignored, so "LTRB" and "tb" both work;
    // a present attribute sets all four sides, so frame="" turns them all off.
    if (a.has("frame")) {
        const QString sides = a.text("frame").toLower();
        o.frame.left = sides.contains(QLatin1Char('l'));
        o.frame.top = sides.contains(QLatin1Char('t'));
        o.frame.right = sides.contains(QLatin1Char('r'));
        o.frame.bottom = sides.contains(QLatin1Char('b'));
    }
    o.frame.widthMm = a.number("frameWidth", o.frame.widthMm);
    // Lines and boxes already took their frame colour from "color", so "frameColor" overrides it
    // only when present; for other kinds a missing value keeps the default black.
    if (!lineLike || a.has("frameColor"))
        o.frame.color = a.color("frameColor", o.frame.color);
    // No fallback is passed, so a missing "format" gives the empty format, which is also the
    // declared default.
    o.displayFormat = a.text("format");
    o.visible = a.flag("visible", o.visible);
    o.printable = a.flag("printable", o.printable);
    o.keepAspect = a.flag("keepAspect", o.keepAspect);
    o.barcodeType = a.text("type", o.barcodeType);
    o.barcodeShowText = a.flag("showText", o.barcodeShowText);
    o.lineWidthMm = a.number("width", o.lineWidthMm);
    o.fillColor = a.color("fill", o.fillColor);
    // Mirrors writeObject: a picture takes its text from an attribute, and any other kind takes
    // its picture from one; the element content is read separately by readBand.
    if (kind == ObjectKind::Picture)
        o.text = a.text("text");
    else if (a.has("picture"))
        o.picture = pictureFromBase64(a.text("picture"));
    return o;
}

// Reads an object element's content: its own text (child elements are skipped).
QString readElementText(QXmlStreamReader& xml) {
    // Collects every character chunk up to the element's own end tag. A child element is skipped
    // whole, so its end tag cannot end the loop early. On a parse error the loop stops, and
    // loadXml reports the error.
    QString text;
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isEndElement())
            break;
        if (xml.isCharacters())
            text += xml.text();
        else if (xml.isStartElement())
            xml.skipCurrentElement();
    }
    return text;
}

void readBand(QXmlStreamReader& xml, Band& band) {
    // Reads each child of the band until the band's end tag; unknown kinds are skipped, and known
    // ones become objects in document order.
    while (xml.readNextStartElement()) {
        ObjectKind kind;
        if (!objectKindFromXml(xml.name(), &kind)) {
            xml.skipCurrentElement();
            continue;
        }
        ReportObject object = readObjectAttributes(kind, xml.attributes());
        // Reading the content consumes the object's end tag, which leaves the reader where
        // readNextStartElement expects it.
        const QString content = readElementText(xml);
        if (kind == ObjectKind::Picture)
            object.picture = pictureFromBase64(content);
        else
            object.text = content;
        band.objects.append(object);
    }
}

QString invalidReport(const QString& detail = QString()) {
    QString message = QStringLiteral("报表格式不是有效的报表文件");
    if (!detail.isEmpty())
        message += QStringLiteral("：") + detail;
    return message;
}

} // namespace

// Parses into a local document and assigns it to *this only at the end, so any failure keeps the
// current template; *error, when given, receives the reason.
bool ReportDocument::loadXml(const QByteArray& bytes, QString* error) {
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Whitespace-only input is refused before parsing, so the user sees an empty-content message
    // rather than a parser error.
    if (bytes.trimmed().isEmpty())
        return fail(invalidReport(QStringLiteral("内容为空")));

    QXmlStreamReader xml(bytes);
    // No start element means either a parse error, reported with its line, or input without any
    // element, reported with no detail.
    if (!xml.readNextStartElement()) {
        return fail(invalidReport(
            xml.hasError() ? QStringLiteral("%1（第%2行）").arg(xml.errorString()).arg(xml.lineNumber())
                           : QString()));
    }
    // The root must be "report"; its "version" attribute is not checked, and unknown children are
    // skipped below.
    if (xml.name() != u"report")
        return fail(invalidReport(QStringLiteral("不是报表文档")));

    ReportDocument doc;
    doc.title = xml.attributes().value(QLatin1String("title")).toString();
    // Walks the root's direct children until its end tag; each page attribute overwrites one
    // PageSetup default.
    while (xml.readNextStartElement()) {
        if (xml.name() == u"page") {
            const Attributes a(xml.attributes());
            PageSetup& p = doc.page;
            p.widthMm = a.number("width", p.widthMm);
            p.heightMm = a.number("height", p.heightMm);
            p.leftMm = a.number("left", p.leftMm);
            p.topMm = a.number("top", p.topMm);
            p.rightMm = a.number("right", p.rightMm);
            p.bottomMm = a.number("bottom", p.bottomMm);
            p.landscape = a.flag("landscape", p.landscape);
            p.offsetXMm = a.number("offsetX", p.offsetXMm);
            p.offsetYMm = a.number("offsetY", p.offsetYMm);
            // The page element's content is skipped, so the loop resumes at the next sibling.
            xml.skipCurrentElement();
        } else if (xml.name() == u"band") {
            const Attributes a(xml.attributes());
            Band band;
            // A band without "kind" reads as an empty name, which matches no table row, so that
            // band is skipped as well.
            if (!bandKindFromXml(a.text("kind"), &band.kind)) {
                // A band kind of a newer program: left out, like any unknown element.
                xml.skipCurrentElement();
                continue;
            }
            band.name = a.text("name");
            band.heightMm = a.number("height", band.heightMm);
            band.dataset = a.text("dataset");
            readBand(xml, band);
            doc.bands.append(band);
        } else {
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError()) {
        return fail(
            invalidReport(QStringLiteral("%1（第%2行）").arg(xml.errorString()).arg(xml.lineNumber())));
    }
    // Anything after the closing </report> must still be well-formed.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.hasError()) {
            return fail(
                invalidReport(QStringLiteral("%1（第%2行）").arg(xml.errorString()).arg(xml.lineNumber())));
        }
    }
    // A page of zero or negative size is refused; margins are not checked against the page size.
    if (doc.page.widthMm <= 0 || doc.page.heightMm <= 0)
        return fail(invalidReport(QStringLiteral("纸张大小无效")));

    *this = doc;
    return true;
}

// Writes with two-space indentation. Margins and orientation are always written; the offsets are
// written only when either one is non-zero, since both default to zero.
QByteArray ReportDocument::toXml() const {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("report"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    xml.writeAttribute(QStringLiteral("title"), xmlSafe(title));

    xml.writeEmptyElement(QStringLiteral("page"));
    xml.writeAttribute(QStringLiteral("width"), numberText(page.widthMm));
    xml.writeAttribute(QStringLiteral("height"), numberText(page.heightMm));
    xml.writeAttribute(QStringLiteral("left"), numberText(page.leftMm));
    xml.writeAttribute(QStringLiteral("top"), numberText(page.topMm));
    xml.writeAttribute(QStringLiteral("right"), numberText(page.rightMm));
    xml.writeAttribute(QStringLiteral("bottom"), numberText(page.bottomMm));
    xml.writeAttribute(QStringLiteral("landscape"), boolText(page.landscape));
    if (page.offsetXMm != 0 || page.offsetYMm != 0) {
        xml.writeAttribute(QStringLiteral("offsetX"), numberText(page.offsetXMm));
        xml.writeAttribute(QStringLiteral("offsetY"), numberText(page.offsetYMm));
    }

    for (const Band& band : bands) {
        xml.writeStartElement(QStringLiteral("band"));
        xml.writeAttribute(QStringLiteral("kind"), bandXmlName(band.kind));
        xml.writeAttribute(QStringLiteral("name"), xmlSafe(band.name));
        xml.writeAttribute(QStringLiteral("height"), numberText(band.heightMm));
        // A master band always carries "dataset", even when empty; other bands write it only when
        // they have a dataset.
        if (!band.dataset.isEmpty() || band.kind == BandKind::MasterData)
            xml.writeAttribute(QStringLiteral("dataset"), xmlSafe(band.dataset));
        for (const ReportObject& object : band.objects)
            writeObject(xml, object);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

} // namespace report
