/*
 * Tests the user-administration rules of the users module, and the EpassForm window that edits
 * users, against a temporary database that starts with only the administrator Admin. Each test
 * opens the user list into a PendingRowsModel, edits rows there, and calls SaveUsers. SaveUsers
 * either writes the pending changes or returns a refusal text and leaves them pending. The helpers
 * below read usertable back directly, so checks see what was written rather than what the model
 * holds. The password test follows a save through to CheckUser. The form test drives EpassForm's
 * boxes while ScriptedDialogs records its messages and answers its questions.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "admin/epass_form.h"
#include "admin/users.h"
#include "app/rights.h"
#include "app/user_check.h"
#include "data/pending_rows_model.h"
#include "platform/datagrid.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

namespace {

// Column names of usertable, used both in SQL text and as field names of the list model.
const QString kName = QStringLiteral("用户");
const QString kRight = QStringLiteral("权限");
const QString kPassword = QStringLiteral("密码");

// Inserts a user row directly, without SaveUsers or any of its checks. An invalid password
// argument is bound as a null value of QString type, so the row has no password. A given password
// is stored exactly as passed, so callers pass storedPasswordFor(...) when the login must accept
// it.
void addUser(Db& db, const QString& name, const QString& right, const QVariant& password = QVariant()) {
    db.exec(QStringLiteral("INSERT INTO usertable (用户, 密码, 权限) VALUES (:u, :p, :r)"),
            {{QStringLiteral("u"), name},
             {QStringLiteral("p"), password.isValid() ? password : QVariant(QMetaType(QMetaType::QString))},
             {QStringLiteral("r"), right}});
}

// Linear search for the model row whose 用户 value equals name exactly, with case and blanks
// counting. Returns -1 when no row matches.
int rowOf(PendingRowsModel& list, const QString& name) {
    for (int r = 0; r < list.rowCount(); ++r)
        if (list.value(r, kName).toString() == name)
            return r;
    return -1;
}

// Reads one column of the named user straight from the database. The column argument is spliced
// into the SQL text, so it must be a plain column name. A null value comes back as an empty
// string, and the removal case below relies on a missing row reading as empty too.
QString stored(Db& db, const QString& column, const QString& name) {
    return db
        .scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM usertable WHERE 用户 = :u"),
                {{QStringLiteral("u"), name}})
        .toString();
}

// Counts every row, Admin included, so a fresh database gives 1.
int userCount(Db& db) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM usertable")).toInt();
}

} // namespace

// The database starts with the one administrator "Admin".
TEST(Users, TheLastAdministratorStays) {
    // One scenario. refused says whether SaveUsers must turn the change down with the
    // last-administrator text.
    struct Case {
        const char* what;
        bool secondAdministrator;
        bool remove; // else: give Admin the right "财务"
        bool refused;
    };
    const Case cases[] = {
        {"delete the only administrator", false, true, true},
        {"demote the only administrator", false, false, true},
        {"delete one of two administrators", true, true, false},
        {"demote one of two administrators", true, false, false},
    };
    for (const Case& c : cases) {
        // Each case gets its own TempDb, so one case never sees another case's users.
        TempDb t;
        Db& db = t.db();
        if (c.secondAdministrator)
            addUser(db, QStringLiteral("老板"), QStringLiteral("管理"));
        PendingRowsModel list(db);
        users::OpenUserList(list);
        const int admin = rowOf(list, QStringLiteral("Admin"));
        ASSERT_GE(admin, 0);
        // The check runs on the list before any change. With 老板 also holding 管理, Admin is not the
        // last administrator.
        EXPECT_EQ(users::IsLastAdministrator(list, admin), !c.secondAdministrator) << c.what;
        if (c.remove)
            list.deleteRow(admin);
        else
            list.setValue(admin, kRight, QStringLiteral("财务"));
        // The model accepts the deletion or demotion without complaint; the rule is enforced only
        // when saving.
        const users::SaveOutcome outcome = users::SaveUsers(db, list);
        EXPECT_EQ(outcome.refusal, c.refused ? users::lastAdministratorText() : QString()) << c.what;
        EXPECT_TRUE(outcome.error.isEmpty()) << c.what;
        const QString right = stored(db, kRight, QStringLiteral("Admin"));
        // A refusal writes nothing, so Admin keeps 管理 and the change stays pending for the user to
        // revert or correct. A removal that goes through leaves no Admin row, which reads back as
        // an empty string.
        if (c.refused) {
            EXPECT_EQ(right, QStringLiteral("管理")) << c.what << ": nothing written";
            EXPECT_TRUE(list.isDirty()) << c.what << ": the change stays pending";
        } else {
            EXPECT_EQ(right, c.remove ? QString() : QStringLiteral("财务")) << c.what;
        }
    }
}

TEST(Users, NamesMustBeGivenAndUnique) {
    struct Case {
        const char* name;
        const char* refusal; // "" = saved
    };
    // Names are trimmed and compared without regard to case. A blank-only name counts as empty,
    // and " admin " and "ADMIN" both collide with Admin. " 会计 " is new, so it is saved.
    const Case cases[] = {
        {"", "empty"},      {"   ", "empty"}, {"Admin", "dup"},
        {" admin ", "dup"}, {"ADMIN", "dup"}, {" 会计 ", ""},
    };
    for (const Case& c : cases) {
        TempDb t;
        Db& db = t.db();
        PendingRowsModel list(db);
        users::OpenUserList(list);
        const int row = list.appendRow();
        list.setValue(row, kName, QString::fromUtf8(c.name));
        list.setValue(row, kRight, QStringLiteral("操作"));
        const users::SaveOutcome outcome = users::SaveUsers(db, list);
        // An empty refusal string means the save must succeed.
        const QString kind = QString::fromUtf8(c.refusal);
        if (kind == QLatin1String("empty"))
            EXPECT_EQ(outcome.refusal, users::emptyNameText()) << c.name;
        else if (kind == QLatin1String("dup"))
            EXPECT_EQ(outcome.refusal, users::duplicateNameText(QString::fromUtf8(c.name))) << c.name;
        else
            EXPECT_TRUE(outcome.ok()) << c.name << outcome.refusal.toStdString();
        // A refused save writes nothing, so only Admin remains; a successful one adds the new row
        // next to Admin.
        EXPECT_EQ(userCount(db), kind.isEmpty() ? 2 : 1) << c.name;
    }
    // A saved name is stored without the blanks around it.
    TempDb t;
    PendingRowsModel list(t.db());
    users::OpenUserList(list);
    list.setValue(list.appendRow(), kName, QStringLiteral(" 会计 "));
    ASSERT_TRUE(users::SaveUsers(t.db(), list).ok());
    // The literal SQL match finds the row only if the blanks around the name were dropped before
    // writing.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM usertable WHERE 用户 = '会计'")).toInt(), 1);

    // Renaming a user onto another's name is refused; two new users of one name too.
    users::OpenUserList(list);
    list.setValue(rowOf(list, QStringLiteral("会计")), kName, QStringLiteral("admin"));
    // The duplicate text names the entered "admin", not the stored "Admin".
    EXPECT_EQ(users::SaveUsers(t.db(), list).refusal, users::duplicateNameText(QStringLiteral("admin")));
    // Dropping the pending rename leaves only the two new rows below pending.
    list.revertAll();
    list.setValue(list.appendRow(), kName, QStringLiteral("Tom"));
    list.setValue(list.appendRow(), kName, QStringLiteral("tom"));
    // Tom and tom collide with each other, not with a stored name. The test checks only that some
    // refusal is given, and the count shows nothing was written: Admin plus 会计.
    EXPECT_FALSE(users::SaveUsers(t.db(), list).refusal.isEmpty());
    EXPECT_EQ(userCount(t.db()), 2);
}

TEST(Users, ThePasswordBoxAndTheLogin) {
    TempDb t;
    Db& db = t.db();
    addUser(db, QStringLiteral("会计"), QStringLiteral("财务"), storedPasswordFor(QStringLiteral("old")));
    // Kept so the test can show that leaving the mask untouched does not rewrite the stored value.
    const QString hash = stored(db, kPassword, QStringLiteral("会计"));
    PendingRowsModel list(db);
    users::OpenUserList(list);
    const int row = rowOf(list, QStringLiteral("会计"));

    // The mask left as it is keeps the stored hash.
    users::SetPassword(list, row, users::passwordMask());
    EXPECT_FALSE(list.isDirty());
    EXPECT_EQ(stored(db, kPassword, QStringLiteral("会计")), hash);

    // A typed password is trimmed and stored hashed.
    users::SetPassword(list, row, QStringLiteral("  new pw "));
    ASSERT_TRUE(users::SaveUsers(db, list).ok());
    const QString newHash = stored(db, kPassword, QStringLiteral("会计"));
    EXPECT_NE(newHash, hash);
    EXPECT_FALSE(newHash.contains(QStringLiteral("new pw")));
    EXPECT_TRUE(CheckUser(db, QStringLiteral("会计"), QStringLiteral("new pw")).ok());
    EXPECT_FALSE(CheckUser(db, QStringLiteral("会计"), QStringLiteral("old")).ok());

    // An emptied box means no password: the login takes an empty box only.
    users::SetPassword(list, rowOf(list, QStringLiteral("会计")), QString());
    ASSERT_TRUE(users::SaveUsers(db, list).ok());
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT 密码 FROM usertable WHERE 用户 = '会计'")).isNull());
    EXPECT_TRUE(CheckUser(db, QStringLiteral("会计"), QString()).ok());

    // Saved with the right "财务": the next login is refused user management (class A).
    const UserCheckResult login = CheckUser(db, QStringLiteral("会计"), QString());
    EXPECT_FALSE(rightAdmits(login.user.text(kRight), RightClass::A));
    EXPECT_TRUE(rightAdmits(login.user.text(kRight), RightClass::B));
}

TEST(EpassForm, AddsAUserThroughItsBoxesAndAsksBeforeClosingWithChanges) {
    TempDb t;
    Db& db = t.db();
    // Records every message the form shows and gives the scripted answers to its questions.
    ScriptedDialogs dialogs;
    EpassForm form(db);
    // With 管理 applied, the right box and the add and delete buttons are shown.
    form.applyRight(QStringLiteral("管理"));
    form.show();
    ASSERT_EQ(form.model()->rowCount(), 1); // shown: the list is read
    auto* uedit = form.findChild<QLineEdit*>(QStringLiteral("uedit"));
    auto* passedit = form.findChild<QLineEdit*>(QStringLiteral("passedit"));
    auto* zwedit = form.findChild<QLineEdit*>(QStringLiteral("zwedit"));
    auto* qxedit = form.findChild<QComboBox*>(QStringLiteral("qxedit"));
    ASSERT_TRUE(uedit && passedit && zwedit && qxedit);
    EXPECT_EQ(passedit->echoMode(), QLineEdit::Password);
    // The right box offers four rights.
    EXPECT_EQ(qxedit->count(), 4);

    form.addUser();
    QTest::keyClicks(uedit, QStringLiteral("Tom"));
    QTest::keyClicks(passedit, QStringLiteral("secret"));
    zwedit->insert(QStringLiteral("仓管")); // typed
    qxedit->setCurrentIndex(qxedit->findText(QStringLiteral("操作")));
    // setCurrentIndex does not emit activated, which QComboBox sends only for a user's choice. The
    // test emits it so the form takes the new right.
    Q_EMIT qxedit->activated(qxedit->currentIndex());
    // On success, save shows an information text and keeps Tom as the current row, with his name
    // still in the box.
    ASSERT_TRUE(form.save());
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("资料已保存!"));
    EXPECT_EQ(uedit->text(), QStringLiteral("Tom")); // the saved user stays current
    EXPECT_EQ(form.grid()->currentSourceRow(), rowOf(*form.model(), QStringLiteral("Tom")));
    EXPECT_EQ(stored(db, QStringLiteral("职务"), QStringLiteral("Tom")), QStringLiteral("仓管"));
    EXPECT_EQ(stored(db, kRight, QStringLiteral("Tom")), QStringLiteral("操作"));
    EXPECT_TRUE(CheckUser(db, QStringLiteral("Tom"), QStringLiteral("secret")).ok());

    // Back on Tom's row the box shows the mask; the last administrator is not deleted.
    const int tom = rowOf(*form.model(), QStringLiteral("Tom"));
    form.grid()->setCurrentSourceRow(tom);
    EXPECT_EQ(passedit->text(), users::passwordMask());
    form.grid()->setCurrentSourceRow(rowOf(*form.model(), QStringLiteral("Admin")));
    dialogs.clear();
    // Deleting the last administrator is refused with a message only; no question is asked.
    form.deleteCurrent();
    EXPECT_EQ(dialogs.texts(), QStringList{users::lastAdministratorText()});
    dialogs.clear();
    // Demoting Admin through the right box is refused as the right is picked, before any save. The
    // box snaps back to 管理 and the model stays clean.
    qxedit->setCurrentIndex(qxedit->findText(QStringLiteral("财务")));
    Q_EMIT qxedit->activated(qxedit->currentIndex());
    EXPECT_EQ(dialogs.texts(), QStringList{users::lastAdministratorText()});
    EXPECT_EQ(qxedit->currentText(), QStringLiteral("管理"));
    EXPECT_FALSE(form.model()->isDirty());

    // Deleting Tom asks first; closing with the deletion unsaved asks to save it.
    form.grid()->setCurrentSourceRow(rowOf(*form.model(), QStringLiteral("Tom")));
    dialogs.clear();
    // Yes to the delete question removes Tom's row in the model only.
    dialogs.answerNext(true);
    form.deleteCurrent();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("您是否真的要删除这笔用户记录吗?")});
    dialogs.clear();
    // No to the save-on-close question lets the window close without writing, so Admin and Tom
    // both remain in the table.
    dialogs.answerNext(false);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("您修改了这笔记录,要保存吗?")});
    EXPECT_EQ(userCount(db), 2); // answered No: nothing written

    // Without the right "管理" the position and right boxes and the add and delete buttons go.
    form.applyRight(QStringLiteral("财务"));
    EXPECT_TRUE(qxedit->isHidden());
    EXPECT_TRUE(form.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->isHidden());
}

TEST(EpassForm, Screenshot) {
    // Runs only when TRFP_SHOTS names a folder. It writes an image of the form with source row 1
    // current.
    const QByteArray out = qgetenv("TRFP_SHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "set TRFP_SHOTS to a folder to write screenshots";
    TempDb t;
    addUser(t.db(), QStringLiteral("会计"), QStringLiteral("财务"), storedPasswordFor(QStringLiteral("pw")));
    addUser(t.db(), QStringLiteral("仓库"), QStringLiteral("操作"));
    ScriptedDialogs dialogs;
    EpassForm form(t.db());
    form.applyRight(QStringLiteral("管理"));
    form.show();
    form.grid()->setCurrentSourceRow(1);
    form.grab().save(QDir(QString::fromLocal8Bit(out)).filePath(QStringLiteral("epassForm.png")));
}
