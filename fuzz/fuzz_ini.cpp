// The settings-file reader: whatever it holds, what is read is written back and read the same.
#include "fuzz_file.h"
#include "platform/inifile.h"

// Each input goes through the scratch file; one that load refuses is skipped, but one it accepts
// must save, load again from the same path and give back the same sections, keys and values.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IniFile ini(fuzz::writeScratch(QStringLiteral("ini"), data, size));
    if (!ini.load())
        return 0;
    // Every value is read once before the save, so the reader's handling of each stored value is
    // exercised even when the comparison below passes.
    for (const QString& section : ini.sections())
        for (const QString& key : ini.keys(section))
            (void)ini.value(section, key);
    if (!ini.save())
        __builtin_trap();
    IniFile again(ini.path());
    if (!again.load() || again.sections() != ini.sections())
        __builtin_trap();
    // The list comparisons are ordered, so a section or key moved by the save fails as well as one
    // lost.
    for (const QString& section : ini.sections()) {
        if (again.keys(section) != ini.keys(section))
            __builtin_trap();
        for (const QString& key : ini.keys(section))
            if (again.value(section, key) != ini.value(section, key))
                __builtin_trap();
    }
    return 0;
}
