/*
 * Sends prepared reports and free-form drawings either to a printer or, when none is installed or
 * setForcePdf is on, to a PDF file in the data folder's print-output folder. Every printer access
 * goes through printers(): the object installed with setPrinters, or else a function-local
 * SystemPrinters backed by QPrinterInfo. printReport and printWithDialog first reject empty
 * reports, then check hasPrinter. Without a printer they write the PDF; with one, jobFor builds a
 * Job of offset-shifted pages, which send hands to Printers::print. printDrawing instead calls
 * Printers::draw, or paints one A4 page into a QPdfWriter. Each path reports back in an Outcome
 * with a user-facing message.
 */
#include "platform/printing.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

#include "platform/clock.h"
#include "platform/data_files.h"
#include "platform/dialogs.h"
#include "platform/report/report_output.h"

namespace Printing {

namespace {

// When true, hasPrinter answers false, so every entry point takes the PDF path even though
// printers exist.
bool g_forcePdf = false;

// The printers Qt knows on this machine.
class SystemPrinters : public Printers {
public:
    QStringList names() const override { return QPrinterInfo::availablePrinterNames(); }
    QString defaultName() const override {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        // With no default printer set, the first listed printer is used; an empty name means none
        // exists.
        if (!info.isNull())
            return info.printerName();
        const QStringList all = names();
        return all.isEmpty() ? QString() : all.first();
    }
    QString print(const Job& job) override {
        const QPrinterInfo info = QPrinterInfo::printerInfo(job.printer);
        if (info.isNull())
            return QStringLiteral("找不到打印机 %1。").arg(job.printer);
        QPrinter printer(info, QPrinter::HighResolution);
        printer.setDocName(job.name);
        printer.setFullPage(true);
        const QSizeF paper(job.page.widthMm, job.page.heightMm);
        // The page size is always given to Qt as portrait, and orientation carries the width.
        // Example: 297 × 210 mm with landscape false gives wide = true, a 210 × 297 size and
        // Landscape orientation.
        const bool wide = job.page.landscape || paper.width() > paper.height();
        const QSizeF portrait = paper.width() > paper.height() ? paper.transposed() : paper;
        printer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                                          wide ? QPageLayout::Landscape : QPageLayout::Portrait,
                                          QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        // The count is read back below, so a driver that did not keep it falls back to repeating
        // the pages.
        printer.setCopyCount(job.copies);
        // A printer that cannot make copies itself gets the pages that many times.
        const int rounds =
            printer.copyCount() == job.copies && printer.supportsMultipleCopies() ? 1 : job.copies;
        QPainter painter;
        if (!painter.begin(&printer))
            return QStringLiteral("打印机 %1 无法开始打印，请检查打印机是否可用。").arg(job.printer);
        // renderPage positions items in millimetres; at 600 dpi this is about 23.6 device pixels
        // per mm.
        const double dotsPerMm = printer.resolution() / 25.4;
        bool first = true;
        for (int round = 0; round < rounds; ++round) {
            for (qsizetype i = 0; i < job.pages.size(); ++i) {
                // A new page is started before every page except the very first, including between
                // rounds. A failure ends the painter and reports the page number within the
                // current round, counted from 1.
                if (!first && !printer.newPage()) {
                    painter.end();
                    return QStringLiteral("打印机 %1 在第 %2 页出错，打印未完成。")
                        .arg(job.printer)
                        .arg(i + 1);
                }
                first = false;
                report::renderPage(job.pages[i], painter, dotsPerMm, report::OutputPurpose::Print);
            }
        }
        if (!painter.end())
            return QStringLiteral("打印机 %1 出错，打印未完成。").arg(job.printer);
        return {};
    }
};

// Set only through setPrinters; null selects the SystemPrinters instance in printers().
Printers* g_printers = nullptr;

Printers& printers() {
    // Built on first use and kept for the life of the program.
    static SystemPrinters system;
    return g_printers ? *g_printers : system;
}

bool hasPrinter() {
    return !g_forcePdf && !printers().names().isEmpty();
}

// A job name as a file name: characters that no file system takes become "_".
QString fileNameFor(const QString& jobName) {
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    // simplified() trims the ends and collapses runs of whitespace into one space. Example: " a/b:
    // c. " becomes "a_b_ c"; a name left empty becomes "打印", and anything longer is cut to 120
    // characters.
    QString name = jobName.simplified();
    for (QChar& ch : name)
        if (forbidden.contains(ch) || ch.category() == QChar::Other_Control)
            ch = QLatin1Char('_');
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("打印");
    return name.left(120);
}

Outcome printToPdf(const report::PreparedReport& report, const QString& dataFolder, const QString& jobName) {
    Outcome out;
    out.toPdf = true;
    const QDir dir(DataFiles::printOutput(dataFolder));
    // mkpath(".") creates the output folder and any missing parents, and succeeds when it already
    // exists.
    if (!dir.mkpath(QStringLiteral("."))) {
        out.message = QStringLiteral("本机没有安装打印机，也无法创建文件夹：\n%1")
                          .arg(QDir::toNativeSeparators(dir.path()));
        return out;
    }
    const QString stem =
        fileNameFor(jobName) + QLatin1Char('_') + Clock::now().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    QString path = dir.filePath(stem + QStringLiteral(".pdf"));
    // Two prints within one second must not overwrite each other.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1_%2.pdf").arg(stem).arg(n));
    // exportPdf returns an empty text on success and the reason otherwise.
    const QString error = report::exportPdf(report, path);
    if (!error.isEmpty()) {
        out.message = QStringLiteral("本机没有安装打印机，打印到文件也失败了：\n%1").arg(error);
        return out;
    }
    out.ok = true;
    out.pdfPath = path;
    out.message =
        QStringLiteral("本机没有安装打印机，已打印到文件：\n%1").arg(QDir::toNativeSeparators(path));
    return out;
}

// The PDF path's file: "<job>_<time>.pdf" in "打印输出", never one that exists; empty with the
// message in out when the folder cannot be made.
QString pdfPathFor(const QString& dataFolder, const QString& jobName, Outcome& out) {
    // toPdf is set even when the folder cannot be made, so callers can see that the PDF route
    // failed and not the printer.
    out.toPdf = true;
    const QDir dir(DataFiles::printOutput(dataFolder));
    if (!dir.mkpath(QStringLiteral("."))) {
        out.message = QStringLiteral("本机没有安装打印机，也无法创建文件夹：\n%1")
                          .arg(QDir::toNativeSeparators(dir.path()));
        return {};
    }
    const QString stem =
        fileNameFor(jobName) + QLatin1Char('_') + Clock::now().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    QString path = dir.filePath(stem + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1_%2.pdf").arg(stem).arg(n));
    return path;
}

// ok and cancelled both stay false, so the caller shows the message as a failure.
Outcome emptyReport() {
    Outcome out;
    out.message = QStringLiteral("报表没有页面，没有可打印的内容。");
    return out;
}

// Pages fromPage … toPage (from 1; 0 and 0: all) moved by the format's offset, as paper gets them.
Job jobFor(const report::PreparedReport& report, const QString& printer, const QString& jobName, int copies,
           int fromPage, int toPage) {
    Job job;
    job.printer = printer;
    job.name = jobName;
    // Copies below 1 (for example 0 from a dialog) become one copy.
    job.copies = std::max(1, copies);
    job.page = report.page;
    const int count = int(report.pages.size());
    // Example: a 5-page report with range 2 to 9 yields pages 2 to 5; 0 to 0 yields all five. A
    // start past the end, or a start after the end, yields no pages, which send reports.
    const int from = fromPage > 0 ? fromPage : 1;
    const int to = toPage > 0 ? std::min(toPage, count) : count;
    const QPointF offset(report.page.offsetXMm, report.page.offsetYMm);
    for (int i = from; i <= to; ++i)
        job.pages.append(shifted(report.pages[i - 1], offset));
    return job;
}

Outcome send(const Job& job) {
    Outcome out;
    if (job.pages.isEmpty()) {
        out.message = QStringLiteral("所选页码范围内没有页面，没有打印。");
        return out;
    }
    // Goes to the installed Printers when there is one, so tests see the Job in place of paper.
    const QString error = printers().print(job);
    if (!error.isEmpty()) {
        out.message = error;
        return out;
    }
    out.ok = true;
    out.message = QStringLiteral("已送往打印机：%1").arg(job.printer);
    return out;
}

} // namespace

// The base implementation always uses the real printer of that name through QPrinterInfo, whatever
// Printers object is installed; subclasses can override it.
QString Printers::draw(const QString& printerName, const QString& jobName, const Drawing& drawing) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    if (info.isNull())
        return QStringLiteral("找不到打印机 %1。").arg(printerName);
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(jobName);
    // The painter starts at the first printable pixel, as the printer's own surface does.
    printer.setFullPage(false);
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("打印机 %1 无法开始打印，请检查打印机是否可用。").arg(printerName);
    Surface surface;
    // Logical dpi lets the drawing convert millimetres or points into the painter's units.
    surface.dpiX = printer.logicalDpiX();
    surface.dpiY = printer.logicalDpiY();
    // The top of the paint rectangle at the printer's resolution is the unprintable strip, in
    // printer pixels. Drawings that need paper-absolute positions subtract it.
    surface.unprintableTop = printer.pageLayout().paintRectPixels(printer.resolution()).top();
    drawing(painter, surface);
    if (!painter.end())
        return QStringLiteral("打印机 %1 出错，打印未完成。").arg(printerName);
    return {};
}

Outcome printDrawing(const Drawing& drawing, const QString& dataFolder, const QString& jobName, int pdfDpi) {
    Outcome out;
    if (hasPrinter()) {
        const QString printer = printers().defaultName();
        const QString error = printers().draw(printer, jobName, drawing);
        // The outcome message names the default printer used, or carries the reason draw() gave.
        out.ok = error.isEmpty();
        out.message = out.ok ? QStringLiteral("已送往打印机：%1").arg(printer) : error;
        return out;
    }
    // On failure, pdfPathFor has already put the message and toPdf into out.
    const QString path = pdfPathFor(dataFolder, jobName, out);
    if (path.isEmpty())
        return out;
    {
        QPdfWriter pdf(path);
        pdf.setTitle(jobName);
        // Sets the device resolution the drawing sees through Surface; at the default 600 a
        // millimetre is about 23.6 units.
        pdf.setResolution(pdfDpi);
        pdf.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            out.message = QStringLiteral("本机没有安装打印机，打印到文件也失败了：\n%1")
                              .arg(QDir::toNativeSeparators(path));
            return out;
        }
        Surface surface;
        surface.dpiX = pdf.logicalDpiX();
        surface.dpiY = pdf.logicalDpiY();
        drawing(painter, surface);
        painter.end();
    }
    out.ok = true;
    out.pdfPath = path;
    out.message =
        QStringLiteral("本机没有安装打印机，已打印到文件：\n%1").arg(QDir::toNativeSeparators(path));
    return out;
}

void setForcePdf(bool force) {
    g_forcePdf = force;
}

void setPrinters(Printers* p) {
    g_printers = p;
}

// Returns a copy in every case; with a zero offset the items are left as they are. Offsets are in
// millimetres, the same units as the item rectangles.
report::PreparedPage shifted(const report::PreparedPage& page, QPointF offsetMm) {
    report::PreparedPage out = page;
    if (offsetMm.isNull())
        return out;
    for (report::PreparedItem& item : out.items)
        item.rect.translate(offsetMm);
    return out;
}

Outcome printReport(const report::PreparedReport& report, const QString& dataFolder, const QString& jobName) {
    if (report.isEmpty())
        return emptyReport();
    if (!hasPrinter())
        return printToPdf(report, dataFolder, jobName);
    // One copy of every page on the default printer.
    return send(jobFor(report, printers().defaultName(), jobName, 1, 0, 0));
}

Outcome printWithDialog(const report::PreparedReport& report, const QString& dataFolder,
                        const QString& jobName, QWidget* parent) {
    if (report.isEmpty())
        return emptyReport();
    if (!hasPrinter())
        return printToPdf(report, dataFolder, jobName);
    Dialogs::PrintSetup setup;
    setup.printers = printers().names();
    setup.printer = printers().defaultName();
    setup.pageCount = int(report.pages.size());
    // choosePrint fills in setup: printer, copies, page range, and a file name when printing to
    // file.
    if (!Dialogs::choosePrint(QStringLiteral("打印"), &setup, parent)) {
        Outcome out;
        out.cancelled = true;
        return out;
    }
    // jobFor is used only to find how many pages fall inside the range. The pages are then copied
    // unshifted from the same positions. Example: 10 pages with range 3 to 5 gives a 3-page job
    // and report.pages[2] to [4] in the PDF.
    if (!setup.file.isEmpty()) {
        // The dialog's "print to file": the chosen pages as a PDF, laid out as on screen.
        report::PreparedReport chosen = report;
        const Job job = jobFor(report, QString(), jobName, 1, setup.fromPage, setup.toPage);
        chosen.pages.clear();
        const int from = setup.fromPage > 0 ? setup.fromPage : 1;
        for (int i = 0; i < job.pages.size(); ++i)
            chosen.pages.append(report.pages[from - 1 + i]);
        if (chosen.isEmpty())
            return send(job); // says that the range holds no page
        Outcome out;
        out.toPdf = true;
        out.pdfPath = setup.file;
        const QString error = report::exportPdf(chosen, setup.file);
        out.ok = error.isEmpty();
        out.message = out.ok ? QStringLiteral("已打印到文件：\n%1").arg(QDir::toNativeSeparators(setup.file))
                             : QStringLiteral("打印到文件失败：\n%1").arg(error);
        return out;
    }
    // A printer name the dialog returned that is not among the listed printers falls back to the
    // default.
    if (setup.printer.isEmpty() || !setup.printers.contains(setup.printer))
        setup.printer = printers().defaultName();
    return send(jobFor(report, setup.printer, jobName, setup.copies, setup.fromPage, setup.toPage));
}

} // namespace Printing
