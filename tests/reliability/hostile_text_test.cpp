/*
 * Checks that awkward text typed or pasted by a clerk is either stored exactly as typed or refused
 * with the column and its limit named, and that every search matches it literally. The first two
 * tests take their cases from tables. kBoxes lists columns that PendingRowsModel writes directly.
 * writtenBoxes() lists operations, each with prepare, write and read lambdas. The third test runs
 * the searches() entries: each fills a new database with one row per hostile text and compares the
 * rows found with those picked in memory by substring or whole-value comparison. hostileTexts()
 * and characters() feed all three tests, and characters() decides which texts exceed a limit.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>

#include "bom/boms.h"
#include "data/db.h"
#include "data/pending_rows_model.h"
#include "data/settings_record.h"
#include "delivery/product_picking.h"
#include "delivery/save_note.h"
#include "delivery/working_list_model.h"
#include "documents/receipts.h"
#include "documents/returns.h"
#include "masterdata/customer_list.h"
#include "masterdata/customer_lookup.h"
#include "masterdata/customer_tree.h"
#include "masterdata/goods_catalogue.h"
#include "masterdata/supplier_finder.h"
#include "masterdata/suppliers.h"
#include "orders/orders.h"
#include "printing/records_search.h"
#include "purchasing/material_chooser.h"
#include "purchasing/purchase_documents.h"
#include "purchasing/purchase_statement.h"
#include "statistics/statement.h"
#include "support/qstring_printer.h"
#include "support/temp_db.h"
#include "waybills/waybill_records.h"

// Text a clerk types or pastes into any box: quotes, backslashes, the wildcards of a search,
// fragments of SQL, emoji, line breaks and a thousand characters. Every box that writes keeps it
// as typed or refuses it naming the box's limit, alike on both databases; every search finds it
// literally and nothing else by accident.

namespace {

// Every literal goes through this so that the Chinese and emoji text in the source is read as
// UTF-8.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// name only appears in SCOPED_TRACE, so a failure says which text broke a box.
struct Hostile {
    const char* name;
    QString text;
};

// The texts, each also a decoy for the others: "100件纯棉" is what "100%纯棉" would find if % were
// a wildcard, "A11" what "A_1" would, "惊喜" what "惊喜!" would if ! were taken as an escape.
const QList<Hostile>& hostileTexts() {
    // A function-local static is built on first use and shared by all tests; callers that need an
    // extra text copy the list rather than change it.
    static const QList<Hostile> texts = {
        {"single quote", u("O'Brien's")},
        {"double quote", u("\"华美\"五金")},
        {"backslash", u("C:\\temp\\new\\")},
        {"percent", u("100%纯棉")},
        {"percent decoy", u("100件纯棉")},
        {"underscore", u("A_1")},
        {"underscore decoy", u("A11")},
        {"escape character", u("惊喜!")},
        {"escape decoy", u("惊喜")},
        {"drop table", u("'; DROP TABLE cust; --")},
        {"or one equals one", u("' OR '1'='1")},
        {"emoji (a surrogate pair)", u("笑😀")},
        {"joined emoji", u("家👨‍👩‍👧")},
        {"line breaks and a tab", u("一\r\n二\r三\n四\t五")},
        {"a thousand characters", QString(1000, QChar(u'长'))},
    };
    return texts;
}

// Characters as a column's limit counts them: an emoji is one.
int characters(const QString& text) {
    return int(text.toUcs4().size());
}

// One TempDb serves a whole test, so the list test's rows from earlier boxes and texts stay in the
// tables; checks therefore compare counts taken just before each write and read back the newest
// row.
class HostileText : public ::testing::Test {
protected:
    Db& db() { return m_t.db(); }
    TempDb m_t;
};

// ------------------------------------------------------------------ boxes that write

// A column a window edits, with its limit in characters (0: none).
struct Box {
    const char* table;
    const char* key; // empty: the table's row id
    const char* column;
    int limit;
};

// Each text is checked against these limits. In "thd"."单位" (10), "O'Brien's" (9) is stored.
// "C:\temp\new\" (12), "' OR '1'='1" (11) and the drop-table text (22) are refused. Columns with
// limit 0 take every text, the 1000-character one included.
const Box kBoxes[] = {
    {"cust", "psid", "客户编号", 50},
    {"cust", "psid", "客户名称", 250},
    {"cust", "psid", "送货地址", 250},
    {"cust", "psid", "联系电话", 200},
    {"cust", "psid", "业务员", 50},
    {"cp", "编号", "商品编号", 50},
    {"cp", "编号", "名称", 100},
    {"cp", "编号", "规格型号", 50},
    {"cp", "编号", "单位", 50},
    {"cp", "编号", "备注", 0},
    {"sp", "编号", "名称", 100},
    {"gys", "", "名称", 100},
    {"gys", "", "地址", 250},
    {"cust_sp", "id", "名称", 100},
    {"cust_sp", "id", "备注", 200},
    {"shd", "psid", "送货地址", 250},
    {"shdsp", "spid", "备注", 200},
    {"thm", "", "客户名称", 250},
    {"thm", "", "仓库名称", 50},
    {"thd", "ID", "名称", 50},
    {"thd", "ID", "单位", 10},
    {"sk", "", "客户名称", 250},
    {"sk", "", "备注", 0},
    {"xdm", "", "客户名称", 250},
    {"xdm", "", "备注", 250},
    {"xdd", "ID", "产品名称", 50},
    {"xdd", "ID", "项次", 50},
    {"cim", "", "供应商名称", 100},
    {"cid", "ID", "产品名称", 50},
    {"cid", "ID", "色号", 50},
    {"cginm", "", "供应商名称", 100},
    {"cgind", "ID", "产品名称", 50},
    {"pfm", "idn", "名称", 100},
    {"pfd", "编号", "原料名称", 100},
    {"usertable", "", "用户", 50},
    {"ZLMC", "", "名称", 100},
    {"销货单位", "id", "中文名称", 100},
    {"kdjl", "编号", "收件人", 50},
    {"kdjl", "编号", "收件地址", 250},
    {"djmc", "编号", "单据名称", 50},
};

// Every list is written by the one list model: a text that fits is stored as typed, a longer
// one (or one holding the character 0) is refused with the column and its limit named, and
// nothing of the row is written.
TEST_F(HostileText, EveryListKeepsTheTextOrRefusesItWithTheLimit) {
    // A copy, so the text holding the character 0 is tried only by this test.
    QList<Hostile> texts = hostileTexts();
    texts.append({"the character 0", u("前") + QChar(u'\0') + u("后")});
    for (const Box& box : kBoxes) {
        const QString table = u(box.table), column = u(box.column);
        // For a box with an empty key, the dialect's row-id column orders the read-back, while
        // setTable below still gets an empty key.
        const QString key = *box.key ? u(box.key) : SqlDialect::rowKeyColumn();
        // Table names are Chinese or mixed case, so they are quoted through the dialect for both
        // databases.
        const QString count = u("SELECT COUNT(*) FROM ") + SqlDialect::quoteIdentifier(table);
        for (const Hostile& h : texts) {
            SCOPED_TRACE(QStringLiteral("%1.%2, %3").arg(table, column, u(h.name)).toStdString());
            // A new model per text, so no pending row left by a refused write reaches the next
            // writeBack.
            PendingRowsModel list(db());
            list.setTable(table, *box.key ? key : QString());
            // A condition no row meets opens the table empty, so the appended row is the only one
            // writeBack can write.
            list.setQuery(QStringLiteral("WHERE 1 = 0"));
            // Taken before each write, because the shared database keeps every row stored so far.
            const int before = db().scalar(count).toInt();
            const int row = list.appendRow();
            // setValue must accept any text; only writeBack may refuse it.
            ASSERT_TRUE(list.setValue(row, column, h.text));
            const QString error = list.writeBack();
            const bool nul = h.text.contains(QChar(u'\0'));
            // The character 0 is refused in every column, also in those whose limit is 0.
            if (nul || (box.limit > 0 && characters(h.text) > box.limit)) {
                EXPECT_TRUE(error.contains(column)) << error.toStdString();
                // A refusal for the character 0 is only required to name the column: a limit-0
                // column has no number to name.
                if (!nul) {
                    EXPECT_TRUE(error.contains(QString::number(box.limit))) << error.toStdString();
                }
                // An unchanged row count shows that no part of the refused row was written.
                EXPECT_EQ(db().scalar(count).toInt(), before);
                continue;
            }
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
            // Reads the row with the greatest key, so this relies on each insert getting a key
            // larger than any before it. The value must match exactly, line breaks and tabs
            // included.
            EXPECT_EQ(
                db().scalar(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 DESC")
                                .arg(SqlDialect::quoteIdentifier(column), SqlDialect::quoteIdentifier(table),
                                     SqlDialect::quoteIdentifier(key)) +
                            db().dialect().limit(1))
                    .toString(),
                h.text);
        }
    }
}

// ------------------------------------------------------------------ headers and copies

const QDate kToday(2026, 3, 5);

// A box an operation writes itself (a header, or texts it copies from elsewhere): write puts
// the text in and answers the message shown (empty: saved), read gives what is stored now.
struct Written {
    // Shown in the trace of a failing case.
    const char* name;
    const char* column; // named by the refusal
    int limit;
    // The source the text comes from holds at most that many characters (0: any): a longer
    // text is put in cut, as it would stand there.
    int source;
    // Runs once per box on its new database, before all texts, so what it sets up serves every
    // text in turn.
    std::function<void(Db&)> prepare;
    std::function<QString(Db&, const QString& text)> write;
    std::function<QString(Db&)> read;
};

// Turns a DbError into its message and a normal return into an empty string. Any other exception
// leaves this and fails the test.
QString caught(const std::function<void()>& write) {
    try {
        write();
        return {};
    } catch (const DbError& e) {
        return e.message();
    }
}

// The given SQL must end with its ORDER BY, because the dialect's one-row clause is appended as it
// stands.
QString latest(Db& db, const char* sql) {
    return db.scalar(u(sql) + db.dialect().limit(1)).toString();
}

// Sets the settings row's flags and adds the customer "华美", whom later lambdas look up by name.
void firm(Db& db) {
    db.exec(u("UPDATE 销货单位 SET 有数量 = :t, 是否追加 = :f, 是否删除 = :f, 是否生成单号 = :f"),
            {{u("t"), true}, {u("f"), false}});
    db.exec(u("INSERT INTO cust (客户名称) VALUES ('华美')"));
}

// Assumes exactly one customer of that name, which firm gives once per new database.
qint64 customerKey(Db& db) {
    return db.scalar(u("SELECT psid FROM cust WHERE 客户名称 = '华美'")).toLongLong();
}

// Saves a note of one working-list line for customer; the message when it was not saved.
QString saveNote(Db& db, const QString& customer, const QString& lineName,
                 const QHash<QString, QString>& header) {
    // Static across every call and box, so each note gets a new number: the first call gives
    // "2026030001". The arg call pads the count to three digits, so 12 gives "2026030012".
    static int counter = 0;
    // Clearing the working list first means the note is saved from exactly the one line inserted
    // next.
    db.exec(u("DELETE FROM cust_sp"));
    db.exec(
        u("INSERT INTO cust_sp (客户名称, 商品编号, 名称, 数量, 售价, 金额) VALUES (:c, 'C1', :n, 1, 2, 2)"),
        {{u("c"), customer}, {u("n"), lineName}});
    NoteInput in;
    in.shownNumber = QStringLiteral("2026030%1").arg(++counter, 3, 10, QLatin1Char('0'));
    in.customerName = customer;
    in.header = header;
    in.date = kToday;
    in.dateText = u("2026年03月05日");
    in.delivered = u("2");
    in.userName = u("Admin");
    // The settings are loaded on each call, so the flags firm set are in force for the save.
    SettingsRecord record;
    record.load(db);
    const SaveResult r = SaveNote(db, in, SaveSettings::fromRecord(record));
    // Only a failed save's message is passed on, matching the empty-means-saved rule of write.
    return r.ok() ? QString() : r.message;
}

const QList<Written>& writtenBoxes() {
    static const QList<Written> boxes = {
        {"new customer",
         "客户名称",
         250,
         0,
         {},
         [](Db& db, const QString& t) {
             // The text is the new customer's name and nothing else is filled in.
             NewCustomer c;
             c.name = t;
             return caught([&] { AddCustomer(db, 0, c); });
         },
         [](Db& db) { return latest(db, "SELECT 客户名称 FROM cust ORDER BY psid DESC"); }},
        {"new customer's address",
         "送货地址",
         250,
         0,
         {},
         [](Db& db, const QString& t) {
             NewCustomer c;
             // A fixed name, so only the address carries the text.
             c.name = u("新客户");
             c.address = t;
             return caught([&] { AddCustomer(db, 0, c); });
         },
         [](Db& db) { return latest(db, "SELECT 送货地址 FROM cust ORDER BY psid DESC"); }},
        {"the entry page's header box on the customer", "联系电话", 200, 0, firm,
         [](Db& db, const QString& t) {
             // Writes the one field through the same function the entry page uses for the customer
             // "华美".
             return caught([&] { SaveCustomerField(db, customerKey(db), u("联系电话"), t); });
         },
         [](Db& db) { return latest(db, "SELECT 联系电话 FROM cust WHERE 客户名称 = '华美'"); }},
        {"a note's customer", "客户名称", 250, 250, [](Db& db) { firm(db); },
         [](Db& db, const QString& t) {
             // The customer row is inserted directly with the text, then a note is saved for that
             // customer, so the note's header gets its customer name from this row.
             db.exec(u("INSERT INTO cust (客户名称) VALUES (:c)"), {{u("c"), t}});
             return saveNote(db, t, u("杯"), {});
         },
         [](Db& db) { return latest(db, "SELECT 客户名称 FROM shd ORDER BY psid DESC"); }},
        {"a note's line", "名称", 100, 100, firm,
         [](Db& db, const QString& t) { return saveNote(db, u("华美"), t, {}); },
         [](Db& db) { return latest(db, "SELECT 名称 FROM shdsp ORDER BY spid DESC"); }},
        {"a note's header box", "备注", 200, 0, firm,
         [](Db& db, const QString& t) {
             return saveNote(db, u("华美"), u("杯"), {{u("备注"), t}});
         },
         [](Db& db) { return latest(db, "SELECT 备注 FROM shd ORDER BY psid DESC"); }},
        {"goods picked into the working list", "备注", 200, 0, firm,
         [](Db& db, const QString& t) {
             // The goods table is emptied each time, so the pick below takes exactly one row whose
             // 备注 holds the text.
             db.exec(u("DELETE FROM cp"));
             db.exec(u("INSERT INTO cp (商品编号, 名称, 备注) VALUES ('C1', '杯', :b)"), {{u("b"), t}});
             WorkingListModel list(db);
             list.setCustomer(u("华美"), customerKey(db));
             return caught([&] { AddGoodsToWorkingList(db, list, db.rows(u("SELECT * FROM cp"))); });
         },
         [](Db& db) { return latest(db, "SELECT 备注 FROM cust_sp ORDER BY id DESC"); }},
        {"a return's warehouse", "仓库名称", 50, 0, firm,
         [](Db& db, const QString& t) {
             // A new return with its own number. Its lines model is opened on that number and
             // saved with no lines, so only the header carries the text.
             returns::ReturnHeader h = returns::NewReturn(db, u("Admin"), kToday);
             h.customer = u("华美");
             h.warehouse = t;
             returns::ReturnLinesModel lines(db);
             lines.open(h.number);
             const returns::Outcome o = returns::SaveReturn(db, h, lines, kToday);
             return o.ok() ? QString() : o.message;
         },
         [](Db& db) { return latest(db, "SELECT 仓库名称 FROM thm ORDER BY rid DESC"); }},
        {"a note's line taken back into a return", "名称", 50, 100,
         [](Db& db) {
             // The return TH1 and the note N1 are made once. Each write then replaces N1's only
             // line with one holding the text.
             db.exec(u("INSERT INTO thm (单据编号, 客户名称, 状态) VALUES ('TH1', '华美', '')"));
             db.exec(u("INSERT INTO shd (送货单号, 客户名称, 状态) VALUES ('N1', '华美', '已打印')"));
         },
         [](Db& db, const QString& t) {
             db.exec(u("DELETE FROM shdsp"));
             db.exec(u("INSERT INTO shdsp (送货单号, 商品编号, 名称, 数量) VALUES ('N1', 'C1', :n, 1)"),
                     {{u("n"), t}});
             // The table holds a single line, so this is the id of the line just inserted.
             const qint64 spid = db.scalar(u("SELECT spid FROM shdsp")).toLongLong();
             return caught([&] { returns::AddDeliveredLines(db, u("TH1"), u("N1"), {spid}); });
         },
         [](Db& db) { return latest(db, "SELECT 名称 FROM thd ORDER BY ID DESC"); }},
        {"an order's customer",
         "客户名称",
         250,
         0,
         {},
         [](Db& db, const QString& t) {
             // The text goes into the header's value map under the column it is saved to; the
             // order is saved with no lines.
             orders::OrderHeader h = orders::NewOrder(db, kToday);
             h.values.insert(u("客户名称"), t);
             orders::OrderLinesModel lines(db, CustomerOrder());
             lines.showDocument(h.number());
             const orders::Outcome o = orders::SaveOrder(db, h, lines);
             return o.done ? QString() : o.message;
         },
         [](Db& db) { return latest(db, "SELECT 客户名称 FROM xdm ORDER BY rid DESC"); }},
        {"a purchase's supplier",
         "供应商名称",
         100,
         0,
         {},
         [](Db& db, const QString& t) {
             // The same kind object is passed to the header, the lines model and the save.
             const PurchaseKind& kind = GoodsPurchase();
             purchasing::PurchaseHeader h = purchasing::NewHeader(db, kind, kToday);
             h.values.insert(u("供应商名称"), t);
             purchasing::PurchaseLinesModel lines(db, kind);
             lines.showDocument(h.number());
             const purchasing::Outcome o = purchasing::SaveDocument(db, kind, h, lines);
             return o.done ? QString() : o.message;
         },
         [](Db& db) { return latest(db, "SELECT 供应商名称 FROM cim ORDER BY rid DESC"); }},
        {"the firm's name in the settings",
         "中文名称",
         100,
         0,
         {},
         [](Db& db, const QString& t) {
             // The whole settings record is loaded, one value changed, and the record saved back.
             SettingsRecord record;
             record.load(db);
             record.setValue(u("中文名称"), t);
             return caught([&] { record.save(db); });
         },
         [](Db& db) { return latest(db, "SELECT 中文名称 FROM 销货单位 ORDER BY id"); }},
    };
    return boxes;
}

// An operation that writes its own statements keeps the text or refuses it with the box's
// limit, before anything is written.
TEST_F(HostileText, EveryOperationKeepsTheTextOrRefusesItWithTheLimit) {
    // Each box gets a new database. Its texts run one after another on it, so before is read anew
    // for each text and a refusal must leave the previous text's value.
    for (const Written& box : writtenBoxes()) {
        SCOPED_TRACE(box.name);
        TempDb fresh;
        Db& db = fresh.db();
        if (box.prepare)
            box.prepare(db);
        for (const Hostile& h : hostileTexts()) {
            SCOPED_TRACE(h.name);
            // The text is cut first when the box's source could not hold it whole, and the limit
            // is judged on the cut text.
            const QString text = box.source > 0 ? h.text.left(box.source) : h.text;
            const QString before = box.read(db);
            const QString message = box.write(db, text);
            // Every entry in writtenBoxes has a limit above 0, so no text skips this comparison.
            if (characters(text) > box.limit) {
                EXPECT_TRUE(message.contains(u(box.column)) && message.contains(QString::number(box.limit)))
                    << message.toStdString();
                // The stored value is unchanged, so the refusal came before anything was written.
                EXPECT_EQ(box.read(db), before);
                continue;
            }
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
            EXPECT_EQ(box.read(db), text);
        }
    }
}

// ------------------------------------------------------------------ searches

// One searched table filled with a row per hostile text; a search for each text must give
// exactly the rows that hold it (contains: anywhere, letter case aside; whole: the whole value).
struct Search {
    // Shown in the trace of a failing search.
    const char* name;
    int keep; // the characters the searched columns hold: a longer text is stored cut
    std::function<void(Db&, int index, const QString& text)> add; // one row holding text
    std::function<QStringList(Db&, const QString& text)> find;    // the texts of the rows found
    // Set only by the two return statement entries, which match the whole value.
    bool whole = false;
};

// Reads one named column of each row as text, in the rows' own order.
QStringList column(const QList<Row>& rows, const char* name) {
    QStringList out;
    for (const Row& r : rows)
        out << r.text(u(name));
    return out;
}

// Fetches every row before counting, so the list read back holds all the receipts the filter
// matched.
QStringList modelColumn(PendingRowsModel& list, const char* name) {
    list.fetchAllRows();
    QStringList out;
    for (int r = 0; r < list.rowCount(); ++r)
        out << list.value(r, u(name)).toString();
    return out;
}

// Builds an INSERT with placeholders v0, v1, … in the map's key order. Names and placeholders
// share the index i, so they stay paired, and the text is only ever bound as a value.
void insert(Db& db, const char* table, const QVariantMap& values) {
    QStringList names, holders;
    Params params;
    int i = 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it, ++i) {
        names << SqlDialect::quoteIdentifier(it.key());
        holders << QStringLiteral(":v%1").arg(i);
        params.insert(QStringLiteral("v%1").arg(i), it.value());
    }
    db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(SqlDialect::quoteIdentifier(u(table)), names.join(u(", ")), holders.join(u(", "))),
            params);
}

// 1000 + i gives distinct keys of equal length: G1000 for the first text, G1014 for the fifteenth.
QString numbered(const char* prefix, int i) {
    return u(prefix) + QString::number(1000 + i);
}

QList<Search> searches() {
    // Ignores the index, since cust gets its key on insert.
    const auto customer = [](Db& db, int, const QString& t) { insert(db, "cust", {{u("客户名称"), t}}); };
    const auto supplier = [](Db& db, int i, const QString& t) {
        insert(db, "gys", {{u("编号"), numbered("G", i)}, {u("名称"), t}});
    };
    const auto goods = [](Db& db, int i, const QString& t) {
        insert(db, "cp", {{u("商品编号"), numbered("P", i)}, {u("名称"), t}});
    };
    // The same text goes into each column a records or statement filter searches: customer, plate
    // and salesman in shd, and customer and name in shdsp. The note also carries both its date
    // forms and a status.
    const auto note = [](Db& db, int i, const QString& t) {
        const QString number = numbered("N", i);
        insert(db, "shd",
               {{u("送货单号"), number},
                {u("客户名称"), t},
                {u("送货车牌"), t},
                {u("业务员"), t},
                {u("日期"), u("2026年03月05日")},
                {u("日期2"), QDateTime(QDate(2026, 3, 5), QTime(9, 0))},
                {u("状态"), u("已打印")}});
        insert(db, "shdsp", {{u("送货单号"), number}, {u("客户名称"), t}, {u("名称"), t}, {u("数量"), 1.0}});
    };
    // A header and one line under the same number, so the supplier filter and the goods filter
    // each have a row holding the text.
    const auto purchase = [](Db& db, int i, const QString& t) {
        const QString number = numbered("C", i);
        insert(db, "cim",
               {{u("单据编号"), number},
                {u("供应商名称"), t},
                {u("订单日期"), QDateTime(QDate(2026, 3, 5), QTime(0, 0))}});
        insert(db, "cid", {{u("单据编号"), number}, {u("产品名称"), t}, {u("数量"), 1.0}});
    };
    const auto returned = [](Db& db, int i, const QString& t) {
        const QString number = numbered("TH", i);
        insert(db, "thm",
               {{u("单据编号"), number},
                {u("客户名称"), t},
                {u("日期"), QDateTime(QDate(2026, 3, 5), QTime(0, 0))}});
        insert(db, "thd", {{u("单据编号"), number}, {u("名称"), t}, {u("数量"), 1.0}});
    };
    return {
        {"customer list", 250, customer,
         [](Db& db, const QString& t) {
             return column(db.rows(CustomerListStatement(db.dialect(), t)), "客户名称");
         }},
        {"customer chooser", 250, customer,
         [](Db& db, const QString& t) {
             return column(db.rows(CustomerChooserStatement(db.dialect(), t)), "客户名称");
         }},
        {"customer finder", 250, customer,
         [](Db& db, const QString& t) { return column(db.rows(CustomerFinderSearch(db, t)), "客户名称"); }},
        {"supplier list", 100, supplier,
         [](Db& db, const QString& t) {
             return column(db.rows(SupplierListStatement(db.dialect(), t)), "名称");
         }},
        {"supplier chooser", 100, supplier,
         [](Db& db, const QString& t) {
             const Statement f = SupplierChooserFilter(db.dialect(), t);
             return column(db.rows(u("SELECT 名称 FROM gys ") + f.sql, f.params), "名称");
         }},
        {"supplier finder", 100, supplier,
         [](Db& db, const QString& t) {
             return column(db.rows(SupplierFinderSearch(db.dialect(), t)), "名称");
         }},
        {"goods list", 100, goods,
         [](Db& db, const QString& t) {
             const Statement f = GoodsListQuery(db.dialect(), t);
             return column(db.rows(u("SELECT 名称 FROM cp ") + f.sql, f.params), "名称");
         }},
        {"product chooser", 100, goods,
         [](Db& db, const QString& t) {
             // The chooser table is built again before each search, from the goods rows now
             // stored, for the customer "华美".
             BuildChooserTable(db, u("华美"));
             return column(db.rows(chooserList(db, t)), "名称");
         }},
        {"material lookup under the quick-entry box", 100,
         [](Db& db, int i, const QString& t) {
             insert(db, "sp", {{u("商品编号"), numbered("M", i)}, {u("名称"), t}});
         },
         [](Db& db, const QString& t) { return column(db.rows(lookupList(db, t)), "名称"); }},
        {"material chooser", 100,
         [](Db& db, int i, const QString& t) {
             insert(db, "sp", {{u("商品编号"), numbered("M", i)}, {u("名称"), t}});
         },
         [](Db& db, const QString& t) {
             const Statement f = MaterialChooserFilter(db.dialect(), t);
             return column(db.rows(u("SELECT 名称 FROM sp ") + f.sql, f.params), "名称");
         }},
        {"records search text", 50, note,
         [](Db& db, const QString& t) {
             records::SearchFilters f;
             f.text = t;
             return column(db.rows(records::SearchQuery(db.dialect(), f)), "客户名称");
         }},
        {"records customer filter", 50, note,
         [](Db& db, const QString& t) {
             records::SearchFilters f;
             f.customer = t;
             return column(db.rows(records::SearchQuery(db.dialect(), f)), "客户名称");
         }},
        {"records by product", 50, note,
         [](Db& db, const QString& t) {
             return column(db.rows(records::ProductQuery(db.dialect(), t)), "客户名称");
         }},
        {"statement customer", 50, note,
         [](Db& db, const QString& t) {
             statement::Filters f;
             f.customer = t;
             return column(db.rows(statement::Query(db.dialect(), f)), "客户名称");
         }},
        {"statement goods", 50, note,
         [](Db& db, const QString& t) {
             statement::Filters f;
             f.product = t;
             return column(db.rows(statement::Query(db.dialect(), f)), "客户名称");
         }},
        {"statement plate", 50, note,
         [](Db& db, const QString& t) {
             statement::Filters f;
             f.plate = t;
             return column(db.rows(statement::Query(db.dialect(), f)), "客户名称");
         }},
        {"statement salesman", 50, note,
         [](Db& db, const QString& t) {
             statement::Filters f;
             f.salesman = t;
             return column(db.rows(statement::Query(db.dialect(), f)), "客户名称");
         }},
        {"order search", 250,
         [](Db& db, int i, const QString& t) {
             insert(db, "xdm", {{u("订单号"), numbered("D", i)}, {u("客户名称"), t}});
         },
         [](Db& db, const QString& t) {
             return column(db.rows(orders::SearchOrders(db.dialect(), t)), "客户名称");
         }},
        {"purchase search", 50, purchase,
         [](Db& db, const QString& t) {
             return column(db.rows(purchasing::SearchDocuments(GoodsPurchase(), db.dialect(), t)),
                           "供应商名称");
         }},
        {"purchase statement supplier", 50, purchase,
         [](Db& db, const QString& t) {
             purchasing::StatementFilter f;
             f.supplier = t;
             return column(db.rows(purchasing::StatementQuery(db.dialect(), purchasing::GoodsStatement(), f)),
                           "供应商名称");
         }},
        {"purchase statement goods", 50, purchase,
         [](Db& db, const QString& t) {
             purchasing::StatementFilter f;
             f.article = t;
             return column(db.rows(purchasing::StatementQuery(db.dialect(), purchasing::GoodsStatement(), f)),
                           "供应商名称");
         }},
        {"return statement customer", 50, returned,
         [](Db& db, const QString& t) {
             returns::StatementFilter f;
             f.customer = t;
             return column(db.rows(returns::ReturnStatement(db.dialect(), f)), "客户名称");
         },
         true},
        {"return statement goods", 50, returned,
         [](Db& db, const QString& t) {
             returns::StatementFilter f;
             f.product = t;
             return column(db.rows(returns::ReturnStatement(db.dialect(), f)), "客户名称");
         },
         true},
        {"receipts", 250,
         [](Db& db, int, const QString& t) {
             insert(db, "sk", {{u("客户名称"), t}, {u("日期"), QDateTime(QDate(2026, 3, 5), QTime(0, 0))}});
         },
         [](Db& db, const QString& t) {
             receipts::ReceiptList list(db);
             receipts::OpenReceipts(list, t);
             return modelColumn(list, "客户名称");
         }},
        {"waybill records", 250,
         [](Db& db, int, const QString& t) {
             insert(db, "kdjl", {{u("收件地址"), t}});
         },
         [](Db& db, const QString& t) {
             return column(db.rows(waybill::SearchRecords(db.dialect(), t, {})), "收件地址");
         }},
        {"bill of materials", 100,
         [](Db& db, int i, const QString& t) {
             insert(db, "pfm", {{u("编号"), numbered("B", i)}, {u("名称"), t}});
         },
         [](Db& db, const QString& t) {
             const Statement f = BomHeaderFilter(db.dialect(), t);
             return column(db.rows(u("SELECT 名称 FROM pfm ") + f.sql, f.params), "名称");
         }},
    };
}

TEST_F(HostileText, EverySearchFindsTheTextLiterallyAndNothingElse) {
    for (const Search& s : searches()) {
        SCOPED_TRACE(s.name);
        TempDb fresh;
        Db& db = fresh.db();
        QStringList stored;
        // Each text is stored cut to what the searched columns keep. With keep 50, the
        // 1000-character text is stored as 50 characters.
        for (int i = 0; i < hostileTexts().size(); ++i) {
            stored << hostileTexts().at(i).text.left(s.keep);
            s.add(db, i, stored.last());
        }
        for (const Hostile& h : hostileTexts()) {
            SCOPED_TRACE(h.name);
            QStringList want;
            // The expected rows come from the stored values. A contains search for "惊喜" wants both
            // "惊喜" and "惊喜!"; "100%纯棉" wants only itself, not "100件纯棉"; "A_1" wants only itself,
            // not "A11". A stored 50-character cut does not contain the 1000-character text, so
            // that search must find nothing.
            for (const QString& value : std::as_const(stored))
                if (s.whole ? value.compare(h.text, Qt::CaseInsensitive) == 0
                            : value.contains(h.text, Qt::CaseInsensitive))
                    want << value;
            QStringList got;
            try {
                got = s.find(db, h.text);
            } catch (const DbError& e) {
                ADD_FAILURE() << e.message().toStdString();
                continue;
            }
            // Both lists are sorted, since no search promises an order.
            got.sort();
            want.sort();
            EXPECT_EQ(got, want);
        }
        // A text no column can hold (the character 0) finds nothing, also not what stands before the
        // 0, and without an error.
        try {
            // "惊喜" is stored, so a search that stopped at the character 0 would find it and fail
            // this check.
            EXPECT_EQ(s.find(db, u("惊喜") + QChar(u'\0') + u("后")), QStringList());
        } catch (const DbError& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

} // namespace
