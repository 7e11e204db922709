/*
 * Turns a mode name into visibility orders for named controls, decides whether the settings
 * controls show, and maps a menu entry's text back to a mode name. controlSet builds its list
 * through the when lambda, which picks one of four per-mode answers. A mode matching none of the
 * four names leaves every tile, entry and button it covers unchanged. Pages and help are still set
 * outright for such a mode.
 */
#include "app/operating_mode.h"

#include "app/app_info.h"

namespace OperatingMode {

bool isExpress(const QString& mode) {
    return mode == AppInfo::modeExpress();
}

QList<ControlState> controlSet(const QString& mode) {
    const bool pro = mode == AppInfo::modePro();
    const bool jxc = mode == AppInfo::modeJxc();
    const bool bom = mode == AppInfo::modeBom();
    const bool express = isExpress(mode);
    // keep is an empty optional: a control given it keeps whatever the previous mode set.
    const std::optional<bool> keep;
    auto when = [&](bool inPro, bool inJxc, bool inBom,
                    std::optional<bool> inExpress) -> std::optional<bool> {
        if (pro)
            return inPro;
        if (jxc)
            return inJxc;
        if (bom)
            return inBom;
        // The express column may itself be keep, and any other mode name yields keep. Example: B14
        // gives false in 进销存 mode and nullopt in express mode.
        return express ? inExpress : keep;
    };
    QList<ControlState> out;
    auto add = [&](const char* name, std::optional<bool> v) { out.append({QString::fromUtf8(name), v}); };
    // Express mode hides the four regular pages and shows kddy and p6; every other mode does the
    // reverse.
    for (const char* page : {"p1", "p2", "p3", "p4"})
        add(page, !express);
    for (const char* page : {"kddy", "p6"})
        add(page, express);
    add("B5", when(false, true, true, keep));
    add("B13", when(false, true, true, keep));
    for (const char* tile : {"B14", "B15", "B16"})
        add(tile, when(false, false, true, keep));
    for (const char* entry : {"sjm", "sjl", "cjm", "cjl"})
        add(entry, when(false, true, true, keep));
    for (const char* button : {"bom", "ycl", "ycjh"})
        add(button, when(false, false, true, false));
    for (const char* button : {"dd", "jh"})
        add(button, when(false, true, true, false));
    for (const char* button : {"xt", "yh"})
        add(button, when(false, false, false, true));
    add("hlp", true);
    return out;
}

bool settingsControlsShown(const QString& mode) {
    return !isExpress(mode);
}

QString modeOfMenuEntry(const QString& entry) {
    if (entry == QStringLiteral("送货单 专业版"))
        return AppInfo::modePro();
    if (entry == QStringLiteral("送货单 进销存版"))
        return AppInfo::modeJxc();
    if (entry == QStringLiteral("送货单 生产BOM版"))
        return AppInfo::modeBom();
    if (entry == QStringLiteral("快递单版") || entry == QStringLiteral("快递单登录"))
        return AppInfo::modeExpress();
    // Unknown entries give an empty QString.
    return {};
}

} // namespace OperatingMode
