#pragma once

#include <QString>
#include <QStringList>

class Db;
class PendingRowsModel;

// The user list of the user window: every usertable row, ordered by name and right, edited in
// memory and written by SaveUsers.
namespace users {

// The rights offered when a user is edited ("" last: no right).
QStringList rightChoices();
QString administratorRight(); // "管理"

// What the password box shows for a user who has a password; left as it is, the stored
// password stays.
QString passwordMask(); // "********"

// Shows every user, "ORDER BY 用户, 权限", in a list keyed by rid. Throws DbError.
void OpenUserList(PendingRowsModel& list);

// Sets the password of a row from what the password box holds: the mask leaves the stored one;
// anything else is trimmed and stored hashed, an empty box as no password (null).
void SetPassword(PendingRowsModel& list, int row, const QString& typed);

// Whether taking this row out of the list (or giving it another right) would leave the list
// without a user whose right is "管理".
bool IsLastAdministrator(const PendingRowsModel& list, int row);

// Why a save was refused: nothing was written and every change stays pending.
struct SaveOutcome {
    QString refusal; // a rule of the user table was broken (shown as a warning)
    QString error;   // the database refused the write (shown with "数据保存不成功！")
    bool ok() const { return refusal.isEmpty() && error.isEmpty(); }
};

// Writes every pending change of the list in one transaction. Refused, with nothing written,
// when a new or renamed user's name is empty or already used by another user (compared
// trimmed and without letter case, as the login finds names), or when no user with the right
// "管理" would remain while there was one before. Names are stored trimmed. follow, when
// given, names a row before and holds where that row stands in the list read again after.
SaveOutcome SaveUsers(Db& db, PendingRowsModel& list, int* follow = nullptr);

// The refusal texts.
QString emptyNameText();
QString duplicateNameText(const QString& name);
QString lastAdministratorText();

} // namespace users
