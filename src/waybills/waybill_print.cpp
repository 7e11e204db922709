/*
 * Prints one waybill and then records it: the sheet is drawn through Printing::printDrawing with
 * the folder's offsets file, and only an ok outcome leads to a kdjl row, whose database error is
 * kept as text in the result instead of thrown.
 */
#include "waybills/waybill_print.h"

#include <QPainter>

#include "platform/clock.h"
#include "waybills/waybill_records.h"

namespace waybill {

PrintResult PrintAndRecord(Db& db, const QString& folder, const Sheet& sheet) {
    PrintResult result;
    const QString offsets = OffsetsFile(folder);
    result.outcome = Printing::printDrawing(
        [&sheet, &offsets](QPainter& painter, const Printing::Surface& surface) {
            DrawSheet(painter, surface.dpiX, surface.dpiY, surface.unprintableTop, sheet, offsets);
        },
        folder, QStringLiteral("快递单 ") + sheet.courier);
    if (!result.outcome.ok)
        return result;
    WaybillRecord record;
    // The record keeps the day only, not the time.
    record.date = Clock::now().date();
    record.courier = sheet.courier;
    record.texts = sheet.texts;
    record.ticked = sheet.ticked;
    try {
        result.recordId = AppendRecord(db, record);
    } catch (const DbError& e) {
        result.recordError = e.message();
    }
    return result;
}

} // namespace waybill
