/*
 * Checks DataGrid the way a window uses it: columns bound to source fields by name over SQL
 * queries and plain models, and title clicks that either sort in the grid or only ask for a sort.
 * It also covers footer sums kept in fixed-point units, footer cells lined up with header
 * sections, row colours, saving and restoring the user's layout through an IniFile, and current
 * row, selection and double clicks reported in source rows. GridOverQuery gives each test a
 * MemoryDb table of four lines and a QSqlQueryModel that selects the fields in an order different
 * from the grid's columns.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include "datagrid_fixture.h"
#include "platform/datagrid_footer.h"
#include "platform/inifile.h"

using namespace gridtest;

namespace {

// Delivery lines as a list window queries them.
class GridOverQuery : public ::testing::Test {
protected:
    void SetUp() override {
        // Each of 数量, 金额 and 货号 has a NULL somewhere, and 货号 mixes numeric and non-numeric text,
        // which the sorting tests rely on.
        db.exec(
            QStringLiteral("CREATE TABLE 明细 (编号 INTEGER, 名称 TEXT, 货号 TEXT, 数量 REAL, 金额 REAL)"));
        const QVariantList rows[] = {
            {1, QStringLiteral("螺丝"), QStringLiteral("10"), 10.0, 1.5},
            {2, QStringLiteral("螺母"), QStringLiteral("9"), QVariant(), 2.25},
            {3, QStringLiteral("垫片"), QStringLiteral("A2"), 100.0, QVariant()},
            {4, QStringLiteral("弹簧"), QVariant(), 9.0, 0.25},
        };
        for (const QVariantList& r : rows)
            db.exec(QStringLiteral("INSERT INTO 明细 VALUES (?, ?, ?, ?, ?)"), r);
        // The query lists 金额 first and 货号 last, so finding the right values under each title shows
        // that binding goes by field name.
        model.setQuery(QStringLiteral("SELECT 金额, 名称, 编号, 数量, 货号 FROM 明细 ORDER BY 编号"),
                       db.db());
        ASSERT_FALSE(model.lastError().isValid()) << model.lastError().text().toStdString();
    }

    MemoryDb db;
    QSqlQueryModel model;
};

// The grid's columns are 编号, 名称, 数量 and 备注, while the query gives 金额, 名称, 编号, 数量, 货号 and has no 备注
// at all.
TEST_F(GridOverQuery, ColumnsFollowTheirFieldNamesNotTheQueryOrder) {
    DataGrid grid(QStringLiteral("hgrid"));
    grid.setColumns({column(QStringLiteral("编号")),
                     column(QStringLiteral("名称"), QStringLiteral("商品名称")),
                     column(QStringLiteral("数量"), QStringLiteral("数量")), column(QStringLiteral("备注"))});
    grid.setSourceModel(&model);

    // The view is named after the grid with a _view suffix.
    EXPECT_EQ(grid.view()->objectName(), QStringLiteral("hgrid_view"));
    EXPECT_EQ(grid.columnFields(), (QStringList{QStringLiteral("编号"), QStringLiteral("名称"),
                                                QStringLiteral("数量"), QStringLiteral("备注")}));
    EXPECT_EQ(grid.view()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("商品名称"));
    EXPECT_EQ(grid.titleOf(QStringLiteral("编号")), QStringLiteral("编号")); // no title: the field name
    EXPECT_EQ(shown(grid, QStringLiteral("名称")),
              (QStringList{QStringLiteral("螺丝"), QStringLiteral("螺母"), QStringLiteral("垫片"),
                           QStringLiteral("弹簧")}));
    // REAL values 10.0 and 100.0 show without decimals, and the NULL shows as empty text.
    EXPECT_EQ(shown(grid, QStringLiteral("数量")),
              (QStringList{QStringLiteral("10"), QString(), QStringLiteral("100"), QStringLiteral("9")}));

    // A field the query lacks is an empty column that cannot be edited.
    EXPECT_EQ(shown(grid, QStringLiteral("备注")), QStringList(4, QString()));
    const QModelIndex missing = grid.view()->model()->index(0, 3);
    EXPECT_FALSE(missing.flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(grid.view()->model()->setData(missing, QStringLiteral("x")));

    // A new query with other fields binds again.
    model.setQuery(QStringLiteral("SELECT 名称 AS 备注, 编号 FROM 明细 ORDER BY 编号 DESC"), db.db());
    // After the requery 名称 is not selected and goes empty. 备注 binds to the aliased names in
    // descending id order, so 弹簧 with id 4 comes first.
    EXPECT_EQ(shown(grid, QStringLiteral("名称")), QStringList(4, QString()));
    EXPECT_EQ(shown(grid, QStringLiteral("备注")).first(), QStringLiteral("弹簧"));
    EXPECT_EQ(shown(grid, QStringLiteral("编号")).first(), QStringLiteral("4"));
}

// Binding uses header text, so once 名称's header becomes 别名 that column is empty while 数量 still
// reads 3.
TEST(DataGridBinding, NonSqlModelsBindByHeaderText) {
    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("数量"), QStringLiteral("名称")});
    model.setData(model.index(0, 0), 3);
    model.setData(model.index(0, 1), QStringLiteral("螺丝"));
    DataGrid grid;
    grid.setColumns({column(QStringLiteral("名称")), column(QStringLiteral("数量"))});
    grid.setSourceModel(&model);
    EXPECT_EQ(shown(grid, QStringLiteral("名称")), QStringList{QStringLiteral("螺丝")});

    // Renaming a header moves the binding with it.
    model.setHeaderData(1, Qt::Horizontal, QStringLiteral("别名"));
    EXPECT_EQ(shown(grid, QStringLiteral("名称")), QStringList{QString()});
    EXPECT_EQ(grid.value(0, QStringLiteral("数量")).toInt(), 3);
}

TEST_F(GridOverQuery, TitleClicksSortUpThenDownAndShowTheMark) {
    DataGrid grid(QStringLiteral("hgrid"));
    grid.setColumns(
        {column(QStringLiteral("名称")), column(QStringLiteral("数量")), column(QStringLiteral("货号"))});
    grid.setSourceModel(&model);
    grid.resize(500, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // sortRequested fires on each title click, even when the grid does the sorting itself.
    QSignalSpy requests(&grid, &DataGrid::sortRequested);

    // The first click sorts ascending with the NULL first, then 9, 10, 100 by numeric value rather
    // than text order.
    clickTitle(grid, QStringLiteral("数量"));
    // Numbers by value, the empty cell first.
    EXPECT_EQ(shown(grid, QStringLiteral("数量")),
              (QStringList{QString(), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("100")}));
    EXPECT_EQ(header(grid)->sortIndicatorSection(), 1);
    EXPECT_EQ(header(grid)->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(grid.sortField(), QStringLiteral("数量"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0][0].toString(), QStringLiteral("数量"));
    EXPECT_EQ(requests[0][1].value<Qt::SortOrder>(), Qt::AscendingOrder);

    // A second click on the same title reverses the order.
    clickTitle(grid, QStringLiteral("数量"));
    EXPECT_EQ(shown(grid, QStringLiteral("数量")),
              (QStringList{QStringLiteral("100"), QStringLiteral("10"), QStringLiteral("9"), QString()}));
    EXPECT_EQ(header(grid)->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(grid.sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(requests.last()[1].value<Qt::SortOrder>(), Qt::DescendingOrder);

    // Article numbers that are numbers sort as numbers, ahead of those that are not.
    clickTitle(grid, QStringLiteral("货号"));
    // 货号 holds "10", "9", "A2" and NULL. Numeric text compares as numbers, so 9 comes before 10,
    // and A2 is last.
    EXPECT_EQ(shown(grid, QStringLiteral("货号")),
              (QStringList{QString(), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("A2")}));
    EXPECT_EQ(grid.sortOrder(), Qt::AscendingOrder);

    // Rows keep their source numbers whatever the sort shows.
    grid.setCurrentSourceRow(0);
    // Source row 0 is 螺丝 with 货号 10, the third row in the view under this sort.
    EXPECT_EQ(grid.currentSourceRow(), 0);
    EXPECT_EQ(grid.view()->currentIndex().row(), 2); // "10" is third
    EXPECT_EQ(grid.value(0, QStringLiteral("名称")).toString(), QStringLiteral("螺丝"));

    // A re-run of the query keeps the order and the mark.
    model.setQuery(model.query().lastQuery(), db.db());
    // The requery resets the model, yet the grid sorts again by 货号, so A2 stays last and the mark
    // stays on logical section 2.
    EXPECT_EQ(shown(grid, QStringLiteral("货号")).last(), QStringLiteral("A2"));
    EXPECT_EQ(header(grid)->sortIndicatorSection(), 2);
}

// With sorting handled outside the grid, a click sets the mark and emits sortRequested but leaves
// the rows in query order.
TEST_F(GridOverQuery, AnExternallySortedGridOnlyMarksAndAsks) {
    DataGrid grid(QStringLiteral("shdgrid"));
    grid.setColumns({column(QStringLiteral("名称")), column(QStringLiteral("数量"))});
    grid.setSourceModel(&model);
    grid.setSortHandledExternally(true);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy requests(&grid, &DataGrid::sortRequested);
    const QStringList queryOrder = shown(grid, QStringLiteral("数量"));

    clickTitle(grid, QStringLiteral("数量"));
    EXPECT_EQ(shown(grid, QStringLiteral("数量")), queryOrder);
    EXPECT_EQ(header(grid)->sortIndicatorSection(), 1);
    EXPECT_EQ(header(grid)->sortIndicatorOrder(), Qt::AscendingOrder);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0][0].toString(), QStringLiteral("数量"));

    // The window re-queries in that order; the mark outlives the reset.
    model.setQuery(QStringLiteral("SELECT * FROM 明细 ORDER BY 数量 ASC"), db.db());
    // SQLite puts NULL first in ascending order, so the requeried rows match what the grid would
    // have shown.
    EXPECT_EQ(shown(grid, QStringLiteral("数量")),
              (QStringList{QString(), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("100")}));
    EXPECT_EQ(header(grid)->sortIndicatorSection(), 1);
    EXPECT_EQ(grid.sortField(), QStringLiteral("数量"));

    // Handing the sorting back to the grid sorts by the mark it shows.
    clickTitle(grid, QStringLiteral("数量"));
    // The second click turns the mark to descending, but the rows still follow the query's
    // ascending order.
    EXPECT_EQ(shown(grid, QStringLiteral("数量")).first(), QString());
    grid.setSortHandledExternally(false);
    // Switching external sorting off sorts by the mark shown, which is descending, so 100 comes
    // first.
    EXPECT_EQ(shown(grid, QStringLiteral("数量")).first(), QStringLiteral("100"));
}

// 1000 rows alternate 金额 0.1 and 0.2, so the exact total is 500×0.1 + 500×0.2 = 150. Every tenth
// 数量 is NULL, which leaves 900 ones.
TEST(DataGridFooterSums, CurrencySumsDoNotDriftAndNullsCountAsZero) {
    MemoryDb db;
    db.exec(QStringLiteral("CREATE TABLE 明细 (编号 INTEGER, 数量 REAL, 金额 REAL)"));
    db.db().transaction();
    double naive = 0;
    for (int i = 0; i < 1000; ++i) { // more rows than a query model hands out at once
        const double amount = i % 2 ? 0.2 : 0.1;
        naive += amount;
        db.exec(QStringLiteral("INSERT INTO 明细 VALUES (?, ?, ?)"),
                {i, i % 10 == 0 ? QVariant() : QVariant(1.0), amount});
    }
    db.db().commit();
    // The plain double sum misses 150, so an exact 150.0 below cannot come from plain double
    // addition.
    ASSERT_NE(naive, 150.0); // adding doubles drifts; the grid must not

    QSqlQueryModel model;
    model.setQuery(QStringLiteral("SELECT * FROM 明细"), db.db());
    DataGrid grid;
    DataGridColumn count = column(QStringLiteral("编号"));
    // Count counts rows, giving 1000 whatever the 编号 values are.
    count.footer = FooterKind::Count;
    DataGridColumn qty = column(QStringLiteral("数量"));
    qty.footer = FooterKind::Sum;
    DataGridColumn amount = column(QStringLiteral("金额"));
    amount.footer = FooterKind::Sum;
    amount.decimals = 2;
    grid.setColumns({count, qty, amount});
    grid.setSourceModel(&model);

    EXPECT_EQ(grid.footerValue(QStringLiteral("金额")), 150.0);
    // Two decimals give 150.00, while 数量 has no decimals set and shows 900.
    EXPECT_EQ(grid.footerText(QStringLiteral("金额")), QStringLiteral("150.00"));
    EXPECT_EQ(grid.footerValue(QStringLiteral("数量")), 900.0);
    EXPECT_EQ(grid.footerText(QStringLiteral("数量")), QStringLiteral("900"));
    EXPECT_EQ(grid.footerValue(QStringLiteral("编号")), 1000.0);
    EXPECT_EQ(grid.rowCount(), 1000);
    // The footer strip is shown as soon as any column has a footer.
    EXPECT_TRUE(grid.footer()->isVisibleTo(&grid));
}

// Each change to the source, whether an edit, an append, a removal, a null or clearing, updates
// the sums at once.
TEST(DataGridFooterSums, FollowEveryKindOfModelChange) {
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("金额")});
    auto add = [&](const QString& name, const QVariant& amount) {
        auto* a = new QStandardItem(name);
        auto* b = new QStandardItem;
        b->setData(amount, Qt::EditRole);
        model.appendRow({a, b});
    };
    add(QStringLiteral("甲"), 1.1);
    add(QStringLiteral("乙"), 2.2);

    DataGrid grid;
    DataGridColumn amount = column(QStringLiteral("金额"));
    amount.footer = FooterKind::Sum;
    DataGridColumn rows = column(QStringLiteral("名称"));
    rows.footer = FooterKind::Count;
    grid.setColumns({rows, amount});
    grid.setSourceModel(&model);
    // 3.3 compares exactly because the footer adds fixed-point units, not doubles.
    EXPECT_EQ(grid.footerValue(QStringLiteral("金额")), 3.3);

    model.setData(model.index(0, 1), 10.0);
    EXPECT_EQ(grid.footerValue(QStringLiteral("金额")), 12.2);
    // Text 0.8 is read as a number, so 10 + 2.2 + 0.8 = 13.
    add(QStringLiteral("丙"), QStringLiteral("0.8")); // a number held as text still counts
    EXPECT_EQ(grid.footerValue(QStringLiteral("金额")), 13.0);
    EXPECT_EQ(grid.footerValue(QStringLiteral("名称")), 3.0);
    // Removing 乙 (2.2) leaves 10 + 0.8.
    model.removeRow(1);
    EXPECT_EQ(grid.footerValue(QStringLiteral("金额")), 10.8);
    model.setData(model.index(0, 1), QVariant());
    EXPECT_EQ(grid.footerValue(QStringLiteral("金额")), 0.8);
    // With zero rows both the sum and the count are zero.
    model.setRowCount(0);
    EXPECT_EQ(grid.footerValue(QStringLiteral("金额")), 0.0);
    EXPECT_EQ(grid.footerValue(QStringLiteral("名称")), 0.0);
    add(QStringLiteral("丁"), 5);
    // A whole sum with no decimals set shows with no fraction.
    EXPECT_EQ(grid.footerText(QStringLiteral("金额")), QStringLiteral("5"));

    // Without a footer column there is no strip.
    grid.setColumnFooter(QStringLiteral("金额"), FooterKind::None);
    grid.setColumnFooter(QStringLiteral("名称"), FooterKind::None);
    // Once no column has a footer, the strip is hidden.
    EXPECT_FALSE(grid.footer()->isVisibleTo(&grid));
}

// toUnits scales by 10000, so 0.1 is 1000 units. NULL, non-numeric text, NaN and a value too large
// for qint64 units all read as 0. formatUnits rounds half away from zero, so 12350 at 2 places is
// 1.24 and 99995 at 0 places is 10. With -1 it trims trailing zeros, and a result that rounds to
// zero shows no sign.
TEST(DataGridFooterSums, FixedPointReadingAndWriting) {
    const struct {
        QVariant value;
        qint64 units;
    } reads[] = {
        {QVariant(), 0},
        {QVariant(QMetaType::fromType<double>()), 0},
        {0.1, 1000},
        {-2.675, -26750},
        {QStringLiteral(" 1.5 "), 15000},
        {QStringLiteral("abc"), 0},
        {qlonglong(3), 30000},
        {1e300, 0},
        {std::nan(""), 0},
    };
    for (const auto& r : reads)
        EXPECT_EQ(DataGridFooter::toUnits(r.value), r.units) << r.value.toString().toStdString();

    const struct {
        qint64 units;
        int decimals;
        const char* text;
    } writes[] = {
        {1500000, 2, "150.00"}, {12350, 2, "1.24"}, {-12350, 2, "-1.24"}, {-5, 2, "0.00"},
        {12345, -1, "1.2345"},  {10000, -1, "1"},   {12000, -1, "1.2"},   {1, 6, "0.000100"},
        {99995, 0, "10"},       {-10000, 0, "-1"},
    };
    for (const auto& w : writes)
        EXPECT_EQ(DataGridFooter::formatUnits(w.units, w.decimals), QString::fromLatin1(w.text)) << w.units;
    // The most negative qint64 has no positive counterpart, yet it still formats to some text.
    EXPECT_FALSE(DataGridFooter::formatUnits(std::numeric_limits<qint64>::min(), 2).isEmpty());
}

// Six 100-pixel columns in a 350-pixel grid force horizontal scrolling. After each change, every
// footer cell must start at its header section's x position in grid coordinates and match its
// width, and a hidden section gets an empty cell.
TEST(DataGridFooterSums, CellsLineUpWithTheColumnsAsTheyChange) {
    QStandardItemModel model(3, 6);
    QStringList fields;
    QList<DataGridColumn> columns;
    for (int i = 0; i < 6; ++i) {
        fields << QStringLiteral("列%1").arg(i);
        DataGridColumn c = column(fields.last(), {}, 100);
        c.footer = FooterKind::Sum;
        columns << c;
    }
    model.setHorizontalHeaderLabels(fields);
    DataGrid grid;
    grid.setColumns(columns);
    grid.setSourceModel(&model);
    grid.resize(350, 200); // narrower than the columns: it scrolls
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    auto* footer = static_cast<DataGridFooter*>(grid.footer());

    auto expectAligned = [&](const char* when) {
        SCOPED_TRACE(when);
        // Pending events are handled first, so any deferred footer layout is done before
        // measuring.
        QCoreApplication::processEvents();
        QHeaderView* h = header(grid);
        for (int c = 0; c < 6; ++c) {
            const QRect cell = footer->cellRect(c);
            if (h->isSectionHidden(c)) {
                EXPECT_TRUE(cell.isEmpty()) << c;
                continue;
            }
            const int headerX = h->viewport()->mapTo(&grid, QPoint(h->sectionViewportPosition(c), 0)).x();
            EXPECT_EQ(footer->mapTo(&grid, cell.topLeft()).x(), headerX) << c;
            EXPECT_EQ(cell.width(), h->sectionSize(c)) << c;
        }
    };
    expectAligned("as designed");
    grid.setColumnWidth(fields[0], 160);
    expectAligned("after a resize");
    // moveSection(4, 1) moves visual position 4 to 1. Both cellRect and the header are indexed by
    // logical column here, so the loop still pairs each footer cell with its own section.
    header(grid)->moveSection(4, 1);
    expectAligned("after a move");
    grid.setColumnVisible(fields[2], false);
    expectAligned("after hiding");
    // Scrolling to the far right shifts the header sections left, and the footer cells must shift
    // with them.
    grid.view()->horizontalScrollBar()->setValue(grid.view()->horizontalScrollBar()->maximum());
    expectAligned("after scrolling");
}

// Row 1 is an alternate row but 作废, so the row colour wins and it is red. Rows 0 and 2 use Base
// and row 3 uses AlternateBase.
TEST(DataGridColours, ARowColourWinsOverAlternationAndFollowsTheData) {
    QStandardItemModel model(4, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("状态")});
    for (int r = 0; r < 4; ++r)
        model.setData(model.index(r, 1), QStringLiteral("正常"));
    model.setData(model.index(1, 1), QStringLiteral("作废"));

    DataGrid grid;
    grid.setColumns({column(QStringLiteral("名称"), {}, 120)}); // the state itself is not shown
    grid.setSourceModel(&model);
    grid.setAlternatingRowColors(true);
    // The function reads the source directly, so the colour can follow a state that is not a grid
    // column.
    grid.setRowColorFunction([&model](int row) {
        return model.index(row, 1).data().toString() == QStringLiteral("作废") ? QColor(Qt::red) : QColor();
    });
    grid.resize(300, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    grid.view()->setCurrentIndex({}); // no current-cell frame or highlight in the way
    grid.view()->clearSelection();
    auto pixelOfRow = [&](int row) {
        QTableView* v = grid.view();
        const QRect cell = v->visualRect(v->model()->index(row, 0));
        // Samples a point 3 pixels inside the cell's left edge at its vertical centre, away from
        // the cell border.
        return v->viewport()->grab().toImage().pixelColor(cell.left() + 3, cell.center().y());
    };
    const QPalette pal = grid.view()->palette();
    EXPECT_EQ(pixelOfRow(0), pal.color(QPalette::Base));
    EXPECT_EQ(pixelOfRow(2), pal.color(QPalette::Base));
    EXPECT_EQ(pixelOfRow(1), QColor(Qt::red)); // an alternate row, coloured by its state
    EXPECT_EQ(pixelOfRow(3), pal.color(QPalette::AlternateBase));

    // Swapping the states needs no call on the grid: the next grab shows row 3 red and row 1 back
    // on AlternateBase.
    model.setData(model.index(3, 1), QStringLiteral("作废"));
    model.setData(model.index(1, 1), QStringLiteral("正常"));
    EXPECT_EQ(pixelOfRow(3), QColor(Qt::red));
    EXPECT_EQ(pixelOfRow(1), pal.color(QPalette::AlternateBase));
}

// Both grids write to section cp of one file and differ only in their names. Restoring each one
// from that section must give it back its own layout and not the other's.
TEST_F(GridOverQuery, TheUsersLayoutSurvivesTheFileAndGridsShareASection) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("kvjxc.ini"));
    const QList<DataGridColumn> design = {column(QStringLiteral("编号"), {}, 60),
                                          column(QStringLiteral("名称"), QStringLiteral("商品名称"), 160),
                                          column(QStringLiteral("数量"), {}, 80),
                                          column(QStringLiteral("金额"), {}, 90)};
    {
        DataGrid cp(QStringLiteral("cpgrid"));
        DataGrid sp(QStringLiteral("spgrid"));
        for (DataGrid* g : {&cp, &sp}) {
            g->setColumns(design);
            g->setSourceModel(&model);
            g->resize(600, 300);
            g->show();
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&cp));
        // Moving visual 3 to 0 puts 金额 first, giving 金额, 编号, 名称, 数量.
        header(cp)->moveSection(3, 0); // what dragging a title does
        // Logical section 1 is 名称.
        header(cp)->resizeSection(1, 222);
        cp.setColumnVisible(QStringLiteral("编号"), false);
        // Two clicks leave 数量 sorted descending.
        clickTitle(cp, QStringLiteral("数量"));
        clickTitle(cp, QStringLiteral("数量"));
        cp.setRowHeight(30);
        sp.setColumnWidth(QStringLiteral("名称"), 111);

        IniFile ini(path);
        // Both grids save into the same IniFile before it is written once.
        cp.saveLayout(ini, QStringLiteral("cp"));
        sp.saveLayout(ini, QStringLiteral("cp"));
        ASSERT_TRUE(ini.save());
    }
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    DataGrid cp(QStringLiteral("cpgrid"));
    DataGrid sp(QStringLiteral("spgrid"));
    for (DataGrid* g : {&cp, &sp}) {
        g->setColumns(design);
        g->setSourceModel(&model);
        // The grids are rebuilt from the design, so the restored layout must override it.
        ASSERT_TRUE(g->restoreLayout(ini, QStringLiteral("cp")));
    }
    // columnFields gives the visual order saved from cp.
    EXPECT_EQ(cp.columnFields(), (QStringList{QStringLiteral("金额"), QStringLiteral("编号"),
                                              QStringLiteral("名称"), QStringLiteral("数量")}));
    EXPECT_EQ(cp.columnWidth(QStringLiteral("名称")), 222);
    EXPECT_EQ(header(cp)->sectionSize(1), 222);
    EXPECT_FALSE(cp.isColumnVisible(QStringLiteral("编号")));
    EXPECT_EQ(cp.columnWidth(QStringLiteral("编号")), 60); // a hidden column keeps its width for later
    EXPECT_EQ(cp.sortField(), QStringLiteral("数量"));
    EXPECT_EQ(cp.sortOrder(), Qt::DescendingOrder);
    // The mark is on logical section 2, which is 数量, even though that column now sits last
    // visually.
    EXPECT_EQ(header(cp)->sortIndicatorSection(), 2);
    // The restored descending sort by 数量 puts 100 first.
    EXPECT_EQ(shown(cp, QStringLiteral("数量")).first(), QStringLiteral("100"));
    EXPECT_EQ(cp.rowHeight(), 30);

    // sp keeps the design order and has no sort; only its own width for 名称 was saved.
    EXPECT_EQ(sp.columnFields(), (QStringList{QStringLiteral("编号"), QStringLiteral("名称"),
                                              QStringLiteral("数量"), QStringLiteral("金额")}));
    EXPECT_EQ(sp.columnWidth(QStringLiteral("名称")), 111);
    EXPECT_TRUE(sp.isColumnVisible(QStringLiteral("编号")));
    EXPECT_TRUE(sp.sortField().isEmpty());
}

// Widths of 0 and -7 fall back to the designed 160 and 80. The unknown field is ignored, and a row
// height of 0 gives 24.
TEST(DataGridLayout, JunkInALayoutNeverMakesAZeroWidthColumn) {
    DataGrid grid(QStringLiteral("hgrid"));
    grid.setColumns({column(QStringLiteral("名称"), {}, 160), column(QStringLiteral("数量"), {}, 80)});
    GridLayout layout = grid.currentLayout();
    layout.columns[0].width = 0;
    layout.columns[1].width = -7;
    layout.columns.append(ColumnLayout{QStringLiteral("不存在"), 0, 50, 1, true, 0, 0});
    layout.rowHeight = 0;
    grid.applyLayout(layout);
    EXPECT_EQ(grid.columnWidth(QStringLiteral("名称")), 160);
    EXPECT_EQ(header(grid)->sectionSize(1), 80);
    EXPECT_EQ(grid.rowHeight(), 24);
    EXPECT_TRUE(grid.sortField().isEmpty());
}

// Columns given no width get one wider than their title's text in the header font, and at least 40
// for a short title.
TEST(DataGridLayout, UntitledColumnsAreWideEnoughForTheirTitles) {
    DataGrid grid;
    grid.setColumns({column(QStringLiteral("数量")), column(QStringLiteral("客户名称及联系地址"))});
    const QFontMetrics fm(header(grid)->font());
    EXPECT_GT(grid.columnWidth(QStringLiteral("客户名称及联系地址")),
              fm.horizontalAdvance(QStringLiteral("客户名称及联系地址")));
    EXPECT_GE(grid.columnWidth(QStringLiteral("数量")), 40);
}

// Every signal and getter is checked while the view is sorted, so mixing up view rows and source
// rows would show.
TEST_F(GridOverQuery, CurrentRowSelectionAndDoubleClickSpeakInSourceRows) {
    DataGrid grid(QStringLiteral("shdgrid"));
    grid.setColumns({column(QStringLiteral("名称")), column(QStringLiteral("数量"))});
    grid.setSourceModel(&model);
    grid.setRowSelect(true);
    grid.setAccessibleText(QStringLiteral("送货单列表"));
    grid.resize(400, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // The accessible text is expected on the view itself.
    EXPECT_EQ(grid.view()->accessibleName(), QStringLiteral("送货单列表"));

    grid.setSort(QStringLiteral("数量"), Qt::DescendingOrder); // 100, 10, 9, empty: rows 2, 0, 3, 1
    QSignalSpy current(&grid, &DataGrid::currentRowChanged);
    QSignalSpy doubles(&grid, &DataGrid::doubleClicked);

    QTableView* v = grid.view();
    auto cellCentre = [v](int viewRow, int column) {
        return v->visualRect(v->model()->index(viewRow, column)).center();
    };
    // View row 0 is source row 2, with 数量 100.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(0, 0));
    EXPECT_EQ(grid.currentSourceRow(), 2);
    ASSERT_FALSE(current.isEmpty());
    EXPECT_EQ(current.last()[0].toInt(), 2);
    // Ctrl-click adds view row 3, which is source row 1, to the selection and makes it current.
    // selectedSourceRows gives 1 and 2 in ascending order.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCentre(3, 1));
    EXPECT_EQ(current.last()[0].toInt(), 1);
    EXPECT_EQ(grid.selectedSourceRows(), (QList<int>{1, 2}));
    EXPECT_EQ(grid.currentField(), QStringLiteral("数量"));

    // QTest's double click carries no press of its own; the view wants one on the same cell.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(1, 1));
    // The double click lands on view row 1, which is source row 0.
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(1, 1));
    ASSERT_FALSE(doubles.isEmpty());
    EXPECT_EQ(doubles.last()[0].toInt(), 0);
    EXPECT_EQ(doubles.last()[1].toString(), QStringLiteral("数量"));

    // setCurrentCell takes a source row, and source row 3 is view row 2.
    grid.setCurrentCell(3, QStringLiteral("名称"));
    EXPECT_EQ(currentCell(grid), QStringLiteral("3:名称"));
    EXPECT_EQ(v->currentIndex().row(), 2);
}

} // namespace
