/*
 * Applies the user table's rules around a PendingRowsModel that holds edits in memory until
 * SaveUsers writes them. Empty names are refused before anything is written. Duplicate names and
 * the loss of the last administrator are checked inside the transaction after the write, and a
 * throw there rolls it back and leaves the changes pending.
 */
#include "admin/users.h"

#include <QHash>

#include "data/db.h"
#include "data/password_hash.h"
#include "data/pending_rows_model.h"

namespace users {
namespace {

const QString kTable = QStringLiteral("usertable");
const QString kName = QStringLiteral("用户");
const QString kPassword = QStringLiteral("密码");
const QString kRight = QStringLiteral("权限");

// A name as the login finds it: blanks around it and letter case do not count.
QString comparable(const QString& name) {
    return name.trimmed().toCaseFolded();
}

// Thrown inside the transaction to abort it with a refusal text, kept apart from DbError so each
// ends up in its own SaveOutcome field.
struct Refused {
    QString text;
};

// Counts against the table as it stands at the time of the call, so inside the transaction it also
// sees this save's rows.
int administrators(Db& db) {
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM usertable WHERE 权限 = :r"),
                {{QStringLiteral("r"), administratorRight()}})
        .toInt();
}

} // namespace

QStringList rightChoices() {
    return {QStringLiteral("管理"), QStringLiteral("财务"), QStringLiteral("操作"), QString()};
}

QString administratorRight() {
    return QStringLiteral("管理");
}

QString passwordMask() {
    return QStringLiteral("********");
}

QString emptyNameText() {
    return QStringLiteral("用户名不能为空，请输入用户名!");
}

QString duplicateNameText(const QString& name) {
    return QStringLiteral("用户名“%1”已经存在，请换一个用户名!").arg(name.trimmed());
}

QString lastAdministratorText() {
    return QStringLiteral("至少要保留一个“管理”权限的用户，不能删除或修改最后一个管理用户的权限!");
}

void OpenUserList(PendingRowsModel& list) {
    list.setTable(kTable, QStringLiteral("rid"));
    list.setReadWhole(true);
    list.setQuery(QStringLiteral("ORDER BY 用户, 权限"));
}

void SetPassword(PendingRowsModel& list, int row, const QString& typed) {
    // A row out of range is ignored, and an untouched mask keeps the stored hash.
    if (row < 0 || row >= list.rowCount() || typed == passwordMask())
        return;
    list.setValue(row, kPassword, storedPasswordFor(typed));
}

// Only rows marked deleted are skipped: with two administrators, one already marked deleted, the
// other one counts as the last.
bool IsLastAdministrator(const PendingRowsModel& list, int row) {
    if (row < 0 || row >= list.rowCount() || list.value(row, kRight).toString() != administratorRight())
        return false;
    for (int r = 0; r < list.rowCount(); ++r)
        if (r != row && !list.isDeleted(r) && list.value(r, kRight).toString() == administratorRight())
            return false;
    return true;
}

SaveOutcome SaveUsers(Db& db, PendingRowsModel& list, int* follow) {
    SaveOutcome outcome;
    // A clean list returns an ok outcome without touching the database.
    if (!list.isDirty())
        return outcome;

    // The rows whose name this save sets: new users and renamed ones.
    const PendingChanges changes = list.changes();
    QList<int> named;
    for (const PendingRow& p : changes.inserted)
        named << p.row;
    for (const PendingRow& p : changes.changed)
        if (p.values.contains(kName))
            named << p.row;
    QStringList names;
    for (int row : std::as_const(named)) {
        const QString name = list.value(row, kName).toString();
        if (name.trimmed().isEmpty()) {
            outcome.refusal = emptyNameText();
            return outcome;
        }
        // The model itself is trimmed, so the trimmed name is what gets written.
        if (name != name.trimmed())
            list.setValue(row, kName, name.trimmed());
        names << name.trimmed();
    }

    try {
        db.transaction([&](Transaction& tx) {
            // Counted before the write, so a table that already had no administrator can still be
            // saved.
            const int before = administrators(db);
            list.write(tx);
            // Checked against the table as written, so that users another workstation added
            // meanwhile count too.
            QHash<QString, int> uses;
            for (const Row& r : db.rows(QStringLiteral("SELECT 用户 FROM usertable ORDER BY 用户")))
                ++uses[comparable(r.text(kName))];
            for (const QString& name : std::as_const(names))
                if (uses.value(comparable(name)) > 1)
                    throw Refused{duplicateNameText(name)};
            if (before > 0 && administrators(db) == 0)
                throw Refused{lastAdministratorText()};
        });
    } catch (const Refused& r) {
        outcome.refusal = r.text;
        return outcome;
    } catch (const DbError& e) {
        outcome.error = e.message();
        return outcome;
    }
    // Only after the commit are the pending changes settled and follow moved to its row's new
    // place.
    list.written(follow);
    return outcome;
}

} // namespace users
