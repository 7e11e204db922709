#pragma once

#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class IniFile;

// The fields of a waybill, where they sit on the picture of the courier's blank form, how the
// layout file of a courier keeps them, and where on paper their texts land.
namespace waybill {

enum class FieldKind { Text, MultiLine, CheckBox };

// One field of the waybill page.
struct FieldDef {
    const char* section; // the control's name and its section in the layout file ("jgs")
    const char* hint;    // what the field is for ("寄件公司")
    FieldKind kind;
    QRect place;        // built-in left, top, width, height in pixels (check boxes: size 0)
    int defaultHeight;  // the layout file's height when it has none
    int defaultWidth;   // and its width
    const char* record; // the column of kdjl its text or tick goes to
};

// Every field in printing order: the 13 text fields, then the 4 check boxes.
const QList<FieldDef>& Fields();
const FieldDef* FindField(const QString& section);

// Pixels of the picture panel per millimetre (96 per inch).
constexpr double kPixelsPerMm = 3.78;

// Where a field's layout lives: its place and its font.
struct FieldLayout {
    QRect place;
    QString fontName = QStringLiteral("宋体");
    int fontSize = 12;
    bool bold = false;
    bool italic = false;
};

// The layout of every field by section.
using Layout = QHash<QString, FieldLayout>;
// The fields at their built-in places in the built-in font.
Layout BuiltInLayout();

// The folders and files of the waybills, in the program's folder.
QString LayoutFolder(const QString& folder);                        // Kdini
QString LayoutFile(const QString& folder, const QString& courier);  // Kdini/<courier>.INI
QString PictureFolder(const QString& folder);                       // 快递单
QString PictureFile(const QString& folder, const QString& courier); // 快递单/<courier>.jpg
QString OffsetsFile(const QString& folder);                         // config.txt

// Reads a courier's layout file over layout: every key the file has replaces the field's value,
// a missing key takes its default. False (layout untouched) when there is no such file.
bool LoadLayout(const QString& path, Layout& layout);
// Writes every field's left, top, font name, size, style, height and width (check boxes: left
// and top), creating the folder when needed. False when the file cannot be written.
bool SaveLayout(const QString& path, const Layout& layout);

// The print offsets in whole millimetres.
struct Offsets {
    int x = 0;
    int y = 0;
};
// An offset box's text as millimetres: empty counts as 0; nullopt when it is not a whole number.
std::optional<int> ParseOffset(const QString& text);
// config.txt: "X=<x>" and "Y=<y>" on two lines.
bool WriteOffsets(const QString& path, const Offsets& offsets);
// The offsets config.txt holds; a missing file is created with both 0, a missing or unreadable
// value reads 0.
Offsets ReadOffsets(const QString& path);

// The round-half-to-even of the printer conversion.
double RoundHalfEven(double value);

// Where a text whose control stands at (left, top) on the panel lands on the printer, in printer
// pixels: the place in millimetres plus the offsets, at the printer's resolutions, rounded twice
// (to ten-thousandths of a pixel, then to a pixel); x moved right by two average characters, y
// up by the part the printer cannot reach at the top.
struct PrintPoint {
    double x;
    double y;
};
PrintPoint PrinterPoint(double left, double top, double offsetXMm, double offsetYMm, double dpiX, double dpiY,
                        double averageCharWidth, double unprintableTop);

// A courier name becomes a file name: why it is refused, or an empty text.
QString CourierNameProblem(const QString& name);

// What fills the fields: the seller's row and the chosen customer's row (null values read as
// null, an absent customer as all null).
struct FillSources {
    QVariant company, contact, address, phone, mobile;                                  // seller
    QVariant customer, customerContact, customerAddress, customerPhone, customerMobile; // customer
};
// The texts of the filled fields by section (jgs, jlx, jdz, jtel, sgs, slx, sdz, stel). A null
// source gives an empty text; a telephone joins the telephone, a space and the mobile.
QHash<QString, QString> FilledTexts(const FillSources& sources);

} // namespace waybill
