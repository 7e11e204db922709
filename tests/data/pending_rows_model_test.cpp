/*
 * Exercises PendingRowsModel, which reads a table in batches of kBatch rows and holds edits, new
 * rows and deletions until they are written. The fixture makes a table 行 with a unique 名称, a
 * number 数量 and a picture 图片; add fills the table and open opens it. The tests edit rows and read
 * changes(). They write either through writeBack, which runs its own transaction, or through write
 * inside the caller's transaction, followed by written or keepWritten.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "data/db.h"
#include "data/pending_rows_model.h"
#include "support/temp_db.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A small table of lines of its own: a unique name to make a write fail, a number, a picture.
class PendingRowsModelTest : public ::testing::Test {
protected:
    // Column types come from the dialect, so the same table is made on either database.
    void SetUp() override {
        const SqlDialect d = db().dialect();
        db().exec(u("CREATE TABLE 行 (id %1, 名称 VARCHAR(20) UNIQUE, 数量 %2, 图片 %3)")
                      .arg(d.autoNumber(), d.doubleType(), d.picture()));
    }
    // Inserts rows named 行0000, 行0001 and so on, with 数量 equal to their index, all in one
    // transaction.
    void add(int count) {
        db().transaction([&] {
            for (int i = 0; i < count; ++i)
                db().exec(u("INSERT INTO 行 (名称, 数量) VALUES (:n, :q)"),
                          {{u("n"), u("行%1").arg(i, 4, 10, QLatin1Char('0'))}, {u("q"), i}});
        });
    }
    void open() {
        // The key column is id; 图片 is passed as a column left unread, which a later test checks.
        rows.setTable(u("行"), u("id"), {u("图片")});
        rows.setQuery(u("ORDER BY id"));
    }
    // Counts the stored rows straight from the database, so anything still pending is ignored.
    int stored(const char* where = "1 = 1") {
        return db().scalar(u("SELECT COUNT(*) FROM 行 WHERE ") + u(where)).toInt();
    }
    Db& db() { return t.db(); }

    TempDb t;
    // The model is built on t's Db, so t must be declared before it.
    PendingRowsModel rows{t.db()};
};

} // namespace

TEST_F(PendingRowsModelTest, PassesTheModelTesterThroughReadingEditingAndWriting) {
    add(PendingRowsModel::kBatch + 10);
    open();
    EXPECT_EQ(rows.rowCount(), PendingRowsModel::kBatch);
    // From here on, the tester checks every signal and index the model gives and stops the test at
    // the first failure.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    while (rows.canFetchMore({}))
        rows.fetchMore({});
    EXPECT_EQ(rows.rowCount(), PendingRowsModel::kBatch + 10);
    // Editing row 0, adding a named row and deleting row 1 make one insert and one delete, which
    // leave the stored count unchanged.
    ASSERT_TRUE(rows.setValue(0, u("数量"), u("7")));
    const int added = rows.appendRow();
    ASSERT_TRUE(rows.setValue(added, u("名称"), u("新行")));
    rows.deleteRow(1);
    // writeBack returns an empty text on success and the error text otherwise.
    ASSERT_EQ(rows.writeBack(), QString());
    EXPECT_EQ(stored(), PendingRowsModel::kBatch + 10);
    rows.setKeepDeletedRows(true);
    rows.deleteRow(0);
    rows.revertAll();
    EXPECT_FALSE(rows.isDirty());
}

// A long list read in batches loses no row when other statements run on the connection between
// two batches (the server hands a statement's rows over one at a time, and another statement
// would otherwise end the list's reading early).
TEST_F(PendingRowsModelTest, OtherStatementsBetweenBatchesLoseNoRow) {
    add(PendingRowsModel::kBatch * 2 + 10);
    open();
    EXPECT_EQ(rows.rowCount(), PendingRowsModel::kBatch);
    for (int round = 0; round < 3 && rows.canFetchMore({}); ++round) {
        // Each count runs another statement between two batches, and that statement must not end
        // the model's reading.
        EXPECT_EQ(stored(), PendingRowsModel::kBatch * 2 + 10);
        rows.fetchMore({});
    }
    EXPECT_EQ(rows.rowCount(), PendingRowsModel::kBatch * 2 + 10);
    // The last row read holds the highest name, kBatch * 2 + 9 padded to four digits.
    EXPECT_EQ(rows.value(rows.rowCount() - 1, u("名称")).toString(),
              u("行%1").arg(PendingRowsModel::kBatch * 2 + 9, 4, 10, QLatin1Char('0')));
}

TEST_F(PendingRowsModelTest, PendingChangesAreAPlainValueOfNewChangedAndDeletedRows) {
    add(3);
    open();
    const QVariant firstKey = rows.key(0);
    const QVariant lastKey = rows.key(2);
    // The text is parsed as the grid shows it, thousands separator included.
    ASSERT_TRUE(rows.setValue(2, u("数量"), u("1,250.5"))); // as the grid shows thousands
    EXPECT_FALSE(rows.setValue(2, u("数量"), u("十")));     // no number: refused, the value stays
    ASSERT_TRUE(rows.setValue(1, u("名称"), u("行0001")));  // the same value is no change
    rows.deleteRow(0);
    const int untouched = rows.appendRow(); // a new row nobody typed into is not written
    const int typed = rows.appendRow();
    ASSERT_TRUE(rows.setValue(typed, u("名称"), u("新")));
    // Row 0 was deleted and taken out, so the first new row lands at index 2, after the two stored
    // rows.
    EXPECT_EQ(untouched, 2);

    // changes lists deletions by key, changed rows by key with only the columns that changed, and
    // new rows by row index with a null key.
    const PendingChanges c = rows.changes();
    ASSERT_EQ(c.deleted.size(), 1);
    EXPECT_EQ(c.deleted.first(), firstKey);
    ASSERT_EQ(c.changed.size(), 1);
    EXPECT_EQ(c.changed.first().key, lastKey);
    EXPECT_EQ(c.changed.first().values, (QVariantMap{{u("数量"), 1250.5}}));
    ASSERT_EQ(c.inserted.size(), 1);
    EXPECT_EQ(c.inserted.first().row, typed);
    EXPECT_TRUE(c.inserted.first().key.isNull());
    EXPECT_EQ(c.inserted.first().values, (QVariantMap{{u("名称"), u("新")}}));
}

TEST_F(PendingRowsModelTest, AFailedWriteRollsBackAndKeepsEveryChangeForTheNextOne) {
    add(3);
    open();
    rows.deleteRow(0);
    ASSERT_TRUE(rows.setValue(0, u("数量"), 50));
    const int added = rows.appendRow();
    // 行0002 is the name of the third stored row, so the UNIQUE column makes the insert fail.
    ASSERT_TRUE(rows.setValue(added, u("名称"), u("行0002"))); // clashes with a stored row
    const PendingChanges before = rows.changes();

    EXPECT_FALSE(rows.writeBack().isEmpty());
    // The whole write was rolled back, so neither the delete nor the 数量 change is stored.
    EXPECT_EQ(stored(), 3);
    EXPECT_EQ(stored("数量 = 50"), 0);
    EXPECT_TRUE(rows.isDirty());
    EXPECT_EQ(rows.changes().deleted, before.deleted);
    EXPECT_EQ(rows.changes().changed.size(), 1);
    ASSERT_EQ(rows.changes().inserted.size(), 1);
    EXPECT_TRUE(rows.key(added).isNull()) << "the rolled-back insert gave the row no key";

    ASSERT_TRUE(rows.setValue(added, u("名称"), u("行9999")));
    // writeBack sets follow to the row's index after the write, and the row is found again below
    // by its name.
    int follow = added;
    ASSERT_EQ(rows.writeBack(&follow), QString());
    EXPECT_EQ(stored(), 3);
    EXPECT_EQ(stored("数量 = 50"), 1);
    ASSERT_GE(follow, 0);
    EXPECT_EQ(rows.value(follow, u("名称")).toString(), u("行9999"));
    EXPECT_FALSE(rows.isDirty());
}

// A named operation writes the rows with other statements in its one transaction: when a later
// statement fails, the rows are not written either and stay pending.
TEST_F(PendingRowsModelTest, WritesInsideTheCallersTransactionAndKeepsChangesWhenItRollsBack) {
    add(1);
    open();
    ASSERT_TRUE(rows.setValue(0, u("数量"), 9));
    const int added = rows.appendRow();
    ASSERT_TRUE(rows.setValue(added, u("名称"), u("新")));
    EXPECT_THROW(db().transaction([&](Transaction& tx) {
        // write only runs the statements. The caller's transaction decides whether they stay.
        rows.write(tx);
        tx.db().exec(u("INSERT INTO 没有的表 (x) VALUES (1)"));
    }),
                 DbError);
    EXPECT_EQ(stored(), 1);
    EXPECT_TRUE(rows.isDirty());
    EXPECT_EQ(rows.value(0, u("数量")).toDouble(), 9);

    db().transaction([&](Transaction& tx) { rows.write(tx); });
    // written is called after the commit and marks the changes as stored; the new row then has a
    // key.
    rows.written();
    EXPECT_EQ(stored(), 2);
    EXPECT_EQ(stored("数量 = 9"), 1);
    EXPECT_FALSE(rows.isDirty());
    EXPECT_FALSE(rows.key(1).isNull());
}

TEST_F(PendingRowsModelTest, KeptDeletedRowsStayMarkedUntilTheWrite) {
    add(2);
    open();
    rows.setKeepDeletedRows(true);
    const int added = rows.appendRow();
    ASSERT_TRUE(rows.setValue(added, u("名称"), u("新")));
    // Because deleted rows are kept, row 0 stays in the list and is only marked.
    rows.deleteRow(0);
    EXPECT_EQ(rows.rowCount(), 3);
    EXPECT_TRUE(rows.isDeleted(0));
    const struct {
        int row;
        const char* mark;
    } marks[] = {{0, "!"}, {1, "2"}, {2, "*"}};
    for (const auto& m : marks)
        EXPECT_EQ(rows.headerData(m.row, Qt::Vertical).toString(), u(m.mark)) << m.row;
    // A new row is simply taken out.
    rows.deleteRow(added);
    EXPECT_EQ(rows.rowCount(), 2);
    ASSERT_EQ(rows.writeBack(), QString());
    // The write removes the deleted row from the list, leaving the one stored row.
    EXPECT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(stored(), 1);
}

TEST_F(PendingRowsModelTest, ListsChosenColumnsAndLeavesHeavyOnesUnread) {
    add(1);
    db().exec(u("UPDATE 行 SET 图片 = :p"), {{u("p"), QByteArray("png")}});
    // The key need not be listed: it is read apart.
    rows.setTable(u("行"), u("id"), {}, {u("名称"), u("数量")});
    rows.setQuery(QString());
    EXPECT_EQ(rows.fields(), (QStringList{u("名称"), u("数量")}));
    EXPECT_FALSE(rows.key(0).isNull());
    // An empty text sets the number to null.
    ASSERT_TRUE(rows.setValue(0, u("数量"), QString()));
    EXPECT_TRUE(rows.value(0, u("数量")).isNull());
    ASSERT_EQ(rows.writeBack(), QString());
    EXPECT_EQ(stored("数量 IS NULL"), 1);

    open();
    // 图片 was not read, so isSet is false, and writing 数量 leaves the stored picture as it was.
    EXPECT_FALSE(rows.isSet(0, u("图片")));
    EXPECT_TRUE(rows.value(0, u("图片")).isNull());
    ASSERT_TRUE(rows.setValue(0, u("数量"), 3));
    ASSERT_EQ(rows.writeBack(), QString());
    EXPECT_EQ(db().scalar(u("SELECT 图片 FROM 行")).toByteArray(), QByteArray("png"))
        << "an unread column is kept";
}

TEST_F(PendingRowsModelTest, AnEmptyNumberReadsAsANullNumber) {
    db().exec(u("INSERT INTO 行 (名称) VALUES ('空')"));
    open();
    // fieldIndex maps the column name to the model's column number.
    const QVariant v = rows.data(rows.index(0, rows.fieldIndex(u("数量"))), Qt::EditRole);
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(v.typeId(), QMetaType::Double) << "a grid aligns and edits it as a number";
}

TEST_F(PendingRowsModelTest, KeepWrittenLeavesTheRowsInPlaceWithNothingPending) {
    add(2);
    open();
    int resets = 0;
    // Counting model resets shows that keepWritten leaves the rows in place without a reset.
    QObject::connect(&rows, &QAbstractItemModel::modelReset, [&] { ++resets; });
    ASSERT_TRUE(rows.setValue(1, u("数量"), 5));
    db().transaction([&](Transaction& tx) { rows.write(tx); });
    rows.keepWritten();
    EXPECT_EQ(resets, 0);
    EXPECT_FALSE(rows.isDirty());
    EXPECT_EQ(stored("数量 = 5"), 1);
}
