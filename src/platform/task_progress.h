#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

// The progress window of a long task that runs on the window thread and reports as it goes: shown
// at once with a "取消" button, and application-modal, so that nothing else starts meanwhile.
// update() keeps every window answering by handling the pending events whenever a few
// milliseconds have passed since it last did.
class TaskProgress {
public:
    TaskProgress(const QString& objectName, const QString& title, const QString& text, QWidget* parent);
    ~TaskProgress();
    TaskProgress(const TaskProgress&) = delete;
    TaskProgress& operator=(const TaskProgress&) = delete;

    // Shows the text and how far the task is (done of total; total 0 shows a busy bar). Returns
    // false once the user has pressed "取消".
    bool update(const QString& text, qint64 done, qint64 total);
    bool wasCancelled() const;
    // Whether update() would show anything now: callers with a costly text ask first.
    bool due() const;
    // Hides the window, before the outcome is told.
    void finish();

private:
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_sinceEvents;
    QString m_text;
    bool m_cancelled = false;
};
