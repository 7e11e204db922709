#pragma once

#include <QDateTime>
#include <QString>

// Names, titles and fixed texts of the program.
namespace AppInfo {

QString applicationTitle();   // taskbar text
QString alreadyRunningText(); // the second copy's message
QString productName();        // status bar of the login dialog
QString makerContact();       // ends the main window caption
QString version();

// Operating modes, as held by the main window.
QString modePro();     // "专业版"
QString modeJxc();     // "进销存"
QString modeBom();     // "BOM"
QString modeExpress(); // "快递单"
// The main window caption of a mode.
QString captionForMode(const QString& mode);

} // namespace AppInfo
