/*
 * Returns the program's fixed names, titles and version as literal strings, passes the four mode
 * names through from SessionMode, and builds the main window caption by comparing a mode with
 * those names.
 */
#include "app/app_info.h"

#include "data/session.h"

namespace AppInfo {

QString applicationTitle() {
    return QStringLiteral("Korvane快递单打印软件V3.9专业版");
}

QString alreadyRunningText() {
    return QStringLiteral("Korvane送货单打印软件V3.8专业版 已在运行中!\n请点击任务栏的软件图标打开软件。");
}

QString productName() {
    return QStringLiteral("Korvane送货单打印软件V3.9");
}

QString makerContact() {
    return QStringLiteral("送货单 · 进销存 · 快递单打印");
}

QString version() {
    return QStringLiteral("3.9.0");
}

// The mode names are SessionMode's own, so captionForMode compares against the same strings the
// session holds.
QString modePro() {
    return SessionMode::pro();
}
QString modeJxc() {
    return SessionMode::jxc();
}
QString modeBom() {
    return SessionMode::bom();
}
QString modeExpress() {
    return SessionMode::express();
}

// Any mode other than the JXC, BOM or express name, including modePro() and an empty string, gets
// the professional caption; modeBom() gives the BOM head, a space, then makerContact().
QString captionForMode(const QString& mode) {
    QString head;
    if (mode == modeJxc())
        head = QStringLiteral("Korvane进销存送货管理软件V3.9 ---");
    else if (mode == modeBom())
        head = QStringLiteral("Korvane生产BOM送货管理软件V3.9 ---");
    else if (mode == modeExpress())
        head = QStringLiteral("Korvane快递单打印软件V3.9 ---");
    else
        head = QStringLiteral("Korvane送货单打印软件V3.9 专业版 ---");
    return head + QStringLiteral(" ") + makerContact();
}

} // namespace AppInfo
