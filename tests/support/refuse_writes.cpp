/*
 * Installs or removes a trigger that aborts matching writes with a given message, using SQLite
 * trigger syntax or, for the server, a trigger function plus a trigger.
 */
#include "support/refuse_writes.h"

#include <QRegularExpression>

#include "data/db.h"

namespace {

// Doubles each single quote and wraps the text in quotes, so "it's" becomes 'it''s'.
QString quoted(QString text) {
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

} // namespace

void refuseWrites(Db& db, const QString& name, const QString& when, const QString& condition,
                  const QString& message) {
    if (db.isSqlite()) {
        // SQLite takes the condition bare after WHEN; the server, below, needs it in parentheses.
        const QString guard = condition.isEmpty() ? QString() : QStringLiteral(" WHEN ") + condition;
        db.exec(QStringLiteral("CREATE TRIGGER %1 %2%3 BEGIN SELECT RAISE(ABORT, %4); END")
                    .arg(name, when, guard, quoted(message)));
        return;
    }
    // The server runs a trigger through a function; RAISE formats its text with %, so the
    // message goes in as an argument.
    db.exec(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS "
                           "$fn$ BEGIN RAISE EXCEPTION '%', %2; END $fn$")
                .arg(name, quoted(message)));
    const QString guard = condition.isEmpty() ? QString() : QStringLiteral(" WHEN (%1)").arg(condition);
    db.exec(
        QStringLiteral("CREATE TRIGGER %1 %2 FOR EACH ROW%3 EXECUTE FUNCTION %1()").arg(name, when, guard));
}

// On the server, the trigger is dropped with its table named, and then its function is dropped; on
// SQLite, dropping the trigger by its name is enough.
void allowWrites(Db& db, const QString& name, const QString& table) {
    if (db.isSqlite()) {
        db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name));
        return;
    }
    db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(name, table));
    db.exec(QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(name));
}
