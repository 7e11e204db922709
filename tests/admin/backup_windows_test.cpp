/*
 * Drives the backup window, the backup/restore menu and the restore window (SjbkForm, SjbfForm,
 * SjhfForm) against a temporary database, with the clock fixed at kNow and every message box, file
 * choice and modal dialog answered by ScriptedDialogs. Each test checks what a window shows, which
 * files it writes and what it records in bktime. The right of the logged-in user can be changed
 * mid-test with loginWithRight, and the forms see it on their next check. A confirmed restore
 * never replaces the database here; it only leaves a pending swap in the DataSwapQueue shared with
 * the forms.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "admin/backup.h"
#include "admin/backup_windows.h"
#include "admin/restore.h"
#include "data/app_context.h"
#include "platform/clock.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

namespace {

// The fixed instant every test runs at. Folder names, the recorded backup time and the labels all
// derive from it, so the expected texts below can be written out in full.
const QDateTime kNow(QDate(2026, 12, 12), QTime(14, 5, 6));

class BackupWindows : public ::testing::Test {
protected:
    // The clock is fixed before the settings load and before any form is built, so everything a
    // form reads at construction already sees kNow.
    void SetUp() override {
        Clock::setFixed(kNow);
        ctx.settings.load(t.db());
        loginWithRight(QStringLiteral("管理"));
    }
    // Clears the fixed clock so that suites run later see the real time.
    void TearDown() override { Clock::clearFixed(); }
    // Writes the right into every row of usertable, then reloads the session user from the first
    // row, so the session always carries the right just written.
    void loginWithRight(const QString& right) {
        t.db().exec(QStringLiteral("UPDATE usertable SET 权限 = :r"), {{QStringLiteral("r"), right}});
        ctx.session.userName = QStringLiteral("Admin");
        ctx.session.user = t.db().first(QStringLiteral("SELECT * FROM usertable"));
    }
    // The last backup time as stored in bktime, read as text so it can be compared with the
    // slash-separated form the backup writes.
    QString bkTime() { return t.db().scalar(QStringLiteral("SELECT bk_time FROM bktime")).toString(); }
    void grab(QWidget& w, const QString& name) {
        // Screenshots only when TRFP_SHOTS names a folder for them.
        const QString out = qEnvironmentVariable("TRFP_SHOTS");
        if (out.isEmpty())
            return;
        // Showing the widget and processing events first lets its layout settle before the picture
        // is taken; the output folder is created on demand.
        w.show();
        QApplication::processEvents();
        QDir().mkpath(out);
        w.grab().save(QDir(out).filePath(name + QStringLiteral(".png")));
    }

    // Declaration order matters: t is constructed before ctx, which takes its database and folder
    // from it.
    TempDb t;
    AppContext ctx{t.db(), t.folder()};
    // Answers the forms' dialogs from a script and keeps the texts and captions of every message
    // shown.
    ScriptedDialogs dialogs;
    DataSwapQueue queue;
};

} // namespace

// A second folder set under the 备份路径 setting becomes the root, and the day's folder under it is
// shown read-only in native separators.
TEST_F(BackupWindows, ManualBackupGoesUnderTheSecondFolderAndRecordsTheTime) {
    QTemporaryDir second;
    ctx.settings.setValue(QStringLiteral("备份路径"), second.path());
    SjbkForm form(ctx);
    const QString day = QDir::toNativeSeparators(Backup::folderOfDay(second.path(), kNow.date()));
    EXPECT_EQ(form.destination()->text(), day);
    EXPECT_TRUE(form.destination()->isReadOnly());

    // Measured before the backup so the bar's step count can be predicted: a 200,000-byte file
    // gives 200000 / 65536 = 3 copy steps, plus 2, so a maximum of 5.
    const qint64 size = QFileInfo(t.path()).size();
    form.backup();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据备份完毕!"));
    // The bar ran through one step per 64 KiB copied, then the check and the record.
    const QProgressBar* bar = form.findChild<QProgressBar*>(QStringLiteral("progressBar"));
    EXPECT_EQ(bar->value(), bar->maximum());
    // The byte-based step count applies only when the database is a local file.
    if (!TempDb::onServer()) {
        EXPECT_EQ(bar->maximum(), int(size / 65536) + 2);
    }
    EXPECT_TRUE(QFile::exists(QDir(QDir::fromNativeSeparators(day)).filePath(Backup::copyName(t.db()))));
    EXPECT_EQ(bkTime(), QStringLiteral("2026/12/12 14:05:06"));
    const QString shown = form.findChild<QLabel*>(QStringLiteral("lastTimeLabel"))->text();
    // Only the prefix is compared because the label carries more text after the time.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("上次备份时间：2026/12/12 14:05:06 ")))
        << shown.toStdString();
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lastPathLabel"))->text(),
              QStringLiteral("上次保存路径：") + day);
    grab(form, QStringLiteral("sjbk_form"));
}

// A first successful backup sets the record. The clock then moves a minute, so a record wrongly
// written by the failed attempt would show a different time.
TEST_F(BackupWindows, AFailedBackupIsToldAndLeavesTheRecordAlone) {
    SjbkForm form(ctx);
    form.backup();
    ASSERT_EQ(bkTime(), QStringLiteral("2026/12/12 14:05:06"));
    Clock::setFixed(kNow.addSecs(60));
    // A file where the folder should be: nothing can be written there.
    QTemporaryDir d;
    const QString blocked = QDir(d.path()).filePath(QStringLiteral("占用"));
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The next folder choice returns the blocked path, and clicking folderButton applies it as the
    // destination.
    dialogs.chooseNext(blocked);
    QTest::mouseClick(form.findChild<QAbstractButton*>(QStringLiteral("folderButton")), Qt::LeftButton);
    // Earlier messages are dropped so that only what the failed backup says is checked.
    dialogs.clear();
    form.backup();
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("数据备份失败")))
        << dialogs.lastText().toStdString();
    EXPECT_FALSE(dialogs.texts().contains(QStringLiteral("数据备份完毕!")));
    EXPECT_EQ(bkTime(), QStringLiteral("2026/12/12 14:05:06"));
}

// Each modal dialog's objectName is collected and the dialog is rejected at once, so opening a
// window has no further effect.
TEST_F(BackupWindows, OnlyTheAdministratorOpensTheRestore) {
    SjbfForm form(ctx, queue);
    QStringList opened;
    dialogs.onModal([&](QDialog* d) {
        opened << d->objectName();
        return int(QDialog::Rejected);
    });
    form.findChild<QPushButton*>(QStringLiteral("restoreButton"))->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("sjhf_form")});
    EXPECT_FALSE(dialogs.texts().contains(QStringLiteral("管理权限用户才能恢复数据!")));

    opened.clear();
    // With the right 财务, the restore is refused with a 信息 box and opens nothing, while the backup
    // window still opens.
    loginWithRight(QStringLiteral("财务"));
    form.findChild<QPushButton*>(QStringLiteral("restoreButton"))->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("管理权限用户才能恢复数据!"));
    EXPECT_EQ(dialogs.messages().last().caption, QStringLiteral("信息"));
    form.findChild<QPushButton*>(QStringLiteral("backupButton"))->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("sjbk_form")});
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("closeButton"))->text(), QStringLiteral("关闭&X"));
    grab(form, QStringLiteral("sjbfForm"));
}

TEST_F(BackupWindows, TheRestoreChecksAsksAndLeavesTheSwapForTheProgram) {
    // Without a backup the source is empty and asked for.
    SjhfForm empty(ctx, queue);
    EXPECT_EQ(empty.source()->text(), QString());
    empty.show();
    QApplication::setActiveWindow(&empty);
    // F2 starts the restore from the keyboard; with an empty source it stops at the prompt for a
    // path.
    QTest::keyClick(&empty, Qt::Key_F2);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据保存路径不能为空!"));
    EXPECT_EQ(dialogs.messages().last().caption, QStringLiteral("提示信息"));
    QTest::keyClick(&empty, Qt::Key_Escape);
    EXPECT_FALSE(empty.isVisible());

    // The last backup is proposed.
    SjbkForm backup(ctx);
    // With no second folder set, the backup goes under the day's folder in t.folder(), and the
    // restore window built afterwards proposes that copy.
    backup.backup();
    SjhfForm form(ctx, queue);
    const QString copy =
        QDir(Backup::folderOfDay(t.folder(), kNow.date())).filePath(Backup::copyName(t.db()));
    EXPECT_EQ(QDir::fromNativeSeparators(form.source()->text()), copy);
    grab(form, QStringLiteral("sjhf_form"));

    // A file that is no copy of ours is refused before anything is asked.
    QTemporaryDir d;
    const QString junk =
        QDir(d.path()).filePath(TempDb::onServer() ? QStringLiteral("x.dump") : QStringLiteral("x.db"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("junk");
    f.close();
    dialogs.chooseNext(junk);
    QTest::mouseClick(form.findChild<QAbstractButton*>(QStringLiteral("fileButton")), Qt::LeftButton);
    dialogs.clear();
    form.restore();
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("数据恢复失败")))
        << dialogs.lastText().toStdString();
    // A refused file queues no swap.
    EXPECT_FALSE(queue.pending());

    // The good copy: answered No, nothing happens; answered Yes, the swap waits in the queue.
    dialogs.chooseNext(copy);
    QTest::mouseClick(form.findChild<QAbstractButton*>(QStringLiteral("fileButton")), Qt::LeftButton);
    dialogs.clear();
    form.restore();
    // The scripted default answers No to the confirmation, so the first restore only asks.
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("您是否确定恢复备份资料吗?"));
    EXPECT_FALSE(queue.pending());
    dialogs.answerNext(true);
    form.restore();
    // After Yes, the swap is queued and the dialog is accepted. No completion message is shown
    // because the swap itself happens later.
    EXPECT_TRUE(queue.pending());
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_FALSE(dialogs.texts().contains(QStringLiteral("数据恢复完毕!")));
}
