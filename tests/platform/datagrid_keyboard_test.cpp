/*
 * Drives a DataGrid over a small QStandardItemModel by keyboard and checks where the current cell
 * lands, what an open editor commits and when a row is appended. The GridKeys fixture builds,
 * shows and focuses the grid for each test, so key clicks sent to grid.view() reach the grid's own
 * key handling, and editor() finds an open editor among the visible direct children of the
 * viewport. Later tests bind a DataGrid to a QSqlTableModel and to a QSqlQueryModel over a
 * MemoryDb, and one table checks DataGridDelegate::parseNumber on its own.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QStandardItemModel>
#include <functional>

#include "datagrid_fixture.h"
#include "platform/datagrid_delegate.h"

using namespace gridtest;

namespace {

// Three document lines: 编号 read-only, 规格 hidden, 数量 and 单价 numbers.
class GridKeys : public ::testing::Test {
protected:
    // Columns are declared in the source's order, so each grid column starts in the same logical
    // position as its source column; because 规格 is hidden, a move from 名称 goes straight to 数量.
    void SetUp() override {
        model.setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("名称"),
                                         QStringLiteral("规格"), QStringLiteral("数量"),
                                         QStringLiteral("单价")});
        // Each row gets id r+1, a name 商品1 to 商品3, 数量 1.0 and 单价 2.5, while 规格 stays empty.
        for (int r = 0; r < 3; ++r) {
            model.setData(model.index(r, 0), r + 1);
            model.setData(model.index(r, 1), QStringLiteral("商品%1").arg(r + 1));
            model.setData(model.index(r, 3), 1.0);
            model.setData(model.index(r, 4), 2.5);
        }
        DataGridColumn id = column(QStringLiteral("编号"), {}, 60);
        id.readOnly = true;
        DataGridColumn gg = column(QStringLiteral("规格"), {}, 60);
        gg.visible = false;
        grid.setObjectName(QStringLiteral("hgrid"));
        grid.setColumns({id, column(QStringLiteral("名称"), {}, 100), gg,
                         column(QStringLiteral("数量"), {}, 60), column(QStringLiteral("单价"), {}, 60)});
        grid.setSourceModel(&model);
        grid.resize(500, 250);
        grid.show();
        // Header geometry and key handling need a real exposed window, and an ASSERT in SetUp
        // stops the test body from running if the window never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        // Focus on the view makes key clicks sent to it behave like the user's typing.
        grid.view()->setFocus();
    }

    // Qt::Key_unknown marks the '(' entry of the key tables and is sent as a character click
    // carrying that text, while every other key goes as its key code.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        if (key == Qt::Key_unknown)
            QTest::keyClick(grid.view(), '(', modifiers);
        else
            QTest::keyClick(grid.view(), key, modifiers);
    }

    // The open editor, if any.
    QWidget* editor() const {
        // Only visible direct children of the viewport count, so a hidden child is reported as no
        // editor.
        for (QWidget* w : grid.view()->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                return w;
        return nullptr;
    }

    // Three rows by five columns, matching the five headers set in SetUp.
    QStandardItemModel model{3, 5};
    DataGrid grid;
};

// Each key starts from 0:编号, and four presses visit 名称, then 数量 past the hidden 规格, then 单价, and
// the fourth wraps to the first visible column of row 1. None of them may leave an editor open.
TEST_F(GridKeys, EnterTabAndParenMoveAcrossVisibleColumnsAndOnToTheNextRow) {
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Tab", Qt::Key_Tab, Qt::NoModifier},
        {"(", Qt::Key_unknown, Qt::NoModifier}, // typed as the character below
    };
    // Without this switch '(' is typed into the cell instead of moving, as
    // ParenTypesIntoTheCellUnlessItMoves shows.
    grid.setParenMovesNext(true);
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        grid.setCurrentCell(0, QStringLiteral("编号"));
        QStringList visited;
        for (int i = 0; i < 4; ++i) {
            press(k.key, k.modifiers);
            visited << currentCell(grid);
        }
        EXPECT_EQ(visited, (QStringList{QStringLiteral("0:名称"), QStringLiteral("0:数量"),
                                        QStringLiteral("0:单价"), QStringLiteral("1:编号")}));
        EXPECT_EQ(editor(), nullptr);

        // The last cell of the last row stays put when no row may be added.
        grid.setCurrentCell(2, QStringLiteral("单价"));
        // Appending is never switched on in this test, so the model must keep its three rows.
        press(k.key, k.modifiers);
        EXPECT_EQ(currentCell(grid), QStringLiteral("2:单价"));
        EXPECT_EQ(model.rowCount(), 3);
    }
}

// Moves follow the visual order the user made rather than the source order, and with skipping on
// the read-only 编号 is passed over.
TEST_F(GridKeys, MovesFollowTheUsersColumnOrderAndCanSkipReadOnlyColumns) {
    // moveSection takes visual indices, and visualIndex(4) finds where logical column 单价 sits,
    // giving the visual order 编号, 单价, 名称, 规格 (hidden), 数量.
    header(grid)->moveSection(header(grid)->visualIndex(4), 1); // 单价 dragged next to 编号
    grid.setSkipReadOnlyColumns(true);
    grid.setCurrentCell(0, QStringLiteral("单价"));
    QStringList visited;
    // From 0:单价 the presses reach 名称, then 数量, then row 1 starts at 单价 because the read-only 编号 is
    // skipped.
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Return);
        visited << currentCell(grid);
    }
    EXPECT_EQ(visited,
              (QStringList{QStringLiteral("0:名称"), QStringLiteral("0:数量"), QStringLiteral("1:单价")}));

    // Shift+Tab walks back the same way.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(currentCell(grid), QStringLiteral("0:数量"));
    // With skipping off, Backtab from the first visual cell of row 1 goes to the last visible
    // visual cell of row 0, which is 数量 after the move.
    grid.setSkipReadOnlyColumns(false);
    grid.setCurrentCell(1, QStringLiteral("编号"));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(currentCell(grid), QStringLiteral("0:数量"));
}

TEST_F(GridKeys, EnterWhileEditingCommitsTheEditAndMovesOn) {
    grid.setCurrentCell(0, QStringLiteral("数量"));
    // The opening key is kept as the editor's first character, so '1' followed by "2.5" reads as
    // 12.5.
    QTest::keyClick(grid.view(), '1'); // the first key opens the editor and goes into it
    QWidget* edit = editor();
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(qobject_cast<QLineEdit*>(edit), nullptr); // a number column: no spin box
    QTest::keyClicks(edit, QStringLiteral("2.5"));
    // Return writes the parsed number to the source and moves one visible column on, to 单价.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(model.index(0, 3).data(Qt::EditRole), QVariant(12.5));
    EXPECT_EQ(currentCell(grid), QStringLiteral("0:单价"));
    EXPECT_EQ(editor(), nullptr);

    // Tab does the same; text that is no number leaves the cell as it was.
    QTest::keyClicks(grid.view(), QStringLiteral("x"));
    ASSERT_NE(editor(), nullptr);
    // Tab commits, but "x" does not parse, so 单价 keeps 2.5. The move from the last visible column
    // of row 0 wraps to 1:编号.
    QTest::keyClick(editor(), Qt::Key_Tab);
    EXPECT_EQ(model.index(0, 4).data(Qt::EditRole), QVariant(2.5));
    EXPECT_EQ(currentCell(grid), QStringLiteral("1:编号"));

    // With Enter moving switched off, Enter only commits.
    grid.setEnterMovesNext(false);
    grid.setCurrentCell(1, QStringLiteral("名称"));
    // The first typed character opens the editor, as '1' did above, and later characters go to the
    // editor itself.
    type(grid.view(), QStringLiteral("新"));
    ASSERT_NE(editor(), nullptr);
    type(editor(), QStringLiteral("名称"));
    QTest::keyClick(editor(), Qt::Key_Return);
    // QTRY_COMPARE keeps processing events while it polls, so a commit that reaches the model
    // after the key click still counts.
    QTRY_COMPARE(model.index(1, 1).data().toString(), QStringLiteral("新名称"));
    EXPECT_EQ(currentCell(grid), QStringLiteral("1:名称"));
}

TEST_F(GridKeys, ParenTypesIntoTheCellUnlessItMoves) {
    grid.setCurrentCell(0, QStringLiteral("名称"));
    // By default '(' is plain text, so it opens the editor and becomes the cell's content.
    QTest::keyClick(grid.view(), '(');
    ASSERT_NE(editor(), nullptr);
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("("));

    grid.setParenMovesNext(true);
    grid.setCurrentCell(1, QStringLiteral("名称"));
    // 'M' and '8' go into the editor. The '(' then commits "M8" without the bracket and moves past
    // the hidden 规格 to 数量.
    QTest::keyClick(grid.view(), 'M');
    ASSERT_NE(editor(), nullptr);
    QTest::keyClick(editor(), '8');
    QTest::keyClick(editor(), '(');
    EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("M8"));
    EXPECT_EQ(currentCell(grid), QStringLiteral("1:数量"));
}

// A pick list gives the column an editable QComboBox editor that holds the list and starts on the
// cell's current text.
TEST_F(GridKeys, APickListEditsThroughAnEditableDropDown) {
    grid.setColumnPickList(QStringLiteral("名称"),
                           {QStringLiteral("螺丝"), QStringLiteral("螺母"), QStringLiteral("垫片")});
    grid.setCurrentCell(0, QStringLiteral("名称"));
    // F2 opens the editor without typing, so the combo shows 商品1 unchanged.
    press(Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(editor());
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("商品1"));
    // Index 2 is 垫片. Return commits it and moves to the next visible column.
    combo->setCurrentIndex(2);
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("垫片"));
    EXPECT_EQ(currentCell(grid), QStringLiteral("0:数量"));

    // Free text is allowed as well.
    grid.setCurrentCell(1, QStringLiteral("名称"));
    press(Qt::Key_F2);
    combo = qobject_cast<QComboBox*>(editor());
    ASSERT_NE(combo, nullptr);
    // Text that is not among the items is committed as it stands.
    combo->setEditText(QStringLiteral("弹簧"));
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("弹簧"));
}

// With appending on, Return on the last visible cell of the last row inserts source row 3, reports
// 3 through rowAppended, and puts the cursor on the row's first visible column.
TEST_F(GridKeys, TheLastCellAppendsARowWhenAsked) {
    grid.setAppendOnLastRow(true);
    QSignalSpy appended(&grid, &DataGrid::rowAppended);
    grid.setCurrentCell(2, QStringLiteral("单价"));
    press(Qt::Key_Return);
    EXPECT_EQ(model.rowCount(), 4);
    ASSERT_EQ(appended.size(), 1);
    EXPECT_EQ(appended[0][0].toInt(), 3);
    EXPECT_EQ(currentCell(grid), QStringLiteral("3:编号"));

    // Sorted by name, the new empty line sorts first; the next one is still added at the end,
    // below the line being left, and the cursor goes into it.
    grid.setSort(QStringLiteral("名称"), Qt::AscendingOrder);
    // Source row 3 has an empty 名称 and so sits at view row 0, which pushes source rows 0 to 2 down
    // to view rows 1 to 3.
    ASSERT_EQ(grid.sourceRowOfViewRow(0), 3);
    grid.setCurrentCell(2, QStringLiteral("单价"));
    ASSERT_EQ(grid.view()->currentIndex().row(), 3);
    // Tab on the last cell appends as well, and the new source row 4 is expected at view row 4, at
    // the bottom and not sorted in.
    press(Qt::Key_Tab);
    EXPECT_EQ(grid.currentSourceRow(), 4);
    EXPECT_EQ(grid.view()->currentIndex().row(), 4);

    // A read-only grid never appends.
    grid.setReadOnly(true);
    grid.setCurrentCell(4, QStringLiteral("单价"));
    // Read-only blocks the append even though appending is still on, so the model stays at five
    // rows.
    press(Qt::Key_Return);
    EXPECT_EQ(model.rowCount(), 5);
}

// Over a QSqlTableModel with manual submit, appended rows and edits stay pending in the model
// until submitAll, so the result is read back through a separate query.
TEST(DataGridAppend, AppendsToATableModelAndNotToAQuery) {
    MemoryDb db;
    db.exec(QStringLiteral("CREATE TABLE 明细 (编号 INTEGER PRIMARY KEY, 名称 TEXT, 数量 REAL)"));
    db.exec(QStringLiteral("INSERT INTO 明细 (名称, 数量) VALUES ('螺丝', 1)"));

    QSqlTableModel table(nullptr, db.db());
    table.setTable(QStringLiteral("明细"));
    table.setEditStrategy(QSqlTableModel::OnManualSubmit);
    ASSERT_TRUE(table.select());
    DataGrid grid(QStringLiteral("hgrid"));
    grid.setColumns({column(QStringLiteral("名称"), {}, 100), column(QStringLiteral("数量"), {}, 60)});
    grid.setSourceModel(&table);
    grid.setAppendOnLastRow(true);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // The handler runs on each rowAppended, so every appended row gets 数量 0.0 before anything is
    // typed into it.
    QObject::connect(&grid, &DataGrid::rowAppended, &grid, [&](int row) {
        grid.setValue(row, QStringLiteral("数量"), 0.0); // a window fills in its defaults
    });

    grid.setCurrentCell(0, QStringLiteral("数量"));
    // 0:数量 is the last visible cell of the only row, so Return appends source row 1 and moves to
    // 1:名称.
    QTest::keyClick(grid.view(), Qt::Key_Return);
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(currentCell(grid), QStringLiteral("1:名称"));
    type(grid.view(), QStringLiteral("垫"));
    QWidget* edit = QApplication::focusWidget(); // the editor has the keyboard now
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(edit, grid.view());
    type(edit, QStringLiteral("片"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Return after 垫片 moved to 1:数量. Typing 3 opens its editor, and the next Return commits 3 and,
    // because that is the last cell, appends row 2.
    QTest::keyClicks(grid.view(), QStringLiteral("3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Writes all three rows to SQLite, and a failure prints the driver's error.
    ASSERT_TRUE(table.submitAll()) << table.lastError().text().toStdString();

    // Enter in the last cell went on into a third line, which the window filled in.
    QSqlQueryModel check;
    // Ordering by the integer primary key returns the original 螺丝, then the typed line, then the
    // line the handler filled in.
    check.setQuery(QStringLiteral("SELECT 名称, 数量 FROM 明细 ORDER BY 编号"), db.db());
    ASSERT_EQ(check.rowCount(), 3);
    EXPECT_EQ(check.record(1).value(0).toString(), QStringLiteral("垫片"));
    EXPECT_EQ(check.record(1).value(1).toDouble(), 3.0);
    // 名称 of the third row was never set, so it is stored as NULL.
    EXPECT_TRUE(check.record(2).isNull(0));
    EXPECT_EQ(check.record(2).value(1), QVariant(0.0));

    // A query model cannot take rows: the last cell stays.
    grid.setSourceModel(&check);
    grid.setCurrentCell(2, QStringLiteral("数量"));
    QTest::keyClick(grid.view(), Qt::Key_Return);
    EXPECT_EQ(currentCell(grid), QStringLiteral("2:数量"));
    EXPECT_EQ(check.rowCount(), 3);
}

// parseNumber is expected to trim spaces and to accept full-width digits, thousands commas in both
// widths and the ideographic full stop as a decimal point. It rejects empty text, letters and a
// value beyond the double range, and d is checked only when parsing succeeds.
TEST(DataGridEditing, TypedNumbersAreRead) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"12.5", true, 12.5},      {" 7 ", true, 7},       {"-0.25", true, -0.25}, {"１２．５", true, 12.5},
        {"1,234.5", true, 1234.5}, {"1，000", true, 1000}, {"abc", false, 0},      {"", false, 0},
        {"1e400", false, 0},       {"12。5", true, 12.5},
    };
    for (const auto& c : cases) {
        double d = -1;
        EXPECT_EQ(DataGridDelegate::parseNumber(QString::fromUtf8(c.text), &d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(d, c.value) << c.text;
        }
    }
}

} // namespace

// However the editor of 0:数量 is opened, the first typed digit replaces the old 2.0 rather than
// adding to it, so '3' then '1' commit 31.
TEST_F(GridKeys, TypingIntoACellReplacesItsValueHowEverItsEditorOpened) {
    const struct {
        const char* how;
        std::function<void(DataGrid&)> open; // leaves the editor of 0:数量 open, or not
    } ways[] = {
        {"a key on the cell", [](DataGrid&) {}},
        {"F2", [](DataGrid& g) { QTest::keyClick(g.view(), Qt::Key_F2); }},
        {"opened by the program", [](DataGrid& g) { g.view()->edit(g.view()->currentIndex()); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        model.setData(model.index(0, 3), 2.0);
        grid.setCurrentCell(0, QStringLiteral("数量"));
        grid.view()->setFocus();
        // For the first way nothing is opened here, because the '3' below is what opens the
        // editor.
        way.open(grid);
        QTest::keyClick(QApplication::focusWidget(), '3');
        // The value refreshed from elsewhere while the clerk types keeps the typing.
        model.setData(model.index(0, 4), 2.5);
        // A dataChanged on the very cell being edited must not overwrite the editor's text.
        Q_EMIT model.dataChanged(model.index(0, 3), model.index(0, 3));
        QTest::keyClick(QApplication::focusWidget(), '1');
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // 31.0 shows both that 2.0 was replaced and that the refresh in between kept the '3'.
        EXPECT_EQ(model.index(0, 3).data(Qt::EditRole), QVariant(31.0));
    }
}
