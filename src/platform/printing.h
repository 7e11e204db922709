#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/report/prepared_report.h"

class QPainter;
class QWidget;

// The printers. "打印" in a preview asks in the system print dialog (printer, copies, page range);
// direct printing goes to the default printer without asking. Where the machine has no printer,
// the pages go into a PDF in the folder "打印输出" of the data folder instead. On paper every page
// is moved by the format's offset, so a firm can align its pre-printed forms; files are not.
namespace Printing {

struct Outcome {
    bool ok = false;
    bool cancelled = false; // the print dialog was cancelled: nothing printed, nothing to say
    bool toPdf = false;     // no printer: written as PDF
    QString pdfPath;        // toPdf: where
    QString message;        // for the user: where the PDF is, or why printing failed
};

// What goes to one printer: the pages already moved by the offset.
struct Job {
    QString printer;
    QString name; // the print job's name ("送货单 201012240001")
    int copies = 1;
    report::PageSetup page;
    QList<report::PreparedPage> pages;
};

// What a drawing made straight on the printer's surface knows of it: its pixels per inch and
// the part at the top of the paper the printer cannot reach (the painter's origin is the first
// printable pixel; a PDF has no such part).
struct Surface {
    double dpiX = 0;
    double dpiY = 0;
    double unprintableTop = 0; // printer pixels
};
// Draws one page; false stops the job (nothing more is drawn).
using Drawing = std::function<void(QPainter& painter, const Surface& surface)>;

// The machine's printers. Tests install their own to see what would have been printed.
class Printers {
public:
    virtual ~Printers() = default;
    virtual QStringList names() const = 0; // empty: no printer installed
    virtual QString defaultName() const = 0;
    // An empty text when the job went to the printer, else why not (in Chinese).
    virtual QString print(const Job& job) = 0;
    // One page drawn straight on the printer's surface; the same answer as print(). By default
    // the machine's printer of that name.
    virtual QString draw(const QString& printer, const QString& jobName, const Drawing& drawing);
};
// nullptr restores the machine's printers.
void setPrinters(Printers* printers);

// Prints without a dialog on the default printer. jobName names the print job and the PDF.
Outcome printReport(const report::PreparedReport& report, const QString& dataFolder, const QString& jobName);
// Asks for printer, copies and page range in the print dialog first (through Dialogs, so tests
// answer it); cancelled there, nothing is printed. Without a printer: the PDF, without asking.
Outcome printWithDialog(const report::PreparedReport& report, const QString& dataFolder,
                        const QString& jobName, QWidget* parent = nullptr);

// One page drawn straight on the default printer without a dialog (a waybill on its pre-printed
// form). Without a printer: a PDF of one A4 page at pdfDpi in "打印输出", drawn the same way.
Outcome printDrawing(const Drawing& drawing, const QString& dataFolder, const QString& jobName,
                     int pdfDpi = 600);

// A page as it lands on paper: every item moved by offsetMm (right and down when positive).
report::PreparedPage shifted(const report::PreparedPage& page, QPointF offsetMm);

// Tests and machines without a printer: force the PDF path (also when a printer exists).
void setForcePdf(bool force);

} // namespace Printing
