/*
 * Checks a user name and password against usertable, lists user names, and fetches one user row.
 * CheckUser stops at the first failure it finds and fills in the outcome, the message and which
 * box should get focus. On success it leaves those defaults and carries the user row. It also
 * replaces a matching plain stored password with its hash.
 */
#include "app/user_check.h"

#include "data/password_hash.h"

UserCheckResult CheckUser(Db& db, const QString& userName, const QString& password) {
    UserCheckResult r;
    if (userName.isEmpty()) {
        r.outcome = UserCheckResult::Outcome::EmptyUser;
        r.message = QStringLiteral("请先选择或者输入用户名!");
        r.focus = UserCheckResult::Focus::User;
        return r;
    }
    const SqlDialect d = db.dialect();
    // The name is matched case-insensitively, at most one row is taken, and the row id is selected
    // as trfp_rowid for the later update.
    r.user = db.first(QStringLiteral("SELECT ") + d.rowId() +
                          QStringLiteral(" AS trfp_rowid, * FROM usertable WHERE ") +
                          d.equalsNoCase(QStringLiteral("用户"), QStringLiteral("yh")) + d.limit(1),
                      {{QStringLiteral("yh"), userName}});
    // A result without a 用户 column means no row matched.
    if (!r.user.has(QStringLiteral("用户"))) {
        r.outcome = UserCheckResult::Outcome::NoSuchUser;
        r.message = QStringLiteral("用户不存在，请重新选择或输入！");
        r.focus = UserCheckResult::Focus::User;
        return r;
    }

    // Only the typed password is trimmed; a stored hash is verified against this trimmed text.
    const QString typed = password.trimmed();
    if (!r.user.isNull(QStringLiteral("密码"))) {
        const QString stored = r.user.text(QStringLiteral("密码"));
        // The row must also equal the typed name after trimming and upper-casing; otherwise even a
        // correct password is refused.
        const bool sameUser =
            r.user.text(QStringLiteral("用户")).trimmed().toUpper() == userName.trimmed().toUpper();
        bool match = false;
        if (PasswordHash::isHash(stored)) {
            match = PasswordHash::verify(typed, stored);
        } else {
            match = stored.trimmed() == typed;
            // The row is rehashed only on a full match, so a wrong password never rewrites it.
            if (match && sameUser) {
                // A plain password is replaced by its hash the first time it is used.
                db.exec(QStringLiteral("UPDATE usertable SET 密码 = :p WHERE ") + d.rowId() +
                            QStringLiteral(" = :id"),
                        {{QStringLiteral("p"), PasswordHash::make(typed)},
                         {QStringLiteral("id"), r.user.value(QStringLiteral("trfp_rowid"))}});
            }
        }
        if (!(match && sameUser)) {
            r.outcome = UserCheckResult::Outcome::WrongPassword;
            r.message = QStringLiteral("密码不正确,请重新输入!");
            r.focus = UserCheckResult::Focus::Password;
        }
        return r;
    }
    // With a null stored password, only empty input is admitted; the untrimmed input is tested
    // here, so a password of spaces is refused.
    if (!password.isEmpty()) {
        r.outcome = UserCheckResult::Outcome::WrongUserOrPassword;
        r.message = QStringLiteral("用户或密码不正确,请重新输入!");
        r.focus = UserCheckResult::Focus::Password;
    }
    return r;
}

QStringList UserNames(Db& db) {
    QStringList names;
    // Null names are skipped, and DISTINCT drops repeated ones.
    for (const Row& r : db.rows(QStringLiteral("SELECT DISTINCT 用户 FROM usertable ORDER BY 用户")))
        if (!r.isNull(QStringLiteral("用户")))
            names << r.text(QStringLiteral("用户"));
    return names;
}

Row FindUser(Db& db, const QString& userName) {
    const SqlDialect d = db.dialect();
    try {
        return db.first(QStringLiteral("SELECT * FROM usertable WHERE ") +
                            d.equalsNoCase(QStringLiteral("用户"), QStringLiteral("yh")) + d.limit(1),
                        {{QStringLiteral("yh"), userName}});
    } catch (const DbError&) {
        return {};
    }
}
