#pragma once

#include <QString>

#include "data/db.h"

// The operating modes a session runs in; the main window caption and control sets follow them.
namespace SessionMode {
inline QString pro() {
    return QStringLiteral("专业版");
}
inline QString jxc() {
    return QStringLiteral("进销存");
}
inline QString bom() {
    return QStringLiteral("BOM");
}
inline QString express() {
    return QStringLiteral("快递单");
}
} // namespace SessionMode

// Who is logged in and in which operating mode; held by the main window for the whole run.
struct Session {
    QString userName; // the text of the login box, written into records as the operator
    Row user;         // the user's usertable row; rights are read from its 权限
    QString mode;     // the operating mode ("专业版", "进销存", "BOM", "快递单")
    QString pzt;      // "dl" right after login, emptied when the product chooser is first opened

    QString right() const { return user.text(QStringLiteral("权限")); }
    bool loggedIn() const { return !userName.isEmpty(); }
};
