// The .csv reader: encoding guess, quoting, limits.
#include "fuzz_file.h"
#include "platform/sheets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A file that starts like a workbook is read as one whatever its name; the .xlsx target
    // covers that, so here such inputs are skipped.
    if (size >= 2 && data[0] == 'P' && data[1] == 'K')
        return 0;
    if (size >= 4 && data[0] == 0xD0 && data[1] == 0xCF && data[2] == 0x11 && data[3] == 0xE0)
        return 0;
    const QString path = fuzz::writeScratch(QStringLiteral("csv"), data, size);
    Sheets::Limits limits;
    limits.maxCells = 200'000;
    const Sheets::ReadResult r = Sheets::readSheet(path, QString(), limits);
    if (r.ok) {
        for (const QStringList& row : r.table.rows)
            if (row.size() != r.table.columns.size())
                __builtin_trap();
    } else if (r.error.isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
