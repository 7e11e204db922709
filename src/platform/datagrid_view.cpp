#include "platform/datagrid_view.h"

#include "platform/datagrid_delegate.h"

#include <QKeyEvent>

DataGridView::DataGridView(QWidget* parent) : QTableView(parent) {}

void DataGridView::setNavigation(std::function<bool()> next, std::function<bool()> previous) {
    m_next = std::move(next);
    m_previous = std::move(previous);
}

bool DataGridView::event(QEvent* event) {
    // Tab is taken here, before the widget machinery turns it into a focus change.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QTableView::event(event);
}

void DataGridView::keyPressEvent(QKeyEvent* event) {
    // While a cell is edited its editor reports these keys through closeEditor().
    if (state() == EditingState) {
        QTableView::keyPressEvent(event);
        return;
    }
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_enterMovesNext && plain && m_next) {
            m_next();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        const bool forward = event->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier);
        // Ctrl+Tab, and Tab past the last cell, leave the grid, so the keyboard is never trapped.
        const bool withinGrid = !(modifiers & (Qt::ControlModifier | Qt::AltModifier));
        bool moved = false;
        if (withinGrid && (forward ? m_next : m_previous))
            moved = forward ? m_next() : m_previous();
        if (!moved)
            QWidget::focusNextPrevChild(forward);
        event->accept();
        return;
    }
    default:
        if (m_parenMovesNext && m_next && DataGridDelegate::isParenKey(event)) {
            m_next();
            event->accept();
            return;
        }
        break;
    }
    QTableView::keyPressEvent(event);
}

void DataGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    const auto& move = hint == QAbstractItemDelegate::EditNextItem ? m_next : m_previous;
    if (move)
        move();
}
