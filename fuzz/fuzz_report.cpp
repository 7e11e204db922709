// The report-template reader. A template it accepts must come back unchanged through
// toXml and loadXml, or a designer save would alter what the user did not touch.
#include "platform/report/report_document.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    report::ReportDocument doc;
    QString error;
    if (!doc.loadXml(bytes, &error)) {
        if (error.isEmpty())
            __builtin_trap();
        return 0;
    }
    const QByteArray saved = doc.toXml();
    report::ReportDocument again;
    if (!again.loadXml(saved, &error))
        __builtin_trap(); // what we write, we read
    if (again.toXml() != saved)
        __builtin_trap(); // and it stays the same
    return 0;
}
