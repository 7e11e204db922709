#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QUuid>

#include "data/db.h"
#include "data/open_database.h"
#include "delivery/product_picking.h"
#include "masterdata/customer_list.h"
#include "masterdata/customer_lookup.h"
#include "masterdata/goods_catalogue.h"
#include "printing/records_search.h"
#include "support/temp_db.h"

// On the server, the searches for a text anywhere in a column ("contains") are answered from
// trigram indexes instead of reading every row; the rows found are the same either way. The
// embedded database has no such index: there is nothing of it to check on the file.

namespace {

// The server's plan of a statement. The server prepares no EXPLAIN, so the values are written
// into the text as literals, quoted by the server itself.
QString planOf(Db& db, const Statement& s) {
    static const QRegularExpression param(QStringLiteral("(?<![:\\w]):([A-Za-z_]\\w*)"));
    QString sql = s.sql;
    QList<QRegularExpressionMatch> found;
    for (auto it = param.globalMatch(sql); it.hasNext();)
        found.prepend(it.next());
    for (const QRegularExpressionMatch& m : found) {
        const QVariant v = s.params.value(m.captured(1));
        const QString literal =
            db.scalar(QStringLiteral("SELECT quote_literal(CAST(:v AS text))"), {{QStringLiteral("v"), v}})
                .toString();
        sql.replace(m.capturedStart(), m.capturedLength(), literal);
    }
    QStringList lines;
    for (const Row& r : db.rows(QStringLiteral("EXPLAIN ") + sql))
        lines << r.record().value(0).toString();
    return lines.join(QLatin1Char('\n'));
}

QString indexName(const QString& table, const QString& column) {
    return (QStringLiteral("trgm_") + table + QLatin1Char('_') + column).toLower();
}

// Whether the plan reads the index; a name that is not plain latin is shown in quotes.
bool readsIndex(const QString& plan, const QString& index) {
    return plan.contains(QStringLiteral("Bitmap Index Scan on ") + index + QLatin1Char(' ')) ||
           plan.contains(QStringLiteral("Bitmap Index Scan on \"") + index + QLatin1Char('"'));
}

Statement withSelect(const QString& head, const Statement& tail) {
    return {head + tail.sql, tail.params};
}

class TrigramSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TempDb::onServer())
            GTEST_SKIP() << "the embedded database searches without trigram indexes";
    }
    void TearDown() override {
        if (TempDb::onServer())
            t.db().exec(QStringLiteral("RESET ALL"));
    }
    void note(const QString& number, const QString& customer, const QString& remark,
              const QString& address = QString()) {
        t.db().exec(QStringLiteral("INSERT INTO shd (送货单号, 客户名称, 备注, 送货地址, 状态)"
                                   " VALUES (:n, :c, :r, :a, '未打印')"),
                    {{QStringLiteral("n"), number},
                     {QStringLiteral("c"), customer},
                     {QStringLiteral("r"), remark},
                     {QStringLiteral("a"), address}});
    }
    QStringList numbersFound(const Statement& s) {
        QStringList out;
        for (const Row& r : t.db().rows(s))
            out << r.text(QStringLiteral("送货单号"));
        return out;
    }
    TempDb t;
};

// Only the scans that an index condition drives are left to the planner: a statement that could
// not use the trigram indexes would show a sequential scan or a whole b-tree read in order.
void leaveOnlyIndexConditions(Db& db) {
    for (const char* setting : {"enable_seqscan", "enable_indexscan", "enable_indexonlyscan"})
        db.exec(QStringLiteral("SET %1 = off").arg(QString::fromLatin1(setting)));
}

TEST_F(TrigramSearchTest, EverySearchedColumnIsReadThroughItsTrigramIndex) {
    Db& db = t.db();
    const SqlDialect d = db.dialect();
    leaveOnlyIndexConditions(db);
    const QString text = QStringLiteral("明辉贸易");
    records::SearchFilters filters;
    filters.text = text;
    filters.customer = QStringLiteral("明辉");
    const QStringList goods = {QStringLiteral("商品编号"), QStringLiteral("名称"), QStringLiteral("类别"),
                               QStringLiteral("规格型号"), QStringLiteral("单位"), QStringLiteral("拼音码"),
                               QStringLiteral("五笔码")};
    struct Case {
        const char* what;
        Statement statement;
        QString table;
        QStringList columns; // each must be read through its own index
    };
    const Case cases[] = {
        {"records page, any column", records::SearchQuery(d, filters), QStringLiteral("shd"),
         records::SearchedColumns()},
        {"records page, goods on the lines",
         records::ProductQuery(d, text),
         QStringLiteral("shdsp"),
         {QStringLiteral("商品编号"), QStringLiteral("名称"), QStringLiteral("规格型号")}},
        {"goods list", withSelect(QStringLiteral("SELECT * FROM cp "), GoodsListQuery(d, text)),
         QStringLiteral("cp"), goods},
        {"raw-material list", withSelect(QStringLiteral("SELECT * FROM sp "), GoodsListQuery(d, text)),
         QStringLiteral("sp"), goods},
        {"raw-material lookup",
         lookupList(db, text),
         QStringLiteral("sp"),
         {QStringLiteral("商品编号"), QStringLiteral("名称"), QStringLiteral("规格型号"),
          QStringLiteral("拼音码")}},
        {"customer list",
         CustomerListStatement(d, text),
         QStringLiteral("cust"),
         {QStringLiteral("客户编号"), QStringLiteral("客户名称"), QStringLiteral("送货地址"),
          QStringLiteral("联系电话"), QStringLiteral("手机"), QStringLiteral("QQ"), QStringLiteral("MSN"),
          QStringLiteral("EMAIL")}},
        {"customer finder",
         CustomerFinderSearch(db, text),
         QStringLiteral("cust"),
         {QStringLiteral("客户编号"), QStringLiteral("送货地址"), QStringLiteral("客户名称"),
          QStringLiteral("联系电话"), QStringLiteral("拼音")}},
        {"customer chooser",
         CustomerChooserStatement(d, text),
         QStringLiteral("cust"),
         {QStringLiteral("客户编号"), QStringLiteral("客户名称")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString plan = planOf(db, c.statement);
        // The table itself is only visited at the rows the indexes found.
        for (const QString& line : plan.split(QLatin1Char('\n'))) {
            if (line.contains(QStringLiteral(" on ") + c.table + QLatin1Char(' '))) {
                EXPECT_TRUE(line.contains(QStringLiteral("Bitmap Heap Scan"))) << plan.toStdString();
            }
        }
        for (const QString& column : c.columns)
            EXPECT_TRUE(readsIndex(plan, indexName(c.table, column))) << column.toStdString() << "\n"
                                                                      << plan.toStdString();
    }
}

TEST_F(TrigramSearchTest, TheIndexFindsTheSameRowsAsReadingEveryRow) {
    note(QStringLiteral("N1"), QStringLiteral("佛山明辉贸易"), QStringLiteral("下午送货"));
    note(QStringLiteral("N2"), QStringLiteral("明辉五金"), QStringLiteral("ABC 折扣 50%"));
    note(QStringLiteral("N3"), QStringLiteral("广州明星"), QStringLiteral("500 件"),
         QStringLiteral("a_b 路"));
    note(QStringLiteral("N4"), QStringLiteral("abcdef 商行"), QStringLiteral("!急"),
         QStringLiteral("axb 路"));
    note(QStringLiteral("N5"), QStringLiteral("其他"), QString());
    struct Case {
        const char* text;
        QStringList expected;
    };
    // Texts shorter than a trigram, longer ones, letters in the other case, and the characters
    // that are wildcards or the escape in a like pattern, which the user means as themselves.
    const Case cases[] = {
        {"明", {QStringLiteral("N3"), QStringLiteral("N2"), QStringLiteral("N1")}},
        {"明辉", {QStringLiteral("N2"), QStringLiteral("N1")}},
        {"明辉贸易", {QStringLiteral("N1")}},
        {"abc", {QStringLiteral("N4"), QStringLiteral("N2")}},
        {"ABCDEF", {QStringLiteral("N4")}},
        {"50%", {QStringLiteral("N2")}},
        {"a_b", {QStringLiteral("N3")}},
        {"!急", {QStringLiteral("N4")}},
        {"不存在的文字", {}},
    };
    Db& db = t.db();
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        records::SearchFilters f;
        f.text = text;
        const Statement q = records::SearchQuery(db.dialect(), f);
        db.exec(QStringLiteral("RESET ALL"));
        leaveOnlyIndexConditions(db);
        ASSERT_TRUE(planOf(db, q).contains(QStringLiteral("Bitmap Index Scan on \"trgm_shd_")));
        const QStringList byIndex = numbersFound(q);
        db.exec(QStringLiteral("RESET ALL"));
        db.exec(QStringLiteral("SET enable_bitmapscan = off"));
        db.exec(QStringLiteral("SET enable_indexscan = off"));
        ASSERT_FALSE(planOf(db, q).contains(QStringLiteral("trgm_shd_")));
        EXPECT_EQ(byIndex, c.expected);
        EXPECT_EQ(numbersFound(q), c.expected);
    }
}

QStringList& warnings() {
    static QStringList list;
    return list;
}

void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg)
        warnings() << message;
}

// A database whose owner may not create the extension: the program opens it all the same and
// searches by reading every row; once the right is given, the next start makes the indexes.
TEST_F(TrigramSearchTest, WithoutTheExtensionTheProgramStartsAndSearchesAndALaterStartMakesTheIndexes) {
    Db& admin = t.db();
    const QString role = QStringLiteral("trgm_owner_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    ServerAddress a = TempDb::makeServerDatabase(false);
    admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
    admin.exec(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(a.database, role));
    admin.exec(QStringLiteral("REVOKE CREATE ON DATABASE %1 FROM %2").arg(a.database, role));
    a.user = role;
    const QString countIndexes = QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = "
                                                "current_schema() AND indexname LIKE 'trgm!_%' ESCAPE '!'");
    const int complete = admin.scalar(countIndexes).toInt();
    ASSERT_GT(complete, 0);

    warnings().clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    OpenDatabaseResult first = openServerDatabase(a, QStringLiteral("trgm_first"));
    qInstallMessageHandler(previous);
    ASSERT_TRUE(first.db) << first.error.toStdString();
    EXPECT_EQ(warnings().size(), 1) << warnings().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings().value(0).contains(QStringLiteral("pg_trgm")));
    EXPECT_EQ(first.db->scalar(countIndexes).toInt(), 0);
    first.db->exec(QStringLiteral("INSERT INTO shd (送货单号, 客户名称) VALUES ('N1', '佛山明辉贸易')"));
    records::SearchFilters f;
    f.text = QStringLiteral("明辉贸易");
    EXPECT_EQ(first.db->rows(records::SearchQuery(first.db->dialect(), f)).size(), 1);
    closeDatabase(first.db);

    admin.exec(QStringLiteral("GRANT CREATE ON DATABASE %1 TO %2").arg(a.database, role));
    OpenDatabaseResult second = openServerDatabase(a, QStringLiteral("trgm_second"));
    ASSERT_TRUE(second.db) << second.error.toStdString();
    EXPECT_EQ(second.db->scalar(countIndexes).toInt(), complete);
    EXPECT_EQ(second.db->rows(records::SearchQuery(second.db->dialect(), f)).size(), 1);
    closeDatabase(second.db);

    TempDb::dropServerDatabase(a.database);
    admin.exec(QStringLiteral("DROP ROLE %1").arg(role));
}

} // namespace
