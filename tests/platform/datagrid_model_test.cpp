/*
 * Checks DataGridModel and DataGridSortProxy as item models. QAbstractItemModelTester watches them
 * through source inserts, removals, moves, resets, header renames and deletion of the source, and
 * ModelTestReports captures its messages so a test can require that there were none. The
 * ModelTestReports object is created before the testers so that their messages are caught, and it
 * puts the previous handler back when it goes out of scope. Other tests check how values are
 * displayed and aligned, that sorting a QSqlQueryModel fetches all its rows, and the order
 * valueLessThan gives to mixed values.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDate>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QStringListModel>

#include <algorithm>
#include <memory>

#include "datagrid_fixture.h"
#include "platform/datagrid_model.h"
#include "platform/datagrid_sortproxy.h"

using namespace gridtest;

namespace {

// Collects what QAbstractItemModelTester reports instead of letting it scroll by.
class ModelTestReports {
public:
    // Clearing the static list first keeps reports from an earlier test from counting against this
    // one.
    ModelTestReports() {
        s_reports.clear();
        s_previous = qInstallMessageHandler(&ModelTestReports::handle);
    }
    ~ModelTestReports() { qInstallMessageHandler(s_previous); }
    QStringList reports() const { return s_reports; }

private:
    // Messages whose category starts with qt.modeltest are stored, and every other message goes to
    // the previously installed handler if there is one.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (context.category && QByteArray(context.category).startsWith("qt.modeltest"))
            s_reports << message;
        else if (s_previous)
            s_previous(type, context, message);
    }
    // The list and the previous handler are static because a Qt message handler is a plain
    // function with no object to hold state.
    static inline QStringList s_reports;
    static inline QtMessageHandler s_previous = nullptr;
};

// Warning mode makes the tester log failures instead of aborting, so the failures reach the
// handler above.
constexpr auto kWarn = QAbstractItemModelTester::FailureReportingMode::Warning;

// Only row 1 has 状态 作废, so the row colour function below greys only that row.
QStandardItemModel* lines(QObject* parent) {
    auto* m = new QStandardItemModel(3, 3, parent);
    m->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("状态")});
    for (int r = 0; r < 3; ++r) {
        m->setData(m->index(r, 0), QStringLiteral("商品%1").arg(r));
        m->setData(m->index(r, 1), r * 1.5);
        m->setData(m->index(r, 2), r == 1 ? QStringLiteral("作废") : QStringLiteral("正常"));
    }
    return m;
}

// Each step changes the source in a different way while two testers watch the grid model and a
// sort proxy over it, and the final check requires that neither reported anything.
TEST(DataGridModelChecks, StaysConsistentThroughEveryKindOfSourceChange) {
    ModelTestReports reports;
    QObject owner;
    QStandardItemModel* source = lines(&owner);
    DataGridModel model;
    DataGridColumn qty = column(QStringLiteral("数量"));
    qty.decimals = 2;
    DataGridColumn readOnlyName = column(QStringLiteral("名称"));
    readOnlyName.readOnly = true;
    // 备注 has no source column, so grid column 2 starts unbound.
    model.setColumns({readOnlyName, qty, column(QStringLiteral("备注"))}); // 备注 is not in the source
    model.setSourceModel(source);
    model.setRowColorFunction([source](int row) {
        return source->index(row, 2).data().toString() == QStringLiteral("作废") ? QColor(Qt::gray)
                                                                                 : QColor();
    });
    QAbstractItemModelTester tester(&model, kWarn);
    DataGridSortProxy sorted;
    sorted.setSourceModel(&model);
    QAbstractItemModelTester sortedTester(&sorted, kWarn);
    // The proxy shows the rows in reverse, because 数量 is 0, 1.5 and 3.0. The checks on model.index
    // below read the unsorted model, where row 1 is still the 作废 row.
    sorted.sort(1, Qt::DescendingOrder);

    EXPECT_EQ(model.index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::gray));
    // 名称 is read-only and 数量 is editable.
    EXPECT_FALSE(model.index(0, 0).flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(model.index(0, 1).flags() & Qt::ItemIsEditable);

    source->setData(source->index(0, 1), 7.25);
    // With 2 decimals, the new source value 7.25 shows as "7.25".
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("7.25"));
    EXPECT_TRUE(model.setData(model.index(2, 1), 9.0));
    // setData on the read-only 名称 column is refused.
    EXPECT_FALSE(model.setData(model.index(2, 0), QStringLiteral("只读")));
    source->insertRows(1, 2);
    source->appendRow({new QStandardItem(QStringLiteral("新")), new QStandardItem(QStringLiteral("4"))});
    // Three rows plus two inserted plus one appended make six.
    EXPECT_EQ(model.rowCount(), 6);
    source->removeRows(0, 2);
    source->sort(0, Qt::DescendingOrder); // the source's own layout change
    sorted.sort(0, Qt::AscendingOrder);
    // After insertColumn(0) the source reads empty, 名称, 数量, 状态, so 数量 moves to source column 2.
    source->insertColumn(0); // the fields move one to the right
    EXPECT_EQ(model.sourceColumn(1), 2);
    // Column 3 was 状态, and renaming it to 备注 binds the grid column that had been unbound.
    source->setHeaderData(3, Qt::Horizontal, QStringLiteral("备注")); // a header renamed to a grid field
    EXPECT_EQ(model.sourceColumn(2), 3);
    // Removing source column 2 takes away 数量, so grid column 1 is unbound and gives an invalid
    // value.
    source->removeColumn(2); // the quantity goes away
    EXPECT_EQ(model.sourceColumn(1), -1);
    EXPECT_FALSE(model.index(0, 1).data().isValid());
    source->clear();
    EXPECT_EQ(model.rowCount(), 0);
    // A fresh source and new columns bind again, and 状态 of row 1 is 作废.
    model.setSourceModel(lines(&owner));
    model.setColumns({column(QStringLiteral("状态")), column(QStringLiteral("名称"))});
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("作废"));

    // Rows moved by the source move here too.
    QStringListModel names({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    model.setColumns({column(QStringLiteral("1"))}); // a plain model's default header numbers its columns
    model.setSourceModel(&names);
    // Moving row 0 to before position 3 puts 甲 last, at row 2.
    ASSERT_TRUE(names.moveRows({}, 0, 1, {}, 3));
    EXPECT_EQ(model.index(2, 0).data().toString(), QStringLiteral("甲"));

    // The source going away leaves an empty grid, not a dangling one.
    {
        // The source is destroyed at the closing brace while the model still uses it.
        auto doomed = std::make_unique<QStandardItemModel>(2, 1);
        doomed->setHorizontalHeaderLabels({QStringLiteral("1")});
        model.setSourceModel(doomed.get());
        EXPECT_EQ(model.rowCount(), 2);
    }
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(reports.reports().isEmpty()) << reports.reports().join(QLatin1Char('\n')).toStdString();
}

// A query of one batch: the tester fetches more inside a reset and then blames the model for
// rows arriving during the reset, even on a bare QSqlQueryModel, so larger queries go below.
TEST(DataGridModelChecks, AGridOverAQueryStaysConsistentWhileSortedAndRequeried) {
    ModelTestReports reports;
    MemoryDb db;
    db.exec(QStringLiteral("CREATE TABLE t (名称 TEXT, 数量 REAL)"));
    for (int i = 0; i < 40; ++i)
        db.exec(QStringLiteral("INSERT INTO t VALUES (?, ?)"),
                {QStringLiteral("品%1").arg(i), (i * 37) % 101});
    QSqlQueryModel query;
    query.setQuery(QStringLiteral("SELECT * FROM t"), db.db());

    DataGrid grid;
    DataGridColumn qty = column(QStringLiteral("数量"));
    qty.footer = FooterKind::Sum;
    grid.setColumns({column(QStringLiteral("名称")), qty, column(QStringLiteral("不存在"))});
    // This tester is attached before any source is set, so it also checks the change from no
    // source to a query.
    QAbstractItemModelTester viewModel(grid.view()->model(), kWarn);
    grid.setSourceModel(&query);
    // The view's model is a proxy, and its source is the grid's column model, which gets its own
    // tester.
    auto* columns = qobject_cast<QAbstractProxyModel*>(grid.view()->model())->sourceModel();
    QAbstractItemModelTester columnModel(columns, kWarn);
    grid.setSort(QStringLiteral("数量"), Qt::DescendingOrder);
    query.setQuery(QStringLiteral("SELECT * FROM t WHERE 数量 < 50"), db.db());
    // Works out the expected top value of the filtered query, the largest (i*37)%101 below 50 for
    // i under 40, instead of writing it out.
    int largest = 0;
    for (int i = 0; i < 40; ++i)
        if ((i * 37) % 101 < 50)
            largest = std::max(largest, (i * 37) % 101);
    EXPECT_EQ(grid.value(grid.sourceRowOfViewRow(0), QStringLiteral("数量")).toDouble(), largest);
    grid.setSort(QStringLiteral("名称"), Qt::AscendingOrder);
    grid.clearSort();
    // The requery drops 数量, which unbinds the Sum footer column, and its value falls to 0.
    query.setQuery(QStringLiteral("SELECT 名称 FROM t"), db.db()); // 数量 goes away
    EXPECT_EQ(grid.footerValue(QStringLiteral("数量")), 0.0);
    grid.setColumns({column(QStringLiteral("名称"))});
    EXPECT_TRUE(reports.reports().isEmpty()) << reports.reports().join(QLatin1Char('\n')).toStdString();
}

// 600 rows are more than the query model hands out at once, as canFetchMore confirms. Sorting must
// fetch the rest, so the grid reports 600 rows with 100, the largest (i*37)%101, on top.
TEST(DataGridModelChecks, SortingAQuerySortsAllItsRowsNotTheFirstBatch) {
    MemoryDb db;
    db.exec(QStringLiteral("CREATE TABLE t (名称 TEXT, 数量 REAL)"));
    db.db().transaction();
    for (int i = 0; i < 600; ++i)
        db.exec(QStringLiteral("INSERT INTO t VALUES (?, ?)"),
                {QStringLiteral("品%1").arg(i), (i * 37) % 101});
    db.db().commit();
    QSqlQueryModel query;
    query.setQuery(QStringLiteral("SELECT * FROM t ORDER BY 数量"), db.db());
    ASSERT_TRUE(query.canFetchMore());

    DataGrid grid;
    grid.setColumns({column(QStringLiteral("名称")), column(QStringLiteral("数量"))});
    grid.setSourceModel(&query);
    grid.setSort(QStringLiteral("数量"), Qt::DescendingOrder);
    EXPECT_EQ(grid.rowCount(), 600);
    EXPECT_EQ(grid.value(grid.sourceRowOfViewRow(0), QStringLiteral("数量")).toDouble(), 100.0);

    // After a re-query the first batch is sorted at once, the rest once the reset is over.
    query.setQuery(QStringLiteral("SELECT * FROM t WHERE 数量 < 60 ORDER BY 数量"), db.db());
    ASSERT_TRUE(query.canFetchMore());
    // Processing events lets the remaining rows be fetched after the reset. canFetchMore is then
    // false, and 59, the largest value below 60, sorts first.
    QCoreApplication::processEvents();
    EXPECT_FALSE(query.canFetchMore());
    EXPECT_EQ(grid.value(grid.sourceRowOfViewRow(0), QStringLiteral("数量")).toDouble(), 59.0);
}

// Decimals -1 leaves a number as it comes, so integer 7 stays an int. With 2 the value is rounded,
// so 0.1+0.2 shows 0.30, -0.001 shows 0.00 with no sign, and numeric text 3.14159 shows 3.14.
// Other text is unchanged and a null double shows as an invalid value.
TEST(DataGridModelDisplay, NumbersShowWithTheColumnsDecimalsAndNeverInExponentForm) {
    const struct {
        QVariant value;
        int decimals;
        QVariant shown;
    } cases[] = {
        {1234567.891, -1, QStringLiteral("1234567.891")},
        {0.1 + 0.2, 2, QStringLiteral("0.30")},
        {2.5, 2, QStringLiteral("2.50")},
        {-0.001, 2, QStringLiteral("0.00")},
        {7, 2, QStringLiteral("7.00")},
        {7, -1, 7},
        {QStringLiteral("3.14159"), 2, QStringLiteral("3.14")},
        {QStringLiteral("甲"), 2, QStringLiteral("甲")},
        {QVariant(QMetaType::fromType<double>()), 2, QVariant()},
    };
    for (const auto& c : cases) {
        QStandardItemModel source(1, 1);
        source.setHorizontalHeaderLabels({QStringLiteral("金额")});
        source.setData(source.index(0, 0), c.value);
        DataGridColumn amount = column(QStringLiteral("金额"));
        amount.decimals = c.decimals;
        // Each case gets a fresh source and model, so no column setup carries over between cases.
        DataGridModel model;
        model.setColumns({amount});
        model.setSourceModel(&source);
        EXPECT_EQ(model.index(0, 0).data(), c.shown) << c.value.toString().toStdString() << " " << c.decimals;
        EXPECT_EQ(model.index(0, 0).data(Qt::EditRole),
                  source.index(0, 0).data(Qt::EditRole)); // edits see the raw value
    }
}

// Without an explicit alignment, text aligns left and numbers align right, and updateColumn
// applies a changed column in place.
TEST(DataGridModelDisplay, NumbersLineUpRightAndTextLeft) {
    QStandardItemModel source(1, 2);
    source.setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("数量")});
    source.setData(source.index(0, 0), QStringLiteral("螺丝"));
    source.setData(source.index(0, 1), 3.0);
    DataGridColumn centred = column(QStringLiteral("名称"));
    DataGridModel model;
    model.setColumns({centred, column(QStringLiteral("数量"))});
    model.setSourceModel(&source);
    auto horizontal = [&](int c) {
        return Qt::Alignment(model.index(0, c).data(Qt::TextAlignmentRole).toInt()) &
               Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(horizontal(0), Qt::AlignLeft);
    EXPECT_EQ(horizontal(1), Qt::AlignRight);
    centred.alignment = Qt::AlignHCenter;
    model.updateColumn(0, centred);
    EXPECT_EQ(horizontal(0), Qt::AlignHCenter);
}

// valueLessThan ranks empty values first, then numbers whether they are held as numbers or as
// numeric text, then dates, then other text.
TEST(DataGridSorting, MixedColumnsOrderEmptyThenNumbersThenDatesThenText) {
    const QList<QVariant> expected = {
        QVariant(),
        QStringLiteral("  "),
        -3,
        QStringLiteral("2"),
        2.5,
        QStringLiteral("10"),
        qlonglong(11),
        QDate(2024, 1, 2),
        QDate(2025, 1, 1),
        QStringLiteral("apple"),
        QStringLiteral("banana"),
    };
    QList<QVariant> shuffled = expected;
    // Reversing and then swapping items 2 and 7 puts the numbers, numeric text and dates out of
    // order.
    std::reverse(shuffled.begin(), shuffled.end());
    std::swap(shuffled[2], shuffled[7]);
    std::stable_sort(shuffled.begin(), shuffled.end(), &DataGridSortProxy::valueLessThan);
    // The null and the blank string are equal under valueLessThan, so stable_sort keeps their
    // shuffled order and only the items from index 2 on are compared.
    EXPECT_EQ(shuffled.mid(2), expected.mid(2));

    // A strict ordering: nothing is less than itself, and no two values are each less than the other.
    for (const QVariant& a : expected)
        for (const QVariant& b : expected)
            EXPECT_FALSE(DataGridSortProxy::valueLessThan(a, b) && DataGridSortProxy::valueLessThan(b, a));
    for (const QVariant& a : expected)
        EXPECT_FALSE(DataGridSortProxy::valueLessThan(a, a));
}

} // namespace
