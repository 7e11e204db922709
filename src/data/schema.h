#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class Db;
class Transaction;

namespace schema {

// The schema version this program writes; PRAGMA user_version of an up-to-date file.
int currentVersion();
// The version the database is at (0: new): PRAGMA user_version on the file, the highest row of
// the version table on the server (made empty when missing).
int storedVersion(Db& db);
// Marks a database file as ours (PRAGMA application_id).
constexpr int kApplicationId = 0x54524650; // "TRFP"

// Brings the database up to currentVersion() by running the numbered migrations it lacks,
// each in its own transaction. A new, empty database gets every table and its first rows.
// A database newer than the program is refused (DbError with newerSchemaMessage). On the
// server, workstations starting together migrate one after the other under a lock.
void migrate(Db& db);

// On the server, holds the lock migrations run under for as long as it lives, so that what is
// checked before migrating is not seen half made by another workstation; the lock may be taken
// again inside (by migrate). Nothing on the file.
class MigrationLock {
public:
    explicit MigrationLock(Db& db);
    ~MigrationLock();
    MigrationLock(const MigrationLock&) = delete;
    MigrationLock& operator=(const MigrationLock&) = delete;

private:
    Db* m_db = nullptr;
};
// "This database was made by a newer version" with its version number.
QString newerSchemaMessage(int version);

// What a subsystem puts into every new or upgraded database, such as the report formats that
// come with the program. The step runs in its place among the numbered migrations; the schema
// knows neither what it writes nor who wrote it. The program sets it at start, before any
// database is opened; where it is not set, that migration adds nothing.
void setShippedContent(std::function<void(Db&)> install);

// Every table the program creates, in creation order.
QStringList tableNames();

// The length of a text column (N of "text(N)"); 0 for a column that is not text of a fixed
// length or that the table lacks. Boxes that edit a column refuse longer text with it.
int textColumnLength(const QString& table, const QString& column);
// A column's name as the table was defined with it ("QQ" where the server lists "qq"), for
// messages; the name as given when the table lacks it.
QString definedColumnName(const QString& table, const QString& column);
// Why a text cannot go into a column ("QQ不能超过50个字符（现有51个），请改短一些。"): longer than
// the column, counted in characters as the server counts them (an emoji is one), or holding
// the character 0, which the server cannot store; empty when it fits. Both databases refuse
// alike, the file too, although it would keep any text.
QString textRefusal(const QString& table, const QString& column, const QString& text);
// The number of characters of a text as a column's limit counts them.
qsizetype characterCount(const QString& text);
// The first count characters of a text, so counted: an emoji is never cut in half.
QString leftCharacters(const QString& text, qsizetype count);
// The one check a write makes before its statement: every text value of values (column ->
// value) refused by textRefusal throws DbError with that refusal and textRefusedCode().
void checkTexts(const QString& table, const QVariantMap& values);
// The code of that DbError: the server's own for a text too long for its column.
inline QString textRefusedCode() {
    return QStringLiteral("22001");
}

// Gives every goods purchase (cim.单据编号) and material receipt (cginm.订单号) a number of its own
// and keeps it so with a unique index. Where documents share a number, the oldest keeps it (with
// the lines, which cannot tell the documents apart) and each later one becomes "<number>-2",
// "-3", …; no row is lost.
void makeDocumentNumbersUnique(Transaction& tx);

// The ten dictionary categories a new database starts with.
QStringList dictionaryCategories();

// The couriers the waybill page offers before the operator changes the list (djmc), in order.
QStringList builtInCouriers();

} // namespace schema
