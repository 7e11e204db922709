#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "data/server_address.h"

class Db;

// Backups are copies of the database in dated folders: <base>/数据备份/yyyymmdd/trfp.db, or for
// a database on a server, the server's own dump (pg_dump's custom format, read back by
// pg_restore) in <base>/数据备份/yyyymmdd/trfp.dump.
namespace Backup {

// The name of the copy in a folder of the day: trfp.db, or trfp.dump on a server.
QString copyName(const Db& db);

// Where the server's dump tool pg_dump is looked for: the folders of PATH, then the client
// folders /usr/lib/postgresql/<version>/bin, newest first.
QStringList dumpToolFolders();
// Looks in these folders instead (an empty list: there is no dump tool); for tests.
void setDumpToolFolders(const QStringList& folders);
// Back to the folders above.
void useDefaultDumpToolFolders();
// A client program of the server (pg_dump, pg_restore) in those folders; empty when there is none.
QString findClientTool(const QString& name);
// Runs such a program for the server at a (its password, when a holds one, in the program's
// environment, never on its command line), naming itself appName to the server. Empty on
// success, else "<label> 无法启动：…" or "<label> 出错：<what it said>".
QString runClientTool(const QString& tool, const QStringList& args, const ServerAddress& a,
                      const QString& appName, const QString& label);
// The message when pg_dump is nowhere to be found.
QString missingDumpToolMessage();

// The server this connection works on, with its password when the connection holds one (a
// connection string made of it leaves the password out unless asked).
ServerAddress serverAddressOf(Db& db);

// <base>/数据备份/yyyymmdd
QString folderOfDay(const QString& base, const QDate& day);
// Creates <base>/数据备份 and the folder of the day when missing; false when that fails.
bool prepareFolderOfDay(const QString& base, const QDate& day);

// Told how far a copy is: bytes done of total (a data file's copy, every 4 MiB).
using Progress = std::function<void(qint64 done, qint64 total)>;

// Copies a file, telling progress; empty on success, else the reason. The copy's bytes are
// already on their way to the disk; syncFile waits until they are there.
QString copyFile(const QString& from, const QString& to, const Progress& progress = {});
// Whether a file is a database file whose size is its page size times the page count its first
// page gives (a cut-off copy is not).
bool isWholeDatabaseFile(const QString& file);
// Waits until the file's contents are on the disk; empty on success, else the reason.
QString syncFile(const QString& file);

// Writes a consistent copy of the live database into folder (see copyName): the data file's
// copy, made under the write lock (other workstations' writes wait meanwhile), or the server's dump, made by
// pg_dump on a connection of its own with this connection's server, database and user (the password, when
// this connection holds one, in pg_dump's environment, never on its command line; else the client library
// reads the password file). The copy is made into a temporary file, checked, and only then put in place of an
// earlier copy, so an interrupted backup never destroys the last good one. The data file's copy is checked
// by reading it back: it must hold exactly the bytes read from the data file under the lock, and its first
// page must give its size; the copy is on the disk before it is renamed. Returns an empty text on success,
// else the reason.
QString copyDatabaseTo(Db& db, const QString& folder, const Progress& progress = {});

// The same checked copy under another name in folder (a safety copy before a restore or an
// initialisation, which the backups of the day never replace).
QString copyDatabaseAs(Db& db, const QString& folder, const QString& name, const Progress& progress = {});
// pg_dump of the server's database into file (unchecked); empty on success, else the reason.
QString dumpDatabaseTo(Db& db, const QString& file);
// Whether file begins as a dump of pg_dump's custom format; empty when it does.
QString checkDumpFile(const QString& file);

// A restore on the server keeps the database it replaced under <name>_before_restore_<time>;
// the next successful backup drops every such database of this one.
QString keptDatabasePrefix(const QString& database);
void dropKeptDatabases(Db& db);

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
