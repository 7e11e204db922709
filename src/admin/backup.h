#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

class Db;

// Backups are copies of the database in dated folders: <base>/数据备份/yyyymmdd/trfp.db.
namespace Backup {

// <base>/数据备份/yyyymmdd
QString folderOfDay(const QString& base, const QDate& day);
// Creates <base>/数据备份 and the folder of the day when missing; false when that fails.
bool prepareFolderOfDay(const QString& base, const QDate& day);

// Writes a consistent copy of the live database into folder/trfp.db. The copy is made into
// a temporary file, checked, and only then put in place of an earlier copy, so an interrupted
// backup never destroys the last good one. Returns an empty text on success, else the reason.
QString copyDatabaseTo(Db& db, const QString& folder);

struct Result {
    QStringList copies; // the files written
    QStringList errors; // one line per failed destination
    bool ok() const { return errors.isEmpty(); }
};

// The backup made when the main window closes: into the data folder's folder of the day and,
// when a second base folder is set, into its folder of the day too. bktime records the time
// and the first folder written, only when a copy succeeded.
Result automaticBackup(Db& db, const QString& dataFolder, const QString& secondBase, const QDateTime& now);

// Records a finished backup in bktime (editing the only row, or adding it).
void recordBackup(Db& db, const QDateTime& at, const QString& folder);

} // namespace Backup
