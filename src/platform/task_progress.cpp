/*
 * Wraps an application-modal QProgressDialog for a task running on the window thread. The
 * constructor shows the dialog at once. update() changes the dialog and handles pending events
 * only after 15 ms have passed since it last did, so frequent calls stay cheap. Cancellation comes
 * either from the dialog's canceled signal or from the dialog having been deleted.
 */
#include "platform/task_progress.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>

namespace {

// How often pending events are handled: often enough that no click or repaint waits noticeably,
// seldom enough to cost the task little.
constexpr qint64 kEventIntervalMs = 15;
// The bar counts in thousandths, so that totals beyond an int fit.
constexpr int kSteps = 1000;

} // namespace

TaskProgress::TaskProgress(const QString& objectName, const QString& title, const QString& text,
                           QWidget* parent)
    : m_text(text) {
    m_dialog = new QProgressDialog(text, QStringLiteral("取消"), 0, 0, parent);
    m_dialog->setObjectName(objectName);
    m_dialog->setWindowTitle(title);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setMinimumDuration(0);
    m_dialog->setMinimumWidth(360);
    // Using the dialog as the context object drops this connection when the dialog is destroyed.
    QObject::connect(m_dialog, &QProgressDialog::canceled, m_dialog, [this] { m_cancelled = true; });
    m_dialog->show();
    // Setting the value and handling events paints the window before the task's first step.
    m_dialog->setValue(0);
    QCoreApplication::processEvents();
    m_sinceEvents.start();
}

TaskProgress::~TaskProgress() {
    delete m_dialog.data();
}

bool TaskProgress::wasCancelled() const {
    // A dialog deleted elsewhere leaves the QPointer null. That counts as cancelled, so nothing
    // touches the dialog afterwards.
    return m_cancelled || !m_dialog;
}

bool TaskProgress::due() const {
    return wasCancelled() || m_sinceEvents.elapsed() >= kEventIntervalMs;
}

bool TaskProgress::update(const QString& text, qint64 done, qint64 total) {
    if (wasCancelled())
        return false;
    if (m_sinceEvents.elapsed() < kEventIntervalMs)
        return true;
    if (text != m_text) {
        m_text = text;
        m_dialog->setLabelText(text);
    }
    if (total <= 0) {
        if (m_dialog->maximum() != 0)
            m_dialog->setRange(0, 0);
    } else {
        if (m_dialog->maximum() != kSteps)
            m_dialog->setRange(0, kSteps);
        // Progress is in thousandths: done 3 of total 4 gives 3*1000/4 = 750. Values outside
        // 0..1000 are clamped.
        m_dialog->setValue(int(std::clamp<qint64>(done * kSteps / total, 0, kSteps)));
    }
    QCoreApplication::processEvents();
    m_sinceEvents.restart();
    return !wasCancelled();
}

void TaskProgress::finish() {
    if (m_dialog)
        m_dialog->hide();
}
