#include "platform/printing.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/clock.h"
#include "platform/report/report_output.h"

namespace Printing {

namespace {

bool g_forcePdf = false;

// A job name as a file name: characters that no file system takes become "_".
QString fileNameFor(const QString& jobName) {
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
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
    const QDir dir(QDir(dataFolder).filePath(QStringLiteral("打印输出")));
    if (!dir.mkpath(QStringLiteral("."))) {
        out.message = QStringLiteral("本机没有安装打印机，也无法创建文件夹：\n%1").arg(QDir::toNativeSeparators(dir.path()));
        return out;
    }
    const QString stem =
        fileNameFor(jobName) + QLatin1Char('_') + Clock::now().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    QString path = dir.filePath(stem + QStringLiteral(".pdf"));
    // Two prints within one second must not overwrite each other.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1_%2.pdf").arg(stem).arg(n));
    const QString error = report::exportPdf(report, path);
    if (!error.isEmpty()) {
        out.message = QStringLiteral("本机没有安装打印机，打印到文件也失败了：\n%1").arg(error);
        return out;
    }
    out.ok = true;
    out.pdfPath = path;
    out.message = QStringLiteral("本机没有安装打印机，已打印到文件：\n%1").arg(QDir::toNativeSeparators(path));
    return out;
}

} // namespace

void setForcePdf(bool force) { g_forcePdf = force; }

Outcome printReport(const report::PreparedReport& report, const QString& dataFolder, const QString& jobName) {
    if (report.isEmpty()) {
        Outcome out;
        out.message = QStringLiteral("报表没有页面，没有可打印的内容。");
        return out;
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (g_forcePdf || info.isNull())
        return printToPdf(report, dataFolder, jobName);

    Outcome out;
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setFullPage(true);
    const report::PageSetup& page = report.page;
    const QSizeF paper(page.widthMm, page.heightMm);
    const QSizeF portrait = paper.width() > paper.height() ? paper.transposed() : paper;
    printer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                                      page.landscape || paper.width() > paper.height() ? QPageLayout::Landscape
                                                                                      : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&printer)) {
        out.message = QStringLiteral("打印机 %1 无法开始打印，请检查打印机是否可用。").arg(info.printerName());
        return out;
    }
    const double dotsPerMm = printer.resolution() / 25.4;
    for (qsizetype i = 0; i < report.pages.size(); ++i) {
        if (i > 0 && !printer.newPage()) {
            painter.end();
            out.message = QStringLiteral("打印机 %1 在第 %2 页出错，打印未完成。").arg(info.printerName()).arg(i + 1);
            return out;
        }
        report::renderPage(report.pages[i], painter, dotsPerMm, report::OutputPurpose::Print);
    }
    if (!painter.end()) {
        out.message = QStringLiteral("打印机 %1 出错，打印未完成。").arg(info.printerName());
        return out;
    }
    out.ok = true;
    out.message = QStringLiteral("已送往打印机：%1").arg(info.printerName());
    return out;
}

} // namespace Printing
