/*
 * Checks the records search page against five fixture notes, N01 to N05, plus one row holding only
 * an amount, and three product lines. The tests cover each filter box, the date range, the newest
 * and all lists, and the product search, which ignores the other filters. They also cover the
 * range and drop-downs set at start-up, and the short-date forms ParseShortDate accepts.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "platform/datagrid.h"
#include "printing/records_search.h"
#include "records_fixture.h"

namespace {

// Bases are built before members, so the fixture's ctx exists when page{ctx} is constructed.
class RecordsSearchTest : public ::testing::Test, public RecordsFixture {
protected:
    void SetUp() override {
        note(QStringLiteral("N01"), QStringLiteral("甲公司"), QStringLiteral("已打印"), QStringLiteral("2026-03-01"), 10,
             QStringLiteral("张三|现金|李四"));
        note(QStringLiteral("N02"), QStringLiteral("乙商行"), QStringLiteral("未打印"), QStringLiteral("2026-03-05"), 20,
             QStringLiteral("王五|转账|"));
        // The last day of a range, stored with a time of day.
        note(QStringLiteral("N03"), QStringLiteral("甲公司"), QStringLiteral("已签回"), QStringLiteral("2026-03-10 15:30:00"), 30,
             QStringLiteral("张三||赵六"));
        note(QStringLiteral("N04"), QStringLiteral("甲公司"), QStringLiteral("已收款"), QStringLiteral("2026-02-28"), 40);
        // The apostrophe must not break a search: locedit O'Brien finds N05.
        note(QStringLiteral("N05"), QStringLiteral("O'Brien五金"), QStringLiteral("已作废"), QStringLiteral("2026-03-11"), 50);
        // A note none of whose searched columns holds anything.
        t.db().exec(QStringLiteral("INSERT INTO shd (总金额) VALUES (1)"));
        line(QStringLiteral("N01"), QStringLiteral("A1"), 2, 20);
        line(QStringLiteral("N01"), QStringLiteral("A1"), 3, 30);
        line(QStringLiteral("N02"), QStringLiteral("B2"), 1, 20);
    }
    QLineEdit* edit(const char* name) { return page.findChild<QLineEdit*>(QString::fromLatin1(name)); }
    // Runs before each group so no filter from the previous group carries over.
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
    // Searches list by note number, descending: N04, dated 2026-02-28, still sits between N05 and
    // N03.
    const QStringList everyNote = {QStringLiteral("N05"), QStringLiteral("N04"), QStringLiteral("N03"),
                                   QStringLiteral("N02"), QStringLiteral("N01")};
    // Each inner list is applied step by step without clearing, and each step has its own expected
    // list. A range filters only once both ends are set: the start alone still gives everyNote.
    // 2026年03月0 matches 2026-03-01 and 2026-03-05 but not 2026-03-10 or 2026-03-11.
    const QList<QList<Case>> cases = {
        // An empty text lists every note with something in a searched column.
        {{"locedit", QString(), everyNote}},
        {{"locedit", QStringLiteral("甲公司"), {QStringLiteral("N04"), QStringLiteral("N03"), QStringLiteral("N01")}}},
        {{"locedit", QStringLiteral("O'Brien"), {QStringLiteral("N05")}}},
        {{"locedit", QStringLiteral("2026年03月0"), {QStringLiteral("N02"), QStringLiteral("N01")}}},
        // Both ends of the range are included, the last day with any time of day.
        {{"rqedit", QStringLiteral("2026/3/1"), everyNote},
         {"TqEdit", QStringLiteral("2026/3/10"), {QStringLiteral("N03"), QStringLiteral("N02"), QStringLiteral("N01")}}},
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
                // Raising the signal directly makes the step search even when setText changed
                // nothing.
                edit(c.box)->textChanged(c.text); // an empty text also searches
            }
            EXPECT_EQ(listed(page), c.expected) << c.box << " " << c.text.toStdString();
        }
    }
}

TEST_F(RecordsSearchTest, NewestAllAndProducts) {
    page.showNewest();
    // Unlike a search, the newest list runs by date: N05 (3/11), N03, N02, N01, then N04 (2/28)
    // and the empty row.
    EXPECT_EQ(listed(page).mid(0, 4),
              (QStringList{QStringLiteral("N05"), QStringLiteral("N03"), QStringLiteral("N02"), QStringLiteral("N01")}));
    EXPECT_EQ(listed(page).size(), 6);
    ctx.db.exec(QStringLiteral("DELETE FROM shd WHERE 送货单号 IS NULL"));
    // Only the tail of the dialect's SQL is checked, for a limit of 2.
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
    // The start is thirty days before the end: 2026/3/10 less 30 days is 2026/2/8.
    EXPECT_EQ(edit("rqedit")->text(), QStringLiteral("2026/2/8"));
    EXPECT_EQ(edit("TqEdit")->text(), QStringLiteral("2026/3/10"));
    auto items = [&](const char* name) {
        QStringList out;
        auto* c = page.findChild<QComboBox*>(QString::fromLatin1(name));
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    };
    // Each customer appears once, though 甲公司 holds three notes, in code-point order.
    EXPECT_EQ(items("khedit"), (QStringList{QStringLiteral("O'Brien五金"), QStringLiteral("乙商行"), QStringLiteral("甲公司")}));
    EXPECT_EQ(items("szt").size(), 5);
    // N02's empty third field adds no entry, and N01's and N03's values give the two names.
    EXPECT_EQ(items("sqh"), (QStringList{QStringLiteral("李四"), QStringLiteral("赵六")}));
    // Choosing from a drop-down writes the value into its edit, which searches.
    auto* szt = page.findChild<QComboBox*>(QStringLiteral("szt"));
    // Emitted as if the user picked 未打印, which only N02 holds.
    szt->textActivated(QStringLiteral("未打印"));
    EXPECT_EQ(edit("ztedit")->text(), QStringLiteral("未打印"));
    EXPECT_EQ(listed(page), QStringList{QStringLiteral("N02")});
}

TEST(ParseShortDateTest, Forms) {
    EXPECT_EQ(records::ParseShortDate(QStringLiteral("2026/3/5")), QDate(2026, 3, 5));
    EXPECT_EQ(records::ParseShortDate(QStringLiteral("2026-03-05")), QDate(2026, 3, 5));
    EXPECT_EQ(records::ParseShortDate(QStringLiteral("2026年3月5日")), QDate(2026, 3, 5));
    // A day the month lacks gives no date, and so does a text without a day.
    EXPECT_EQ(records::ParseShortDate(QStringLiteral("2026/2/30")), std::nullopt);
    EXPECT_EQ(records::ParseShortDate(QStringLiteral("2026/3")), std::nullopt);
}

} // namespace
