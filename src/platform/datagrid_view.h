#pragma once

#include <QTableView>

#include <functional>

// The table inside a DataGrid. It turns Enter, Tab, Shift+Tab and (when enabled) "(" into moves
// to the next or previous cell, both while a cell is being edited and while it is not; where to
// move is the grid's business, asked through the two functions.
class DataGridView : public QTableView {
    Q_OBJECT

public:
    explicit DataGridView(QWidget* parent = nullptr);

    // Each returns whether the current cell moved.
    void setNavigation(std::function<bool()> next, std::function<bool()> previous);
    void setEnterMovesNext(bool on) { m_enterMovesNext = on; }
    void setParenMovesNext(bool on) { m_parenMovesNext = on; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    std::function<bool()> m_next;
    std::function<bool()> m_previous;
    bool m_enterMovesNext = true;
    bool m_parenMovesNext = false;
};
