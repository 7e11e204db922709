#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

#include "data/server_address.h"

class Db;

// Replacing the live data: the restore windows and the initialisation prepare what can fail
// while the program still works on the old data; the program then closes every window and its
// connection, puts the new data in place (swapIn), opens it again and logs the same user back
// in. When anything from swapIn on fails, putBack brings the old data back under its name.
class DataSwap {
public:
    virtual ~DataSwap() = default;
    // With the connection closed: the new data in place of the old. Empty on success.
    virtual QString swapIn() = 0;
    // The old data back in place (after a failure from swapIn on). Empty on success.
    virtual QString putBack() = 0;
    // After the new data opened fine.
    virtual void finished() {}
    // Told when all went well ("数据恢复完毕!").
    virtual QString doneMessage() const = 0;
    // The start of the message when it failed ("数据恢复失败：").
    virtual QString failurePrefix() const = 0;
    // The page of the main window to show when the data is open again; empty for the home page.
    virtual QString pageAfter() const { return {}; }
};

// Where the windows leave a swap for the program to carry out once the windows they were opened
// from have closed (a swap closes every window of the program, so it never runs inside one).
class DataSwapQueue {
public:
    void request(std::unique_ptr<DataSwap> swap);
    std::unique_ptr<DataSwap> take() { return std::move(m_pending); }
    bool pending() const { return m_pending != nullptr; }
    // Called at every request (the program schedules the swap).
    void setOnRequest(std::function<void()> fn) { m_onRequest = std::move(fn); }

private:
    std::unique_ptr<DataSwap> m_pending;
    std::function<void()> m_onRequest;
};

namespace Restore {

// <base>/数据备份/yyyymmdd/<prefix>-hhmmss-<name>: where the data replaced by a restore
// ("恢复前") or cleared by an initialisation ("初始化前") is kept.
QString keptCopyPath(const QString& base, const QString& prefix, const QDateTime& now, const QString& name);

// --- the data file ---

// Whether file can take the place of the live data file: a database file of this program, whole
// in length, every table of which passes SQLite's quick check (table by table, several at once:
// the pages no table uses are not looked at), with the program's tables and a schema no newer
// than this program's, and not the live file itself. Empty when it can, else the reason.
QString checkDataFile(const QString& file, const QString& liveFile);

// Copies source into the data file's folder under a temporary name and checks the copy there.
struct Staged {
    QString file;  // the checked copy (empty on failure)
    QString error; // the reason it was refused
};
// progress is told as the file is copied (bytes done of total).
Staged stageDataFile(const QString& source, const QString& liveFile,
                     const std::function<void(qint64, qint64)>& progress = {});

// The swap of a staged copy with the live file, which is kept at keptFile.
std::unique_ptr<DataSwap> fileSwap(const QString& staged, const QString& liveFile, const QString& keptFile);

// --- the server ---

// Whether file is a dump that pg_restore can read; empty when it is, else the reason.
QString checkDumpFile(const QString& file);

// Restores the dump into a new database beside the live one and checks it there: the program's
// tables, a schema no newer than this program's. Returns the new database's name, or empty with
// *error set (the new database is then dropped).
QString restoreIntoNewDatabase(const ServerAddress& live, const QString& dump, const QDateTime& now,
                               QString* error);

// The switch of the new database to the live one's name; the live one is kept renamed
// (Backup::keptDatabasePrefix) until the next backup drops it.
std::unique_ptr<DataSwap> serverSwap(const ServerAddress& live, const QString& newDatabase,
                                     const QDateTime& now);

// Everything a restore on the server does before the switch: the live database is kept as a
// checked dump "<dataFolder>/数据备份/yyyymmdd/恢复前-hhmmss-trfp.dump", then the chosen dump is
// restored into a new database and checked there. Returns the swap that switches it in, or null
// with *error set (nothing live has changed).
std::unique_ptr<DataSwap> prepareServerRestore(Db& db, const QString& dataFolder, const QString& dump,
                                               const QDateTime& now, QString* error);

// Drops a database made by restoreIntoNewDatabase that is not going to be used.
void dropDatabase(const ServerAddress& live, const QString& database);

// For tests: the next swap reports this failure once the new data has been opened, as if a
// later step had failed; empty for none.
void setFailureAfterSwap(const QString& reason);
QString takeFailureAfterSwap();

} // namespace Restore
