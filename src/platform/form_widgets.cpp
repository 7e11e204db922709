#include "platform/form_widgets.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace FormWidgets {

QLineEdit* lineEdit(const QString& name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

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
    QString name = text;
    name.remove(QLatin1Char('&'))
        .remove(QStringLiteral("："))
        .remove(QLatin1Char(':'))
        .remove(QLatin1Char(' '));
    buddy->setAccessibleName(name.trimmed());
    return l;
}

QString textOf(const QWidget* w) {
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    return {};
}

QWidget* scrollingBody(QWidget* owner, const QString& name) {
    auto* scroller = new QScrollArea(owner);
    scroller->setObjectName(name + QStringLiteral("scroll"));
    scroller->setFrameShape(QFrame::NoFrame);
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
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(wanted);
        return;
    }
    // Room for the window's frame and title.
    const QSize room = screen->availableGeometry().size() - QSize(16, 40);
    window->resize(wanted.boundedTo(room));
}

} // namespace FormWidgets
