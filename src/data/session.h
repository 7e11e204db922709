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

// Who may open what. The right is the text usertable.权限 of the logged-in user: "管理" opens
// everything, "财务" opens unguarded entries and those of class B, any other text (also empty
// or null) only unguarded entries. The comparison is exact.
enum class RightClass { None, A, B };

inline bool rightAdmits(const QString& right, RightClass cls) {
    switch (cls) {
    case RightClass::None:
        return true;
    case RightClass::A:
        return right == QStringLiteral("管理");
    case RightClass::B:
        return right == QStringLiteral("管理") || right == QStringLiteral("财务");
    }
    return false;
}

// Who is logged in and in which operating mode; held by the main window for the whole run.
struct Session {
    QString userName; // the text of the login box, written into records as the operator
    Row user;         // the user's usertable row; rights are read from its 权限
    QString mode;     // the operating mode ("专业版", "进销存", "BOM", "快递单")
    QString pzt;      // "dl" right after login, emptied when the product chooser is first opened

    QString right() const { return user.text(QStringLiteral("权限")); }
    bool admits(RightClass cls) const { return rightAdmits(right(), cls); }
    bool loggedIn() const { return !userName.isEmpty(); }
};
