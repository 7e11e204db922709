#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "platform/datagrid.h"
#include "printing/records_search.h"
#include "records_fixture.h"

#include <functional>

namespace {

class RecordsSearchTest : public ::testing::Test, public RecordsFixture {
protected:
    void SetUp() override {
        note(QStringLiteral("N01"), QStringLiteral("甲公司"), QStringLiteral("已打印"),
             QStringLiteral("2026-03-01"), 10, QStringLiteral("张三|现金|李四"));
        note(QStringLiteral("N02"), QStringLiteral("乙商行"), QStringLiteral("未打印"),
             QStringLiteral("2026-03-05"), 20, QStringLiteral("王五|转账|"));
        // The last day of a range, stored with a time of day.
        note(QStringLiteral("N03"), QStringLiteral("甲公司"), QStringLiteral("已签回"),
             QStringLiteral("2026-03-10 15:30:00"), 30, QStringLiteral("张三||赵六"));
        note(QStringLiteral("N04"), QStringLiteral("甲公司"), QStringLiteral("已收款"),
             QStringLiteral("2026-02-28"), 40);
        note(QStringLiteral("N05"), QStringLiteral("O'Brien五金"), QStringLiteral("已作废"),
             QStringLiteral("2026-03-11"), 50);
        // A note none of whose searched columns holds anything.
        t.db().exec(QStringLiteral("INSERT INTO shd (总金额) VALUES (1)"));
        line(QStringLiteral("N01"), QStringLiteral("A1"), 2, 20);
        line(QStringLiteral("N01"), QStringLiteral("A1"), 3, 30);
        line(QStringLiteral("N02"), QStringLiteral("B2"), 1, 20);
    }
    QLineEdit* edit(const char* name) { return page.findChild<QLineEdit*>(QString::fromLatin1(name)); }
    void clearAll() {
        for (const char* e : {"locedit", "ztedit", "qhedit", "ywedit", "skedit", "rqedit", "TqEdit"})
            edit(e)->clear();
        page.findChild<QComboBox*>(QStringLiteral("khedit"))->setEditText(QString());
    }

    RecordsPage page{ctx};
};

TEST_F(RecordsSearchTest, TextDatesAndEachFilter) {
    struct Case {
        const char* box;
        QString text;
        QStringList expected;
    };
    const QStringList everyNote = {QStringLiteral("N05"), QStringLiteral("N04"), QStringLiteral("N03"),
                                   QStringLiteral("N02"), QStringLiteral("N01")};
    const QList<QList<Case>> cases = {
        // An empty text lists every note with something in a searched column.
        {{"locedit", QString(), everyNote}},
        {{"locedit",
          QStringLiteral("甲公司"),
          {QStringLiteral("N04"), QStringLiteral("N03"), QStringLiteral("N01")}}},
        {{"locedit", QStringLiteral("O'Brien"), {QStringLiteral("N05")}}},
        {{"locedit", QStringLiteral("2026年03月0"), {QStringLiteral("N02"), QStringLiteral("N01")}}},
        // Both ends of the range are included, the last day with any time of day.
        {{"rqedit", QStringLiteral("2026/3/1"), everyNote},
         {"TqEdit",
          QStringLiteral("2026/3/10"),
          {QStringLiteral("N03"), QStringLiteral("N02"), QStringLiteral("N01")}}},
        {{"rqedit", QStringLiteral("2026-03-02"), everyNote},
         {"TqEdit", QStringLiteral("2026年3月9日"), {QStringLiteral("N02")}}},
        {{"khedit", QStringLiteral("乙"), {QStringLiteral("N02")}}},
        {{"ztedit", QStringLiteral("签回"), {QStringLiteral("N03")}}},
        {{"qhedit", QStringLiteral("李四"), {QStringLiteral("N01")}}},
        {{"ywedit", QStringLiteral("张三"), {QStringLiteral("N03"), QStringLiteral("N01")}}},
        {{"skedit", QStringLiteral("转账"), {QStringLiteral("N02")}}},
        {{"ywedit", QStringLiteral("张三"), {QStringLiteral("N03"), QStringLiteral("N01")}},
         {"locedit", QStringLiteral("李四"), {QStringLiteral("N01")}}},
    };
    for (const QList<Case>& steps : cases) {
        clearAll();
        for (const Case& c : steps) {
            if (QString::fromLatin1(c.box) == QLatin1String("khedit"))
                page.findChild<QComboBox*>(QStringLiteral("khedit"))->setEditText(c.text);
            else {
                edit(c.box)->setText(c.text);
                edit(c.box)->textChanged(c.text); // an empty text also searches
            }
            EXPECT_EQ(listed(page), c.expected) << c.box << " " << c.text.toStdString();
        }
    }
}

TEST_F(RecordsSearchTest, NewestAllAndProducts) {
    page.showNewest();
    EXPECT_EQ(listed(page).mid(0, 4), (QStringList{QStringLiteral("N05"), QStringLiteral("N03"),
                                                   QStringLiteral("N02"), QStringLiteral("N01")}));
    EXPECT_EQ(listed(page).size(), 6);
    ctx.db.exec(QStringLiteral("DELETE FROM shd WHERE 送货单号 IS NULL"));
    EXPECT_EQ(records::NewestQuery(ctx.db.dialect(), 2).sql.right(8), QStringLiteral(" LIMIT 2"));

    ctx.db.exec(QStringLiteral("INSERT INTO shd (总金额) VALUES (1)"));
    page.findChild<QPushButton*>(QStringLiteral("aloc"))->click();
    EXPECT_EQ(listed(page).size(), 6); // 全部 takes every note, also the empty one

    // Once per matching line, whatever the other filters say.
    page.findChild<QComboBox*>(QStringLiteral("khedit"))->setEditText(QStringLiteral("乙"));
    edit("sploc")->setText(QStringLiteral("螺丝"));
    EXPECT_EQ(listed(page), (QStringList{QStringLiteral("N01"), QStringLiteral("N01")}));
    edit("sploc")->setText(QStringLiteral("大号"));
    EXPECT_EQ(listed(page), QStringList{QStringLiteral("N02")});
    edit("sploc")->setText(QStringLiteral("B2"));
    EXPECT_EQ(listed(page), QStringList{QStringLiteral("N02")});
}

TEST_F(RecordsSearchTest, StartUpRangeAndPickLists) {
    page.startUp();
    EXPECT_EQ(edit("rqedit")->text(), QStringLiteral("2026/2/8"));
    EXPECT_EQ(edit("TqEdit")->text(), QStringLiteral("2026/3/10"));
    auto items = [&](const char* name) {
        QStringList out;
        auto* c = page.findChild<QComboBox*>(QString::fromLatin1(name));
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    };
    EXPECT_EQ(items("khedit"), (QStringList{QStringLiteral("O'Brien五金"), QStringLiteral("乙商行"),
                                            QStringLiteral("甲公司")}));
    EXPECT_EQ(items("szt").size(), 5);
    EXPECT_EQ(items("sqh"), (QStringList{QStringLiteral("李四"), QStringLiteral("赵六")}));
    // Choosing from a drop-down writes the value into its edit, which searches.
    auto* szt = page.findChild<QComboBox*>(QStringLiteral("szt"));
    szt->textActivated(QStringLiteral("未打印"));
    EXPECT_EQ(edit("ztedit")->text(), QStringLiteral("未打印"));
    EXPECT_EQ(listed(page), QStringList{QStringLiteral("N02")});
}

// The newest notes go by the real date: a 日期 typed without leading zeros sorts as text after
// every later day of the month, and a note without 日期2 comes last.
TEST_F(RecordsSearchTest, NewestNotesByTheRealDate) {
    ctx.db.exec(QStringLiteral("DELETE FROM shd"));
    note(QStringLiteral("D1"), QStringLiteral("甲公司"), QStringLiteral("已打印"),
         QStringLiteral("2026-03-09"));
    ctx.db.exec(QStringLiteral("UPDATE shd SET 日期 = '2026年3月9日' WHERE 送货单号 = 'D1'"));
    note(QStringLiteral("D2"), QStringLiteral("甲公司"), QStringLiteral("已打印"),
         QStringLiteral("2026-03-10"));
    note(QStringLiteral("D3"), QStringLiteral("甲公司"), QStringLiteral("已打印"),
         QStringLiteral("2026-03-10"));
    ctx.db.exec(QStringLiteral("INSERT INTO shd (送货单号, 日期) VALUES ('D9', '2026年03月11日')"));
    page.showNewest();
    EXPECT_EQ(listed(page), (QStringList{QStringLiteral("D3"), QStringLiteral("D2"), QStringLiteral("D1"),
                                         QStringLiteral("D9")}));
}

// Lists of any length: the footer sums every listed note and a title click orders every listed
// note, without the page reading all of them into the grid.
TEST_F(RecordsSearchTest, SumsAndSortingCoverNotesNotYetFetched) {
    ctx.db.exec(QStringLiteral("DELETE FROM shd"));
    // 600 notes of 0.01 … 6.00, with a received amount of 1 on every third.
    ctx.db.transaction([&] {
        for (int i = 1; i <= 600; ++i) {
            note(QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("甲公司"),
                 QStringLiteral("已打印"), QStringLiteral("2026-03-01"), i / 100.0);
            if (i % 3 == 0)
                ctx.db.exec(QStringLiteral("UPDATE shd SET 本次收款 = 1 WHERE 送货单号 = :n"),
                            {{QStringLiteral("n"), QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0'))}});
        }
    });
    DataGrid* grid = page.notesGrid();
    struct Case {
        const char* list;
        std::function<void()> run;
        double total;    // 总金额
        double received; // 本次收款
    };
    const Case cases[] = {
        {"全部", [&] { page.showAll(); }, 1803, 200},
        {"newest 200", [&] { page.showNewest(); }, 1001, 67},                            // L0401 … L0600
        {"search", [&] { edit("locedit")->setText(QStringLiteral("L05")); }, 549.5, 33}, // L0500 … L0599
    };
    for (const Case& c : cases) {
        clearAll();
        c.run();
        EXPECT_NEAR(grid->footerValue(QStringLiteral("总金额")), c.total, 1e-9) << c.list;
        EXPECT_NEAR(grid->footerValue(QStringLiteral("本次收款")), c.received, 1e-9) << c.list;
    }

    // Every note, ordered by the amount through a title click: the least and the greatest come
    // first while the grid still holds back most notes.
    clearAll();
    page.showAll();
    // The server's driver hands over a whole result at once, so there the grid holds every
    // note from the start; the order must come out the same.
    const bool heldBack = !TempDb::onServer();
    if (heldBack) {
        ASSERT_TRUE(page.notesModel()->canFetchMore());
    }
    QHeaderView* header = grid->view()->horizontalHeader();
    int column = -1;
    for (int i = 0; i < grid->columns().size(); ++i)
        if (grid->columns().at(i).field == QStringLiteral("总金额"))
            column = i;
    ASSERT_GE(column, 0);
    auto firstShown = [&] {
        return grid->value(grid->sourceRowOfViewRow(0), QStringLiteral("送货单号")).toString();
    };
    header->sectionClicked(column);
    const QString first = firstShown();
    header->sectionClicked(column);
    const QString second = firstShown();
    EXPECT_EQ(QStringList({first, second}).join(QLatin1Char(' ')), QStringLiteral("L0001 L0600"));
    EXPECT_EQ(page.notesModel()->canFetchMore(), heldBack);
    // The order stays with the list when it is run again.
    page.rerun();
    EXPECT_EQ(firstShown(), second);
}

// A title click orders an empty value as the smallest, on either database.
TEST_F(RecordsSearchTest, EmptyValuesSortAsTheSmallest) {
    ctx.db.exec(QStringLiteral("DELETE FROM shd"));
    for (const char* n : {"S1", "S2", "S3"})
        note(QString::fromLatin1(n), QStringLiteral("甲公司"), QStringLiteral("已打印"),
             QStringLiteral("2026-03-01"));
    ctx.db.exec(QStringLiteral("UPDATE shd SET 本次收款 = NULL, 业务员 = NULL WHERE 送货单号 = 'S2'"));
    ctx.db.exec(QStringLiteral("UPDATE shd SET 本次收款 = 5, 业务员 = '王' WHERE 送货单号 = 'S1'"));
    ctx.db.exec(QStringLiteral("UPDATE shd SET 本次收款 = 1, 业务员 = '李' WHERE 送货单号 = 'S3'"));
    DataGrid* grid = page.notesGrid();
    for (const char* field : {"本次收款", "业务员"}) {
        grid->setSort(QString::fromUtf8(field), Qt::AscendingOrder);
        ASSERT_EQ(grid->sortField(), QString::fromUtf8(field));
        page.showAll();
        EXPECT_EQ(listed(page).join(QLatin1Char(' ')), QStringLiteral("S2 S3 S1")) << field;
        grid->setSort(QString::fromUtf8(field), Qt::DescendingOrder);
        page.showAll();
        EXPECT_EQ(listed(page).join(QLatin1Char(' ')), QStringLiteral("S1 S3 S2")) << field;
    }
}

} // namespace
