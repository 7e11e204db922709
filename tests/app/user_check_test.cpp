/*
 * Checks the login check CheckUser against a temporary database. Each test seeds usertable rows
 * through addUser and calls CheckUser. It then compares the outcome, the field to focus and the
 * message. Stored passwords come from storedPasswordFor, and storedPassword reads the raw column
 * back, so a test can see whether it holds a hash or plain text and whether a check rewrote it.
 * The last test gives PasswordHash::verify broken stored strings to show that none of them
 * matches.
 */
#include <gtest/gtest.h>

#include "app/user_check.h"
#include "data/password_hash.h"
#include "support/temp_db.h"

namespace {

// Inserts the password value exactly as given. The QVariant lets a test store a hash, a null or a
// plain-text password. The right defaults to 操作.
void addUser(Db& db, const QString& name, const QVariant& password,
             const QString& right = QStringLiteral("操作")) {
    db.exec(QStringLiteral("INSERT INTO usertable (用户, 密码, 权限) VALUES (:u, :p, :r)"),
            {{QStringLiteral("u"), name}, {QStringLiteral("p"), password}, {QStringLiteral("r"), right}});
}

// Returns 密码 unchanged, so a test can tell a hash from a plain password.
QString storedPassword(Db& db, const QString& name) {
    return db
        .scalar(QStringLiteral("SELECT 密码 FROM usertable WHERE 用户 = :u"), {{QStringLiteral("u"), name}})
        .toString();
}

} // namespace

TEST(UserCheck, EachOutcomeWithItsMessage) {
    TempDb t;
    Db& db = t.db();
    addUser(db, QStringLiteral("张三"), storedPasswordFor(QStringLiteral("Abc123")));
    addUser(db, QStringLiteral("li"), storedPasswordFor(QStringLiteral("pw")));

    using O = UserCheckResult::Outcome;
    using F = UserCheckResult::Focus;
    struct Case {
        const char* user;
        const char* password;
        O outcome;
        F focus;
        const char* message;
    };
    // addUser adds only 张三 and li, so the Admin row comes with TempDb, and it accepts an empty
    // password. An empty or unknown user moves focus to the user field. A bad password moves it to
    // the password field, with the message for Admin differing from the one for users added here.
    const Case cases[] = {
        {"", "", O::EmptyUser, F::User, "请先选择或者输入用户名!"},
        {"王五", "", O::NoSuchUser, F::User, "用户不存在，请重新选择或输入！"},
        {"Admin", "", O::Ok, F::None, ""},
        {"admin", "", O::Ok, F::None, ""}, // the database finds the row in any letter case
        {"Admin", "x", O::WrongUserOrPassword, F::Password, "用户或密码不正确,请重新输入!"},
        {"Admin", " ", O::WrongUserOrPassword, F::Password, "用户或密码不正确,请重新输入!"},
        {"张三", "Abc123", O::Ok, F::None, ""},
        {"张三", "  Abc123  ", O::Ok, F::None, ""}, // blanks around the password do not count
        {"张三", "abc123", O::WrongPassword, F::Password, "密码不正确,请重新输入!"}, // letter case does
        {"张三", "", O::WrongPassword, F::Password, "密码不正确,请重新输入!"},
        {"LI", "pw", O::Ok, F::None, ""},
    };
    // Every failure prints the user/password pair, so the failing row of the table can be found.
    for (const Case& c : cases) {
        const UserCheckResult r = CheckUser(db, QString::fromUtf8(c.user), QString::fromUtf8(c.password));
        EXPECT_EQ(r.outcome, c.outcome) << c.user << "/" << c.password;
        EXPECT_EQ(r.focus, c.focus) << c.user << "/" << c.password;
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.user << "/" << c.password;
    }
}

TEST(UserCheck, PasswordsAreStoredHashed) {
    TempDb t;
    Db& db = t.db();
    // The blanks around the password are dropped before hashing: the later check with plain
    // "secret" passes.
    addUser(db, QStringLiteral("会计"), storedPasswordFor(QStringLiteral(" secret ")),
            QStringLiteral("财务"));
    const QString stored = storedPassword(db, QStringLiteral("会计"));
    EXPECT_TRUE(PasswordHash::isHash(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("secret")));
    EXPECT_TRUE(CheckUser(db, QStringLiteral("会计"), QStringLiteral("secret")).ok());
    EXPECT_EQ(
        CheckUser(db, QStringLiteral("会计"), QStringLiteral("secret")).user.text(QStringLiteral("权限")),
        QStringLiteral("财务"));
    // Two users with the same password get different hashes (salted).
    addUser(db, QStringLiteral("出纳"), storedPasswordFor(QStringLiteral("secret")));
    // The same password hashed twice gives different stored values, so each call of
    // storedPasswordFor salts anew.
    EXPECT_NE(storedPassword(db, QStringLiteral("出纳")), stored);
    // An empty password is stored as no password.
    EXPECT_TRUE(storedPasswordFor(QStringLiteral("   ")).isNull());
}

TEST(UserCheck, APlainPasswordIsAcceptedOnceAndReplacedByItsHash) {
    TempDb t;
    Db& db = t.db();
    // A plain-text password with blanks, stored without hashing.
    addUser(db, QStringLiteral("老用户"), QStringLiteral(" 8888 "));
    EXPECT_FALSE(CheckUser(db, QStringLiteral("老用户"), QStringLiteral("8889")).ok());
    EXPECT_EQ(storedPassword(db, QStringLiteral("老用户")),
              QStringLiteral(" 8888 ")); // a failed attempt changes nothing
    // The right plain password is accepted once, and the stored value then becomes a hash. That
    // hash still matches "8888 " because outer blanks do not count, but not " 8888 x".
    EXPECT_TRUE(CheckUser(db, QStringLiteral("老用户"), QStringLiteral("8888")).ok());
    const QString stored = storedPassword(db, QStringLiteral("老用户"));
    EXPECT_TRUE(PasswordHash::isHash(stored));
    EXPECT_TRUE(CheckUser(db, QStringLiteral("老用户"), QStringLiteral("8888 ")).ok());
    EXPECT_FALSE(CheckUser(db, QStringLiteral("老用户"), QStringLiteral(" 8888 x")).ok());
}

TEST(PasswordHash, RejectsDamagedHashes) {
    const QString good = PasswordHash::make(QStringLiteral("pw"));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("pw"), good));
    // Broken stored values: a null, the prefix alone, a zero and an oversized number in the second
    // field, empty third and fourth fields, and a good hash cut short by four characters. verify
    // must return false for each.
    const QString damaged[] = {
        QString(),
        QStringLiteral("pbkdf2-sha256$"),
        QStringLiteral("pbkdf2-sha256$0$AAAA$AAAA"),
        QStringLiteral("pbkdf2-sha256$99999999999$AAAA$AAAA"),
        QStringLiteral("pbkdf2-sha256$1000$$"),
        good.left(good.size() - 4),
    };
    for (const QString& d : damaged)
        EXPECT_FALSE(PasswordHash::verify(QStringLiteral("pw"), d)) << d.toStdString();
}
