#pragma once

#include <QString>

// The help menu's outside programs. Failures to start them are ignored: the user simply sees
// nothing happen, as with any missing helper program.
namespace HelpActions {

// Writes the help document into the data folder (refreshing it) and returns its path.
QString helpDocumentPath(const QString& dataFolder);
// Opens the help document with the desktop's default application.
void openHelp(const QString& dataFolder);
// The desktop calculator found on this machine, or empty.
QString calculatorProgram();
// Starts the desktop calculator when one is installed.
void startCalculator();

} // namespace HelpActions
