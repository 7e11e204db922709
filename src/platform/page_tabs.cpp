/*
 * Lets Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn and Ctrl+PgUp on a QTabWidget skip pages whose tabs are
 * hidden or disabled: an event filter owned by the widget turns these keys into a step of +1 or
 * -1, and nextShownPage walks from the current page in that direction with wrap-around.
 */
#include "platform/page_tabs.h"

#include <QKeyEvent>
#include <QTabWidget>

namespace PageTabs {
namespace {

class KeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* tabs = qobject_cast<QTabWidget*>(watched);
        if (!tabs)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & Qt::ControlModifier))
            return false;
        int step = 0;
        switch (key->key()) {
        case Qt::Key_Tab:
            // Shift+Tab usually arrives as Key_Backtab, handled below; this covers platforms that
            // report Key_Tab with Shift held.
            step = (key->modifiers() & Qt::ShiftModifier) ? -1 : 1;
            break;
        case Qt::Key_Backtab:
        case Qt::Key_PageUp:
            step = -1;
            break;
        case Qt::Key_PageDown:
            step = 1;
            break;
        default:
            return false;
        }
        const int next = nextShownPage(tabs, step);
        if (next >= 0)
            tabs->setCurrentIndex(next);
        // The key is consumed even when no page qualifies, so the widget's own tab switching never
        // reaches a hidden page.
        return true;
    }
};

} // namespace

int nextShownPage(const QTabWidget* tabs, int step) {
    const int count = tabs->count();
    if (count == 0)
        return -1;
    int i = tabs->currentIndex();
    for (int n = 0; n < count; ++n) {
        // The extra "+ count" keeps the result non-negative. Example: count 4, i 0, step -1 gives
        // ((-1 % 4) + 4) % 4 = 3. After count steps the walk is back on the current page, so that
        // page is returned when it is the only one shown.
        i = ((i + step) % count + count) % count;
        if (tabs->isTabVisible(i) && tabs->isTabEnabled(i))
            return i;
    }
    return -1;
}

void skipHiddenPagesFromKeyboard(QTabWidget* tabs) {
    tabs->installEventFilter(new KeyFilter(tabs));
}

} // namespace PageTabs
