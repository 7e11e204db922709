// What trfp-xls-reader does with an .xls: FreeXL reads it and our code writes the cells out.
#include "fuzz_file.h"
#include "platform/xls_reader.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::FILE* sink = std::fopen("/dev/null", "wb");
    const QString path = fuzz::writeScratch(QStringLiteral("xls"), data, size);
    QString error;
    if (!XlsReader::write(path, QString(), 200'000, sink, error) && error.isEmpty())
        __builtin_trap(); // a refusal always says why
    return 0;
}
