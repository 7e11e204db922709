#pragma once

#include <QString>
#include <QStringList>

#include "data/db.h"
#include "data/password_hash.h" // storedPasswordFor, for whoever stores a typed password

// The login check of the user name and password typed into the login dialog.
struct UserCheckResult {
    enum class Outcome { Ok, EmptyUser, NoSuchUser, WrongPassword, WrongUserOrPassword };
    enum class Focus { None, User, Password };

    Outcome outcome = Outcome::Ok;
    QString message; // shown with the caption "信息" and a warning icon
    Focus focus = Focus::None;
    Row user; // the usertable row found (also when the password was wrong)

    bool ok() const { return outcome == Outcome::Ok; }
};

// The user names the login dialog offers, each once, in order; a row without a name is left out.
QStringList UserNames(Db& db);

// Looks the user up ignoring letter case, then compares: the trimmed password with the
// trimmed stored one (letter case counts). A user without password logs in with an empty
// box only. A plain password still found in the table is accepted once and replaced by
// its hash.
UserCheckResult CheckUser(Db& db, const QString& userName, const QString& password);

// The usertable row of this user (letter case ignored); an empty row when there is none.
Row FindUser(Db& db, const QString& userName);
