#pragma once

class QTabWidget;

// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn and Ctrl+PgUp move between the pages a tab widget shows:
// a page hidden from the tabs (by the operating mode, say) is never reached from the keyboard.
namespace PageTabs {
void skipHiddenPagesFromKeyboard(QTabWidget* tabs);
// The next shown and enabled page from the current one, step +1 or -1, wrapping; -1 when none.
int nextShownPage(const QTabWidget* tabs, int step);
} // namespace PageTabs
