/*
 * Tests ImportWorkbook, which reads a spreadsheet (xlsx, xls or csv) whose worksheet is named like
 * the file. It writes the rows described by an ImportSpec into cust, cp or sp. The WorkbookImport
 * fixture gives a TempDb and a temporary folder for copied fixtures and generated CSV files.
 * ExportRoundTrip adds an AppContext and captures GridExport's opener, so files exported from
 * GoodsForm and CustForm can be imported back and compared through snapshot. The progress callback
 * receives a stage and done/total counts and returns false to cancel. Results report added,
 * skipped, cancelled, databaseFailed and a detail text that ImportFailureText wraps for the user.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "data/app_context.h"
#include "masterdata/cust_form.h"
#include "masterdata/goods_form.h"
#include "masterdata/pinyin.h"
#include "masterdata/workbook_import.h"
#include "platform/grid_export.h"
#include "platform/sheets_support.h"
#include "support/qstring_printer.h"
#include "support/refuse_writes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

namespace {

QString fixture(const QString& name) {
    // Fixture files come from the folder given at build time by TRFP_FIXTURES.
    return QDir(QStringLiteral(TRFP_FIXTURES)).filePath(name);
}

// Column titles in the order the generated CSV lines follow. The customer header has 10 columns
// and the goods header 21, matching the field counts of every line built below.
const QString kCustomerHeader =
    QStringLiteral("客户编号,客户名称,送货地址,联系人,联系电话,手机,传真,QQ,EMAIL,备注");
const QString kGoodsHeader =
    QStringLiteral("产品编号,产品名称,规格型号,单位,单位数量,折扣(%),进价,售价,类别,产地,含税单价,"
                   "库存,库存下限,库存上限,拼音码,五笔码,其它1,其它2,其它3,供货单位,生产厂家");

class WorkbookImport : public ::testing::Test {
protected:
    Db& db() { return temp.db(); }
    // A copy of a fixture under the given name (the worksheet read is named like the file).
    QString copyFixture(const QString& fixtureName, const QString& asName) {
        const QString target = QDir(dir.path()).filePath(asName);
        // The old copy is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(fixture(fixtureName), target));
        return target;
    }
    // Writes the text as UTF-8, truncating any earlier file of the same name.
    QString writeCsv(const QString& name, const QString& text) {
        const QString target = QDir(dir.path()).filePath(name);
        QFile f(target);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        return target;
    }
    int count(const QString& table) {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }

    TempDb temp;
    QTemporaryDir dir;
};

// ---------------------------------------------------------------- customers

TEST_F(WorkbookImport, CustomersFromXlsxAndCsvOfASpreadsheetProgram) {
    for (const char* name : {"客户资料.xlsx", "客户资料.csv"}) {
        SCOPED_TRACE(name);
        // cust is emptied so each format starts from nothing.
        db().exec(QStringLiteral("DELETE FROM cust"));
        const QString file = copyFixture(QString::fromUtf8(name), QString::fromUtf8(name));
        QList<std::pair<int, int>> progress;
        const ImportResult first = ImportWorkbook(db(), file, CustomerImportSpec(),
                                                  [&](ImportStage stage, qint64 done, qint64 total) {
                                                      if (stage == ImportStage::Writing)
                                                          progress.append({int(done), int(total)});
                                                      return true;
                                                  });
        ASSERT_TRUE(first.ok) << first.detail.toStdString();
        // K003 brings the first empty name; K004's empty name is then a duplicate.
        EXPECT_EQ(first.added, 4);
        EXPECT_EQ(first.skipped, 1);
        EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));

        const Row hq = db().first(QStringLiteral("SELECT * FROM cust WHERE 客户编号 = 'K001'"));
        EXPECT_EQ(hq.text(QStringLiteral("客户名称")), QStringLiteral("华强五金"));
        EXPECT_EQ(hq.text(QStringLiteral("送货地址")), QStringLiteral("深圳市福田区华强北路1号,3楼"));
        EXPECT_EQ(hq.text(QStringLiteral("手机")), QStringLiteral("13800138000")); // a number cell, as text
        EXPECT_EQ(hq.text(QStringLiteral("QQ")), QStringLiteral("123456789"));
        EXPECT_EQ(hq.text(QStringLiteral("备注")), QStringLiteral("3.3"));
        EXPECT_EQ(hq.text(QStringLiteral("拼音")), QStringLiteral("hqwj"));
        EXPECT_EQ(hq.integer(QStringLiteral("fatherid")), 0); // top level of the tree
        const Row quoted = db().first(QStringLiteral("SELECT * FROM cust WHERE 客户编号 = 'K002'"));
        EXPECT_EQ(quoted.text(QStringLiteral("客户名称")), QStringLiteral("老王\"精品\"店"));
        EXPECT_EQ(quoted.text(QStringLiteral("送货地址")), QStringLiteral("广州市天河区\n体育西路"));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT 拼音 FROM cust WHERE 客户编号 = 'K005'")).toString(),
                  QStringLiteral("khA1"));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT 客户编号 FROM cust WHERE 客户名称 = ''")).toString(),
                  QStringLiteral("K003"));

        // The second import matches all five keys: K004 again as a duplicate empty name, the rest
        // as stored. Nothing is added and all five count as skipped.
        const ImportResult again = ImportWorkbook(db(), file, CustomerImportSpec());
        ASSERT_TRUE(again.ok) << again.detail.toStdString();
        EXPECT_EQ(again.added, 0);
        EXPECT_EQ(again.skipped, 5);
        EXPECT_EQ(count(QStringLiteral("cust")), 4);
    }
}

TEST_F(WorkbookImport, KeysMatchExactlyAndSafely) {
    // Here the key is 客户名称: one name with an apostrophe, one plain, and one null.
    db().exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES (:a), (:b), (NULL)"),
              {{QStringLiteral("a"), QStringLiteral("O'Neil五金")},
               {QStringLiteral("b"), QStringLiteral("华强五金")}});
    const QString file =
        writeCsv(QStringLiteral("客户资料.csv"),
                 kCustomerHeader + QStringLiteral("\n"
                                                  "K1,O'Neil五金,,,,,,,,\n" // exists: skipped
                                                  "K2,华强五金 ,,,,,,,,\n"  // a blank more: new
                                                  "K3,华强五金%,,,,,,,,\n"  // no pattern matching
                                                  "K4,,,,,,,,,\n"           // a stored null name
                                                  "K5,x'); DELETE FROM cust; --,,,,,,,,\n"));
    const ImportResult r = ImportWorkbook(db(), file, CustomerImportSpec());
    ASSERT_TRUE(r.ok) << r.detail.toStdString();
    // K2, K3 and K5 are added and K1 and K4 skipped, so cust grows from 3 to 6. The text meant as
    // SQL is stored only as a name.
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(count(QStringLiteral("cust")), 6);
}

// ---------------------------------------------------------------- goods

TEST_F(WorkbookImport, GoodsFromXlsIntoEitherCatalogue) {
    for (const char* table : {"cp", "sp"}) {
        SCOPED_TRACE(table);
        const QString file = copyFixture(QStringLiteral("产品资料.xls"), QStringLiteral("产品资料.xls"));
        // The same xls goes into both tables; GoodsImportSpec takes the table name.
        const ImportResult r = ImportWorkbook(db(), file, GoodsImportSpec(QString::fromUtf8(table)));
        ASSERT_TRUE(r.ok) << r.detail.toStdString();
        EXPECT_EQ(r.added, 3);

        const QString select =
            QStringLiteral("SELECT * FROM %1 WHERE 商品编号 = :code").arg(QString::fromUtf8(table));
        const Row screw = db().first(select, {{QStringLiteral("code"), QStringLiteral("P001")}});
        EXPECT_EQ(screw.text(QStringLiteral("名称")), QStringLiteral("螺丝钉"));
        EXPECT_EQ(screw.text(QStringLiteral("规格型号")), QStringLiteral("M3*10"));
        EXPECT_EQ(screw.num(QStringLiteral("折扣")), 95);
        EXPECT_EQ(screw.num(QStringLiteral("进价")), 3.3);
        EXPECT_EQ(screw.num(QStringLiteral("库存上限")), 1000);
        EXPECT_EQ(screw.text(QStringLiteral("拼音码")), QStringLiteral("lsd")); // the sheet's, kept
        EXPECT_EQ(screw.text(QStringLiteral("生产厂家")), QStringLiteral("华强厂"));
        // Number columns hold numbers, and null for an empty cell.
        const bool onFile = db().isSqlite();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT CAST(%1(进价) AS TEXT) FROM %2 WHERE 商品编号 = 'P001'")
                                  .arg(onFile ? QStringLiteral("typeof") : QStringLiteral("pg_typeof"),
                                       QString::fromUtf8(table)))
                      .toString(),
                  onFile ? QStringLiteral("real") : QStringLiteral("double precision"));
        EXPECT_TRUE(db().first(select, {{QStringLiteral("code"), QStringLiteral("P002")}})
                        .isNull(QStringLiteral("单位数量")));
        // The row for 00123 is found only if its leading zeros were kept.
        const Row glue = db().first(select, {{QStringLiteral("code"), QStringLiteral("00123")}});
        EXPECT_TRUE(glue.has(QStringLiteral("名称"))) << "a code typed as text keeps its leading zeros";
        EXPECT_EQ(glue.num(QStringLiteral("其它3")), 7);
        EXPECT_EQ(glue.text(QStringLiteral("其它1")), QStringLiteral("备用"));

        const ImportResult again = ImportWorkbook(db(), file, GoodsImportSpec(QString::fromUtf8(table)));
        EXPECT_EQ(again.added, 0);
        EXPECT_EQ(again.skipped, 3);
    }
    EXPECT_EQ(count(QStringLiteral("cp")), 3);
    EXPECT_EQ(count(QStringLiteral("sp")), 3);
}

TEST_F(WorkbookImport, TextInANumberColumnStopsTheImportAndKeepsTheRowsBefore) {
    // 700 rows: the first batch is committed by then, the failing row sits in the second.
    QString text = kGoodsHeader + QLatin1Char('\n');
    for (int i = 1; i <= 700; ++i) {
        // Every price but one is the quoted text "1,234.5", which must arrive as 1234.5. Row 650
        // carries text in the 进价 column instead.
        const QString price = i == 650 ? QStringLiteral("十二元") : QStringLiteral("\"1,234.5\"");
        text += QStringLiteral("G%1,货品%1,,个,,,%2,,,,,,,,,,,,,,\n").arg(i).arg(price);
    }
    const QString file = writeCsv(QStringLiteral("产品资料.csv"), text);
    const ImportResult r = ImportWorkbook(db(), file, GoodsImportSpec(QStringLiteral("cp")));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.cancelled);
    // 649 added means every row before row 650 stays, including those written in the second batch
    // before the failure.
    EXPECT_EQ(r.added, 649);
    EXPECT_TRUE(r.detail.contains(QStringLiteral("进价"))) << r.detail.toStdString();
    EXPECT_TRUE(r.detail.contains(QStringLiteral("十二元"))) << r.detail.toStdString();
    EXPECT_EQ(count(QStringLiteral("cp")), 649);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MAX(进价) FROM cp")).toDouble(), 1234.5);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM cp WHERE 商品编号 = 'G649'")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM cp WHERE 商品编号 = 'G651'")).toInt(), 0);
}

TEST_F(WorkbookImport, CancellingLeavesNothingImported) {
    struct Case {
        const char* what;
        ImportStage stage;
        qint64 at; // the call of that stage that cancels (rows written for Writing)
    };
    // Reading is cancelled on its first call. Writing is cancelled when done reaches 2, or 3 after
    // all rows are written, and both must roll back everything.
    const Case cases[] = {
        {"as the file is opened", ImportStage::Reading, 1},
        {"after the first rows are written", ImportStage::Writing, 2},
        {"after the last row", ImportStage::Writing, 3},
    };
    const QString file = copyFixture(QStringLiteral("产品资料.xls"), QStringLiteral("产品资料.xls"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qint64 readingCalls = 0;
        const ImportResult r = ImportWorkbook(db(), file, GoodsImportSpec(QStringLiteral("cp")),
                                              [&](ImportStage stage, qint64 done, qint64) {
                                                  // Reading calls are counted here, because at means
                                                  // the call number for Reading but the rows written
                                                  // for Writing.
                                                  if (stage == ImportStage::Reading)
                                                      return !(c.stage == stage && ++readingCalls == c.at);
                                                  return !(c.stage == stage && done == c.at);
                                              });
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(r.added, 0);
        EXPECT_EQ(count(QStringLiteral("cp")), 0);
    }
    // Nothing held on: the same file imports whole afterwards.
    const ImportResult whole = ImportWorkbook(db(), file, GoodsImportSpec(QStringLiteral("cp")));
    EXPECT_TRUE(whole.ok) << whole.detail.toStdString();
    EXPECT_EQ(count(QStringLiteral("cp")), 3);
}

// The file is read while the calling thread keeps being called back, with how far the reading
// has come; a cancel in the middle of it leaves nothing.
TEST_F(WorkbookImport, ReadingReportsProgressAndCanBeCancelledMidway) {
    QString text = kCustomerHeader + QLatin1Char('\n');
    // 200000 lines make the file large enough for several Reading calls before the reader ends.
    for (int i = 1; i <= 200000; ++i)
        text += QStringLiteral("K%1,客户%1,,,,,,,,\n").arg(i);
    const QString file = writeCsv(QStringLiteral("客户资料.csv"), text);
    QList<std::pair<qint64, qint64>> reading;
    const ImportResult r =
        ImportWorkbook(db(), file, CustomerImportSpec(), [&](ImportStage stage, qint64 done, qint64 total) {
            if (stage != ImportStage::Reading)
                return true;
            reading.append({done, total});
            return !(done > 0 && done < total); // cancels once the reader is part of the way
        });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.added, 0);
    EXPECT_EQ(count(QStringLiteral("cust")), 0);
    ASSERT_GE(reading.size(), 2);
    EXPECT_EQ(reading.first(), (std::pair<qint64, qint64>{0, 0})); // before the first byte
    EXPECT_GT(reading.last().first, 0);
    EXPECT_LT(reading.last().first, reading.last().second);
}

TEST_F(WorkbookImport, DatabaseRefusalLeavesNothingImported) {
    QString text = kGoodsHeader + QLatin1Char('\n');
    for (int i = 1; i <= 5; ++i)
        text += QStringLiteral("G%1,货品%1,,个,,,1,,,,,,,,,,,,,,\n").arg(i);
    const QString file = writeCsv(QStringLiteral("产品资料.csv"), text);
    // The trigger refuses only G4, the fourth of five rows. added 0 and an empty cp show the whole
    // import is undone.
    refuseWrites(db(), QStringLiteral("refuse"), QStringLiteral("BEFORE INSERT ON cp"),
                 QStringLiteral("NEW.商品编号 = 'G4'"), QStringLiteral("disk full"));
    const ImportResult r = ImportWorkbook(db(), file, GoodsImportSpec(QStringLiteral("cp")));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.databaseFailed);
    EXPECT_EQ(r.added, 0);
    EXPECT_EQ(count(QStringLiteral("cp")), 0);
    // The user text starts with the save-failure message and includes the database's own message.
    EXPECT_TRUE(ImportFailureText(r).startsWith(QStringLiteral("数据保存不成功！")))
        << ImportFailureText(r).toStdString();
    EXPECT_TRUE(ImportFailureText(r).contains(QStringLiteral("disk full")));
}

// ---------------------------------------------------------------- failures

TEST_F(WorkbookImport, UnusableWorkbooksFailAndAddNothing) {
    // A valid one-record customer CSV that the cases below spoil one way at a time.
    const QString goodCustomers = kCustomerHeader + QStringLiteral("\nK1,甲,,,,,,,,\n");
    struct Case {
        const char* what;
        std::function<QString()> make;
        const char* reason; // what the message says is wrong
    };
    const Case cases[] = {
        {"a missing column",
         [&] {
             // Renaming the EMAIL title leaves the file without a column the spec requires.
             return writeCsv(
                 QStringLiteral("客户资料.csv"),
                 QString(goodCustomers).replace(QStringLiteral(",EMAIL"), QStringLiteral(",邮箱")));
         },
         "缺少列：EMAIL"},
        {"a worksheet named differently from the file",
         [&] { return copyFixture(QStringLiteral("客户资料.xlsx"), QStringLiteral("客户.xlsx")); },
         "没有名为“客户”的工作表"},
        {"a truncated workbook",
         [&] {
             const QString target =
                 copyFixture(QStringLiteral("客户资料.xlsx"), QStringLiteral("客户资料.xlsx"));
             QFile f(target);
             // Halving the file cuts the archive short.
             EXPECT_TRUE(f.resize(f.size() / 2));
             return target;
         },
         "损坏"},
        {"a file that is no workbook",
         [&] { return writeCsv(QStringLiteral("客户资料.xls"), goodCustomers); }, "不是工作簿"},
        {"no file", [&] { return QDir(dir.path()).filePath(QStringLiteral("不存在.xlsx")); }, "不存在"},
        {"a stray quote",
         [&] {
             QString text = kCustomerHeader + QLatin1Char('\n');
             for (int i = 1; i <= 1000; ++i)
                 text += i == 10 ? QStringLiteral("K10,\"乙,,,,,,,,\n")
                                 : QStringLiteral("K%1,客户%1,,,,,,,,\n").arg(i);
             return writeCsv(QStringLiteral("客户资料.csv"), text);
         },
         "第11行无法读取"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportResult r = ImportWorkbook(db(), c.make(), CustomerImportSpec());
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.databaseFailed);
        EXPECT_TRUE(r.detail.contains(QString::fromUtf8(c.reason))) << r.detail.toStdString();
        // Each failure's detail must appear inside the user text.
        EXPECT_TRUE(ImportFailureText(r).contains(r.detail));
        EXPECT_EQ(r.added, 0);
        EXPECT_EQ(count(QStringLiteral("cust")), 0);
    }
    // ImportErrorText is a fixed text whose lines are split by \r.
    EXPECT_EQ(ImportErrorText(),
              QStringLiteral("无效的数据文件,\r请检查EXCEL数据格式是否正确\r是否跟要求一致"));
}

TEST_F(WorkbookImport, CellsBeyondTheLimitsRefuseTheFile) {
    struct Case {
        const char* what;
        QString secondCell; // the 客户名称 of the only record
        std::function<void(Sheets::Limits&)> limit;
        const char* reason;
    };
    // A 32768-character cell exceeds the spreadsheet limit of 32767 and is reported by its
    // address, B2. One of exactly 32767 is read but then stopped by the 250-character 客户名称 column.
    // 250 characters pass and 251 fail.
    const Case cases[] = {
        {"a cell longer than a spreadsheet cell holds", QString(32768, QLatin1Char('x')),
         [](Sheets::Limits&) {}, "单元格B2的文字超过32767个字符"},
        // Read whole, then stopped by the column it goes into, on either database.
        {"a cell exactly as long as a cell holds", QString(32767, QLatin1Char('x')), [](Sheets::Limits&) {},
         "第1条记录的“客户名称”超过250个字符"},
        {"a name exactly as long as its column", QString(250, QChar(u'名')), [](Sheets::Limits&) {}, nullptr},
        {"a name one longer than its column", QString(251, QChar(u'名')), [](Sheets::Limits&) {},
         "第1条记录的“客户名称”超过250个字符"},
        {"more cells than allowed", QStringLiteral("甲"), [](Sheets::Limits& l) { l.maxCells = 11; },
         "单元格太多"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().exec(QStringLiteral("DELETE FROM cust"));
        const QString file =
            writeCsv(QStringLiteral("客户资料.csv"),
                     kCustomerHeader + QStringLiteral("\nK1,%1,,,,,,,,\n").arg(c.secondCell));
        // Default limits unless the case lowers them.
        Sheets::Limits limits;
        c.limit(limits);
        const ImportResult r = ImportWorkbook(db(), file, CustomerImportSpec(), {}, limits);
        if (!c.reason) {
            EXPECT_TRUE(r.ok) << r.detail.toStdString();
            continue;
        }
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.detail.contains(QString::fromUtf8(c.reason))) << r.detail.toStdString();
        EXPECT_EQ(count(QStringLiteral("cust")), 0);
    }
}

TEST_F(WorkbookImport, ZipBombFailsQuickly) {
    const QString file = QDir(dir.path()).filePath(QStringLiteral("客户资料.xlsx"));
    // writeBomb builds an xlsx whose worksheet is named 客户资料. The import must fail within five
    // seconds and add nothing.
    ASSERT_TRUE(sheettest::writeBomb(file, QStringLiteral("客户资料"), 200));
    QElapsedTimer clock;
    clock.start();
    const ImportResult r = ImportWorkbook(db(), file, CustomerImportSpec());
    EXPECT_FALSE(r.ok);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(count(QStringLiteral("cust")), 0);
}

// ---------------------------------------------------------------- round trip

// The table's rows in the columns an import writes, by key, as the program reads them (a null text
// reads empty): what a round trip must keep.
QList<QStringList> snapshot(Db& db, const ImportSpec& plan) {
    QStringList columns;
    for (const ImportColumn& c : plan.columns)
        columns << c.tableColumn;
    QList<QStringList> out;
    // Ordering by the key column lets tables filled in any order compare equal.
    for (const Row& row :
         db.rows(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                     .arg(columns.join(QStringLiteral(", ")), plan.table, plan.keyTableColumn))) {
        QStringList cells;
        for (const QString& c : columns)
            cells << row.text(c); // a null number reads empty too, unlike 0
        out << cells;
    }
    return out;
}

// The raw XML of the worksheet of an .xlsx.
QByteArray sheetXml(const QString& path) {
    QuaZip zip(path);
    // Only the first worksheet part is read. Any failure returns an empty array, which then fails
    // the contains checks.
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(QStringLiteral("xl/worksheets/sheet1.xml")))
        return {};
    QuaZipFile part(&zip);
    if (!part.open(QIODevice::ReadOnly))
        return {};
    return part.readAll();
}

class ExportRoundTrip : public WorkbookImport {
protected:
    void SetUp() override {
        ctx = std::make_unique<AppContext>(db(), temp.folder());
        // The opener records the exported path instead of opening it; TearDown clears it again.
        GridExport::setOpener([this](const QString& path) {
            exported = path;
            return true;
        });
    }
    void TearDown() override { GridExport::setOpener({}); }
    void click(QWidget& window, const char* button) {
        auto* b = window.findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        // Clicks through QTest so the button reacts as to a real mouse press.
        QTest::mouseClick(b, Qt::LeftButton);
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<AppContext> ctx;
    QString exported;
};

// What the goods and customer windows export imports back unchanged, through the window's
// spreadsheet export and through "导出Excel2" into an .xlsx; numbers travel as numbers.
TEST_F(ExportRoundTrip, GoodsListsComeBackUnchanged) {
    for (const GoodsKind kind : {GoodsKind::Products, GoodsKind::Materials}) {
        const QString table = kind == GoodsKind::Products ? QStringLiteral("cp") : QStringLiteral("sp");
        SCOPED_TRACE(table.toStdString());
        // The two rows hold values an export could alter: leading zeros, a comma and quotes, a
        // formula-like =1+2, negative stock, 1e-7, a large fractional price and NULL numbers.
        db().exec(
            QStringLiteral(
                "INSERT INTO %1 (商品编号, 名称, 规格型号, 单位, 单位数量, 折扣, 进价, 售价, 类别, 产地, "
                "含税单价, 库存, 库存下限, 库存上限, 拼音码, 五笔码, 其它1, 其它2, 其它3, 供货单位, "
                "生产厂家) "
                "VALUES ('00123', '螺丝,\"精品\"', 'M3*10', '个', NULL, 95, 3.3, 0.1, '五金', '深圳', "
                "11.7, -5, 10, 1000, '自定义', 'wb', '=1+2', '-', 7, '@华强', '华强厂'), "
                "('P2', '胶水', '', '', 12, NULL, 1e-7, 123456789.25, '', '', NULL, 0, NULL, NULL, '', '', "
                "'', '', NULL, '', '')")
                .arg(table));
        const ImportSpec plan = GoodsImportSpec(table);
        const QList<QStringList> before = snapshot(db(), plan);
        ASSERT_EQ(before.size(), 2);

        GoodsForm form(*ctx, kind);
        form.prepareManagement();
        form.show();
        // One button may export through the opener and the other to the file name given by
        // chooseNext. The file checked is whichever path was produced.
        for (const char* how : {"dcbtn", "dc2btn"}) {
            SCOPED_TRACE(how);
            exported.clear();
            const QString chosen = QDir(dir.path()).filePath(QStringLiteral("导出的产品.xlsx"));
            QFile::remove(chosen);
            dialogs.clear();
            dialogs.chooseNext(chosen);
            click(form, how);
            const QString file = exported.isEmpty() ? chosen : exported;
            ASSERT_TRUE(QFileInfo::exists(file));
            // 进价 3.3 is a number cell, the code 00123 a text cell.
            const QByteArray xml = sheetXml(file);
            EXPECT_TRUE(xml.contains("<v>3.3</v>")) << xml.left(3000).toStdString();
            EXPECT_TRUE(xml.contains("<t xml:space=\"preserve\">00123</t>"));

            // The table is emptied first, so added must be 2 and the snapshot must equal the
            // original rows.
            db().exec(QStringLiteral("DELETE FROM %1").arg(table));
            const ImportResult r = ImportWorkbook(db(), file, plan);
            ASSERT_TRUE(r.ok) << r.detail.toStdString();
            EXPECT_EQ(r.added, 2);
            EXPECT_EQ(snapshot(db(), plan), before);
            // Exactly one row keeps a null 单位数量, so a null number did not come back as 0.
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE 单位数量 IS NULL").arg(table))
                          .toInt(),
                      1);
        }
        form.hide();
    }
}

// "取消" in the progress window, pressed as soon as it shows: nothing imported, and the user is
// told so instead of a success.
TEST_F(ExportRoundTrip, CancelInTheProgressWindowLeavesNothing) {
    const QString file = copyFixture(QStringLiteral("产品资料.xls"), QStringLiteral("产品资料.xls"));
    GoodsForm form(*ctx, GoodsKind::Products);
    form.prepareManagement();
    form.show();
    // A zero-interval timer fires during the import's event loop until the progress dialog named
    // importProgress is visible. It then stops itself and clicks the dialog's button.
    QTimer pressCancel;
    QObject::connect(&pressCancel, &QTimer::timeout, &form, [&] {
        auto* progress = form.findChild<QProgressDialog*>(QStringLiteral("importProgress"));
        if (!progress || !progress->isVisible())
            return;
        pressCancel.stop();
        if (const QByteArray shots = qgetenv("TRFP_SHOTS"); !shots.isEmpty())
            progress->grab().save(
                QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("importProgress.png")));
        auto* cancel = progress->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    pressCancel.start(0);
    dialogs.chooseNext(file);
    click(form, "drbtn");
    // The stopped timer shows the dialog was seen and cancel pressed.
    EXPECT_FALSE(pressCancel.isActive());
    EXPECT_EQ(count(QStringLiteral("cp")), 0);
    ASSERT_FALSE(dialogs.messages().isEmpty());
    // The last message is the cancel text under 操作提示, not a success.
    EXPECT_EQ(dialogs.lastText(), ImportCancelledText());
    EXPECT_EQ(dialogs.messages().last().caption, QStringLiteral("操作提示"));
    form.hide();
}

TEST_F(ExportRoundTrip, CustomerListComesBackUnchanged) {
    // Each customer gets the same contact, phone, QQ and e-mail, fatherid 0, and a pinyin computed
    // from the name.
    const auto add = [this](const QString& code, const QString& name, const QString& address,
                            const QString& mobile, const QString& note) {
        db().exec(
            QStringLiteral(
                "INSERT INTO cust (客户编号, 客户名称, 送货地址, 联系人, 联系电话, 手机, 传真, QQ, EMAIL, "
                "备注, 拼音, fatherid) VALUES (:a, :b, :c, '张三', '0571-1234', :d, '', '10001', "
                "'a@b.cn', :e, :f, 0)"),
            {{QStringLiteral("a"), code},
             {QStringLiteral("b"), name},
             {QStringLiteral("c"), address},
             {QStringLiteral("d"), mobile},
             {QStringLiteral("e"), note},
             {QStringLiteral("f"), PinyinCode(name)}});
    };
    // The values test an export's fidelity: a newline and comma in the address and a formula-like
    // note. The second row adds a code with leading zeros, a plus-prefixed mobile and 3.30, whose
    // trailing zero must survive.
    add(QStringLiteral("K001"), QStringLiteral("华强五金"), QStringLiteral("深圳市\n华强北路1号,3楼"),
        QStringLiteral("13800138000"), QStringLiteral("=SUM(A1)"));
    add(QStringLiteral("007"), QStringLiteral("老王\"精品\"店"), QString(), QStringLiteral("+8613900000000"),
        QStringLiteral("3.30"));
    const ImportSpec plan = CustomerImportSpec();
    QList<QStringList> before = snapshot(db(), plan);

    CustForm form(*ctx);
    form.show();
    for (const char* how : {"excelbtn", "excel2btn"}) {
        SCOPED_TRACE(how);
        exported.clear();
        const QString chosen = QDir(dir.path()).filePath(QStringLiteral("客户导出.xlsx"));
        QFile::remove(chosen);
        dialogs.clear();
        dialogs.chooseNext(chosen);
        click(form, how);
        const QString file = exported.isEmpty() ? chosen : exported;
        ASSERT_TRUE(QFileInfo::exists(file));

        form.hide(); // no list holds the table while it is emptied
        db().exec(QStringLiteral("DELETE FROM cust"));
        const ImportResult r = ImportWorkbook(db(), file, plan);
        ASSERT_TRUE(r.ok) << r.detail.toStdString();
        EXPECT_EQ(r.added, 2);
        EXPECT_EQ(snapshot(db(), plan), before);
        // After the import the pinyin of 华强五金 still reads hqwj.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT 拼音 FROM cust WHERE 客户编号 = 'K001'")).toString(),
                  QStringLiteral("hqwj"));
        form.show();
    }
}

} // namespace
