// The statistics window on the customer statement and the delivery summaries: its grid and footer,
// the filter boxes, the printout through "客户对账单", the exports and the summaries' chart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QThread>

#include "app/main_window.h"
#include "data/app_context.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "platform/grid_export.h"
#include "platform/grid_registry.h"
#include "platform/printing.h"
#include "platform/report/report_preview.h"
#include "platform/sheets.h"
#include "statistics/statement_fixture.h"
#include "statistics/statistics_windows.h"
#include "statistics/summary_chart.h"
#include "statistics/tj_form.h"
#include "support/scripted_dialogs.h"

namespace {

// Extracts a PDF's text with the pdftotext tool, keeping the layout, writing to stdout ("-") and
// waiting up to 30 s. If the tool cannot run, the result is empty and the text checks that follow
// fail.
QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Each test gets a fresh firm, an application context on its database and a TjForm already showing
// the customer statement. Members are built in declaration order: firm before ctx, because ctx
// takes firm.db(), and ctx before form.
class TjFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed clock (2026-04-10 09:00) makes anything that depends on today's date repeat from
        // run to run.
        Clock::setFixed(QDateTime(QDate(2026, 4, 10), QTime(9, 0)));
        // The firm's name and address are what the statement printout shows, as 宏达五金 and 地址:东莞.
        firm.db().exec(QStringLiteral("UPDATE 销货单位 SET 中文名称 = '宏达五金', 公司地址 = '东莞'"));
        // Settings are loaded after the UPDATE so they see the new values.
        ctx.settings.load(firm.db());
        ctx.session.userName = QStringLiteral("Admin");
        // Exports hand their file to this opener, which records the path and reports success
        // instead of opening the file. The tests read the exported files from opened.
        GridExport::setOpener([this](const QString& path) {
            opened.append(path);
            return true;
        });
        // Every test starts with the window on 送货对账单.
        form.openStatement();
    }
    // Clears the static hooks set during a test, the opener, forced PDF printing and the fixed
    // clock, so the next test starts clean.
    void TearDown() override {
        GridExport::setOpener({});
        Printing::setForcePdf(false);
        Clock::clearFixed();
    }
    // Finds a child widget by its objectName; a wrong name gives nullptr.
    template <typename W> W* child(const char* name) { return form.findChild<W*>(QString::fromLatin1(name)); }
    // fetchAll comes first because the grid reads rows as it scrolls, so rowCount alone can be
    // less than the query's rows.
    int rows() {
        form.grid()->fetchAll();
        return form.grid()->rowCount();
    }
    void click(const char* button) { child<QPushButton>(button)->click(); }

    StatementFirm firm;
    AppContext ctx{firm.db(), firm.t.folder()};
    // Scripted dialogs record the message boxes and answer modal dialogs and file choosers, so no
    // test waits for a user.
    ScriptedDialogs dialogs;
    TjForm form{ctx};
    QStringList opened;
};

} // namespace

TEST_F(TjFormTest, OpensOnTheStatementWithItsColumnsAndSums) {
    EXPECT_EQ(form.objectName(), QStringLiteral("tj_Form"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("送货统计报表"));
    EXPECT_EQ(form.reportType(), QStringLiteral("送货对账单"));
    // With no filters the statement has 8 rows, netting to 数量 21 and 金额 39.
    EXPECT_EQ(rows(), 8);
    DataGrid* grid = form.grid();
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("数量")), 21);
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("金额")), 39);
    EXPECT_TRUE(child<QPushButton>("pdzbtn")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("BitBtn3")->isEnabled()); // the chart comes with the summaries
    auto* pages = child<QTabWidget>("PageControl1");
    EXPECT_EQ(pages->tabText(0), QStringLiteral("统计资料"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("统计资料图形"));

    // The interface settings of a new database: goods columns shown as they say, 售价 titled 单价.
    struct Case {
        const char* field;
        bool visible;
        const char* title;
    };
    // Default column settings: 颜色 and 订单号码 hidden, 月份, 送货车牌 and 业务员 hidden as statement extras,
    // and 售价 shown under the title 单价.
    const Case cases[] = {
        {"日期2", true, "日期"}, {"送货单号", true, "送货单号"},  {"客户名称", true, "客户名称"},
        {"月份", false, "月份"}, {"送货车牌", false, "送货车牌"}, {"业务员", false, "业务员"},
        {"名称", true, "名称"},  {"售价", true, "单价"},          {"数量", true, "数量"},
        {"颜色", false, "颜色"}, {"订单号码", false, "订单号码"}};
    for (const Case& c : cases) {
        EXPECT_EQ(grid->isColumnVisible(QString::fromUtf8(c.field)), c.visible) << c.field;
        EXPECT_EQ(grid->titleOf(QString::fromUtf8(c.field)), QString::fromUtf8(c.title)) << c.field;
    }
}

TEST_F(TjFormTest, ColumnSettingsRenameAndHideAtEachOpening) {
    // In setlm, 颜色 TRUE shows that column, 名称 FALSE hides it, 数量s renames 数量 to 件数, and 业务员
    // renames that column to 跟单.
    firm.db().exec(
        QStringLiteral("UPDATE setlm SET 颜色 = TRUE, 名称 = FALSE, 数量s = '件数', 业务员 = '跟单'"));
    // The settings only take effect when the statement is opened again.
    form.openStatement();
    EXPECT_TRUE(form.grid()->isColumnVisible(QStringLiteral("颜色")));
    EXPECT_FALSE(form.grid()->isColumnVisible(QStringLiteral("名称")));
    EXPECT_EQ(form.grid()->titleOf(QStringLiteral("数量")), QStringLiteral("件数"));
    EXPECT_EQ(form.grid()->titleOf(QStringLiteral("业务员")), QStringLiteral("跟单"));
    // A renamed column keeps its visibility: 业务员 stays hidden under its new title.
    EXPECT_FALSE(form.grid()->isColumnVisible(QStringLiteral("业务员")));
}

// A statement longer than the grid reads at once shows its first rows at once; its sums come from
// a read in the background (the server hands the grid every row, which then add themselves up).
TEST_F(TjFormTest, ALongStatementGetsItsSumsWithoutReadingEveryRow) {
    // 700 lines of 2 × 螺丝 at 0.5 each give 数量 1400 and 金额 350. The transaction keeps the 701
    // inserts together.
    Db& db = firm.t.db();
    db.transaction([&] {
        db.exec(
            QStringLiteral(
                "INSERT INTO shd (送货单号, 客户名称, 日期2, 状态) VALUES ('L1', '大单客户', :d, '已打印')"),
            {{QStringLiteral("d"), QDate(2026, 4, 1)}});
        for (int i = 1; i <= 700; ++i)
            db.exec(
                QStringLiteral(
                    "INSERT INTO shdsp (送货单号, id, 名称, 数量, 金额) VALUES ('L1', :i, '螺丝', 2, 0.5)"),
                {{QStringLiteral("i"), i}});
    });
    // Changing the customer box reruns the statement by itself; no button is clicked.
    child<QComboBox>("khedit")->setEditText(QStringLiteral("大单客户"));
    DataGrid* grid = form.grid();
    // Polls up to 500 times, about 15 ms each, while the background sum is still on its way.
    for (int i = 0; i < 500 && grid->footerWaiting(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    ASSERT_FALSE(grid->footerWaiting());
    EXPECT_EQ(grid->footerText(QStringLiteral("数量")).toDouble(), 1400);
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("金额")), 350);
    // Only on SQLite does the test expect that the grid has not yet read all 700 rows.
    if (db.isSqlite()) {
        EXPECT_LT(grid->rowCount(), 700); // the rest is read as the grid scrolls
    }
    // A second query while the first one's sums are on their way takes only its own.
    child<QComboBox>("khedit")->setEditText(QStringLiteral("华美"));
    child<QComboBox>("khedit")->setEditText(QStringLiteral("大单客户"));
    for (int i = 0; i < 500 && grid->footerWaiting(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("数量")), 1400);
}

// Each box reruns the statement as its text changes, and the boxes narrow the result together.
TEST_F(TjFormTest, EveryFilterBoxRerunsTheStatement) {
    auto* khedit = child<QComboBox>("khedit");
    khedit->setEditText(QStringLiteral("华美"));
    EXPECT_EQ(rows(), 5); // chosen: 华美五金 stays out
    EXPECT_DOUBLE_EQ(form.grid()->footerValue(QStringLiteral("金额")), 35);
    // A customer box that is not an exact choice matches by part of the name, so 华 brings 华美五金
    // back: 6 rows.
    khedit->setEditText(QStringLiteral("华"));
    EXPECT_EQ(rows(), 6);
    khedit->setEditText(QString());
    // Clearing the customer first leaves the from-date as the only filter.
    child<QLineEdit>("fedit")->setText(QStringLiteral("2026/3/15"));
    EXPECT_EQ(rows(), 5); // the from-date alone limits
    child<QComboBox>("hpedit")->setEditText(QStringLiteral("螺丝"));
    EXPECT_EQ(rows(), 3);
    child<QComboBox>("ggedit")->setEditText(QStringLiteral("M4"));
    // No line has the 规格型号 M4, so nothing is left.
    EXPECT_EQ(rows(), 0);
    child<QComboBox>("ggedit")->setEditText(QString());
    child<QComboBox>("hpedit")->setEditText(QString());
    // Product and 规格型号 are cleared before the plate filter, so 粤B counts alone.
    child<QComboBox>("cpEdit")->setEditText(QStringLiteral("粤B"));
    EXPECT_EQ(rows(), 4);
    child<QComboBox>("ywEdit")->setEditText(QStringLiteral("张"));
    EXPECT_EQ(rows(), 3); // returns only: no note has both
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(TjFormTest, ADateBoxThatIsNoDateIsNamedAndNothingRuns) {
    // The window must be shown and active for the focus check after the error message to mean
    // anything.
    form.show();
    QApplication::setActiveWindow(&form);
    auto* fedit = child<QLineEdit>("fedit");
    auto* tedit = child<QLineEdit>("tedit");
    child<QComboBox>("khedit")->setEditText(QStringLiteral("远方"));
    ASSERT_EQ(rows(), 1);
    // Typing half a date waits quietly; the rows stay as they were.
    tedit->setText(QStringLiteral("2026/3"));
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // Focus is put elsewhere first, so seeing tedit focused afterwards proves the error message
    // moved focus to the bad box.
    fedit->setFocus();
    click("tbtn");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("“到”不是有效的日期，请重新输入。"));
    EXPECT_TRUE(tedit->hasFocus());
    dialogs.clear();
    // Printing and exporting refuse the same way.
    Printing::setForcePdf(true);
    click("pdzbtn");
    click("BitBtn2");
    // One message for printing and one for exporting, and no export file reaches the opener.
    EXPECT_EQ(dialogs.messages().size(), 2);
    EXPECT_TRUE(opened.isEmpty());
    tedit->setText(QStringLiteral("2026/3/31"));
    // Once the 到 date is valid the statement runs again: 远方's goods came in April, so the end of
    // March leaves nothing.
    EXPECT_EQ(rows(), 0); // 远方 got its goods in April
}

TEST_F(TjFormTest, PrintsTheStatementThroughItsFormat) {
    Printing::setForcePdf(true);
    child<QComboBox>("khedit")->setEditText(QStringLiteral("华美"));
    child<QLineEdit>("fedit")->setText(QStringLiteral("2026/3/1"));
    child<QLineEdit>("tedit")->setText(QStringLiteral("2026/3/31"));
    QString pdf;
    int previews = 0;
    // For the report preview, this prints its pages to a PDF through the 客户对账单 format and keeps
    // the file path. Returning 0 closes the modal.
    dialogs.onModal([&](QDialog* d) {
        auto* preview = qobject_cast<ReportPreview*>(d);
        if (!preview)
            return 0;
        ++previews;
        const Printing::Outcome out =
            Printing::printReport(preview->pages(), firm.t.folder(), QStringLiteral("客户对账单"));
        pdf = out.pdfPath;
        return 0;
    });
    click("pdzbtn");
    ASSERT_EQ(previews, 1);
    ASSERT_FALSE(pdf.isEmpty());
    const QString text = pdfText(pdf);
    // The printout has the firm, the chosen customer's details, the period as typed, the notes N1
    // and N2, return TH1, the products, −4.00 and the net 35.00.
    for (const char* expected :
         {"宏达五金", "地址:东莞", "华美", "0755-1234", "深圳南山", "日期从: 2026/3/1 到: 2026/3/31", "N1",
          "N2", "TH1", "螺丝", "螺母", "-4.00", "35.00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // An exact customer choice keeps 华美五金 out, even though its name contains 华美.
    EXPECT_FALSE(text.contains(QStringLiteral("华美五金")));
    EXPECT_FALSE(text.contains(QStringLiteral("N3"))); // voided
    // Both equal return lines are printed.
    EXPECT_EQ(text.count(QStringLiteral("TH1")), 2);
}

// With no customer chosen, all 8 rows print, with 垫片 and the total 39.00. The customer fields and
// the period line stay blank.
TEST_F(TjFormTest, PrintedWithoutACustomerTheCustomerObjectsAreEmpty) {
    Printing::setForcePdf(true);
    QString pdf;
    dialogs.onModal([&](QDialog* d) {
        if (auto* preview = qobject_cast<ReportPreview*>(d))
            pdf = Printing::printReport(preview->pages(), firm.t.folder(), QStringLiteral("客户对账单"))
                      .pdfPath;
        return 0;
    });
    click("pdzbtn");
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("垫片"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("39.00")));
    // The template's placeholders are gone, no customer's details are shown.
    for (const char* gone : {"客户名称:客户名称", "联系电话", "送货地址:送货地址", "0755-1234", "日期从"})
        EXPECT_FALSE(text.simplified().remove(QLatin1Char(' ')).contains(QString::fromUtf8(gone))) << gone;
}

// Without the 客户对账单 format no preview opens and the message names the missing format.
TEST_F(TjFormTest, WithoutTheFormatItSaysSo) {
    firm.db().exec(QStringLiteral("DELETE FROM bbmc WHERE 报表名称 = '客户对账单'"));
    int previews = 0;
    dialogs.onModal([&](QDialog*) {
        ++previews;
        return 0;
    });
    click("pdzbtn");
    EXPECT_EQ(previews, 0);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("没有找到报表格式“客户对账单”，无法打印。"));
}

TEST_F(TjFormTest, ExportsTheShownColumnsOrEveryColumn) {
    // Hides 名称 and reopens, so the two exports can be told apart by whether that column is there.
    firm.db().exec(QStringLiteral("UPDATE setlm SET 名称 = FALSE"));
    form.openStatement();
    // 导出Excel: the report type above the titles and the rows.
    click("BitBtn2");
    ASSERT_EQ(opened.size(), 1);
    // The file BitBtn2 wrote is read back with its first row as column names. The report type sits
    // in the third cell, and the grid titles form the first data row: 1 title row + 8 rows = 9.
    Sheets::ReadResult titled = Sheets::readSheet(opened.first(), QString());
    ASSERT_TRUE(titled.ok) << titled.error.toStdString();
    EXPECT_EQ(titled.table.columns.value(2), QStringLiteral("送货对账单"));
    EXPECT_EQ(titled.table.rows.size(), 9);
    EXPECT_EQ(titled.table.rows.first().value(0), QStringLiteral("日期"));

    // 导出Excel2: every column, hidden ones too; two equal return lines stay two rows.
    const QString path = QDir(firm.t.folder()).filePath(QStringLiteral("对账.csv"));
    // Answers the save dialog with a CSV path in the firm's folder.
    dialogs.chooseNext(path);
    click("BitBtn6");
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据已导出！"));
    Sheets::ReadResult all = Sheets::readSheet(path, QString());
    ASSERT_TRUE(all.ok) << all.error.toStdString();
    // This export writes every query column, hidden ones such as 名称, 月份, 送货车牌, id and 颜色 included.
    for (const char* c : {"名称", "月份", "送货车牌", "id", "颜色"})
        EXPECT_TRUE(all.table.columns.contains(QString::fromUtf8(c))) << c;
    ASSERT_EQ(all.table.rows.size(), 8);
    const int number = all.table.columnIndex(QStringLiteral("送货单号"));
    int th1 = 0;
    for (const QStringList& r : all.table.rows)
        th1 += r.value(number) == QLatin1String("TH1") ? 1 : 0;
    EXPECT_EQ(th1, 2);

    // 导出&WPS: nothing when the statement is empty.
    opened.clear();
    dialogs.clear();
    // An unknown customer empties the statement; the WPS export then writes nothing and says
    // nothing.
    child<QComboBox>("khedit")->setEditText(QStringLiteral("无此客户"));
    click("BitBtn5");
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // The shown columns under their shown titles.
    child<QComboBox>("khedit")->setEditText(QStringLiteral("华美"));
    click("BitBtn5");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("资料已导出到WPS！"));
    Sheets::ReadResult shown = Sheets::readSheet(opened.first(), QString());
    ASSERT_TRUE(shown.ok) << shown.error.toStdString();
    // Only the visible columns are written, under their shown titles: 单价 in place of 售价, and
    // neither the hidden 名称 nor the extras.
    EXPECT_EQ(shown.table.rows.size(), 5);
    for (const char* c : {"日期", "送货单号", "客户名称", "单价", "数量", "金额"})
        EXPECT_TRUE(shown.table.columns.contains(QString::fromUtf8(c))) << c;
    for (const char* c : {"名称", "月份", "送货车牌", "id", "颜色", "售价"})
        EXPECT_FALSE(shown.table.columns.contains(QString::fromUtf8(c))) << c;
}

// B2 and "客户对账单" open the window on the statement after the right check, the summaries' labels
// and pictures on their report type.
TEST_F(TjFormTest, TheLaunchersOpenTheStatementAndTheSummaries) {
    // The main window needs a grid registry; this one keeps its ini file in the firm's folder.
    GridRegistry grids(QDir(firm.t.folder()).filePath(QStringLiteral("kvjxc.ini")));
    MainWindow main(ctx, grids);
    // Connects the statistics launchers (B2, the labels and the images) to the main window.
    installStatisticsWindows(main, ctx);
    // 会计 has the 财务 right and may open the window; 开单 has only 操作 and is refused.
    firm.db().exec(
        QStringLiteral("INSERT INTO usertable (用户, 权限) VALUES ('会计', '财务'), ('开单', '操作')"));
    // Logging in sets both the user name and that user's usertable record, which the permission
    // check reads.
    auto login = [&](const char* user) {
        ctx.session.userName = QString::fromUtf8(user);
        ctx.session.user = firm.db().first(QStringLiteral("SELECT * FROM usertable WHERE 用户 = :u"),
                                           {{QStringLiteral("u"), ctx.session.userName}});
    };
    QStringList shown;
    // For each TjForm opened as a modal, this records its mode and full row count as "mode:rows".
    // Returning 0 closes it.
    dialogs.onModal([&](QDialog* d) {
        if (auto* tj = qobject_cast<TjForm*>(d)) {
            tj->grid()->fetchAll();
            shown << tj->reportType() + QStringLiteral(":%1").arg(tj->grid()->rowCount());
        }
        return 0;
    });
    struct Case {
        const char* user;
        const char* launcher;
        const char* shown;   // the window's mode and rows, or empty
        const char* message; // or empty
    };
    // With no filters, each summary below has 6 rows and the statement 8. The repeated Admin B2 at
    // the end shows a launcher opens on the statement again after the summaries.
    const Case cases[] = {
        {"Admin", "B2", "送货对账单:8", ""},
        {"会计", "Label24", "送货对账单:8", ""},
        {"会计", "Image3", "送货对账单:8", ""},
        {"开单", "B2", "", "您没有权限使用此功能！"},
        {"Admin", "Label25", "送货统计报表(客户):6", ""},
        {"会计", "Image4", "送货统计报表(客户):6", ""},
        {"Admin", "Label32", "送货统计报表(月份):6", ""},
        {"Admin", "Image12", "送货统计报表(产品):6", ""},
        {"Admin", "B2", "送货对账单:8", ""},
        {"开单", "Label22", "", "您没有权限使用此功能！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.launcher);
        login(c.user);
        shown.clear();
        dialogs.clear();
        main.launch(QString::fromUtf8(c.launcher));
        // An empty shown string means no window should open at all.
        EXPECT_EQ(shown, *c.shown ? QStringList{QString::fromUtf8(c.shown)} : QStringList());
        EXPECT_EQ(dialogs.lastText(), QString::fromUtf8(c.message));
    }
}

TEST_F(TjFormTest, SummariesShowTheirOwnColumnsAndTheStatementComesBack) {
    // Lists the visible fields in grid order, so the comparison checks which columns are shown and
    // in what order.
    const auto shownFields = [this] {
        QStringList out;
        for (const QString& f : form.grid()->columnFields())
            if (form.grid()->isColumnVisible(f))
                out << f;
        return out;
    };
    struct Case {
        const char* type;
        const char* shown; // the visible fields, comma-separated
        const char* keyTitle;
    };
    // The key column is the field 客户名称 retitled for each type. The month summary has no key and
    // keeps the title 客户名称.
    const Case cases[] = {
        {"送货统计报表(客户)", "客户名称,名称,数量,金额", "客户名称"},
        {"送货统计报表(客户、月份)", "客户名称,月份,名称,数量,金额", "客户名称"},
        {"送货统计报表(车牌)", "客户名称,名称,数量,金额", "送货车牌"},
        {"送货统计报表(车牌、月份)", "客户名称,月份,名称,数量,金额", "送货车牌"},
        {"送货统计报表(业务员)", "客户名称,名称,数量,金额", "业务员"},
        {"送货统计报表(业务员、月份)", "客户名称,月份,名称,数量,金额", "业务员"},
        {"送货统计报表(月份)", "月份,名称,数量,金额", "客户名称"},
        {"送货统计报表(产品)", "客户名称,月份,数量,金额", "产品名称"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        form.openSummary(QString::fromUtf8(c.type));
        EXPECT_EQ(form.reportType(), QString::fromUtf8(c.type));
        EXPECT_EQ(shownFields().join(QLatin1Char(',')), QString::fromUtf8(c.shown));
        EXPECT_EQ(form.grid()->titleOf(QStringLiteral("客户名称")), QString::fromUtf8(c.keyTitle));
        // The statement format cannot print a summary, so the print button is off on every summary
        // type.
        EXPECT_FALSE(child<QPushButton>("pdzbtn")->isEnabled());
        EXPECT_GT(rows(), 0);
    }
    // The net sums under the summary: 21 and 39, as in the statement.
    form.openSummary(QStringLiteral("送货统计报表(客户)"));
    EXPECT_EQ(form.grid()->footerText(QStringLiteral("数量")), QStringLiteral("21"));
    EXPECT_EQ(form.grid()->footerText(QStringLiteral("金额")), QStringLiteral("39.00"));

    // Back on the statement, its own columns, titles, print button and 8 rows return, and the
    // summary-only columns are hidden again.
    form.openStatement();
    const QStringList shown = shownFields();
    for (const char* f : {"日期2", "送货单号", "客户名称", "名称", "规格型号", "单位", "售价", "状态"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(f))) << f;
    for (const char* f : {"月份", "送货车牌", "业务员", "id"})
        EXPECT_FALSE(shown.contains(QString::fromUtf8(f))) << f;
    EXPECT_EQ(form.grid()->titleOf(QStringLiteral("客户名称")), QStringLiteral("客户名称"));
    EXPECT_EQ(form.grid()->titleOf(QStringLiteral("日期2")), QStringLiteral("日期"));
    EXPECT_TRUE(child<QPushButton>("pdzbtn")->isEnabled());
    EXPECT_EQ(rows(), 8);
}

TEST_F(TjFormTest, TheMonthlySummariesDrawTheirRowsAsBars) {
    // The chart button stays off until a monthly summary has drawn something.
    EXPECT_FALSE(child<QPushButton>("BitBtn3")->isEnabled()); // nothing drawn yet
    const QString month = QStringLiteral("送货统计报表(月份)");
    form.openSummary(month);
    EXPECT_TRUE(child<QPushButton>("BitBtn3")->isEnabled());
    EXPECT_EQ(form.chart()->label(), month);
    EXPECT_EQ(child<QLabel>("tmc")->text(), month);
    const QList<SummaryChart::Bar> bars = form.chart()->bars();
    // One bar per grid row, labelled with the row's month and as tall as its 金额.
    ASSERT_EQ(bars.size(), rows());
    for (int r = 0; r < bars.size(); ++r) {
        EXPECT_EQ(bars[r].label, form.grid()->value(r, QStringLiteral("月份")).toString()) << r;
        EXPECT_DOUBLE_EQ(bars[r].value, form.grid()->value(r, QStringLiteral("金额")).toDouble()) << r;
    }
    // In time order: March's bars before April's.
    EXPECT_EQ(bars.first().label, QStringLiteral("2026-03"));
    EXPECT_EQ(bars.last().label, QStringLiteral("2026-04"));
    EXPECT_EQ(form.chart()->chart()->title(), QString());
    // A single red bar set carries every bar; the chart itself has no title.
    auto* series = qobject_cast<QBarSeries*>(form.chart()->chart()->series().value(0));
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->count(), 1);
    EXPECT_EQ(series->barSets().first()->color(), QColor(Qt::red));
    EXPECT_EQ(series->barSets().first()->count(), bars.size());
    // Each bar's month under it; ten years of bars get a label under each run of five.
    const auto monthLabels = [](const SummaryChart& chart) {
        QStringList out;
        for (QAbstractAxis* axis : chart.chart()->axes(Qt::Horizontal))
            if (auto* months = qobject_cast<QCategoryAxis*>(axis))
                for (const QString& l : months->categoriesLabels())
                    out << l.left(7);
        return out;
    };
    QStringList months;
    for (const SummaryChart::Bar& b : bars)
        months << b.label;
    EXPECT_EQ(monthLabels(*form.chart()), months);
    // A standalone chart of 120 months, Jan 2017 onward. A label under each run of five gives 120
    // / 5 = 24 labels: 2017-01, then 2017-06.
    SummaryChart tenYears;
    QList<SummaryChart::Bar> many;
    for (int m = 0; m < 120; ++m)
        many << SummaryChart::Bar{QDate(2017, 1, 1).addMonths(m).toString(QStringLiteral("yyyy-MM")), 1};
    tenYears.setBars(month, many);
    const QStringList labels = monthLabels(tenYears);
    ASSERT_EQ(labels.size(), 24);
    EXPECT_EQ(labels.first(), QStringLiteral("2017-01"));
    EXPECT_EQ(labels[1], QStringLiteral("2017-06"));

    // A summary without a chart leaves the last one as it was.
    form.openSummary(QStringLiteral("送货统计报表(产品)"));
    EXPECT_EQ(form.chart()->label(), month);
    EXPECT_EQ(form.chart()->bars().size(), bars.size());
    // A filter box changed re-draws a monthly summary.
    form.openSummary(QStringLiteral("送货统计报表(客户、月份)"));
    child<QComboBox>("khedit")->setEditText(QStringLiteral("远方"));
    ASSERT_EQ(form.chart()->bars().size(), 1);
    EXPECT_EQ(form.chart()->bars().first().label, QStringLiteral("2026-04"));
    EXPECT_EQ(form.chart()->label(), QStringLiteral("送货统计报表(客户、月份)"));
}

// A monthly summary of more rows than a chart can show draws its first ones and says so; the grid
// and its sums keep every row.
TEST_F(TjFormTest, AVeryLongSummaryDrawsItsFirstRowsAndSaysSo) {
    Db& db = firm.t.db();
    // Ten more products than the chart may draw, each a row of its own in the customer-and-month
    // summary.
    const int products = SummaryChart::kMostBars + 10;
    db.transaction([&] {
        db.exec(
            QStringLiteral(
                "INSERT INTO shd (送货单号, 客户名称, 日期2, 状态) VALUES ('L1', '大单客户', :d, '已打印')"),
            {{QStringLiteral("d"), QDate(2026, 4, 1)}});
        for (int i = 1; i <= products; ++i)
            db.exec(QStringLiteral(
                        "INSERT INTO shdsp (送货单号, id, 名称, 数量, 金额) VALUES ('L1', :i, :n, 1, 1)"),
                    {{QStringLiteral("i"), i},
                     {QStringLiteral("n"), QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0'))}});
    });
    form.openSummary(QStringLiteral("送货统计报表(客户、月份)"));
    child<QComboBox>("khedit")->setEditText(QStringLiteral("大单客户"));
    EXPECT_EQ(form.chart()->bars().size(), SummaryChart::kMostBars);
    EXPECT_EQ(form.chart()->note(),
              QStringLiteral("行数太多，图中只画出前%1行。").arg(SummaryChart::kMostBars));
    // Only the chart is cut to kMostBars; the grid keeps every product's row.
    EXPECT_EQ(rows(), products);
    // A short one again: every row, no note.
    child<QComboBox>("khedit")->setEditText(QStringLiteral("远方"));
    EXPECT_EQ(form.chart()->bars().size(), 1);
    EXPECT_TRUE(form.chart()->note().isEmpty());
}

TEST_F(TjFormTest, ASummaryKeepsItsRowsOnABadDateAndExportsUnderItsType) {
    const QString plate = QStringLiteral("送货统计报表(车牌)");
    form.openSummary(plate);
    const int before = rows();
    // An invalid 到 date raises nothing while typed; the message comes when tbtn runs the query.
    child<QLineEdit>("tedit")->setText(QStringLiteral("三月底"));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    click("tbtn");
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("“到”不是有效的日期，请重新输入。"));
    // The rows already shown stay in place after the refused run.
    EXPECT_EQ(rows(), before);
    // An export re-runs the query first: with the bad date nothing is written.
    click("BitBtn2");
    EXPECT_TRUE(opened.isEmpty());

    child<QLineEdit>("tedit")->clear();
    click("BitBtn2");
    ASSERT_EQ(opened.size(), 1);
    // The exported file's name starts with the summary type.
    EXPECT_TRUE(QFileInfo(opened.first()).fileName().startsWith(plate)) << opened.first().toStdString();
    Sheets::ReadResult sheet = Sheets::readSheet(opened.first(), QString());
    ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
    EXPECT_EQ(sheet.table.columns.value(2), plate);
    // The reader takes the title row's width (three cells) and skips the row of the note without
    // lines, which is empty in every column: the titles and the other rows are there.
    EXPECT_EQ(sheet.table.rows.first(),
              QStringList({QStringLiteral("送货车牌"), QStringLiteral("名称"), QStringLiteral("数量")}));
    // The title row is counted and the empty row of the note without lines is skipped, so the
    // total equals the grid's rows.
    EXPECT_EQ(sheet.table.rows.size(), before);
}

TEST_F(TjFormTest, TheChartPrintsFromItsPreview) {
    Printing::setForcePdf(true);
    form.openSummary(QStringLiteral("送货统计报表(月份)"));
    QString pdf;
    int previews = 0;
    dialogs.onModal([&](QDialog* d) {
        auto* preview = qobject_cast<ReportPreview*>(d);
        if (!preview)
            return 0;
        ++previews;
        // The chart preview is one page, with an object named chart that holds a picture.
        EXPECT_EQ(preview->pageCount(), 1);
        const report::PreparedPage& page = preview->pages().pages.first();
        EXPECT_NE(page.firstNamed(QStringLiteral("chart")), nullptr);
        EXPECT_FALSE(page.firstNamed(QStringLiteral("chart"))->picture.isNull());
        const Printing::Outcome out =
            Printing::printReport(preview->pages(), firm.t.folder(), QStringLiteral("统计图"));
        EXPECT_TRUE(out.ok) << out.message.toStdString();
        pdf = out.pdfPath;
        return 0;
    });
    click("BitBtn3");
    EXPECT_EQ(previews, 1);
    ASSERT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString();
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("送货统计报表(月份)")));
    // With TRFP_SHOTS set, the PDF is also rendered to a PNG at 60 dpi for a look.
    const QByteArray dir = qgetenv("TRFP_SHOTS");
    if (!dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf,
                           QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("tj_form_chart_pdf"))});
    }
}

// With TRFP_SHOTS=<folder>: the window on the statement and on its empty chart page, for a look.
TEST_F(TjFormTest, Screenshot) {
    form.resize(1100, 640);
    form.show();
    QApplication::processEvents();
    // After one event pass the statement's 8 rows are all in the grid.
    EXPECT_EQ(form.grid()->rowCount(), 8);
    const QByteArray dir = qgetenv("TRFP_SHOTS");
    // Without TRFP_SHOTS the test stops after the row check and writes no images.
    if (dir.isEmpty())
        return;
    const QDir shots(QString::fromLocal8Bit(dir));
    QDir().mkpath(shots.path());
    EXPECT_TRUE(form.grab().save(shots.filePath(QStringLiteral("tj_form_statement.png"))));
    // Two summaries, and the chart of the monthly one.
    form.openSummary(QStringLiteral("送货统计报表(产品)"));
    QApplication::processEvents();
    EXPECT_TRUE(form.grab().save(shots.filePath(QStringLiteral("tj_form_summary_product.png"))));
    form.openSummary(QStringLiteral("送货统计报表(客户、月份)"));
    QApplication::processEvents();
    EXPECT_TRUE(form.grab().save(shots.filePath(QStringLiteral("tj_form_summary_customer_month.png"))));
    child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(form.grab().save(shots.filePath(QStringLiteral("tj_form_chart_page.png"))));
    form.openStatement();
    // Ten years of months on one chart.
    SummaryChart tenYears;
    QList<SummaryChart::Bar> bars;
    for (int m = 0; m < 120; ++m)
        bars << SummaryChart::Bar{QDate(2017, 1, 1).addMonths(m).toString(QStringLiteral("yyyy-MM")),
                                  1000.0 + (m * 37 % 500)};
    tenYears.setBars(QStringLiteral("送货统计报表(月份)"), bars);
    tenYears.resize(1100, 500);
    tenYears.show();
    QApplication::processEvents();
    EXPECT_TRUE(tenYears.grab().save(shots.filePath(QStringLiteral("chart_120_months.png"))));
    // The printout of one customer's March in its preview.
    child<QTabWidget>("PageControl1")->setCurrentIndex(0);
    child<QComboBox>("khedit")->setEditText(QStringLiteral("华美"));
    child<QLineEdit>("fedit")->setText(QStringLiteral("2026/3/1"));
    child<QLineEdit>("tedit")->setText(QStringLiteral("2026/3/31"));
    // The preview is resized, shown and captured before it closes.
    dialogs.onModal([&](QDialog* d) {
        d->resize(1100, 800);
        d->show();
        QApplication::processEvents();
        EXPECT_TRUE(d->grab().save(shots.filePath(QStringLiteral("tj_form_printout.png"))));
        return 0;
    });
    click("pdzbtn");
}
