#pragma once

#include <QTableView>

#include <functional>

// The table inside a DataGrid, and where its keys lead. Enter, Tab and (when enabled) "(" move
// to the next visible column in the user's column order and then to the first column of the
// next row, both while a cell is edited and while it is not; Shift+Tab moves back. Past the
// last cell the grid is asked (it may append a row); Tab that cannot move leaves the grid.
class DataGridView : public QTableView {
    Q_OBJECT

public:
    explicit DataGridView(QWidget* parent = nullptr);

    // Called past the last cell; returns whether the cursor moved (into a new row).
    void setAtLastCell(std::function<bool()> atLastCell) { m_atLastCell = std::move(atLastCell); }
    void setEnterMovesNext(bool on) { m_enterMovesNext = on; }
    void setParenMovesNext(bool on) { m_parenMovesNext = on; }
    void setSkipReadOnlyColumns(bool on) { m_skipReadOnly = on; }

    bool moveToNextCell();
    bool moveToPreviousCell();
    // The first (or last) column of a row the cursor may go to, in visual order; -1 if none.
    int firstColumn(int row, bool fromEnd) const;
    void setCurrentCell(int row, int column);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    bool mayEnter(int row, int column) const;

    std::function<bool()> m_atLastCell;
    bool m_enterMovesNext = true;
    bool m_parenMovesNext = false;
    bool m_skipReadOnly = false;
};
