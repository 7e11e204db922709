#pragma once

#include <QString>

#include "data/db.h"
#include "platform/printing.h"
#include "waybills/waybill_sheet.h"

namespace waybill {

// What printing a waybill came to: the job's outcome, and the record it left.
struct PrintResult {
    Printing::Outcome outcome;
    qint64 recordId = 0; // the kdjl row, 0 when none was written
    QString recordError; // the job ended but the row could not be written
};

// One job on the default printer without a dialog (a PDF in "打印输出" where there is none); the
// kdjl row is appended once the job has ended, and not when it failed.
PrintResult PrintAndRecord(Db& db, const QString& folder, const Sheet& sheet);

} // namespace waybill
