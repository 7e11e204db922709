/*
 * Checks the database the schema code creates: each table carries the columns the program reads
 * and writes, a new database gets its first rows once, and column defaults, uniqueness and
 * unreused keys hold. Reopening must add nothing twice. openDatabase must refuse a text file, a
 * foreign database and a newer database of ours without changing their bytes, and must recover a
 * file left with a hot journal. Each test builds its own database through TempDb, and tests that
 * only apply to the data file or only to the server skip according to TempDb::onServer(). The
 * text-limit tests compare schema::textColumnLength with the server's information_schema and check
 * how schema::textRefusal and schema::leftCharacters count characters.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include "data/db.h"
#include "data/open_database.h"
#include "data/schema.h"
#include "support/temp_db.h"

namespace {

// The columns other parts of the program read and write, table by table.
const std::pair<const char*, const char*> kExpectedColumns[] = {
    {"cust", "psid fatherid 客户编号 客户名称 送货地址 联系人 联系电话 手机 传真 QQ MSN EMAIL 备注 拼音 "
             "是否打印单价 上欠金额 "
             "订单号码 送货车牌 开票方式 发货方式 收款方式 业务员 快递 快递图片 选择"},
    {"cp", "编号 选择 商品编号 名称 规格型号 颜色 单位 单位数量 进价 售价 库存 折扣 含税单价 库存下限 "
           "库存上限 产地 类别 拼音码 "
           "五笔码 其它1 其它2 其它3 供货单位 生产厂家 生产产地 长 宽 高 面积 货号 客户名称 备注 商品图标"},
    {"sp", "编号 选择 商品编号 名称 规格型号 单位 单位数量 进价 售价 库存 折扣 含税单价 库存下限 库存上限 "
           "产地 类别 类别2 拼音码 "
           "五笔码 其它1 其它2 其它3 供货单位 生产厂家 生产产地 货号 客户名称 备注 商品图标"},
    {"khdj", "商品编号 客户编号 客户名称 客户价格 备注"},
    {"khsp", "选择 商品编号 名称 规格型号 单位 售价 产地 类别 备注 客户名称"},
    {"gys", "编号 名称 地址 电话 手机 传真 EMAIL QQ MSN 拼音 选择"},
    {"gysdj", "商品编号 供应商编号 供应商名称 供应商价格 备注"},
    {"djno", "送货单号 送货单日期 退货单号 退货单日期 订单单号 订单日期 进仓单号 采购单号"},
    {"zllb", "zid 资料类别"},
    {"ZLMC", "ZID 名称"},
    {"usertable", "用户 密码 职务 权限"},
    {"bktime", "bk_time bk_path"},
    {"cust_sp",
     "id 客户名称 psid 商品编号 名称 规格型号 产地 类别 颜色 单位 数量 售价 散数 散数单价 散数单位 单位数量 "
     "折扣 税率 "
     "含税单价 税额 金额 长 宽 高 面积 条码 货号 备注 其它1 其它2 其它3 订单号码 采购单号 订单号 入库单号"},
    {"shd", "psid fatherid 送货单号 日期 日期2 客户名称 客户编号 送货地址 联系人 联系电话 手机 传真 送货车牌 "
            "开票方式 发货方式 "
            "收款方式 业务员 订单号码 备注 录入人员 录入时间 上欠金额 总金额 本次收款 累计欠款 大写金额 状态 "
            "签回人员 签回时间 "
            "选择 快递 开单人员 采购单号 预存金额 不打印金额 其它1 其它2 其它3"},
    {"shdsp", "spid 送货单号 id 客户名称 商品编号 货号 名称 规格型号 产地 类别 单位 数量 售价 折扣 金额 备注 "
              "散数 散数单价 税率 "
              "含税单价 税额 单位数量 散数单位 订单号码 其它1 其它2 其它3 条码 颜色 采购单号 长 宽 高 面积 "
              "订单号 入库单号 选择"},
    {"xzcp", "选择 商品编号 名称 规格型号 颜色 单位 产地 类别 类别2 货号 其它1 其它2 拼音码 五笔码 售价 "
             "客户名称 单位数量 其它3 "
             "长 宽 高 面积 备注"},
    {"bbmc", "编号 报表名称 bc 类别"},
    {"销货单位", "中文名称 英文名称 中文简称 公司地址 公司电话 公司传真 公司网址 公司邮箱 手机 联系人 qq "
                 "经营范围 公司图标 "
                 "是否打印标志 金额公式 月天格式 自定格式 是否生成单号 是否删除 打印用户名 不显示单价 "
                 "显示列表 是否显示客户 是否追加 "
                 "是否追加进货商品 有数量 小数位数 开单人 送货人 送货单备注 备份路径 更换背景 默认格式 "
                 "直接打印 显示查询 显示商品 "
                 "是否列表 是否提示扣库存 标准主题 单位名称 纳税人识别号 地址电话 开户行及帐号"},
    {"setlm", "订单号码 商品编号 名称 规格型号 单位 数量 售价 散数 散数单价 折扣 税率 含税单价 税额 金额 "
              "产地 类别 颜色 备注 长 宽 高 "
              "面积 其它1 其它2 其它3 订单号码s 商品编号s 名称s 规格型号s 单位s 数量s 售价s 散数s 散数单价s "
              "折扣s 税率s 含税单价s "
              "税额s 金额s 产地s 类别s 颜色s 备注s 长s 宽s 高s 面积s 其它1s 其它2s 其它3s 客户编号 发货方式 "
              "送货车牌 收款方式 "
              "送货地址 联系电话 手机 联系人 开单人员 业务员 其它 客户备注"},
    {"sk", "日期 客户名称 收款金额 备注"},
    {"thm", "单据编号 日期 客户名称 仓库名称 工号 状态"},
    {"thd", "ID 单据编号 商品编号 名称 规格型号 类别 产地 单位 数量 售价 折扣 金额 备注 送货单号 货号"},
    {"xdm", "订单号 订单日期 送货日期 客户编号 客户名称 业务员 付款方式 物料类别 订单金额 备注 状态"},
    {"xdd", "ID 订单号 送货日期 产品编号 产品名称 规格 颜色 单位 件数 重量 数量 单价 折扣 金额 备注 送货数量 "
            "剩余数量 产品批号 产地 类别 选择"},
    {"cim", "单据编号 状态 订单日期 到货日期 供应商编号 供应商名称 付款方式 采购员 订单金额 备注 物料类别"},
    {"cid", "ID 单据编号 商品编号 产品名称 规格 颜色 产地 类别 单位 数量 单价 折扣 金额 备注 重量 件数 "
            "送货数量 剩余数量 选择 "
            "交货日期"},
    {"cginm", "订单号 状态 订单日期 到货日期 供应商编号 供应商名称 采购员 付款方式 物料类别 订单金额 备注"},
    {"cgind", "ID 订单号 产品编号 产品名称 规格 颜色 类别 产地 单位 数量 单价 折扣 金额 备注 件数 重量 "
              "送货数量 剩余数量 选择 "
              "交货日期 采购订单号 色号 缸号"},
    {"pfm", "idn 编号 名称 型号"},
    {"pfd", "idn 编号 原料编号 原料名称 数量"},
    {"xzjhcl", "商品编号 名称 规格型号 单位 进价 供应商名称 备注 选择"},
    {"djmc", "编号 单据名称 横向 纵向"},
    {"kdjl", "编号 打印日期 快递公司 寄件编码 寄件公司 寄件人 寄件地址 寄件区号 寄件电话 收件编码 收件公司 "
             "收件人 收件地址 "
             "收件区号 收件电话 备注 短信 寄方付 收方付 第三方付"},
    {"purd", ""},
    {"purm", ""},
    {"ddd", ""},
    {"ddm", ""},
};

} // namespace

// Each entry's column list is split on spaces, so an empty list, as for purd, purm, ddd and ddm,
// only asserts that the table exists. Extra columns in a table pass; only a missing one fails.
TEST(Schema, EveryTableHasItsColumns) {
    TempDb t;
    for (const auto& [table, columns] : kExpectedColumns) {
        const QString name = QString::fromUtf8(table);
        // ASSERT ends the test at the first missing table, since its columns could not be read to
        // compare.
        ASSERT_TRUE(t.db().hasTable(name)) << table;
        // Compared as statements find them: the server keeps latin capitals as small letters.
        QStringList have;
        for (const QString& h : t.db().columns(name))
            have << SqlDialect::quoteIdentifier(h);
        // SkipEmptyParts drops the pieces an empty list or a doubled space would give, so no blank
        // column name is ever looked up.
        for (const QString& c : QString::fromUtf8(columns).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            EXPECT_TRUE(have.contains(SqlDialect::quoteIdentifier(c))) << table << "." << c.toStdString();
    }
}

// A fresh database must hold one row each in djno, 销货单位 and setlm, one user and the dictionary
// categories, and must record the version it was built at.
TEST(Schema, NewDatabaseHasItsFirstRows) {
    TempDb t;
    Db& db = t.db();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM djno")).toInt(), 1);
    const Row no = db.first(QStringLiteral("SELECT * FROM djno"));
    // djno holds a single counter row: 送货单号 starts at 1, the other number columns at 0 and the
    // date columns as empty text.
    EXPECT_EQ(no.integer(QStringLiteral("送货单号")), 1);
    for (const char* c : {"退货单号", "订单单号", "进仓单号", "采购单号"})
        EXPECT_EQ(no.integer(QString::fromUtf8(c)), 0) << c;
    for (const char* c : {"送货单日期", "退货单日期", "订单日期"})
        EXPECT_EQ(no.text(QString::fromUtf8(c)), QString()) << c;

    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM 销货单位")).toInt(), 1);
    const Row s = db.first(QStringLiteral("SELECT * FROM 销货单位"));
    EXPECT_EQ(s.integer(QStringLiteral("月天格式")), 0); // 每月从1开始
    EXPECT_EQ(s.integer(QStringLiteral("金额公式")), 0); // 数量 X 单价 = 金额
    // The two flags default on, 是否生成单号 off, and 小数位数 to 2.
    EXPECT_TRUE(s.boolean(QStringLiteral("有数量")));
    EXPECT_TRUE(s.boolean(QStringLiteral("是否追加")));
    EXPECT_FALSE(s.boolean(QStringLiteral("是否生成单号")));
    EXPECT_EQ(s.integer(QStringLiteral("小数位数")), 2);

    // Exactly one user, Admin with 管理 rights, whose password is NULL rather than an empty string.
    const QList<Row> users = db.rows(QStringLiteral("SELECT * FROM usertable"));
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users[0].text(QStringLiteral("用户")), QStringLiteral("Admin"));
    EXPECT_EQ(users[0].text(QStringLiteral("权限")), QStringLiteral("管理"));
    EXPECT_TRUE(users[0].isNull(QStringLiteral("密码")));

    // Reading in zid order makes the comparison check the order of the categories as well as their
    // text, and the size check pins the list at ten.
    QStringList categories;
    for (const Row& r : db.rows(QStringLiteral("SELECT 资料类别 FROM zllb ORDER BY zid")))
        categories << r.text(QStringLiteral("资料类别"));
    EXPECT_EQ(categories, schema::dictionaryCategories());
    EXPECT_EQ(categories.size(), 10);

    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM setlm")).toInt(), 1);
    // The stored version must equal currentVersion, so a new database is not left at an older
    // version.
    EXPECT_EQ(schema::storedVersion(db), schema::currentVersion());
}

TEST(Schema, DefaultsAndConstraints) {
    TempDb t;
    Db& db = t.db();
    // A customer inserted without a parent is a top-level node; a yes/no column reads false.
    db.exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('顶层')"));
    const Row c = db.first(QStringLiteral("SELECT fatherid, 选择, 是否打印单价 FROM cust"));
    // isNull is checked apart from the value, so a stored 0 and a NULL that merely reads as 0 are
    // told apart.
    EXPECT_FALSE(c.isNull(QStringLiteral("fatherid")));
    EXPECT_EQ(c.integer(QStringLiteral("fatherid")), 0);
    EXPECT_FALSE(c.isNull(QStringLiteral("选择")));
    EXPECT_FALSE(c.boolean(QStringLiteral("选择")));

    // The note number is unique.
    db.exec(QStringLiteral("INSERT INTO shd (送货单号) VALUES ('2026120001')"));
    // The second insert of the same number must throw DbError rather than fail quietly.
    EXPECT_THROW(db.exec(QStringLiteral("INSERT INTO shd (送货单号) VALUES ('2026120001')")), DbError);

    // Autonumbers are never reused.
    db.exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('二')"));
    // The highest key is deleted and a row inserted: a reused key would equal last again, so the
    // strict greater-than proves the counter went on, e.g. keys 1 and 2, delete 2, the next must
    // be 3 or more.
    const qint64 last = db.scalar(QStringLiteral("SELECT MAX(psid) FROM cust")).toLongLong();
    db.exec(QStringLiteral("DELETE FROM cust WHERE psid = :p"), {{QStringLiteral("p"), last}});
    db.exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('三')"));
    EXPECT_GT(db.scalar(QStringLiteral("SELECT MAX(psid) FROM cust")).toLongLong(), last);
}

// Reopening runs the opening path over an existing database: djno and usertable still holding one
// row each show the first rows are written only into a new database, and the customer shows the
// data survived.
TEST(Schema, ReopeningKeepsDataAndAddsNoFirstRowsTwice) {
    TempDb t;
    t.db().exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('留存')"));
    t.reopen();
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM djno")).toInt(), 1);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM usertable")).toInt(), 1);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT 客户名称 FROM cust")).toString(), QStringLiteral("留存"));
}

TEST(OpenDatabase, RefusesFilesThatAreNotOursWithoutTouchingThem) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
    };
    const QList<Case> cases = {
        {"text file",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("客户名称,送货地址\n这不是数据库\n");
         }},
        {"another program's database",
         [](const QString& p) {
             // The connection gets its own name so it can't collide with another; after close the
             // handle is reset before removeDatabase, since Qt keeps and warns about a connection
             // while a QSqlDatabase copy of it still lives.
             QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
             c.setDatabaseName(p);
             ASSERT_TRUE(c.open());
             Db(c).exec(QStringLiteral("CREATE TABLE notes (x TEXT)"));
             c.close();
             c = QSqlDatabase();
             QSqlDatabase::removeDatabase(QStringLiteral("other"));
         }},
        {"newer version of ours",
         [](const QString& p) {
             QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
             c.setDatabaseName(p);
             ASSERT_TRUE(c.open());
             Db d(c);
             // Stamped with the program's application_id and a user_version far above
             // currentVersion, so it looks like ours but newer; the cust table gives it content.
             d.exec(QStringLiteral("PRAGMA application_id = %1").arg(schema::kApplicationId));
             d.exec(QStringLiteral("PRAGMA user_version = 999"));
             d.exec(QStringLiteral("CREATE TABLE cust (psid INTEGER)"));
             c.close();
             c = QSqlDatabase();
             QSqlDatabase::removeDatabase(QStringLiteral("newer"));
         }},
    };
    for (const Case& c : cases) {
        // Each case writes its own file, named after the case, in the temporary folder.
        const QString path = QDir(dir.path()).filePath(QString::fromUtf8(c.name) + QStringLiteral(".db"));
        c.make(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();

        // The result must carry no database, and the message must name the file in native
        // separators so the user sees which file was refused.
        OpenDatabaseResult r = openDatabase(path, QStringLiteral("refuse"));
        EXPECT_FALSE(r.db) << c.name;
        EXPECT_TRUE(r.error.contains(QDir::toNativeSeparators(path)))
            << c.name << " " << r.error.toStdString();

        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before) << c.name;
    }
}

// The journal and its settings exist only on the data file; the server keeps its own log.
TEST(OpenDatabase, UsesARollbackJournal) {
    TempDb t;
    if (TempDb::onServer())
        GTEST_SKIP() << "a data file's journal";
    // In delete mode the rollback journal is a separate -journal file removed after each commit,
    // which the interrupted-write test below relies on.
    EXPECT_EQ(t.db().scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    EXPECT_EQ(t.db().scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 0);
    // Foreign keys are expected off, and each commit synced to disk before it returns.
    EXPECT_EQ(t.db().scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2); // FULL
}

// A workstation that went off in the middle of a write leaves the file with a journal beside it
// (here: the file and its journal copied while a large transaction had already written part of
// its pages into the file). The file opens again, as it was before that write.
TEST(OpenDatabase, OpensAgainAfterAnInterruptedWrite) {
    TempDb t;
    if (TempDb::onServer())
        GTEST_SKIP() << "a data file's journal";
    t.db().exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('留存')"));
    // The test's own connection is closed so the writer below is the only one on the file.
    t.close();
    const QString crashed = QDir(t.folder()).filePath(QStringLiteral("crashed.db"));
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        c.setDatabaseName(t.path());
        ASSERT_TRUE(c.open());
        {
            Db d(c);
            // A small page cache: the transaction's pages go into the file before it commits.
            d.exec(QStringLiteral("PRAGMA cache_size = 2"));
            d.exec(QStringLiteral("BEGIN"));
            // 500 rows with 200-character notes are far more than two cached pages, so SQLite
            // spills changed pages into the file, after saving their old contents in the journal.
            for (int i = 0; i < 500; ++i)
                d.exec(QStringLiteral("INSERT INTO cust (客户名称, 备注) VALUES (:n, :r)"),
                       {{QStringLiteral("n"), QStringLiteral("半途%1").arg(i)},
                        {QStringLiteral("r"), QString(200, QLatin1Char('x'))}});
            // The copies are taken while the transaction is open: crashed.db holds part of the
            // uncommitted rows and its journal the pages that undo them, as after a power loss.
            ASSERT_TRUE(QFile::exists(t.path() + QStringLiteral("-journal")));
            ASSERT_TRUE(QFile::copy(t.path(), crashed));
            ASSERT_TRUE(
                QFile::copy(t.path() + QStringLiteral("-journal"), crashed + QStringLiteral("-journal")));
            // The rollback restores the test's own file; only the copies stand for the crash.
            d.exec(QStringLiteral("ROLLBACK"));
        }
        c.close();
        c = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    }

    // Opening the copy must roll the hot journal back: quick_check passes, cust holds just the one
    // committed row, and the journal file is gone.
    OpenDatabaseResult r = openDatabase(crashed, QStringLiteral("after_crash"));
    ASSERT_TRUE(r.db) << r.error.toStdString();
    EXPECT_EQ(r.db->scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(r.db->scalar(QStringLiteral("SELECT COUNT(*) FROM cust")).toInt(), 1);
    EXPECT_EQ(r.db->scalar(QStringLiteral("SELECT 客户名称 FROM cust")).toString(), QStringLiteral("留存"));
    EXPECT_FALSE(QFile::exists(crashed + QStringLiteral("-journal")));
    closeDatabase(r.db);
}

namespace {

// The limits the writes check are the lengths the server's columns have, also for columns later
// versions added to a table.
TEST(TextLimits, AreTheServersColumnLengths) {
    // Only the server has declared varchar lengths to compare against.
    if (!TempDb::onServer())
        GTEST_SKIP() << "the lengths of the server's columns";
    TempDb t;
    QStringList tables;
    // Names are lowered to match the table_name values the server reports.
    for (const QString& name : schema::tableNames())
        tables << name.toLower();
    int checked = 0;
    // Only varchar columns of ordinary tables in the current schema are read; rows of tables
    // outside schema::tableNames are skipped.
    for (const Row& r : t.db().rows(
             QStringLiteral("SELECT c.table_name, c.column_name, c.character_maximum_length FROM "
                            "information_schema.columns c"
                            " JOIN information_schema.tables b ON b.table_schema = c.table_schema AND "
                            "b.table_name = c.table_name"
                            " WHERE c.table_schema = current_schema() AND b.table_type = 'BASE TABLE'"
                            " AND c.data_type = 'character varying' ORDER BY c.table_name, c.column_name"))) {
        const QString table = r.text(QStringLiteral("table_name"));
        if (!tables.contains(table))
            continue;
        const QString column = r.text(QStringLiteral("column_name"));
        EXPECT_EQ(schema::textColumnLength(table, column),
                  r.integer(QStringLiteral("character_maximum_length")))
            << table.toStdString() << "." << column.toStdString();
        ++checked;
    }
    // More than 100 compared columns guards against a query that matches almost nothing and passes
    // without checking.
    EXPECT_GT(checked, 100);
}

// Characters as the server counts them: an emoji is one, the character 0 cannot be stored.
TEST(TextLimits, CountCharactersAsTheServerDoes) {
    // The limit for cust.客户名称 is 250 characters: 250 letters pass and 251 fail; 250 emoji are 500
    // UTF-16 units but still 250 characters, so they pass and 251 fail, which shows counting by
    // code point rather than QString::size().
    const QString emoji = QString::fromUtf8("😀");
    const struct {
        const char* name;
        QString text;
        bool refused;
    } cases[] = {
        {"250 letters", QString(250, QLatin1Char('a')), false},
        {"251 letters", QString(251, QLatin1Char('a')), true},
        {"250 emoji (500 UTF-16 units)", emoji.repeated(250), false},
        {"251 emoji", emoji.repeated(251), true},
        {"the character 0", QStringLiteral("a") + QChar(u'\0'), true},
    };
    for (const auto& c : cases) {
        const QString refusal =
            schema::textRefusal(QStringLiteral("cust"), QStringLiteral("客户名称"), c.text);
        EXPECT_EQ(!refusal.isEmpty(), c.refused) << c.name << ": " << refusal.toStdString();
        if (c.refused) {
            // A refusal message starts with the column name.
            EXPECT_TRUE(refusal.startsWith(QStringLiteral("客户名称"))) << c.name;
        }
    }
    // leftCharacters cuts by characters too: two of three emoji keep four UTF-16 units, 'a' plus
    // an emoji cut to one keeps only 'a' rather than half a surrogate pair, and a count past the
    // end returns the text whole.
    EXPECT_EQ(schema::leftCharacters(emoji.repeated(3), 2), emoji.repeated(2));
    EXPECT_EQ(schema::leftCharacters(QStringLiteral("a") + emoji, 1), QStringLiteral("a"));
    EXPECT_EQ(schema::leftCharacters(QStringLiteral("ab"), 5), QStringLiteral("ab"));
}

} // namespace
