/*
 * A table view whose Enter, Tab and, optionally, a parenthesis key step to the next cell that may
 * be entered, in the columns' visual order. mayEnter decides which cells count: never hidden ones,
 * and with m_skipReadOnly only editable ones. Past the last column the move wraps to the next row,
 * fetches more rows when the loaded ones run out, and finally asks m_atLastCell. Editors ending
 * with a next or previous hint go through the same moves via closeEditor.
 */
#include "platform/datagrid_view.h"

#include "platform/datagrid_delegate.h"

#include <QHeaderView>
#include <QKeyEvent>

DataGridView::DataGridView(QWidget* parent) : QTableView(parent) {}

bool DataGridView::mayEnter(int row, int column) const {
    if (horizontalHeader()->isSectionHidden(column))
        return false;
    return !m_skipReadOnly || (model()->index(row, column).flags() & Qt::ItemIsEditable);
}

// Walks visual positions, so columns the user has moved are visited in their shown order; fromEnd
// gives the last enterable column. Returns -1 when none.
int DataGridView::firstColumn(int row, bool fromEnd) const {
    const QHeaderView* h = horizontalHeader();
    const int count = h->count();
    for (int i = 0; i < count; ++i) {
        const int logical = h->logicalIndex(fromEnd ? count - 1 - i : i);
        if (mayEnter(row, logical))
            return logical;
    }
    return -1;
}

void DataGridView::setCurrentCell(int row, int column) {
    const QModelIndex index = model() ? model()->index(row, column) : QModelIndex();
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    scrollTo(index);
}

bool DataGridView::moveToNextCell() {
    if (!model())
        return false;
    const QModelIndex current = currentIndex();
    const QHeaderView* h = horizontalHeader();
    if (current.isValid()) {
        for (int v = h->visualIndex(current.column()) + 1; v < h->count(); ++v) {
            if (mayEnter(current.row(), h->logicalIndex(v))) {
                setCurrentCell(current.row(), h->logicalIndex(v));
                return true;
            }
        }
    }
    const int nextRow = current.isValid() ? current.row() + 1 : 0;
    // At the end of the loaded rows one fetch is tried, so a query model that holds rows back does
    // not end the walk early.
    if (nextRow >= model()->rowCount() && model()->canFetchMore({}))
        model()->fetchMore({});
    if (nextRow < model()->rowCount()) {
        const int column = firstColumn(nextRow, false);
        // A next row with no enterable column stops the walk rather than skipping to later rows.
        if (column < 0)
            return false;
        setCurrentCell(nextRow, column);
        return true;
    }
    // With no further row the callback decides; without one the move fails and Tab leaves the
    // grid.
    return m_atLastCell && m_atLastCell();
}

bool DataGridView::moveToPreviousCell() {
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return false;
    const QHeaderView* h = horizontalHeader();
    for (int v = h->visualIndex(current.column()) - 1; v >= 0; --v) {
        if (mayEnter(current.row(), h->logicalIndex(v))) {
            setCurrentCell(current.row(), h->logicalIndex(v));
            return true;
        }
    }
    // Backward from a row's first enterable cell goes to the last enterable cell of the row above,
    // and fails on row 0.
    const int column = current.row() > 0 ? firstColumn(current.row() - 1, true) : -1;
    if (column < 0)
        return false;
    setCurrentCell(current.row() - 1, column);
    return true;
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
    // The keypad flag is masked off so the keypad's Enter counts as a plain key.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_enterMovesNext && plain) {
            moveToNextCell();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        const bool forward = event->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier);
        // Ctrl+Tab, and Tab past the last cell, leave the grid, so the keyboard is never trapped.
        const bool withinGrid = !(modifiers & (Qt::ControlModifier | Qt::AltModifier));
        const bool moved = withinGrid && (forward ? moveToNextCell() : moveToPreviousCell());
        if (!moved)
            QWidget::focusNextPrevChild(forward);
        event->accept();
        return;
    }
    default:
        if (m_parenMovesNext && DataGridDelegate::isParenKey(event)) {
            moveToNextCell();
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
    // The base view gets NoHint so it does not move the cursor itself; the move then follows this
    // view's rules, visual order and skipped columns included.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (hint == QAbstractItemDelegate::EditNextItem)
        moveToNextCell();
    else
        moveToPreviousCell();
}
