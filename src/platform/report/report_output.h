#pragma once

#include <QPainter>
#include <QString>

#include "platform/report/prepared_report.h"

// Drawing prepared pages and writing them to files. Fonts: text is drawn in the item's family,
// WenQuanYi Micro Hei by default, so that a PDF's text extracts as the characters printed.
namespace report {

enum class OutputPurpose {
    Screen, // the preview: every item, also those not printable
    Print,  // printers and exported files: items that are not printable are left out
};

// Draws one page onto a painter whose device has the given resolution; (0,0) is the paper's
// top-left corner.
void renderPage(const PreparedPage& page, QPainter& painter, double dotsPerMm, OutputPurpose purpose);

// A page as an image, for the preview and the picture exports (white background).
QImage pageImage(const PreparedPage& page, double dotsPerMm, OutputPurpose purpose);

// The files. Each returns an empty text on success, else why it failed (in Chinese). A file
// is written through a temporary file, so a failed export never destroys an existing one.
QString exportPdf(const PreparedReport& report, const QString& path);
// One image per page: "name.png" for the first page, "name_2.png", … for the others (likewise
// .jpg). The format follows the extension.
QString exportImages(const PreparedReport& report, const QString& path, int dpi = 150);
// Every text item as a cell of one worksheet, rows and columns following the items' positions.
QString exportXlsx(const PreparedReport& report, const QString& path);

// Where a text was found: the page (from 0) and the item on it; page -1 when nowhere.
struct TextHit {
    int page = -1;
    int item = -1;
    bool found() const { return page >= 0; }
};
// The first text item after `after` (from the start when `after` is not found) whose text contains
// `text`, ignoring letter case; the search wraps round to the first page once.
TextHit findText(const PreparedReport& report, const QString& text, TextHit after = {});

} // namespace report
