// Amounts and dates typed by a user.
#include "data/numeric.h"
#include "platform/short_date.h"

#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    bool ok = false;
    const std::optional<double> number = parseNumber(text, &ok);
    if (number && !ok)
        __builtin_trap(); // a number is never reported as a failure
    if (number && std::isfinite(*number)) {
        for (int k = 0; k <= 4; ++k)
            (void)RoundTo(*number, k);
        (void)Money::fromDouble(*number);
    }

    if (const std::optional<QDate> date = ShortDate::parse(text)) {
        if (!date->isValid())
            __builtin_trap();
        if (ShortDate::parse(ShortDate::text(*date)) != date)
            __builtin_trap(); // a picked date reads back as itself
    }

    // The raw bytes as a double too: rounding and money must take any finite value.
    if (size >= sizeof(double)) {
        double d;
        std::memcpy(&d, data, sizeof d);
        if (std::isfinite(d)) {
            for (int k = 0; k <= 4; ++k)
                (void)RoundTo(d, k);
            (void)Money::fromDouble(d);
        }
    }
    return 0;
}
