#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "masterdata/workbook_import.h"
#include "platform/sheets_support.h"
#include "support/qstring_printer.h"
#include "support/temp_db.h"

namespace {

QString fixture(const QString& name) {
    return QDir(QStringLiteral(TRFP_FIXTURES)).filePath(name);
}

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
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(fixture(fixtureName), target));
        return target;
    }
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
        db().exec(QStringLiteral("DELETE FROM cust"));
        const QString file = copyFixture(QString::fromUtf8(name), QString::fromUtf8(name));
        QList<std::pair<int, int>> progress;
        const ImportResult first = ImportWorkbook(db(), file, CustomerImportSpec(), [&](int done, int total) {
            progress.append({done, total});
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

        const ImportResult again = ImportWorkbook(db(), file, CustomerImportSpec());
        ASSERT_TRUE(again.ok) << again.detail.toStdString();
        EXPECT_EQ(again.added, 0);
        EXPECT_EQ(again.skipped, 5);
        EXPECT_EQ(count(QStringLiteral("cust")), 4);
    }
}

TEST_F(WorkbookImport, KeysMatchExactlyAndSafely) {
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
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(count(QStringLiteral("cust")), 6);
}

// ---------------------------------------------------------------- goods

TEST_F(WorkbookImport, GoodsFromXlsIntoEitherCatalogue) {
    for (const char* table : {"cp", "sp"}) {
        SCOPED_TRACE(table);
        const QString file = copyFixture(QStringLiteral("产品资料.xls"), QStringLiteral("产品资料.xls"));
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
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT typeof(进价) FROM %1 WHERE 商品编号 = 'P001'")
                                  .arg(QString::fromUtf8(table)))
                      .toString(),
                  QStringLiteral("real"));
        EXPECT_TRUE(db().first(select, {{QStringLiteral("code"), QStringLiteral("P002")}})
                        .isNull(QStringLiteral("单位数量")));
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
        const QString price = i == 650 ? QStringLiteral("十二元") : QStringLiteral("\"1,234.5\"");
        text += QStringLiteral("G%1,货品%1,,个,,,%2,,,,,,,,,,,,,,\n").arg(i).arg(price);
    }
    const QString file = writeCsv(QStringLiteral("产品资料.csv"), text);
    const ImportResult r = ImportWorkbook(db(), file, GoodsImportSpec(QStringLiteral("cp")));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.added, 649);
    EXPECT_TRUE(r.detail.contains(QStringLiteral("进价"))) << r.detail.toStdString();
    EXPECT_TRUE(r.detail.contains(QStringLiteral("十二元"))) << r.detail.toStdString();
    EXPECT_EQ(count(QStringLiteral("cp")), 649);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MAX(进价) FROM cp")).toDouble(), 1234.5);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM cp WHERE 商品编号 = 'G649'")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM cp WHERE 商品编号 = 'G651'")).toInt(), 0);
}

TEST_F(WorkbookImport, ProgressCanStopTheImportAndRowsWrittenStay) {
    const QString file = copyFixture(QStringLiteral("产品资料.xls"), QStringLiteral("产品资料.xls"));
    const ImportResult r = ImportWorkbook(db(), file, GoodsImportSpec(QStringLiteral("cp")),
                                          [](int done, int) { return done < 2; });
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(count(QStringLiteral("cp")), 2);
}

// ---------------------------------------------------------------- failures

TEST_F(WorkbookImport, UnusableWorkbooksFailAndAddNothing) {
    const QString goodCustomers = kCustomerHeader + QStringLiteral("\nK1,甲,,,,,,,,\n");
    struct Case {
        const char* what;
        std::function<QString()> make;
    };
    const Case cases[] = {
        {"a missing column",
         [&] {
             return writeCsv(
                 QStringLiteral("客户资料.csv"),
                 QString(goodCustomers).replace(QStringLiteral(",EMAIL"), QStringLiteral(",邮箱")));
         }},
        {"a worksheet named differently from the file",
         [&] { return copyFixture(QStringLiteral("客户资料.xlsx"), QStringLiteral("客户.xlsx")); }},
        {"a truncated workbook",
         [&] {
             const QString target =
                 copyFixture(QStringLiteral("客户资料.xlsx"), QStringLiteral("客户资料.xlsx"));
             QFile f(target);
             EXPECT_TRUE(f.resize(f.size() / 2));
             return target;
         }},
        {"a file that is no workbook",
         [&] { return writeCsv(QStringLiteral("客户资料.xls"), goodCustomers); }},
        {"no file", [&] { return QDir(dir.path()).filePath(QStringLiteral("不存在.xlsx")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportResult r = ImportWorkbook(db(), c.make(), CustomerImportSpec());
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.detail.isEmpty());
        EXPECT_EQ(r.added, 0);
        EXPECT_EQ(count(QStringLiteral("cust")), 0);
    }
    EXPECT_EQ(ImportErrorText(),
              QStringLiteral("无效的数据文件,\r请检查EXCEL数据格式是否正确\r是否跟要求一致"));
}

TEST_F(WorkbookImport, ZipBombFailsQuickly) {
    const QString file = QDir(dir.path()).filePath(QStringLiteral("客户资料.xlsx"));
    ASSERT_TRUE(sheettest::writeBomb(file, QStringLiteral("客户资料"), 200));
    QElapsedTimer clock;
    clock.start();
    const ImportResult r = ImportWorkbook(db(), file, CustomerImportSpec());
    EXPECT_FALSE(r.ok);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(count(QStringLiteral("cust")), 0);
}

} // namespace
