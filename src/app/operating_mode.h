#pragma once

#include <QList>
#include <QString>
#include <optional>

// What each operating mode shows. A mode sets a control set at login and at every mode change;
// controls it leaves alone keep what an earlier mode gave them.
namespace OperatingMode {

struct ControlState {
    QString name;                // objectName of the page, tile, toolbar button or entry
    std::optional<bool> visible; // nullopt: left as it is
};

// The control set of a mode, applied in this order.
QList<ControlState> controlSet(const QString& mode);
// Whether the numbering and formula controls of the settings window are shown.
bool settingsControlsShown(const QString& mode);
bool isExpress(const QString& mode);
// The mode chosen by an entry of the login or mode menu ("送货单 专业版" -> "专业版").
QString modeOfMenuEntry(const QString& entry);

} // namespace OperatingMode
