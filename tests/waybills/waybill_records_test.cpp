/*
 * Tests for the waybill record store: appending printed waybills, reading courier names and
 * offsets, searching the thirteen searched columns with the who-pays filters, the paged record
 * list model, delete rights and the editable courier list. RecordsDb gives each test a fresh
 * TempDb and an add helper that stores one record. ids reads the 编号 column from a query's rows, in
 * the query's order. The CourierList fixture adds two customers and one courier's layout and
 * picture files. Renames can then be checked against the database, the folder and the customers
 * together.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "data/schema.h"
#include "support/temp_db.h"
#include "waybills/waybill_records.h"

using namespace waybill;

namespace {

// Printed waybills with 138 in different columns, and who pays.
class RecordsDb : public ::testing::Test {
protected:
    // Stores one record dated 2026-12-01 and returns its 编号. The three flags go into ticked under
    // jf, sf and dsf, and UntickedBoxesStayUnset expects jf to come back as the 寄方付 column.
    qint64 add(const QHash<QString, QString>& texts, bool jf = false, bool sf = false, bool dsf = false,
               const QString& courier = QStringLiteral("顺丰")) {
        WaybillRecord r;
        r.date = QDate(2026, 12, 1);
        r.courier = courier;
        r.texts = texts;
        r.ticked = {{QStringLiteral("jf"), jf}, {QStringLiteral("sf"), sf}, {QStringLiteral("dsf"), dsf}};
        return AppendRecord(t.db(), r);
    }
    // Keeps the statement's row order, so tests can compare orderings as well as membership.
    QList<qint64> ids(const Statement& s) {
        QList<qint64> out;
        for (const Row& r : t.db().rows(s))
            out << r.integer(QStringLiteral("编号"));
        return out;
    }
    // Each test gets its own TempDb; t.folder() is where layout and picture files go.
    TempDb t;
};

// Creates missing parent folders first; a failed open fails the calling test through ASSERT_TRUE.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// contents.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A new database must hold the schema's built-in couriers in their listed order: 34 names, led by
// the first built-in one.
TEST_F(RecordsDb, NewDatabaseListsTheBuiltInCouriersInOrder) {
    EXPECT_EQ(CourierNames(t.db()), schema::builtInCouriers());
    EXPECT_EQ(CourierNames(t.db()).first(), QStringLiteral("顺丰"));
    EXPECT_EQ(CourierNames(t.db()).size(), 34);
}

// An unknown courier reads as offsets 0,0 rather than failing.
TEST_F(RecordsDb, OffsetsOfACourierWithAndWithoutARow) {
    Db& db = t.db();
    EXPECT_EQ(CourierOffsets(db, QStringLiteral("没有这家")).x, 0);
    db.transaction([&](Transaction& tx) { SaveCourierOffsets(tx, QStringLiteral("中通"), {5, -3}); });
    EXPECT_EQ(CourierOffsets(db, QStringLiteral("中通")).x, 5);
    EXPECT_EQ(CourierOffsets(db, QStringLiteral("中通")).y, -3);
    // A courier without a row gets one, listed last; its offsets are kept.
    db.transaction([&](Transaction& tx) { SaveCourierOffsets(tx, QStringLiteral("新快递"), {2, 1}); });
    EXPECT_EQ(CourierNames(db).last(), QStringLiteral("新快递"));
    EXPECT_EQ(CourierOffsets(db, QStringLiteral("新快递")).x, 2);
    // Saving offsets for a courier that already has a row updates that row; the count of 1 proves
    // no duplicate was inserted.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM djmc WHERE 单据名称 = '中通'")).toInt(), 1);
}

TEST_F(RecordsDb, UntickedBoxesStayUnset) {
    const qint64 id = add({{QStringLiteral("sgs"), QStringLiteral("收件公司甲")},
                           {QStringLiteral("sjqh"), QString(30, QChar(u'9'))}},
                          true);
    // Reads the stored row back by the 编号 that add returned.
    const Row r =
        t.db().first(QStringLiteral("SELECT * FROM kdjl WHERE 编号 = :k"), {{QStringLiteral("k"), id}});
    EXPECT_TRUE(r.boolean(QStringLiteral("寄方付")));
    EXPECT_EQ(r.text(QStringLiteral("收件公司")), QStringLiteral("收件公司甲"));
    EXPECT_EQ(r.text(QStringLiteral("快递公司")), QStringLiteral("顺丰"));
    EXPECT_EQ(r.value(QStringLiteral("打印日期")).toDate(), QDate(2026, 12, 1));
    // A text longer than its column keeps what fits (the server would refuse the whole row).
    EXPECT_EQ(r.text(QStringLiteral("收件区号")), QString(20, QChar(u'9')));
    // The table's default for a yes/no column is false; an unticked box writes nothing over it.
    for (const char* c : {"短信", "收方付", "第三方付"})
        EXPECT_FALSE(r.boolean(QString::fromUtf8(c))) << c;
}

// Stores one record per searched column, each holding x138y in that column's section, so a match
// in any column must be found.
TEST_F(RecordsDb, SearchFindsTheTextInAnyOfTheThirteenColumns) {
    QList<qint64> hits;
    for (const QString& column : SearchedColumns()) {
        const FieldDef* field = nullptr;
        // Maps a record column to its FieldDef through the record name, so the test writes the
        // field under its section key as the print form does.
        for (const FieldDef& f : Fields())
            if (column == QString::fromUtf8(f.record))
                field = &f;
        ASSERT_NE(field, nullptr) << column.toStdString();
        hits << add({{QString::fromLatin1(field->section), QStringLiteral("x138y")}});
    }
    // 13 8 has a space, so it must not match 138 even though the digits are there.
    const qint64 other = add({{QStringLiteral("sgs"), QStringLiteral("13 8")}});
    // The courier's name is not searched.
    add({{QStringLiteral("sgs"), QStringLiteral("无关")}}, false, false, false, QStringLiteral("138快递"));
    // Expects exactly the 13 hits. The 13 8 record and the record whose courier is named 138快递
    // both stay out.
    const QList<qint64> found = ids(SearchRecords(t.db().dialect(), QStringLiteral("138"), {}));
    // Records come back newest first, so the expected list is the insertion order reversed.
    QList<qint64> newestFirst(hits.crbegin(), hits.crend());
    EXPECT_EQ(found, newestFirst);
    EXPECT_FALSE(found.contains(other));
}

// Four records cover each pay flag alone and the sender and receiver flags together.
TEST_F(RecordsDb, TickedBoxesMustAllHold) {
    const qint64 both = add({{QStringLiteral("sgs"), QStringLiteral("甲")}}, true, true);
    const qint64 sender = add({{QStringLiteral("sgs"), QStringLiteral("乙")}}, true);
    const qint64 receiver = add({{QStringLiteral("sgs"), QStringLiteral("丙")}}, false, true);
    const qint64 third = add({{QStringLiteral("sgs"), QStringLiteral("丁")}}, false, false, true);
    const SqlDialect d = t.db().dialect();
    struct Case {
        PayFilter filter;
        QList<qint64> want;
    };
    // Each ticked box narrows the result. For example, sender plus third party matches no record,
    // since none has both set. With no box ticked, all four come back newest first.
    const Case cases[] = {
        {{true, true, false}, {both}},
        {{true, false, false}, {sender, both}},
        {{false, true, false}, {receiver, both}},
        {{false, false, true}, {third}},
        {{true, false, true}, {}},
        {{false, false, false}, {third, receiver, sender, both}},
    };
    // On failure, prints the three flags of the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(ids(SearchRecords(d, QString(), c.filter)), c.want)
            << c.filter.sender << c.filter.receiver << c.filter.thirdParty;
    // With a text and a box.
    EXPECT_EQ(ids(SearchRecords(d, QStringLiteral("乙"), {true, false, false})), (QList<qint64>{sender}));
}

// One character typed and removed: every record with a value in one of the thirteen columns,
// without the limit of the first list.
TEST_F(RecordsDb, EmptySearchListsEveryRecordWithASearchedValue) {
    Db& db = t.db();
    // All 205 inserts run inside one transaction.
    db.transaction([&] {
        for (int i = 0; i < 205; ++i)
            add({{QStringLiteral("kbz"), QStringLiteral("第%1张").arg(i)}});
    });
    // Only the courier and the date: no searched value.
    const qint64 bare = add({}, false, false, false);
    // Clears all thirteen searched columns of the bare record, so only its courier and date
    // remain.
    db.exec(
        QStringLiteral("UPDATE kdjl SET 寄件编码 = NULL, 寄件公司 = NULL, 寄件人 = NULL, 寄件地址 = NULL,"
                       " 寄件区号 = NULL, 寄件电话 = NULL, 收件编码 = NULL, 收件公司 = NULL, 收件人 = NULL,"
                       " 收件地址 = NULL, 收件区号 = NULL, 收件电话 = NULL, 备注 = NULL WHERE 编号 = :k"),
        {{QStringLiteral("k"), bare}});
    // The first list is capped at 200 rows and does not look at searched values. The bare record,
    // being newest, comes first.
    const QList<qint64> newest = ids(NewestRecords(db.dialect()));
    ASSERT_EQ(newest.size(), 200);
    EXPECT_EQ(newest.first(), bare);
    // Ascending over the reversed range means the ids fall from first to last.
    EXPECT_TRUE(std::is_sorted(newest.crbegin(), newest.crend()));
    // An empty search has no 200 cap but needs a value in some searched column: all 205 numbered
    // records, without the bare one.
    const QList<qint64> all = ids(SearchRecords(db.dialect(), QString(), {}));
    EXPECT_EQ(all.size(), 205);
    EXPECT_FALSE(all.contains(bare));
    // A typed % is a character, not a wildcard.
    EXPECT_TRUE(ids(SearchRecords(db.dialect(), QStringLiteral("%"), {})).isEmpty());
}

// Records a and b both match x; b is newer, so it heads the list.
TEST_F(RecordsDb, ListModelAppendsAPrintedWaybillAndSorts) {
    Db& db = t.db();
    const qint64 a =
        add({{QStringLiteral("sgs"), QStringLiteral("乙")}, {QStringLiteral("kbz"), QStringLiteral("x")}});
    const qint64 b =
        add({{QStringLiteral("sgs"), QStringLiteral("甲")}, {QStringLiteral("kbz"), QStringLiteral("x")}});
    RecordListModel model(db);
    // show runs the query that SearchQuery builds from the dialect, the text and the pay filter.
    model.show(SearchQuery(db.dialect(), QStringLiteral("x"), {}));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.idAt(0), b);
    // Printed meanwhile, not matching the search: at the end all the same.
    const qint64 c = add({{QStringLiteral("sgs"), QStringLiteral("丙")}});
    // c does not match x, yet appendStored still adds it as the last row.
    model.appendStored(c);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.idAt(2), c);
    // The check compares the displayed order with std::sort on the same strings, so it holds
    // whatever collation the model uses for these three values.
    model.sortBy(QStringLiteral("收件公司"), Qt::AscendingOrder);
    QStringList order;
    for (int r = 0; r < model.rowCount(); ++r)
        order << model.value(r, QStringLiteral("收件公司")).toString();
    QStringList sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(order, sorted);
    model.removeRowAt(0);
    EXPECT_EQ(model.rowCount(), 2);
    Q_UNUSED(a);
    // Only some columns may be sorted; the courier, both addresses and the remark may not.
    EXPECT_TRUE(IsSortable(QStringLiteral("收件公司")));
    for (const char* c2 : {"快递公司", "收件地址", "寄件地址", "备注"})
        EXPECT_FALSE(IsSortable(QString::fromUtf8(c2))) << c2;
}

// Stores ten records more than one batch, all matching z.
TEST_F(RecordsDb, ListModelReadsALongListInBatchesAndAppendsAfterTheLast) {
    Db& db = t.db();
    db.transaction([&] {
        for (int i = 0; i < RecordListModel::kBatch + 10; ++i)
            add({{QStringLiteral("kbz"), QStringLiteral("z")}});
    });
    RecordListModel model(db);
    model.show(SearchQuery(db.dialect(), QStringLiteral("z"), {}));
    // The first show reads one batch only.
    EXPECT_EQ(model.rowCount(), RecordListModel::kBatch);
    // Other work on the connection between two batches (a print, its record) cuts nothing short.
    const qint64 printed = add({{QStringLiteral("kbz"), QStringLiteral("新")}});
    model.appendStored(printed);
    // While unread rows remain, appendStored adds no row yet. The stored record waits until the
    // list has been read to its end.
    EXPECT_EQ(model.rowCount(), RecordListModel::kBatch);
    ASSERT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    // The second fetch brings the ten remaining rows plus the waiting one, placed last: kBatch +
    // 11.
    EXPECT_EQ(model.rowCount(), RecordListModel::kBatch + 11);
    EXPECT_EQ(model.idAt(model.rowCount() - 1), printed);
}

// Only the exact role text 管理 may delete. A trailing space, an empty text and the other roles are
// all refused.
TEST(WaybillRights, OnlyManagersDelete) {
    EXPECT_TRUE(MayDeleteRecords(QStringLiteral("管理")));
    for (const char* r : {"财务", "操作", "", "管理 "})
        EXPECT_FALSE(MayDeleteRecords(QString::fromUtf8(r))) << r;
}

// ---- the courier list ----

class CourierList : public RecordsDb {
protected:
    // Two customers name two different couriers, so a rename must change one and leave the other.
    void SetUp() override {
        t.db().exec(
            QStringLiteral("INSERT INTO cust (客户名称, 快递) VALUES ('甲', '顺丰'), ('乙', '中通')"));
        // Only the first courier has files, so a rename has something to move.
        writeFile(LayoutFile(t.folder(), QStringLiteral("顺丰")), "[jgs]\nleft=1\n");
        writeFile(PictureFile(t.folder(), QStringLiteral("顺丰")), "jpeg");
    }
    // Returns -1 when no row has that name.
    int rowOf(CourierListModel& m, const QString& name) {
        for (int r = 0; r < m.rowCount(); ++r)
            if (m.value(r, QStringLiteral("单据名称")).toString() == name)
                return r;
        return -1;
    }
    bool rename(CourierListModel& m, const QString& from, const QString& to) {
        // Edits the name cell through setData; the return value says whether the model accepted
        // the text.
        return m.setData(m.index(rowOf(m, from), m.fieldIndex(QStringLiteral("单据名称"))), to);
    }
    QString courierOf(const char* customer) {
        return t.db()
            .scalar(QStringLiteral("SELECT 快递 FROM cust WHERE 客户名称 = :c"),
                    {{QStringLiteral("c"), QString::fromUtf8(customer)}})
            .toString();
    }
};

// The model lists couriers by name, unlike CourierNames, which keeps the stored order.
TEST_F(CourierList, ListedByNameAndRenamedWithFilesAndCustomers) {
    CourierListModel m(t.db(), t.folder());
    m.open();
    ASSERT_EQ(m.rowCount(), 34);
    EXPECT_EQ(m.value(0, QStringLiteral("单据名称")).toString(), QStringLiteral("DHL")); // by name
    ASSERT_TRUE(rename(m, QStringLiteral("顺丰"), QStringLiteral("顺丰速运")));
    // An empty string from save means success.
    EXPECT_EQ(m.save(), QString());
    EXPECT_TRUE(QFile::exists(LayoutFile(t.folder(), QStringLiteral("顺丰速运"))));
    EXPECT_TRUE(QFile::exists(PictureFile(t.folder(), QStringLiteral("顺丰速运"))));
    EXPECT_FALSE(QFile::exists(LayoutFile(t.folder(), QStringLiteral("顺丰"))));
    EXPECT_FALSE(QFile::exists(PictureFile(t.folder(), QStringLiteral("顺丰"))));
    // Customers of the renamed courier follow the new name; the other customer keeps 中通.
    EXPECT_EQ(courierOf("甲"), QStringLiteral("顺丰速运"));
    EXPECT_EQ(courierOf("乙"), QStringLiteral("中通"));
    // The page's list keeps the courier's place.
    EXPECT_EQ(CourierNames(t.db()).first(), QStringLiteral("顺丰速运"));
}

// Each refusal should emit textRefused and leave the model unchanged.
TEST_F(CourierList, RefusesBadAndUsedNamesWhereTheyAreTyped) {
    CourierListModel m(t.db(), t.folder());
    m.open();
    QSignalSpy refused(&m, &PendingRowsModel::textRefused);
    for (const char* bad : {"", "a/b", "问?", ".x", "中通"}) {
        EXPECT_FALSE(rename(m, QStringLiteral("顺丰"), QString::fromUtf8(bad))) << bad;
    }
    // A 51-character name is refused for its length.
    EXPECT_FALSE(rename(m, QStringLiteral("顺丰"), QString(51, QChar(u'长'))));
    // Five bad texts plus the long one make six refusals.
    EXPECT_EQ(refused.count(), 6);
    EXPECT_FALSE(m.isDirty());
    // A new row may not take a used name either.
    const int row = m.appendRow();
    // An existing courier's name is refused on a new row too, which makes the seventh refusal.
    EXPECT_FALSE(m.setData(m.index(row, m.fieldIndex(QStringLiteral("单据名称"))), QStringLiteral("EMS")));
    EXPECT_TRUE(m.setData(m.index(row, m.fieldIndex(QStringLiteral("单据名称"))), QStringLiteral("新快递")));
    // A row added and left empty is no courier, and leaving it says nothing.
    const int empty = m.appendRow();
    // An empty name on a new row is accepted without a signal, so the count stays at 7.
    EXPECT_TRUE(m.setData(m.index(empty, m.fieldIndex(QStringLiteral("单据名称"))), QString()));
    EXPECT_EQ(refused.count(), 7);
    EXPECT_EQ(m.save(), QString());
    EXPECT_EQ(CourierNames(t.db()).last(), QStringLiteral("新快递"));
    // save drops the empty row instead of storing a nameless courier, and the new name goes last.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM djmc WHERE 单据名称 IS NULL")).toInt(), 0);
}

// A rename whose file cannot move leaves names, files and customers as they were.
TEST_F(CourierList, FailedRenameLeavesEverythingAsItWas) {
    // A picture file already holds the target name, so moving the courier's picture must fail.
    writeFile(PictureFile(t.folder(), QStringLiteral("顺丰新")), "other");
    CourierListModel m(t.db(), t.folder());
    m.open();
    ASSERT_TRUE(rename(m, QStringLiteral("顺丰"), QStringLiteral("顺丰新")));
    // The error text names the existing file as the cause.
    const QString error = m.save();
    EXPECT_TRUE(error.contains(QStringLiteral("已经存在"))) << error.toStdString();
    EXPECT_TRUE(m.isDirty()); // the change waits for a second try
    // Names, customers and both folders' files must be exactly as before the save, with each
    // picture keeping its own contents.
    EXPECT_EQ(CourierNames(t.db()).first(), QStringLiteral("顺丰"));
    EXPECT_EQ(courierOf("甲"), QStringLiteral("顺丰"));
    EXPECT_TRUE(QFile::exists(LayoutFile(t.folder(), QStringLiteral("顺丰"))));
    EXPECT_FALSE(QFile::exists(LayoutFile(t.folder(), QStringLiteral("顺丰新"))));
    EXPECT_EQ(readBytes(PictureFile(t.folder(), QStringLiteral("顺丰"))), QByteArray("jpeg"));
    EXPECT_EQ(readBytes(PictureFile(t.folder(), QStringLiteral("顺丰新"))), QByteArray("other"));
}

TEST_F(CourierList, DeletingANameLeavesFilesAndCustomers) {
    CourierListModel m(t.db(), t.folder());
    m.open();
    // Deleting removes only the name row; files and customers that refer to it stay.
    m.deleteRow(rowOf(m, QStringLiteral("顺丰")));
    EXPECT_EQ(m.save(), QString());
    EXPECT_FALSE(CourierNames(t.db()).contains(QStringLiteral("顺丰")));
    EXPECT_TRUE(QFile::exists(LayoutFile(t.folder(), QStringLiteral("顺丰"))));
    EXPECT_TRUE(QFile::exists(PictureFile(t.folder(), QStringLiteral("顺丰"))));
    EXPECT_EQ(courierOf("甲"), QStringLiteral("顺丰"));
}

// Reads the second customer's psid so the courier is looked up by id.
TEST_F(CourierList, CustomerCourierIsRemembered) {
    const qint64 psid =
        t.db().scalar(QStringLiteral("SELECT psid FROM cust WHERE 客户名称 = '乙'")).toLongLong();
    EXPECT_EQ(CustomerCourier(t.db(), psid), QStringLiteral("中通"));
    SetCustomerCourier(t.db(), psid, QStringLiteral("EMS"));
    EXPECT_EQ(CustomerCourier(t.db(), psid), QStringLiteral("EMS"));
    // An id of 0 gives an empty string.
    EXPECT_EQ(CustomerCourier(t.db(), 0), QString());
}

// On the server every searched column has its trigram index, so that the server can read the
// matching rows of a search instead of every row.
TEST_F(RecordsDb, SearchedColumnsHaveTrigramIndexesOnTheServer) {
    // The embedded database has no pg_indexes, so the check runs only against the server.
    if (!TempDb::onServer())
        GTEST_SKIP() << "the embedded database searches without trigram indexes";
    Db& db = t.db();
    // Each searched column needs exactly one index named trgm_kdjl_ plus the column, in the
    // current schema.
    for (const QString& column : SearchedColumns())
        EXPECT_EQ(
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema()"
                                     " AND indexname = :n"),
                      {{QStringLiteral("n"), QStringLiteral("trgm_kdjl_") + column}})
                .toInt(),
            1)
            << column.toStdString();
}
