#pragma once

#include <QString>

#include "platform/report/prepared_report.h"

// The default printer. Where the machine has none, the pages go into a PDF in the folder
// "打印输出" of the data folder instead.
namespace Printing {

struct Outcome {
    bool ok = false;
    bool toPdf = false;  // no printer: written as PDF
    QString pdfPath;     // toPdf: where
    QString message;     // for the user: where the PDF is, or why printing failed
};

// Prints without a dialog. jobName names the print job and the PDF ("送货单 201012240001").
Outcome printReport(const report::PreparedReport& report, const QString& dataFolder, const QString& jobName);

// Tests and machines without a printer: force the PDF path (also when a printer exists).
void setForcePdf(bool force);

} // namespace Printing
