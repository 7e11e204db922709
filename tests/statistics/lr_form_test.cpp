// The profit window: nothing read before "确定 &T", the grid with its footer, a bad date box, the
// exports, and its launcher.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "app/main_window.h"
#include "data/app_context.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "platform/grid_export.h"
#include "platform/grid_registry.h"
#include "platform/sheets.h"
#include "statistics/lr_form.h"
#include "statistics/statistics_windows.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

namespace {

// Two printed notes of 华美 and 远方; P1 costs 3, P9 has no price. A return of 2 of N1's P1.
class LrFormTest : public ::testing::Test {
protected:
    // The fixed clock puts today at 2026-04-10. N1 (printed) and N2 (paid) count in the profit
    // list. N3 is unprinted, so the list leaves it out. P1 has a purchase price of 3 in sp, and P9
    // has no row there at all.
    void SetUp() override {
        Clock::setFixed(QDateTime(QDate(2026, 4, 10), QTime(9, 0)));
        Db& db = t.db();
        db.exec(QStringLiteral("INSERT INTO sp (商品编号, 进价) VALUES ('P1', 3)"));
        db.exec(QStringLiteral("INSERT INTO shd (送货单号, 状态, 日期2, 客户名称, 送货车牌, 业务员) VALUES "
                               "('N1', '已打印', :d1, '华美', '粤A1', '张三'), ('N2', '已收款', :d2, '远方', "
                               "'粤B2', '李四'), "
                               "('N3', '未打印', :d3, '远方', NULL, NULL)"),
                {{QStringLiteral("d1"), QDate(2026, 3, 1)},
                 {QStringLiteral("d2"), QDate(2026, 4, 1)},
                 {QStringLiteral("d3"), QDate(2026, 4, 2)}});
        // N1's P1 line sells 10 at 5 with 折扣 90, for an amount of 45. The other lines have no
        // discount, so their amount is quantity × price.
        db.exec(
            QStringLiteral("INSERT INTO shdsp (送货单号, 商品编号, 名称, 数量, 售价, 折扣, 金额) VALUES "
                           "('N1', 'P1', '螺丝', 10, 5, 90, 45), ('N1', 'P9', '样品', 1, 2, NULL, 2), "
                           "('N2', 'P1', '螺丝', 4, 5, NULL, 20), ('N3', 'P1', '螺丝', 50, 5, NULL, 250)"));
        db.exec(QStringLiteral("INSERT INTO thm (单据编号, 日期, 客户名称, 状态) VALUES "
                               "('TH1', :d, '华美', '已审核')"),
                {{QStringLiteral("d"), QDate(2026, 3, 5)}});
        // Returning 2 of N1's 10 P1 leaves 8, so that line's profit is (45 − 30) × 8 / 10 = 12.
        db.exec(QStringLiteral("INSERT INTO thd (单据编号, 送货单号, 商品编号, 数量, 金额) VALUES "
                               "('TH1', 'N1', 'P1', 2, 9)"));
        ctx.session.userName = QStringLiteral("Admin");
        // Exported files are recorded here rather than opened; TearDown puts the default opener
        // back.
        GridExport::setOpener([this](const QString& path) {
            opened.append(path);
            return true;
        });
    }
    void TearDown() override {
        GridExport::setOpener({});
        Clock::clearFixed();
    }
    // Looks up a child by object name, returning nullptr when no child has that name. click and
    // type dereference the result, so they need the name to exist.
    template <typename W> W* child(LrForm& form, const char* name) {
        return form.findChild<W*>(QString::fromLatin1(name));
    }
    void click(LrForm& form, const char* button) { child<QPushButton>(form, button)->click(); }
    void type(LrForm& form, const char* box, const char* text) {
        child<QLineEdit>(form, box)->setText(QString::fromUtf8(text));
    }

    TempDb t;
    // ctx uses t's database and folder, so t has to be declared first, because members are
    // initialised in declaration order.
    AppContext ctx{t.db(), t.folder()};
    ScriptedDialogs dialogs;
    QStringList opened;
};

} // namespace

TEST_F(LrFormTest, ListsTheProfitOnlyWhenAskedWithTheSumsInTheFooter) {
    LrForm form(ctx);
    EXPECT_EQ(form.objectName(), QStringLiteral("lrform"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("利润统计"));
    DataGrid* grid = form.grid();
    EXPECT_EQ(grid->objectName(), QStringLiteral("lrgrid"));
    EXPECT_TRUE(grid->isReadOnly());
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(grid->visibleColumnFields(), profit::ResultColumns());
    EXPECT_EQ(grid->titleOf(QStringLiteral("日期2")), QStringLiteral("日期"));
    EXPECT_EQ(grid->view()->palette().color(QPalette::AlternateBase), QColor(0xC0, 0xDC, 0xC0));
    for (const char* name : {"Fqedit", "TqEdit", "khedit", "cpedit", "ywedit", "ztedit"})
        EXPECT_NE(child<QLineEdit>(form, name), nullptr) << name;

    // Typing into a box reads nothing; "确定 &T" does.
    type(form, "ztedit", "已");
    EXPECT_EQ(grid->rowCount(), 0);
    click(form, "BitBtn1");
    // N1's two lines and N2's one line remain, so 数量 sums to 10 + 1 + 4 = 15.
    ASSERT_EQ(grid->rowCount(), 3); // the unprinted note is left out
    EXPECT_EQ(grid->column(QStringLiteral("名称"))->footerLabel, QStringLiteral("合计:"));
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("数量")), 15);
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("退货数量")), 2);
    // (45 − 30) × 8 / 10 and 20 − 12; the line without a price counts for nothing
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("利润")), 20);

    // A date box that is not a date is named and the list stays as it was.
    type(form, "TqEdit", "2026-13-01");
    // The month 13 makes the 到 box invalid. The message names that box, and the grid keeps its
    // three rows.
    click(form, "BitBtn1");
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("“到”不是有效的日期，请重新输入。"));
    EXPECT_EQ(grid->rowCount(), 3);
    // Either box alone limits its side.
    type(form, "TqEdit", "");
    type(form, "Fqedit", "2026/4/1");
    click(form, "BitBtn1");
    // From 2026/4/1 onward only N2 is left, with a profit of 20 − 4 × 3 = 8.
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("利润")), 8);
}

TEST_F(LrFormTest, PickListsFillTheirBoxes) {
    LrForm form(ctx);
    auto* button = child<QToolButton>(form, "skh");
    ASSERT_NE(button, nullptr);
    // Emitting aboutToShow fills the list with the two customers; clicking the second item copies
    // 远方 into khedit.
    Q_EMIT button->menu()->aboutToShow();
    auto* list = child<QListWidget>(form, "skh_list");
    ASSERT_EQ(list->count(), 2);
    Q_EMIT list->itemClicked(list->item(1));
    EXPECT_EQ(child<QLineEdit>(form, "khedit")->text(), QStringLiteral("远方"));
}

TEST_F(LrFormTest, ExportsTheListOnShowAndNothingBeforeTheFirstQuery) {
    LrForm form(ctx);
    // Before the first query: a message, no file.
    for (const char* button : {"BitBtn6", "BitBtn2"}) {
        dialogs.clear();
        click(form, button);
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("请先按“确定”查询出货利润，再导出。")) << button;
    }
    EXPECT_TRUE(opened.isEmpty());

    // An empty list: the title cell alone; nothing to WPS.
    type(form, "khedit", "无此客户");
    click(form, "BitBtn1");
    dialogs.clear();
    click(form, "BitBtn2");
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(dialogs.messages().isEmpty());
    click(form, "BitBtn6");
    ASSERT_EQ(opened.size(), 1);
    Sheets::ReadResult empty = Sheets::readSheet(opened.first(), QString());
    ASSERT_TRUE(empty.ok) << empty.error.toStdString();
    EXPECT_EQ(empty.table.columns.value(2), QStringLiteral("利润统计"));
    EXPECT_TRUE(empty.table.rows.isEmpty() ||
                (empty.table.rows.size() == 1 && empty.table.rows.first().join(QString()).isEmpty()));

    // The list as it shows, under its titles; the boxes changed since do not count.
    type(form, "khedit", "华美");
    click(form, "BitBtn1");
    type(form, "khedit", "");
    opened.clear();
    click(form, "BitBtn6");
    ASSERT_EQ(opened.size(), 1);
    Sheets::ReadResult titled = Sheets::readSheet(opened.first(), QString());
    ASSERT_TRUE(titled.ok) << titled.error.toStdString();
    // The sheet holds a title row that begins with 日期, followed by N1's two lines.
    ASSERT_EQ(titled.table.rows.size(), 3);
    EXPECT_EQ(titled.table.rows.first().value(0), QStringLiteral("日期"));
    EXPECT_EQ(titled.table.rows.first().value(0), QStringLiteral("日期"));
    EXPECT_EQ(titled.table.rows.at(1).value(1), QStringLiteral("N1"));
    opened.clear();
    click(form, "BitBtn2");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("资料已导出到WPS！"));
    Sheets::ReadResult shown = Sheets::readSheet(opened.first(), QString());
    ASSERT_TRUE(shown.ok) << shown.error.toStdString();
    // The WPS export puts the column titles in the sheet's header and writes one row per line.
    EXPECT_EQ(shown.table.columns,
              QStringList({"日期", "送货单号", "客户名称", "送货车牌", "业务员", "状态", "商品编号", "名称",
                           "数量", "退货数量", "售价", "折扣", "进价", "利润"}));
    ASSERT_EQ(shown.table.rows.size(), 2);
    // The first row is N1's P1 line, with a profit of 12. P9 has no purchase price, so its 利润 cell
    // is left empty.
    EXPECT_EQ(shown.table.rows.first().value(13).toDouble(), 12);
    EXPECT_EQ(shown.table.rows.at(1).value(13), QString()); // no purchase price
}

// "利润统计" opens the window maximised beside the others, after the right check.
TEST_F(LrFormTest, TheLauncherOpensItMaximisedForManagersAndAccountants) {
    // The grid settings for the main window are kept in kvjxc.ini in the test folder.
    GridRegistry grids(QDir(t.folder()).filePath(QStringLiteral("kvjxc.ini")));
    MainWindow main(ctx, grids);
    installStatisticsWindows(main, ctx);
    t.db().exec(
        QStringLiteral("INSERT INTO usertable (用户, 权限) VALUES ('会计', '财务'), ('开单', '操作')"));
    struct Case {
        const char* user;
        const char* launcher;
        bool shown;
        const char* message;
    };
    // 开单 has 操作 rights and is refused with a message. 会计 has 财务 rights and opens the window from
    // Label35. Admin opens it from Image11.
    const Case cases[] = {
        {"开单", "Label35", false, "您没有权限使用此功能！"},
        {"会计", "Label35", true, ""},
        {"Admin", "Image11", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.launcher);
        ctx.session.userName = QString::fromUtf8(c.user);
        // Each case sets session.user to that user's usertable row before the launch.
        ctx.session.user = t.db().first(QStringLiteral("SELECT * FROM usertable WHERE 用户 = :u"),
                                        {{QStringLiteral("u"), ctx.session.userName}});
        dialogs.clear();
        main.launch(QString::fromUtf8(c.launcher));
        auto* form = main.findChild<LrForm*>(QStringLiteral("lrform"));
        EXPECT_EQ(form && form->isVisible(), c.shown);
        if (form && c.shown) {
            EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
            EXPECT_FALSE(form->isModal());
            EXPECT_EQ(form->grid()->rowCount(), 0); // nothing read until asked
        }
        EXPECT_EQ(dialogs.lastText(), QString::fromUtf8(c.message));
    }
    // Launching repeatedly leaves a single LrForm child, because each later launch reuses the
    // first window.
    EXPECT_EQ(main.findChildren<LrForm*>().size(), 1); // opened again, the same window
}

// With TRFP_SHOTS=<folder>: the window with rows and its footer, for a look.
TEST_F(LrFormTest, Screenshot) {
    LrForm form(ctx);
    form.resize(1280, 600);
    form.show();
    click(form, "BitBtn1");
    // Processing the pending events lets the shown window lay itself out and paint before it is
    // grabbed.
    QApplication::processEvents();
    EXPECT_EQ(form.grid()->rowCount(), 3);
    const QByteArray dir = qgetenv("TRFP_SHOTS");
    // Without TRFP_SHOTS the test ends after the row check, and an image is saved only when a
    // folder is given.
    if (dir.isEmpty())
        return;
    const QDir shots(QString::fromLocal8Bit(dir));
    QDir().mkpath(shots.path());
    EXPECT_TRUE(form.grab().save(shots.filePath(QStringLiteral("lr_form.png"))));
}
