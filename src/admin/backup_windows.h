#pragma once

#include <QDialog>

class DataSwapQueue;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class WindowHost;
struct AppContext;

// "数据备份及恢复" (sjbfForm), opened modally by "备份/恢复" of the settings window. A restore
// leaves its swap in queue; the window it was opened from (parent's window, when that is a dialog)
// is then closed too, so that the program can carry the swap out.
void openBackupAndRestore(QWidget* parent, AppContext& ctx, DataSwapQueue& queue);

// "系统初始化" of the settings window: the entry page comes to the front, the question, then the
// initialisation; the program then opens the cleared data again (through queue) and tells
// "系统已初始化！". parent's window is closed when it is a dialog.
void runSystemInitialisation(QWidget* parent, AppContext& ctx, WindowHost& host, DataSwapQueue& queue);

// sjbfForm: the way to the backup and the restore window.
class SjbfForm : public QDialog {
    Q_OBJECT
public:
    SjbfForm(AppContext& ctx, DataSwapQueue& queue, QWidget* parent = nullptr);
    void openBackup();
    void openRestore();

private:
    AppContext& m_ctx;
    DataSwapQueue& m_queue;
};

// sjbk_form: the manual backup.
class SjbkForm : public QDialog {
    Q_OBJECT
public:
    explicit SjbkForm(AppContext& ctx, QWidget* parent = nullptr);
    // The defaults, recomputed every time the window is shown.
    void prepare();
    // "备份 F2"
    void backup();
    QLineEdit* destination() const { return m_path; }

private:
    void chooseFolder();
    void showLastBackup();

    AppContext& m_ctx;
    QLineEdit* m_path;
    QLabel* m_lastTime;
    QLabel* m_lastPath;
    QProgressBar* m_bar;
};

// sjhf_form: the restore.
class SjhfForm : public QDialog {
    Q_OBJECT
public:
    SjhfForm(AppContext& ctx, DataSwapQueue& queue, QWidget* parent = nullptr);
    void prepare();
    // "恢复 F2": checks the copy, asks, and leaves the swap for the program.
    void restore();
    QLineEdit* source() const { return m_path; }

private:
    void chooseFile();

    AppContext& m_ctx;
    DataSwapQueue& m_queue;
    QLineEdit* m_path;
    QLabel* m_lastTime;
    QProgressBar* m_bar;
};
