// The .xlsx reader: a zip of XML parts, inflated under a budget.
#include "fuzz_file.h"
#include "platform/sheets_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::writeScratch(QStringLiteral("xlsx"), data, size);
    Sheets::Limits limits; // smaller than the program's, so that one input stays fast
    limits.maxUnpackedBytes = 8 * 1024 * 1024;
    limits.maxCells = 200'000;
    limits.maxTextBytes = 32 * 1024 * 1024;
    const Sheets::ReadResult r = Sheets::detail::readXlsx(path, QString(), limits, {});
    if (r.ok) {
        for (const QStringList& row : r.table.rows)
            if (row.size() != r.table.columns.size())
                __builtin_trap(); // every row has a cell under every column
    } else if (r.error.isEmpty()) {
        __builtin_trap(); // a refusal always says why
    }
    return 0;
}
