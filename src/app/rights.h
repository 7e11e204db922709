#pragma once

#include <QString>
#include <QStringList>

#include "data/session.h" // RightClass, rightAdmits

// How a launcher shows its target.
enum class LaunchKind { Page, Modal, Modeless, Popup, Close };

// One entry of the main window: a start-page tile, a toolbar button or a statistics entry.
struct Launcher {
    QString id; // the entry's control name (B1, kh, Label24, …)
    QString caption;
    RightClass cls = RightClass::None;
    QString refusal; // shown with the caption "信息" and a warning icon when the right is refused
    // The window opened (its objectName, or "objectName:mode" for one of its modes), the page, or
    // the menu.
    QString window;
    LaunchKind kind = LaunchKind::Modal;
    QStringList aliases; // other controls running the same action (picture and label, tile and toolbar)
};

namespace Launchers {

// Every entry of the start page, the toolbar and the statistics page.
const QList<Launcher>& all();
// The entry whose id or alias is given; nullptr when none.
const Launcher* find(const QString& id);

// The refusal texts, as the entries show them.
QString refusedGeneral();   // "您没有权限使用此功能！"
QString refusedGoods();     // "管理权限才能打开产品资料！"
QString refusedCustomers(); // "管理权限用户才能打开客户资料!"
QString refusedUsers();     // "管理权限用户才能打开用户管理!"
QString refusedSettings();  // "管理权限用户才能打开系统设置!"
QString refusedInterface(); // "管理权限才能打开界面设置!"

} // namespace Launchers
