#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// A report template: a page with bands, each band holding named objects. Positions and sizes are
// in millimetres; an object's rectangle is relative to its band (x from the page's left margin,
// y from the band's top). The document is stored whole as XML (in bbmc.bc or in a file):
//
//   <report version="1" title="送货单(A4)">
//     <page width="210" height="297" left="10" top="10" right="10" bottom="10" landscape="0"
//           offsetX="0" offsetY="0"/>
//     <band kind="title|pageHeader|masterData|summary|pageFooter" name="明细" height="7" dataset="sdbst">
//       <text name="gsmc" x="0" y="0" w="190" h="8" font="WenQuanYi Micro Hei" size="16" bold="1"
//             italic="0" underline="0" color="#000000" align="left|center|right" valign="top|center|bottom"
//             wrap="0" frame="ltrb" frameWidth="0.2" frameColor="#000000" format="%2.2n"
//             visible="1" printable="1">text with [sdbst."数量"]</text>
//       <picture name="gsbz" x=".." y=".." w=".." h=".." keepAspect="1" frame="" visible="1"
//       printable="1">base64 PNG</picture> <barcode name="shdbc" x=".." y=".." w=".." h=".." type="Code128"
//       showText="1">[xhbdbst."送货单号"]</barcode> <line name="l1" x="0" y="7" w="190" h="0" width="0.3"
//       color="#000000"/> <box name="b1" x="0" y="0" w="190" h="30" width="0.3" color="#000000" fill=""/>
//     </band>
//   </report>
//
// Attributes left out take the defaults below; unknown elements and attributes are ignored, so a
// newer template still opens in an older program.
namespace report {

enum class BandKind { ReportTitle, PageHeader, MasterData, Summary, PageFooter };
enum class ObjectKind { Text, Picture, Barcode, Line, Box };

struct TextStyle {
    QString family = QStringLiteral("WenQuanYi Micro Hei");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
};

// Which sides of an object's rectangle get a frame line.
struct FrameStyle {
    bool left = false, top = false, right = false, bottom = false;
    double widthMm = 0.2;
    QColor color = Qt::black;
    bool any() const { return left || top || right || bottom; }
    void setAll(bool on) { left = top = right = bottom = on; }
};

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name; // the program finds objects by it ("shdno", "kdr", …); unique in a document
    QRectF rect;  // millimetres, relative to the band
    // Text: literal text with [expressions] ("数量：[sdbst.\"数量\"]", "[LTU(SUM(sdbst.\"金额\"))]").
    // Barcode: the data to encode, expressions allowed.
    QString text;
    // Set by the program (setText, setBarcodeText): the text is printed as it stands and never read
    // as expressions, so a customer name with brackets prints as typed. Not stored.
    bool literalText = false;
    // Display format of the numeric values of the text's expressions: "%2.Nn" gives N decimals
    // with thousands separators, "%2.Nf" N decimals without; empty shows values as they are.
    QString displayFormat;
    TextStyle style;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
    FrameStyle frame;       // Text and Picture: frame sides; Box: always all four sides
    bool visible = true;    // hidden objects are neither shown in the preview nor printed
    bool printable = true;  // shown in the preview but left out when printing or exporting
    QImage picture;         // Picture: the image (stored as PNG inside the XML)
    bool keepAspect = true; // Picture: scale to fit without distortion
    QString barcodeType = QStringLiteral("Code128"); // Barcode: "Code128", "Code39", "EAN13", "QR"
    bool barcodeShowText = true;                     // Barcode: human-readable text below the bars
    double lineWidthMm =
        0.3;          // Line (from rect.topLeft() to rect.bottomRight()) and Box; both draw in frame.color
    QColor fillColor; // Box: invalid = no fill
};

struct Band {
    BandKind kind = BandKind::MasterData;
    QString name; // "页眉", "明细", …; shown in the designer
    double heightMm = 10;
    QString dataset; // MasterData: the dataset whose rows it repeats for ("sdbst")
    QList<ReportObject> objects;
};

struct PageSetup {
    double widthMm = 210; // as the paper is used: width and height already swapped for landscape
    double heightMm = 297;
    double leftMm = 10, topMm = 10, rightMm = 10, bottomMm = 10;
    bool landscape = false; // remembered for the printer's orientation
    // Where the printer puts the page: everything printed on paper moves this far right and down
    // (negative: left and up), so the fields meet the boxes of a pre-printed form.
    double offsetXMm = 0, offsetYMm = 0;
    QSizeF printableSize() const { return {widthMm - leftMm - rightMm, heightMm - topMm - bottomMm}; }
};

struct ReportDocument {
    QString title; // document name for print jobs and exported files
    PageSetup page;
    QList<Band> bands; // in any order; layout takes them by kind (one band of each kind)

    // Null when no object has that name.
    ReportObject* findObject(const QString& name);
    const ReportObject* findObject(const QString& name) const;
    Band* findBand(BandKind kind);
    const Band* findBand(BandKind kind) const;

    // Parses a stored template. On failure returns false, leaves *this unchanged and says why in
    // *error (in Chinese, for the user).
    bool loadXml(const QByteArray& xml, QString* error = nullptr);
    QByteArray toXml() const;

    // An empty A4 page with a title, a page header, a master band on "sdbst", a summary and a
    // page footer, without objects: what "加入" starts from when the user asks for a blank page.
    static ReportDocument blank();
};

QString bandKindName(BandKind kind);     // "报表标题", "页眉", "主数据", "汇总", "页脚"
QString objectKindName(ObjectKind kind); // "文本", "图片", "条码", "直线", "方框"

} // namespace report
