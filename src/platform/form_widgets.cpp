#include "platform/form_widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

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
    name.remove(QLatin1Char('&')).remove(QStringLiteral("：")).remove(QLatin1Char(':')).remove(QLatin1Char(' '));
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

} // namespace FormWidgets
