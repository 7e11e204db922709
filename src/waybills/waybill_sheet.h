#pragma once

#include <QHash>
#include <QString>

#include "data/db.h"
#include "waybills/waybill_layout.h"

class QPainter;

namespace waybill {

// A waybill as the page holds it: the courier, where each field sits with its font, the texts
// of the text fields and the ticked boxes, by section.
struct Sheet {
    QString courier;
    Layout layout;
    QHash<QString, QString> texts;
    QHash<QString, bool> ticked;
};

// "保存设置": the courier's offsets into djmc and its layout file, in one step (the row is not
// written when the file cannot be). Throws DbError with the message for the user.
void SaveSettings(Db& db, const QString& folder, const QString& courier, const Offsets& offsets,
                  const Layout& layout);

// The height of a field's font in panel pixels: the step from one line of a multi-line field to
// the next.
int LineStep(const FieldLayout& field);

// Draws the waybill on a printer's surface: each text field in order in its font at its printed
// point (a multi-line field line by line, one font height apart), then "√" for each ticked box in
// the font last set. The offsets are read from offsetsFile for every text.
void DrawSheet(QPainter& painter, double dpiX, double dpiY, double unprintableTop, const Sheet& sheet,
               const QString& offsetsFile);

} // namespace waybill
