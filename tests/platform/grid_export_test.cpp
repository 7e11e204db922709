/*
 * Tests the three grid export paths against a 300-row customer table in an in-memory database.
 * SetUp fills the table and binds a query model to a DataGrid with one hidden column and a
 * two-decimal money column. It also replaces GridExport's file opener with a lambda that records
 * each path and returns `opens`. Each test calls toSpreadsheet, toWps or toFile, reads the written
 * file back through Sheets::readSheet, and checks what the scripted dialogs were shown or
 * answered. TearDown clears the opener again, since the lambda captures this fixture.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QTemporaryDir>

#include "datagrid_fixture.h"
#include "platform/grid_export.h"
#include "platform/sheets.h"
#include "platform/sheets_support.h"
#include "support/scripted_dialogs.h"

using namespace gridtest;

namespace {

// The customer list of a list window: 300 customers (more than a query model loads at first),
// a title with a blank, a hidden column, money with two decimals.
class GridExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.exec(QStringLiteral(
            "CREATE TABLE cust (客户编号 TEXT, 客户名称 TEXT, 送货地址 TEXT, MSN TEXT, 上欠金额 REAL)"));
        db.exec(QStringLiteral("BEGIN"));
        // Codes are zero-padded to three digits (K001 to K300), so text order in ORDER BY equals
        // numeric order. Row 2 gets a NULL address, and the debt is i * 1.5, e.g. row 300 gives
        // 450 and row 2 gives 3.
        for (int i = 1; i <= 300; ++i)
            db.exec(QStringLiteral("INSERT INTO cust VALUES (?, ?, ?, ?, ?)"),
                    {QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(i),
                     i == 2 ? QVariant() : QVariant(QStringLiteral("地址%1").arg(i)),
                     QStringLiteral("msn%1").arg(i), i * 1.5});
        db.exec(QStringLiteral("COMMIT"));
        // Ascending by code, so with no grid sort the first record is K001, which the replace
        // check after clearSort relies on.
        model.setQuery(QStringLiteral("SELECT * FROM cust ORDER BY 客户编号"), db.db());
        ASSERT_FALSE(model.lastError().isValid()) << model.lastError().text().toStdString();

        // The blanks in "客 户" and "上欠 金额" let the tests tell exports that strip title blanks
        // (toSpreadsheet) from those that keep the titles as shown (toWps, toFile). Index 3 is MSN
        // and index 4 the debt.
        QList<DataGridColumn> columns{
            column(QStringLiteral("客户编号")), column(QStringLiteral("客户名称"), QStringLiteral("客 户")),
            column(QStringLiteral("送货地址"), QStringLiteral("地址")), column(QStringLiteral("MSN")),
            column(QStringLiteral("上欠金额"), QStringLiteral("上欠 金额"))};
        columns[3].visible = false;
        columns[4].decimals = 2;
        grid.setColumns(columns);
        grid.setSourceModel(&model);
        // Proves the model has not fetched all 300 rows yet, so the later 300-row counts show that
        // the export fetched the rest itself.
        ASSERT_LT(model.rowCount(), 300) << "the model should hold rows back";

        // The recorded paths show whether an export tried to open its file, and setting opens to
        // false stands for a machine without a spreadsheet program.
        GridExport::setOpener([this](const QString& path) {
            opened.append(path);
            return opens;
        });
    }
    void TearDown() override { GridExport::setOpener({}); }

    // A subfolder the exports must create themselves; one test puts a plain file at this path to
    // make that fail.
    QString folder() const { return QDir(dir.path()).filePath(QStringLiteral("导出")); }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void; after a failed read the test goes on with whatever table r holds.
    Sheets::Table read(const QString& path) {
        const Sheets::ReadResult r = Sheets::readSheet(path, QString());
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return r.table;
    }

    MemoryDb db;
    QSqlQueryModel model;
    DataGrid grid{QStringLiteral("custgrid")};
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    QStringList opened;
    bool opens = true;
};

// Titles as toSpreadsheet writes them: blanks removed and hidden MSN left out, four columns.
const QStringList kVisibleTitles{QStringLiteral("客户编号"), QStringLiteral("客户"), QStringLiteral("地址"),
                                 QStringLiteral("上欠金额")};

TEST_F(GridExportTest, ToSpreadsheetWritesTheShownColumnsOfEveryRecordAndOpensIt) {
    // Descending by code, row 0 is K300 with debt 300 * 1.5 = 450. It reads back as "450", the
    // cell's value, not the two-decimal text the grid shows.
    grid.setSort(QStringLiteral("客户编号"), Qt::DescendingOrder);
    const QString path = GridExport::toSpreadsheet(&grid, folder(), QStringLiteral("客户资料"), {}, nullptr);
    EXPECT_EQ(path, QDir(folder()).filePath(QStringLiteral("客户资料.xlsx")));
    EXPECT_EQ(opened, QStringList{path});
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.lastText().toStdString();

    const Sheets::Table t = read(path);
    EXPECT_EQ(t.columns, kVisibleTitles); // blanks taken out of the titles, the hidden MSN left out
    ASSERT_EQ(t.rows.size(), 300);
    // In the order shown: sorted by code, descending.
    // The debt is a number cell (shown with its two decimals), read back as its value.
    EXPECT_EQ(t.rows.at(0), (QStringList{QStringLiteral("K300"), QStringLiteral("客户300"),
                                         QStringLiteral("地址300"), QStringLiteral("450")}));
    // Row 298 is K002, the second-to-last in descending order. Its NULL address comes back empty
    // and its debt is 2 * 1.5 = 3.
    EXPECT_EQ(t.rows.at(298),
              (QStringList{QStringLiteral("K002"), QStringLiteral("客户2"), QString(), QStringLiteral("3")}));

    // A second export replaces the file.
    grid.clearSort();
    // Same name and folder give the same path, and after clearSort the rewritten file starts with
    // K001 again.
    EXPECT_EQ(GridExport::toSpreadsheet(&grid, folder(), QStringLiteral("客户资料"), {}, nullptr), path);
    EXPECT_EQ(read(path).rows.at(0).at(0), QStringLiteral("K001"));
}

TEST_F(GridExportTest, ToSpreadsheetPutsTheTitleAboveTheHeader) {
    GridExport::Options options;
    options.title = QStringLiteral("送货统计报表(客户)");
    // Puts the title in the third cell of an extra first row. Read back, that row becomes the
    // header, so the real titles turn into row 0 and the row count is 1 + 300 = 301.
    options.titleColumn = 2;
    const QString path = GridExport::toSpreadsheet(&grid, folder(), QStringLiteral("统计"), options, nullptr);
    const Sheets::Table t = read(path);
    EXPECT_EQ(t.columns, (QStringList{QString(), QString(), options.title}));
    ASSERT_EQ(t.rows.size(), 301);
    EXPECT_EQ(t.rows.at(0), kVisibleTitles.mid(0, 3)); // read back, the title row sets the width
}

TEST_F(GridExportTest, WithoutASpreadsheetProgramTheUserLearnsWhereTheFileIs) {
    // The opener now reports failure; the file must still exist and one information message must
    // name its native path.
    opens = false;
    const QString path = GridExport::toSpreadsheet(&grid, folder(), QStringLiteral("客户资料"), {}, nullptr);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(QFile::exists(path));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).caption, QStringLiteral("信息"));
    EXPECT_TRUE(dialogs.lastText().contains(QDir::toNativeSeparators(path)))
        << dialogs.lastText().toStdString();

    // The same for the WPS export, which then does not claim to have reached WPS.
    dialogs.clear();
    // toWps with a failing opener also writes the file and shows one message, which must not
    // mention WPS.
    EXPECT_FALSE(GridExport::toWps(&grid, folder(), QStringLiteral("客户资料"), nullptr).isEmpty());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_FALSE(dialogs.lastText().contains(QStringLiteral("WPS")));
}

TEST_F(GridExportTest, AFolderThatCannotBeMadeIsReported) {
    // A file where the folder should be makes creating the folder fail: the result is empty,
    // nothing is opened and a single Critical message is shown.
    QFile blocker(folder()); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_TRUE(
        GridExport::toSpreadsheet(&grid, folder(), QStringLiteral("客户资料"), {}, nullptr).isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).icon, Dialogs::Icon::Critical);
}

TEST_F(GridExportTest, ToWpsKeepsTheTitlesAsShownAndSaysSo) {
    const QString path = GridExport::toWps(&grid, folder(), QStringLiteral("客户资料"), nullptr);
    EXPECT_EQ(opened, QStringList{path});
    const Sheets::Table t = read(path);
    EXPECT_EQ(t.columns, (QStringList{QStringLiteral("客户编号"), QStringLiteral("客 户"),
                                      QStringLiteral("地址"), QStringLiteral("上欠 金额")}));
    EXPECT_EQ(t.rows.size(), 300);
    // The WPS export keeps the titles with their blanks but still drops hidden MSN, and confirms
    // with this one message.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("资料已导出到WPS！")});

    // An empty list exports nothing.
    dialogs.clear();
    opened.clear();
    // WHERE 0 yields no rows: toWps then returns an empty path and writes, opens and reports
    // nothing.
    model.setQuery(QStringLiteral("SELECT * FROM cust WHERE 0"), db.db());
    EXPECT_TRUE(GridExport::toWps(&grid, folder(), QStringLiteral("空"), nullptr).isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(folder()).filePath(QStringLiteral("空.xlsx"))));
}

// The chosen extension picks the format, .csv and .xlsx as given, while no extension or the old
// .xls both end up as .xlsx. Unlike the other exports, toFile writes hidden columns too.
TEST_F(GridExportTest, ToFileWritesEveryColumnInTheChosenFormat) {
    struct Case {
        const char* chosen;
        const char* written;
    };
    const Case cases[] = {
        {"客户资料.csv", "客户资料.csv"},
        {"客户资料.xlsx", "客户资料.xlsx"},
        {"没有扩展名", "没有扩展名.xlsx"},
        {"旧格式.xls", "旧格式.xlsx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        dialogs.clear();
        // Scripts the path the next file dialog returns.
        dialogs.chooseNext(QDir(dir.path()).filePath(QString::fromUtf8(c.chosen)));
        const QString path = GridExport::toFile(&grid, QStringLiteral("客户资料"), nullptr);
        EXPECT_EQ(path, QDir(dir.path()).filePath(QString::fromUtf8(c.written)));
        const Sheets::Table t = read(path);
        // Hidden columns too, under the titles as shown.
        EXPECT_EQ(t.columns,
                  (QStringList{QStringLiteral("客户编号"), QStringLiteral("客 户"), QStringLiteral("地址"),
                               QStringLiteral("MSN"), QStringLiteral("上欠 金额")}));
        ASSERT_EQ(t.rows.size(), 300);
        // A workbook holds the debt as a number; a text file as the grid shows it.
        const bool workbook = path.endsWith(QStringLiteral(".xlsx"));
        EXPECT_EQ(t.rows.at(0), (QStringList{QStringLiteral("K001"), QStringLiteral("客户1"),
                                             QStringLiteral("地址1"), QStringLiteral("msn1"),
                                             workbook ? QStringLiteral("1.5") : QStringLiteral("1.50")}));
        ASSERT_FALSE(dialogs.messages().isEmpty());
        EXPECT_EQ(dialogs.messages().last().caption, QStringLiteral("信息"));
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据已导出！"));
    }
    EXPECT_TRUE(opened.isEmpty()); // the file is only written
    // The file dialog is recorded as the first message of the last loop pass, with its filter list
    // of four formats as its text.
    EXPECT_EQ(dialogs.messages().first().text,
              QStringLiteral("Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv);;网页文件 (*.htm);;文本文件 (*.txt)"));
}

// An .htm file that already exists makes toFile ask before replacing it.
TEST_F(GridExportTest, ToFileReplacesAnExistingFileOnlyWhenTheUserAgrees) {
    const QString path = QDir(dir.path()).filePath(QStringLiteral("客户资料.htm"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    dialogs.chooseNext(path);
    dialogs.answerNext(false);
    // Answering no gives an empty path and leaves the old bytes untouched.
    EXPECT_TRUE(GridExport::toFile(&grid, QStringLiteral("客户资料"), nullptr).isEmpty());
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    kept.close();
    const Dialogs::Message question = dialogs.messages().last();
    EXPECT_TRUE(question.question);
    EXPECT_EQ(question.caption, QStringLiteral("信息"));
    EXPECT_EQ(question.text, QStringLiteral("文件已存在，是否替换？"));

    dialogs.clear();
    dialogs.chooseNext(path);
    dialogs.answerNext(true);
    EXPECT_EQ(GridExport::toFile(&grid, QStringLiteral("客户资料"), nullptr), path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // After agreeing, the file is rewritten as an HTML table holding every record down to 客户300.
    EXPECT_TRUE(QString::fromUtf8(kept.readAll()).contains(QStringLiteral("<td>客户300</td>")));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据已导出！"));

    // Cancelling the file dialog does nothing more.
    dialogs.clear();
    // An empty choice stands for a cancelled dialog: no file is written and no message follows.
    dialogs.chooseNext(QString());
    EXPECT_TRUE(GridExport::toFile(&grid, QStringLiteral("客户资料"), nullptr).isEmpty());
    EXPECT_EQ(dialogs.messages().size(), 1); // the file dialog itself
}

} // namespace
