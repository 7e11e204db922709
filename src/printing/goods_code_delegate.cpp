/*
 * Draws a small "…" button at the right end of a cell, turns a click on it into a call back to the
 * owner, and makes Return or Enter in the cell's editor commit and move to the next cell. Both
 * callbacks come from the constructor: shown is asked on every paint and click whether the button
 * exists, and pressed receives the row of the clicked index.
 */
#include "printing/goods_code_delegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

GoodsCodeDelegate::GoodsCodeDelegate(std::function<bool()> shown, std::function<void(int viewRow)> pressed,
                                     QObject* parent)
    : QStyledItemDelegate(parent), m_shown(std::move(shown)), m_pressed(std::move(pressed)) {}

// A cell 30 pixels wide gets a 15-pixel button, one 100 wide gets 22; the button is inset one
// pixel at top and bottom.
QRect GoodsCodeDelegate::buttonRect(const QRect& cell) {
    const int w = qMin(22, cell.width() / 2);
    return QRect(cell.right() - w, cell.top() + 1, w, cell.height() - 2);
}

void GoodsCodeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    // The cell is painted first, so the button lies on top of its text.
    if (!m_shown())
        return;
    QStyleOptionButton b;
    b.rect = buttonRect(option.rect);
    b.text = QStringLiteral("…");
    b.state = QStyle::State_Enabled | QStyle::State_Raised;
    const QWidget* w = option.widget;
    (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_PushButton, &b, painter, w);
}

bool GoodsCodeDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    // Only a release inside the button is taken; every other event, presses included, goes to the
    // normal delegate handling.
    if (m_shown() && event->type() == QEvent::MouseButtonRelease &&
        buttonRect(option.rect).contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        m_pressed(index.row());
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool GoodsCodeDelegate::eventFilter(QObject* watched, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(watched);
    if (editor && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            Q_EMIT commitData(editor);
            // The data is committed first, then EditNextItem moves editing on to the next cell.
            Q_EMIT closeEditor(editor, QAbstractItemDelegate::EditNextItem);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
