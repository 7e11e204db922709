/*
 * Drives the backup, restore and system-initialisation dialogs on top of Backup, Restore and
 * Initialisation. SjbfForm is a small menu that opens SjbkForm (backup) and SjhfForm (restore).
 * SjbkForm writes a checked copy into a dated folder and records it in bktime. SjhfForm checks
 * that no other workstation is connected, then stages or checks the source and asks for
 * confirmation. It then only queues a DataSwap; the caller runs the swap later. Once a swap is
 * pending, each dialog up the chain closes so the queue can run. The data-file progress bars count
 * 64 KiB steps, set up by startProgress or SjhfForm::restore and advanced by stepper.
 */
#include "admin/backup_windows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "admin/backup.h"
#include "admin/initialisation.h"
#include "admin/restore.h"
#include "admin/workstations.h"
#include "data/app_context.h"
#include "data/db.h"
#include "platform/clock.h"
#include "platform/data_files.h"
#include "platform/dialogs.h"
#include "platform/window_host.h"

namespace {

const QString kInfo = QStringLiteral("信息");
const QString kPrompt = QStringLiteral("提示信息");

// bk_time as shown: the stored text, a blank and the abbreviated weekday of its date.
QString lastBackupText(const QString& stored) {
    // The zero-padded form is tried first, then the form without padding on month, day and hour;
    // when neither parses, the stored text is shown as is, without a weekday.
    QDateTime at = QDateTime::fromString(stored, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    if (!at.isValid())
        at = QDateTime::fromString(stored, QStringLiteral("yyyy/M/d H:mm:ss"));
    if (!at.isValid())
        return stored;
    return stored + QLatin1Char(' ') + QLocale().toString(at.date(), QStringLiteral("ddd"));
}

// The first row by rid is the only one recordBackup keeps. A DbError yields an empty Row, so both
// forms still open when bktime can't be read.
Row lastBackup(Db& db) {
    try {
        return db.first(QStringLiteral("SELECT bk_time, bk_path FROM bktime ORDER BY rid"));
    } catch (const DbError&) {
        return {};
    }
}

// autoDefault is off so that Enter in a dialog does not press the focused button and start a
// backup or restore by accident.
QPushButton* button(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setMinimumWidth(110);
    return b;
}

// Moves the bar one step per 64 KiB copied, keeping the window painted.
std::function<void(qint64, qint64)> stepper(QProgressBar* bar) {
    // The timer is held by a shared_ptr because the returned lambda is copied into a std::function
    // and outlives this call.
    auto shown = std::make_shared<QElapsedTimer>();
    shown->start();
    return [bar, shown](qint64 done, qint64) {
        // Each step is 64 KiB, so 1 MiB copied is step 16. The value is clamped to the maximum in
        // case the file grew after the range was set.
        bar->setValue(std::min(int(done / 65536), bar->maximum()));
        // Events are processed at most every 50 ms, and user input is excluded so that no click or
        // F2 can start a second run while the copy is still going.
        if (shown->elapsed() > 50) {
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            shown->restart();
        }
    };
}

// The bar of a backup: from 0 to (size of the data file ÷ 65536) + 2, one step per 64 KiB copied,
// one for the check and one for the record; a busy bar for the server's dump, which tells no
// progress of its own.
Backup::Progress startProgress(QProgressBar* bar, Db& db, const QString& dataFolder) {
    // The server's dump reports no progress, so a 0..0 range turns the bar into a busy indicator.
    // One round of events paints it before the blocking dump starts, and no Progress is returned.
    if (!db.isSqlite()) {
        bar->setRange(0, 0);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return {};
    }
    // For example, a 10 MiB data file gives 160 + 2 = 162. The last two steps are set by
    // SjbkForm::backup after the copy returns.
    bar->setRange(0, int(QFileInfo(DataFiles::database(dataFolder)).size() / 65536) + 2);
    bar->setValue(0);
    return stepper(bar);
}

// Closes the dialog a window was opened from, so that a swap left for the program can run.
void closeCallingDialog(QWidget* parent) {
    // Only a top-level QDialog is rejected. Ending its modal loop lets control unwind back to
    // where the queued swap is run.
    if (!parent)
        return;
    if (auto* d = qobject_cast<QDialog*>(parent->window()))
        d->reject();
}

// After an initialisation: the same data opened again, so that every list, the tree and the
// number are drawn anew.
class Reload : public DataSwap {
public:
    // Both steps do nothing, so running this swap only reopens the data already in place.
    QString swapIn() override { return {}; }
    QString putBack() override { return {}; }
    QString doneMessage() const override { return QStringLiteral("系统已初始化！"); }
    QString failurePrefix() const override { return QStringLiteral("系统已初始化，但数据无法重新打开："); }
    // The clerk goes on where the initialisation put them: a new note for the root customer.
    QString pageAfter() const override { return QStringLiteral("p2"); }
};

} // namespace

// A restore confirmed inside the form leaves a swap pending, so the dialog this was called from
// closes too.
void openBackupAndRestore(QWidget* parent, AppContext& ctx, DataSwapQueue& queue) {
    SjbfForm form(ctx, queue, parent);
    Dialogs::showModal(&form);
    if (queue.pending())
        closeCallingDialog(parent);
}

void runSystemInitialisation(QWidget* parent, AppContext& ctx, WindowHost& host, DataSwapQueue& queue) {
    // The page is shown before asking. Initialisation then runs synchronously under the wait
    // cursor. On failure the error is shown and nothing is queued; on success a Reload is queued
    // and the calling dialog closes.
    host.showPage(QStringLiteral("p2"));
    if (!Dialogs::ask(kInfo, QStringLiteral("您是否确定要进行系统初始化操作，初始化后资料将被清除?"), parent))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Initialisation::Outcome out =
        Initialisation::InitialiseSystem(ctx.db, ctx.dataFolder, Clock::now());
    QApplication::restoreOverrideCursor();
    if (!out.ok()) {
        Dialogs::warn(kInfo, out.error, parent);
        return;
    }
    queue.request(std::make_unique<Reload>());
    closeCallingDialog(parent);
}

SjbfForm::SjbfForm(AppContext& ctx, DataSwapQueue& queue, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_queue(queue) {
    setObjectName(QStringLiteral("sjbfForm"));
    setWindowTitle(QStringLiteral("数据备份及恢复"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    QPushButton* backup = button(QStringLiteral("backupButton"), QStringLiteral("数据备份"), this);
    QPushButton* restore = button(QStringLiteral("restoreButton"), QStringLiteral("数据恢复"), this);
    QPushButton* close = button(QStringLiteral("closeButton"), QStringLiteral("关闭&X"), this);
    for (QPushButton* b : {backup, restore, close}) {
        b->setMinimumSize(180, 36);
        layout->addWidget(b);
    }
    connect(backup, &QPushButton::clicked, this, &SjbfForm::openBackup);
    connect(restore, &QPushButton::clicked, this, &SjbfForm::openRestore);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void SjbfForm::openBackup() {
    SjbkForm form(m_ctx, this);
    Dialogs::showModal(&form);
}

void SjbfForm::openRestore() {
    // Only a session admitting RightClass::A may open the restore form.
    if (!m_ctx.session.admits(RightClass::A)) {
        Dialogs::warn(kInfo, QStringLiteral("管理权限用户才能恢复数据!"), this);
        return;
    }
    SjhfForm form(m_ctx, m_queue, this);
    Dialogs::showModal(&form);
    // A swap queued by the restore form means this menu must close too, so that
    // openBackupAndRestore can close its caller.
    if (m_queue.pending())
        reject();
}

SjbkForm::SjbkForm(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("sjbk_form"));
    setWindowTitle(QStringLiteral("数据备份"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    auto* caption = new QLabel(QStringLiteral("数据备份保存路径:"), this);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("pathEdit"));
    m_path->setReadOnly(true);
    m_path->setMinimumWidth(380);
    caption->setBuddy(m_path);
    auto* folder = new QToolButton(this);
    folder->setObjectName(QStringLiteral("folderButton"));
    folder->setText(QStringLiteral("…"));
    folder->setAccessibleName(QStringLiteral("选择备份文件夹"));
    m_lastTime = new QLabel(QStringLiteral("上次备份时间："), this);
    m_lastTime->setObjectName(QStringLiteral("lastTimeLabel"));
    m_lastPath = new QLabel(QStringLiteral("上次保存路径："), this);
    m_lastPath->setObjectName(QStringLiteral("lastPathLabel"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setValue(0);
    QPushButton* run = button(QStringLiteral("backupButton"), QStringLiteral("备份 F2"), this);
    QPushButton* close = button(QStringLiteral("closeButton"), QStringLiteral("关闭 Esc"), this);
    grid->addWidget(caption, 0, 0, 1, 2);
    grid->addWidget(m_path, 1, 0);
    grid->addWidget(folder, 1, 1);
    grid->addWidget(m_lastTime, 2, 0, 1, 2);
    grid->addWidget(m_lastPath, 3, 0, 1, 2);
    grid->addWidget(m_bar, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addWidget(close);
    grid->addLayout(buttons, 5, 0, 1, 2);
    connect(folder, &QToolButton::clicked, this, &SjbkForm::chooseFolder);
    connect(run, &QPushButton::clicked, this, &SjbkForm::backup);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // F2 runs the same slot as the button. Esc closes the dialog through QDialog's own reject.
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(f2, &QShortcut::activated, this, &SjbkForm::backup);
    prepare();
}

void SjbkForm::prepare() {
    // The 备份路径 setting, once trimmed, replaces the data folder as the base. The result of creating
    // the folder of the day is not checked here; copyDatabaseTo reports a folder it cannot write.
    const QString second = m_ctx.settings.text(QStringLiteral("备份路径")).trimmed();
    const QString base = second.isEmpty() ? m_ctx.dataFolder : second;
    const QDate today = Clock::today();
    Backup::prepareFolderOfDay(base, today);
    m_path->setText(QDir::toNativeSeparators(Backup::folderOfDay(base, today)));
    showLastBackup();
    m_bar->setValue(0);
}

void SjbkForm::showLastBackup() {
    const Row last = lastBackup(m_ctx.db);
    m_lastTime->setText(QStringLiteral("上次备份时间：") +
                        (last.isNull(QStringLiteral("bk_time"))
                             ? QString()
                             : lastBackupText(last.text(QStringLiteral("bk_time")))));
    m_lastPath->setText(QStringLiteral("上次保存路径：") + last.text(QStringLiteral("bk_path")));
}

void SjbkForm::chooseFolder() {
    const QString folder = Dialogs::chooseFolder(QStringLiteral("数据备份保存路径"), m_path->text(), this);
    if (!folder.isEmpty())
        m_path->setText(QDir::toNativeSeparators(folder));
}

void SjbkForm::backup() {
    // The field shows native separators, so they are turned back into '/' before use.
    const QString folder = QDir::fromNativeSeparators(m_path->text().trimmed());
    if (folder.isEmpty()) {
        Dialogs::warn(kInfo, QStringLiteral("数据备份保存路径不能为空!"), this);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The bar's range is set before the copy starts. The copy runs synchronously on this thread;
    // only the stepper keeps the window painted.
    const QString problem =
        Backup::copyDatabaseTo(m_ctx.db, folder, startProgress(m_bar, m_ctx.db, m_ctx.dataFolder));
    QString recordProblem;
    if (problem.isEmpty()) {
        // One step for the finished, checked copy; the record step follows by filling the bar.
        m_bar->setValue(m_bar->value() + 1);
        try {
            Backup::recordBackup(m_ctx.db, Clock::now(), folder);
        } catch (const DbError& e) {
            // A failed record does not undo the backup; it only becomes a warning below.
            recordProblem = e.message();
        }
        // A busy 0..0 bar from a server dump becomes 0..1 here, so setting it to its maximum shows
        // it full.
        m_bar->setRange(0, std::max(m_bar->maximum(), 1));
        m_bar->setValue(m_bar->maximum());
    }
    QApplication::restoreOverrideCursor();
    if (!problem.isEmpty()) {
        // On failure the bar is emptied, and a busy range is also turned into a plain 0..1 bar.
        m_bar->setRange(0, std::max(m_bar->maximum(), 1));
        m_bar->setValue(0);
    }
    if (!problem.isEmpty()) {
        Dialogs::error(kInfo,
                       QStringLiteral("数据备份失败：%1\n%2").arg(QDir::toNativeSeparators(folder), problem),
                       this);
        return;
    }
    if (!recordProblem.isEmpty())
        Dialogs::warn(kInfo, QStringLiteral("数据已备份，但备份时间无法记录：") + recordProblem, this);
    showLastBackup();
    Dialogs::info(kInfo, QStringLiteral("数据备份完毕!"), this);
}

SjhfForm::SjhfForm(AppContext& ctx, DataSwapQueue& queue, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_queue(queue) {
    setObjectName(QStringLiteral("sjhf_form"));
    setWindowTitle(QStringLiteral("数据恢复"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    auto* caption = new QLabel(QStringLiteral("数据保存路径："), this);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("pathEdit"));
    m_path->setReadOnly(true);
    m_path->setMinimumWidth(380);
    caption->setBuddy(m_path);
    auto* file = new QToolButton(this);
    file->setObjectName(QStringLiteral("fileButton"));
    file->setText(QStringLiteral("…"));
    file->setAccessibleName(QStringLiteral("选择备份文件"));
    m_lastTime = new QLabel(QStringLiteral("上次备份时间："), this);
    m_lastTime->setObjectName(QStringLiteral("lastTimeLabel"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setValue(0);
    QPushButton* run = button(QStringLiteral("restoreButton"), QStringLiteral("恢复 F2"), this);
    QPushButton* close = button(QStringLiteral("closeButton"), QStringLiteral("关闭 Esc"), this);
    grid->addWidget(caption, 0, 0, 1, 2);
    grid->addWidget(m_path, 1, 0);
    grid->addWidget(file, 1, 1);
    grid->addWidget(m_lastTime, 2, 0, 1, 2);
    grid->addWidget(m_bar, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addWidget(close);
    grid->addLayout(buttons, 4, 0, 1, 2);
    connect(file, &QToolButton::clicked, this, &SjhfForm::chooseFile);
    connect(run, &QPushButton::clicked, this, &SjhfForm::restore);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(f2, &QShortcut::activated, this, &SjhfForm::restore);
    prepare();
}

void SjhfForm::prepare() {
    const Row last = lastBackup(m_ctx.db);
    m_lastTime->setText(QStringLiteral("上次备份时间：") +
                        (last.isNull(QStringLiteral("bk_time"))
                             ? QString()
                             : lastBackupText(last.text(QStringLiteral("bk_time")))));
    // The default source is the copy in the last recorded folder. Its file name, trfp.db or
    // trfp.dump, follows the backend of this connection.
    m_path->clear();
    if (!last.isNull(QStringLiteral("bk_path")))
        m_path->setText(last.text(QStringLiteral("bk_path")) + QDir::separator() +
                        Backup::copyName(m_ctx.db));
    m_bar->setValue(0);
}

void SjhfForm::chooseFile() {
    // The filter offers the kind of copy this backend restores, with all files as a fallback.
    const QString filter = m_ctx.db.isSqlite() ? QStringLiteral("数据文件 (*.db);;所有文件 (*)")
                                               : QStringLiteral("服务器数据备份 (*.dump);;所有文件 (*)");
    const QString file = Dialogs::openFile(QStringLiteral("数据保存路径"), filter, this);
    if (!file.isEmpty())
        m_path->setText(QDir::toNativeSeparators(file));
}

void SjhfForm::restore() {
    const QString source = QDir::fromNativeSeparators(m_path->text().trimmed());
    if (source.isEmpty()) {
        Dialogs::warn(kPrompt, QStringLiteral("数据保存路径不能为空!"), this);
        return;
    }
    Db& db = m_ctx.db;
    // Every refusal before a swap is queued uses this message, which also says the current data is
    // unchanged.
    const auto refuse = [this](const QString& why) {
        Dialogs::warn(kInfo, QStringLiteral("数据恢复失败：") + why + QStringLiteral("\n现有数据没有改变。"),
                      this);
    };
    try {
        // A restore is refused while other workstations are connected. A DbError from that check
        // is a refusal too.
        const QStringList others = Workstations::others(db, m_ctx.dataFolder);
        if (!others.isEmpty()) {
            Dialogs::warn(kInfo, Workstations::busyMessage(others), this);
            return;
        }
    } catch (const DbError& e) {
        refuse(e.message());
        return;
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString problem;
    Restore::Staged staged;
    const QString live = DataFiles::database(m_ctx.dataFolder);
    // A data file is staged as a copy beside the live database, with progress counted in 64 KiB
    // steps like a backup. A server restore only checks that the source begins as a custom-format
    // dump, and the range then becomes 0..2.
    if (db.isSqlite()) {
        m_bar->setRange(0, int(QFileInfo(source).size() / 65536) + 2);
        m_bar->setValue(0);
        staged = Restore::stageDataFile(source, live, stepper(m_bar));
        problem = staged.error;
    } else {
        m_bar->setRange(0, 0);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        problem = Restore::checkDumpFile(source);
        m_bar->setRange(0, 2);
    }
    QApplication::restoreOverrideCursor();
    // On success the bar stays one short of full until the swap is queued; on failure it drops to
    // 0.
    m_bar->setValue(problem.isEmpty() ? m_bar->maximum() - 1 : 0);
    if (!problem.isEmpty()) {
        refuse(problem);
        return;
    }
    if (!Dialogs::ask(kPrompt, QStringLiteral("您是否确定恢复备份资料吗?"), this, Dialogs::Icon::Warning)) {
        // Declining removes the staged copy. A server restore never stages a file, so nothing is
        // removed there.
        if (!staged.file.isEmpty())
            QFile::remove(staged.file);
        m_bar->setValue(0);
        return;
    }

    const QDateTime now = Clock::now();
    if (db.isSqlite()) {
        // The live data file is kept under a timed name labelled 恢复前 so that the replaced data
        // survives the swap.
        const QString kept =
            Restore::keptCopyPath(m_ctx.dataFolder, QStringLiteral("恢复前"), now, QStringLiteral("trfp.db"));
        // The swap is only queued here. The live file is replaced after the dialogs close and the
        // queue runs.
        m_queue.request(Restore::fileSwap(staged.file, live, kept));
    } else {
        // The data it replaces is first kept as a checked dump, then the copy is restored into a
        // database of its own and checked there; only then is anything switched over.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_bar->setRange(0, 0);
        QApplication::processEvents();
        std::unique_ptr<DataSwap> swap =
            Restore::prepareServerRestore(db, m_ctx.dataFolder, source, now, &problem);
        QApplication::restoreOverrideCursor();
        m_bar->setRange(0, 2);
        // A null swap means preparation failed with problem filled in, and nothing has been
        // switched over.
        if (!swap) {
            m_bar->setValue(0);
            refuse(problem);
            return;
        }
        m_queue.request(std::move(swap));
    }
    m_bar->setValue(m_bar->maximum());
    // accept lets openRestore see the pending swap and close the menu above it.
    accept();
}
