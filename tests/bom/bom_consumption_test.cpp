/*
 * Checks that printing a delivery note takes raw materials out of sp stock through the BOM tables:
 * pfm holds the headers and pfd the material lines. SetUp fixes the clock and the flags and note
 * number the save reads. It also adds one customer, two products in cp, three materials in sp and
 * the BOMs. deliver adds pending note lines for that customer. print saves and prints the note
 * through PrintNewNote, using the settings loaded at the end of SetUp, and stock reads a
 * material's 库存 back.
 */
#include <gtest/gtest.h>

#include "bom/boms.h"
#include "data/db.h"
#include "data/settings_record.h"
#include "delivery/save_note.h"
#include "platform/clock.h"
#include "printing/note_printing.h"
#include "support/temp_db.h"

namespace {

// A printed note takes the materials of its goods out of stock through their bills of materials.
// Goods 杯 needs 2.5 of 塑料粒 and, entered twice, 1 of 包装; goods 壶 had a BOM that was deleted.
class BomConsumptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixed to the same day as the note date that print sends. TearDown clears it so later
        // tests see the real time.
        Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
        Db& db = t.db();
        // Gives the 销货单位 flags the save reads known values: 有数量 on, the other three off.
        db.exec(QStringLiteral(
                    "UPDATE 销货单位 SET 有数量 = :t, 是否追加 = :f, 是否删除 = :f, 是否生成单号 = :f"),
                {{QStringLiteral("t"), true}, {QStringLiteral("f"), false}});
        // Gives the note counter in djno a known number and month.
        db.exec(QStringLiteral("UPDATE djno SET 送货单号 = 7, 送货单日期 = '202603'"));
        db.exec(QStringLiteral("INSERT INTO cust (客户名称, 上欠金额) VALUES ('甲公司', 0)"));
        // The customer's generated key, which deliver puts on every note line.
        psid = db.scalar(QStringLiteral("SELECT psid FROM cust")).toLongLong();
        db.exec(QStringLiteral(
            "INSERT INTO cp (商品编号, 名称, 库存) VALUES ('C1', '杯', 10), ('C2', '壶', 10)"));
        // 包装 starts with NULL stock. The first test expects -6 after consuming 6, so a missing
        // stock counts as zero.
        db.exec(QStringLiteral(
            "INSERT INTO sp (商品编号, 名称, 库存) VALUES ('M1', '塑料粒', 100), ('M2', '包装', NULL),"
            " ('M3', '把手', 50)"));
        // 杯 gets 2.5 of M1 and two separate lines of 1 of M2. Both lines are consumed, so repeated
        // materials are not merged.
        const qint64 cup = header(QStringLiteral("C1"), QStringLiteral("杯"));
        line(cup, QStringLiteral("M1"), 2.5);
        line(cup, QStringLiteral("M2"), 1);
        line(cup, QStringLiteral("M2"), 1);
        // Kept so the tests can delete this BOM later.
        pot = header(QStringLiteral("C2"), QStringLiteral("壶"));
        line(pot, QStringLiteral("M3"), 4);
        // Loaded after the updates above, so SaveSettings::fromRecord in print sees them.
        settings.load(db);
    }
    void TearDown() override { Clock::clearFixed(); }

    // Adds a BOM header and returns its generated idn, the key line attaches material lines to.
    qint64 header(const QString& code, const QString& name) {
        return t.db()
            .insertReturningKey(QStringLiteral("INSERT INTO pfm (编号, 名称) VALUES (:c, :n)"),
                                {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}},
                                QStringLiteral("idn"))
            .toLongLong();
    }
    void line(qint64 idn, const QString& material, double quantity) {
        t.db().exec(
            QStringLiteral("INSERT INTO pfd (idn, 原料编号, 数量) VALUES (:i, :m, :q)"),
            {{QStringLiteral("i"), idn}, {QStringLiteral("m"), material}, {QStringLiteral("q"), quantity}});
    }
    // Price 1 makes the amount equal the quantity.
    void deliver(const QString& code, double quantity) {
        t.db().exec(
            QStringLiteral("INSERT INTO cust_sp (客户名称, psid, 商品编号, 数量, 售价, 金额)"
                           " VALUES ('甲公司', :p, :c, :q, 1, :q)"),
            {{QStringLiteral("p"), psid}, {QStringLiteral("c"), code}, {QStringLiteral("q"), quantity}});
    }
    // Fills the note header for the fixed day with zero previous debt and zero delivered, then
    // saves and prints it in one call. The SaveResult carries ok and the message.
    SaveResult print() {
        NoteInput in;
        in.shownNumber = QStringLiteral("2026030007");
        in.customerName = QStringLiteral("甲公司");
        in.date = QDate(2026, 3, 5);
        in.dateText = QStringLiteral("2026年03月05日");
        in.previousDebt = QStringLiteral("0");
        in.delivered = QStringLiteral("0");
        in.userName = QStringLiteral("Admin");
        return PrintNewNote(t.db(), in, SaveSettings::fromRecord(settings));
    }
    QVariant stock(const char* material) {
        return t.db().scalar(QStringLiteral("SELECT 库存 FROM sp WHERE 商品编号 = :m"),
                             {{QStringLiteral("m"), QString::fromUtf8(material)}});
    }

    TempDb t;
    SettingsRecord settings;
    qint64 psid = 0;
    qint64 pot = 0;
};

} // namespace

TEST_F(BomConsumptionTest, APrintedNoteConsumesEveryLineOfTheBomAndNothingOfADeletedOne) {
    // 壶's BOM is deleted in the window's way: its lines go with the header.
    BomHeadersModel headers(t.db());
    // An empty search text loads every header. The row is then deleted in the model and the list
    // written back, and an empty returned string means no error.
    ASSERT_TRUE(headers.search(QString()));
    headers.deleteRow(headers.rowOfId(pot));
    ASSERT_EQ(WriteBomList(t.db(), headers), QString());
    EXPECT_EQ(
        t.db()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM pfd WHERE idn = :i"), {{QStringLiteral("i"), pot}})
            .toInt(),
        0);

    // 3 of 杯 consume 3 × 2.5 = 7.5 of M1, from 100 to 92.5, and 3 × 1 of M2 per line. 2 of 壶 must
    // consume nothing.
    deliver(QStringLiteral("C1"), 3);
    deliver(QStringLiteral("C2"), 2);
    const SaveResult r = print();
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_DOUBLE_EQ(stock("M1").toDouble(), 92.5); // 3 × 2.5
    EXPECT_DOUBLE_EQ(stock("M2").toDouble(), -6);   // listed twice: 3 × 1 twice, from no stock
    EXPECT_DOUBLE_EQ(stock("M3").toDouble(), 50);   // the deleted BOM takes no part
}

TEST_F(BomConsumptionTest, LinesLeftByAnEarlierDeletionAreNotConsumedEither) {
    // Lines whose header went without them (an older data file) join no header.
    t.db().exec(QStringLiteral("DELETE FROM pfm WHERE idn = :i"), {{QStringLiteral("i"), pot}});
    deliver(QStringLiteral("C2"), 2);
    ASSERT_TRUE(print().ok());
    EXPECT_DOUBLE_EQ(stock("M3").toDouble(), 50);
}
