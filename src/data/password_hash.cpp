/*
 * Builds and checks the PBKDF2-SHA256 password strings described in the header. make draws a
 * 16-byte system-random salt and derives a 32-byte key with the current round count, while verify
 * takes rounds, salt and key from the stored text, so hashes made under an earlier setRounds still
 * verify.
 */
#include "data/password_hash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace PasswordHash {
namespace {

// Read only by make; verify uses the count written in each stored hash.
int g_rounds = 120000;
const QString kPrefix = QStringLiteral("pbkdf2-sha256");

QByteArray derive(const QString& password, const QByteArray& salt, int rounds) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, rounds,
                                              32);
}

// Every byte pair is compared whatever the first difference, so the time taken depends only on the
// length.
bool equalConstantTime(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

void setRounds(int rounds) {
    g_rounds = rounds;
}

QString make(const QString& password) {
    QByteArray salt(16, '\0');
    for (char& c : salt)
        c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    const QByteArray key = derive(password, salt, g_rounds);
    return kPrefix + QLatin1Char('$') + QString::number(g_rounds) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(key.toBase64());
}

bool isHash(const QString& stored) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    // The round field must parse as a positive integer; "0" or text fails.
    return parts.size() == 4 && parts[0] == kPrefix && parts[1].toInt() > 0;
}

bool verify(const QString& password, const QString& stored) {
    if (!isHash(stored))
        return false;
    const QStringList parts = stored.split(QLatin1Char('$'));
    const int rounds = parts[1].toInt();
    // A stored count above ten million is refused without deriving, so one stored value cannot
    // make a check run for an unbounded time.
    if (rounds > 10'000'000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray key = QByteArray::fromBase64(parts[3].toLatin1());
    // Base64 that decodes to nothing, such as an empty field, never matches.
    if (salt.isEmpty() || key.isEmpty())
        return false;
    return equalConstantTime(derive(password, salt, rounds), key);
}

} // namespace PasswordHash

QVariant storedPasswordFor(const QString& password) {
    const QString p = password.trimmed();
    // A typed null string, so the column stores SQL NULL rather than an empty hash.
    if (p.isEmpty())
        return QVariant(QMetaType(QMetaType::QString));
    return PasswordHash::make(p);
}
