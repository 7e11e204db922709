/*
 * Saves a courier's print settings and paints a waybill onto a printer surface. SaveSettings
 * writes the djmc offsets and the layout file in one transaction. DrawSheet places each field
 * through PrinterPoint, using the offsets file and the device's resolution.
 */
#include "waybills/waybill_sheet.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "waybills/waybill_records.h"

namespace waybill {

void SaveSettings(Db& db, const QString& folder, const QString& courier, const Offsets& offsets,
                  const Layout& layout) {
    // The row is written first, but a throw inside the transaction undoes it, so a layout file
    // that cannot be saved leaves djmc unchanged.
    db.transaction([&](Transaction& tx) {
        SaveCourierOffsets(tx, courier, offsets);
        const QString path = LayoutFile(folder, courier);
        if (!SaveLayout(path, layout))
            throw DbError(
                QStringLiteral("设置文件 %1 不能写入，设置没有保存。").arg(QDir::toNativeSeparators(path)));
    });
}

int LineStep(const FieldLayout& field) {
    // Converts points to pixels at 96 per 72: a 9 pt font gives lround(12.0) = 12, and a 10 pt
    // font gives lround(13.33) = 13.
    return int(std::lround(field.fontSize * 96.0 / 72.0));
}

void DrawSheet(QPainter& painter, double dpiX, double dpiY, double unprintableTop, const Sheet& sheet,
               const QString& offsetsFile) {
    const auto drawAt = [&](double left, double top, const QString& text) {
        const Offsets o = ReadOffsets(offsetsFile);
        const QFontMetricsF metrics(painter.font(), painter.device());
        const PrintPoint p =
            PrinterPoint(left, top, o.x, o.y, dpiX, dpiY, metrics.averageCharWidth(), unprintableTop);
        // The text's top-left corner at the point.
        painter.drawText(QPointF(p.x, p.y + metrics.ascent()), text);
    };
    for (const FieldDef& f : Fields()) {
        // Boxes are skipped here and drawn by the second loop after every text, in whatever font
        // the last text field set.
        if (f.kind == FieldKind::CheckBox)
            continue;
        const QString section = QString::fromLatin1(f.section);
        const FieldLayout l = sheet.layout.value(section);
        QFont font(l.fontName);
        font.setPointSize(l.fontSize);
        font.setBold(l.bold);
        font.setItalic(l.italic);
        painter.setFont(font);
        const QString text = sheet.texts.value(section);
        if (f.kind == FieldKind::Text) {
            drawAt(l.place.left(), l.place.top(), text);
            continue;
        }
        // Each line of a multi-line field sits one LineStep lower; with a step of 12 pixels the
        // third line sits 24 below the first.
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i)
            drawAt(l.place.left(), l.place.top() + i * LineStep(l), lines[i]);
    }
    for (const FieldDef& f : Fields()) {
        const QString section = QString::fromLatin1(f.section);
        if (f.kind != FieldKind::CheckBox || !sheet.ticked.value(section))
            continue;
        const FieldLayout l = sheet.layout.value(section);
        drawAt(l.place.left(), l.place.top(), QStringLiteral("√"));
    }
}

} // namespace waybill
