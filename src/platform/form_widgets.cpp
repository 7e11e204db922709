/*
 * Builds the small widgets every form shares and gives them their object and accessible names. The
 * functions are independent of each other. datePicker links a calendar, hosted in a drop-down
 * menu, to a line edit through two signal connections, and labelFor derives the buddy's
 * screen-reader name from its caption.
 */
#include "platform/form_widgets.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "platform/clock.h"
#include "platform/short_date.h"

namespace FormWidgets {

QLineEdit* lineEdit(const QString& name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// With NoInsert, typed text stays only as the current text and never becomes a new item.
QComboBox* pickList(const QString& name, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMinimumWidth(110);
    return c;
}

QLabel* labelFor(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    // For example, "&Customer :" becomes "Customer". trimmed then drops any remaining whitespace,
    // such as tabs, from both ends.
    QString name = text;
    name.remove(QLatin1Char('&'))
        .remove(QStringLiteral("："))
        .remove(QLatin1Char(':'))
        .remove(QLatin1Char(' '));
    buddy->setAccessibleName(name.trimmed());
    return l;
}

QToolButton* datePicker(const QString& name, const QString& accessibleName, QLineEdit* target, int daysBack) {
    // The button is owned by the box's parent, the menu by the button, and the calendar and action
    // by the menu, so all of them are deleted with that parent.
    auto* button = new QToolButton(target->parentWidget());
    button->setObjectName(name);
    button->setAccessibleName(accessibleName);
    button->setArrowType(Qt::DownArrow);
    button->setPopupMode(QToolButton::InstantPopup);
    // Hides the menu indicator, since the arrow is already drawn.
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(button);
    auto* calendar = new QCalendarWidget(menu);
    calendar->setObjectName(name + QStringLiteral("_calendar"));
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(calendar);
    menu->addAction(action);
    button->setMenu(menu);
    // Runs before each popup, so the calendar follows the box's current text. Empty or unparsable
    // text selects today minus daysBack; with a daysBack of 30, that is thirty days ago.
    QObject::connect(menu, &QMenu::aboutToShow, calendar, [calendar, target, daysBack] {
        calendar->setSelectedDate(
            ShortDate::parse(target->text()).value_or(Clock::today().addDays(-daysBack)));
    });
    // target is the context object, so the connection ends when the box is destroyed.
    QObject::connect(calendar, &QCalendarWidget::clicked, target, [menu, target](const QDate& d) {
        menu->close();
        target->setText(ShortDate::text(d));
    });
    return button;
}

QString textOf(const QWidget* w) {
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    return {};
}

// owner must not have a layout yet, because Qt refuses to install the new one on a widget that
// already has one.
QWidget* scrollingBody(QWidget* owner, const QString& name) {
    auto* scroller = new QScrollArea(owner);
    scroller->setObjectName(name + QStringLiteral("scroll"));
    scroller->setFrameShape(QFrame::NoFrame);
    // The body stretches to fill the viewport, and scroll bars appear only when its minimum size
    // exceeds the viewport.
    scroller->setWidgetResizable(true);
    auto* body = new QWidget(scroller);
    body->setObjectName(name);
    scroller->setWidget(body);
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroller);
    return body;
}

void resizeWithinScreen(QWidget* window, const QSize& wanted) {
    // With no screen at all, wanted is applied unchanged.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(wanted);
        return;
    }
    // Room for the window's frame and title.
    const QSize room = screen->availableGeometry().size() - QSize(16, 40);
    // Each dimension is bounded on its own. For example, a wanted 1200×900 on a 1366×728 available
    // area gives room 1350×688, and the window becomes 1200×688.
    window->resize(wanted.boundedTo(room));
}

} // namespace FormWidgets
