#pragma once

#include <QString>
#include <QStringList>

class Db;

// Who else works on the same data right now: a restore or an initialisation waits until they
// have left.
namespace Workstations {

// On the server: the computers of the other sessions of this database (named by the program's
// application name, else the client's host or address). On the data file: the computers of the
// presence locks beside it (see WorkstationPresence).
QStringList others(Db& db, const QString& dataFolder);

// The refusal naming them.
QString busyMessage(const QStringList& names);

} // namespace Workstations
