/*
 * Draws a "…" button at the right edge of goods-code cells and reports a mouse release on it
 * through the pressed callback, passing the row. paint and the hit test in editorEvent both use
 * buttonRect, so what is drawn and what is clicked always match. m_shown is asked on each paint
 * and each click, so the button appears and disappears with editability without rebuilding the
 * delegate. The event filter turns a plain Enter in the editor into a commit followed by an
 * EditNextItem close, so the view moves on.
 */
#include "platform/goods_code_delegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

GoodsCodeDelegate::GoodsCodeDelegate(std::function<bool()> shown, std::function<void(int viewRow)> pressed,
                                     QObject* parent)
    : QStyledItemDelegate(parent), m_shown(std::move(shown)), m_pressed(std::move(pressed)) {}

namespace {
constexpr int kButtonWidth = 22;
} // namespace

QRect GoodsCodeDelegate::buttonRect(const QRect& cell) {
    // The button is at most 22 pixels wide and at most half the cell; a 30-pixel cell gets 15. For
    // a cell spanning x 0 to 99, the button spans 77 to 98, inset one pixel from the top and the
    // bottom.
    const int w = qMin(kButtonWidth, cell.width() / 2);
    return QRect(cell.right() - w, cell.top() + 1, w, cell.height() - 2);
}

QRect GoodsCodeDelegate::textRect(const QRect& cell) {
    QRect r = cell;
    // In the same example, the text ends at x 76, one pixel before the button.
    r.setRight(buttonRect(cell).left() - 1);
    return r;
}

int GoodsCodeDelegate::fittingWidth(const QFontMetrics& metrics) {
    // Digits, the cell's own margins on both sides, the button.
    return metrics.horizontalAdvance(QStringLiteral("0000000000000")) + 2 * 6 + kButtonWidth + 4;
}

QSize GoodsCodeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // The extra room for the button is added even while the button is hidden.
    s.setWidth(s.width() + kButtonWidth + 2);
    return s;
}

void GoodsCodeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    if (!m_shown()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell's background and focus over the whole cell, the code only left of the button, so
    // the button never covers its last digits.
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    QStyleOptionViewItem background(cell);
    background.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
    QStyleOptionViewItem text(cell);
    text.rect = textRect(option.rect);
    text.state &= ~QStyle::State_HasFocus;
    style->drawControl(QStyle::CE_ItemViewItem, &text, painter, widget);
    QStyleOptionButton b;
    b.rect = buttonRect(option.rect);
    b.text = QStringLiteral("…");
    b.state = QStyle::State_Enabled | QStyle::State_Raised;
    const QWidget* w = option.widget;
    (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_PushButton, &b, painter, w);
}

bool GoodsCodeDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    // A release, not a press, triggers pressed. The event is consumed and never reaches the base
    // class. The row is the row in the view's model.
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
        // Enter with a modifier other than the keypad one, such as Shift+Enter, goes to the base
        // filter.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // The data is committed before the editor closes, so the typed value is stored. The
            // EditNextItem hint leaves the choice of the next cell to the view.
            Q_EMIT commitData(editor);
            Q_EMIT closeEditor(editor, QAbstractItemDelegate::EditNextItem);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
