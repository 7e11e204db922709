#pragma once

#include <QString>
#include <QVariant>

// Passwords are stored as a salted, slow hash: "pbkdf2-sha256$<rounds>$<salt>$<key>"
// (salt and key in base64). The text hashed is the password as the user means it, i.e.
// already trimmed by the caller.
namespace PasswordHash {

QString make(const QString& password);
bool verify(const QString& password, const QString& stored);
// True when the stored value is one of our hashes; anything else is a plain password
// from a hand-made or older database.
bool isHash(const QString& stored);

// The number of rounds of new hashes (tests lower it to run fast).
void setRounds(int rounds);

} // namespace PasswordHash

// The value to store in usertable.密码 for a password typed by the user: the hash of the trimmed
// text, or null for an empty password.
QVariant storedPasswordFor(const QString& password);
