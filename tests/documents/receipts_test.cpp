#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

#include "accounts_fixture.h"
#include "documents/receipts.h"
#include "printing/note_states.h"
#include "support/refuse_writes.h"
#include "support/temp_db.h"

using namespace accountstest;
using namespace receipts;

namespace {

// 华美 has notes in every state and two receipts; 华美五金 holds only a receipt, so a list of
// "华美" finds both while 未收款 is reckoned for the exact name.
void firm(Db& db) {
    customer(db, QStringLiteral("华美"), 1000);
    customer(db, QStringLiteral("华美五金"));
    customer(db, QStringLiteral("东方"));
    note(db, QStringLiteral("A0001"), QStringLiteral("华美"), QStringLiteral("已打印"), 100);
    note(db, QStringLiteral("A0002"), QStringLiteral("华美"), QStringLiteral("已签回"), 200.5);
    note(db, QStringLiteral("A0003"), QStringLiteral("华美"), QStringLiteral("已过账"), 10);
    note(db, QStringLiteral("A0004"), QStringLiteral("华美"), QStringLiteral("外发单"), 1);
    note(db, QStringLiteral("A0005"), QStringLiteral("华美"), QStringLiteral("未打印"), 5000);
    note(db, QStringLiteral("A0006"), QStringLiteral("华美"), QStringLiteral("已作废"), 7000);
    note(db, QStringLiteral("A0007"), QStringLiteral("东方"), QStringLiteral("未打印"), 80);
    receipt(db, QStringLiteral("华美"), 50, QDate(2026, 3, 1));
    receipt(db, QStringLiteral("华美"), 0.2, QDate(2026, 3, 5));
    receipt(db, QStringLiteral("华美五金"), 30, QDate(2026, 3, 3));
}

QStringList customersListed(ReceiptList& list) {
    QStringList out;
    for (int r = 0; r < list.rowCount(); ++r)
        out << list.value(r, QStringLiteral("客户名称")).toString() + QLatin1Char('/') +
                   list.data(list.index(r, list.fieldIndex(QStringLiteral("日期")))).toString();
    return out;
}

qint64 count(Db& db, const QString& sql) {
    return db.scalar(sql).toLongLong();
}

} // namespace

// 未收款 is the exact customer's printed, not voided notes less all its receipts.
TEST(Receipts, OutstandingAmountOfOneCustomer) {
    TempDb t;
    firm(t.db());
    struct Case {
        const char* customer;
        double delivered, received, wsk;
        const char* shown;
    } cases[] = {
        {"华美", 311.5, 50.2, 261.3, "261.3"},      // unprinted and voided notes left out
        {"华美五金", 0, 30, -30, "-30"},            // receipts without counted deliveries
        {"东方", 0, 0, 0, "0"},                     // only an unprinted note
        {"华", 0, 0, 0, "0"},                       // a partial name matches nobody exactly
        {"", 0, 0, 0, "0"},                         // nothing typed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.customer);
        const Outstanding o = OutstandingOf(t.db(), QString::fromUtf8(c.customer));
        EXPECT_DOUBLE_EQ(o.delivered, c.delivered);
        EXPECT_DOUBLE_EQ(o.received, c.received);
        EXPECT_DOUBLE_EQ(o.wsk, c.wsk);
        EXPECT_EQ(GeneralNumber(o.wsk), QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(GeneralNumber(123456789012.25), QStringLiteral("123456789012.25"));
}

// The list finds names containing the text (newest first); a typed % is a character.
TEST(Receipts, ListFilteredByCustomer) {
    TempDb t;
    firm(t.db());
    receipt(t.db(), QStringLiteral("100%商行"), 5, QDate(2026, 2, 1));
    ReceiptList list(t.db());
    OpenReceipts(list, QString());
    EXPECT_EQ(customersListed(list), (QStringList{QStringLiteral("华美/2026/3/5"), QStringLiteral("华美五金/2026/3/3"),
                                                  QStringLiteral("华美/2026/3/1"), QStringLiteral("100%商行/2026/2/1")}));
    OpenReceipts(list, QStringLiteral("华美"));
    EXPECT_EQ(list.rowCount(), 3);
    OpenReceipts(list, QStringLiteral("五金"));
    EXPECT_EQ(customersListed(list), QStringList{QStringLiteral("华美五金/2026/3/3")});
    OpenReceipts(list, QStringLiteral("0%"));
    EXPECT_EQ(list.rowCount(), 1);
    OpenReceipts(list, QStringLiteral("%"));
    EXPECT_EQ(list.rowCount(), 1);
}

// The boxes are checked in the order they are filled; the refusal names the box.
TEST(Receipts, EntryChecks) {
    TempDb t;
    firm(t.db());
    struct Case {
        const char* date;
        const char* customer;
        const char* amount;
        const char* box; // "" accepted
    } cases[] = {
        {"2026/3/5", "华美", "120.5", ""},
        {"2026-03-05", "华美", "-20", ""},
        {"", "华美", "", ""}, // empty date and amount are stored empty
        {"2026/2/30", "华美", "1", "rq"},
        {"昨天", "华美", "1", "rq"},
        {"昨天", "无此客户", "abc", "rq"},
        {"2026/3/5", "无此客户", "1", "khmc"},
        {"2026/3/5", "", "1", "khmc"},
        {"2026/3/5", "华", "1", "khmc"}, // a part of a name is not a customer
        {"2026/3/5", "华美", "12元", "skje"},
        {"2026/3/5", "华美", "1.2.3", "skje"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.customer + " " + c.amount);
        const EntryProblem p = CheckEntry(t.db(), {QString::fromUtf8(c.date), QString::fromUtf8(c.customer),
                                                   QString::fromUtf8(c.amount), QString()});
        EXPECT_EQ(p.box, QString::fromUtf8(c.box));
        const QString named = p.box == QStringLiteral("rq")     ? QStringLiteral("日期")
                              : p.box == QStringLiteral("khmc") ? QStringLiteral("客户名称")
                              : p.box == QStringLiteral("skje") ? QStringLiteral("金额")
                                                                : QString();
        EXPECT_TRUE(p.text.contains(named)) << p.text.toStdString();
    }
}

// Adding, changing and deleting are written together and leave the customer's debt alone; a
// receipt deleted and not saved is listed again when the list is read again.
TEST(Receipts, SaveWritesEveryChangeAndNotTheDebt) {
    TempDb t;
    Db& db = t.db();
    firm(db);
    ReceiptList list(db);
    OpenReceipts(list, QStringLiteral("华美"));
    ASSERT_EQ(list.rowCount(), 3);

    list.deleteRow(0); // 华美 2026/3/5
    OpenReceipts(list, QStringLiteral("华美"));
    EXPECT_EQ(list.rowCount(), 3);

    const int added = list.appendRow();
    PutEntry(list, added, {QStringLiteral("2026/4/1"), QStringLiteral("东方"), QStringLiteral("99.999"),
                           QStringLiteral("现金")});
    EXPECT_EQ(EntryOf(list, added).amount, QStringLiteral("100"));
    PutEntry(list, 1, {QStringLiteral("2026/3/3"), QStringLiteral("华美五金"), QStringLiteral(""), QString()});
    list.deleteRow(0);
    const SaveOutcome r = SaveReceipts(db, list);
    ASSERT_TRUE(r.ok()) << r.refusal.toStdString() << r.error.toStdString();
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM sk")), 3);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM sk WHERE 客户名称 = '东方' AND 收款金额 = 100"
                                       " AND 备注 = '现金'")),
              1);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM sk WHERE 客户名称 = '华美五金' AND 收款金额 IS NULL")), 1);
    EXPECT_EQ(OutstandingOf(db, QStringLiteral("华美")).received, 50);
    EXPECT_EQ(OutstandingOf(db, QStringLiteral("东方")).wsk, -100);
    EXPECT_DOUBLE_EQ(db.scalar(QStringLiteral("SELECT 上欠金额 FROM cust WHERE 客户名称 = '华美'")).toDouble(), 1000);

    // The date written reads back as the day typed.
    OpenReceipts(list, QStringLiteral("东方"));
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(EntryOf(list, 0).date, QStringLiteral("2026/4/1"));
}

// A save that is refused or fails writes nothing and keeps every change pending.
TEST(Receipts, RefusedOrFailedSaveWritesNothing) {
    TempDb t;
    Db& db = t.db();
    firm(db);
    ReceiptList list(db);
    OpenReceipts(list, QString());
    const int before = int(count(db, QStringLiteral("SELECT COUNT(*) FROM sk")));

    list.deleteRow(0);
    const int added = list.appendRow();
    PutEntry(list, added, {QStringLiteral("2026/4/1"), QStringLiteral("不存在"), QStringLiteral("5"), QString()});
    SaveOutcome r = SaveReceipts(db, list);
    EXPECT_TRUE(r.refusal.contains(QStringLiteral("客户名称不存在"))) << r.refusal.toStdString();
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM sk")), before);
    EXPECT_TRUE(list.isDirty());

    PutEntry(list, list.rowCount() - 1, {QStringLiteral("2026/4/1"), QStringLiteral("东方"), QStringLiteral("5"), {}});
    refuseWrites(db, QStringLiteral("no_receipts"), QStringLiteral("BEFORE INSERT ON sk"), QString(),
                 QStringLiteral("磁盘已满"));
    r = SaveReceipts(db, list);
    EXPECT_TRUE(r.error.contains(QStringLiteral("磁盘已满"))) << r.error.toStdString();
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM sk")), before); // the deletion rolled back too
    EXPECT_TRUE(list.isDirty());

    allowWrites(db, QStringLiteral("no_receipts"), QStringLiteral("sk"));
    r = SaveReceipts(db, list);
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM sk")), before);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM sk WHERE 客户名称 = '东方'")), 1);
}

// A receipt booked by marking a note paid changes only with the note: neither its change nor
// its deletion is written here. A hand-made receipt naming a note that is not paid is free.
TEST(Receipts, ReceiptOfAPaidNoteIsLocked) {
    TempDb t;
    Db& db = t.db();
    firm(db);
    notes::ChangeNoteState(db, QStringLiteral("A0001"), notes::kPaid, QStringLiteral("Admin"),
                           QDateTime(QDate(2026, 3, 9), QTime(9, 0)));
    receipt(db, QStringLiteral("华美"), 10, QDate(2026, 3, 8), QStringLiteral("A0002"));
    ReceiptList list(db);
    OpenReceipts(list, QStringLiteral("华美"));
    ASSERT_EQ(list.value(0, QStringLiteral("备注")).toString(), QStringLiteral("A0001"));
    EXPECT_TRUE(BookedFromNote(db, list.key(0)));
    EXPECT_FALSE(BookedFromNote(db, list.key(1)));
    EXPECT_FALSE(BookedFromNote(db, QVariant()));

    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt == 0 ? "changed" : "deleted");
        OpenReceipts(list, QStringLiteral("华美"));
        if (attempt == 0)
            PutEntry(list, 0, {QStringLiteral("2026/3/9"), QStringLiteral("华美"), QStringLiteral("1"),
                               QStringLiteral("A0001")});
        else
            list.deleteRow(0);
        const SaveOutcome r = SaveReceipts(db, list);
        EXPECT_EQ(r.refusal, bookedFromNoteText());
        EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM sk WHERE 备注 = 'A0001' AND 收款金额 = 100")), 1);
    }

    // Once the note leaves 已收款 its receipt is gone, and the one naming A0002 stays editable.
    notes::ChangeNoteState(db, QStringLiteral("A0001"), notes::kPrinted, QStringLiteral("Admin"));
    OpenReceipts(list, QStringLiteral("华美"));
    ASSERT_EQ(list.value(0, QStringLiteral("备注")).toString(), QStringLiteral("A0002"));
    list.deleteRow(0);
    EXPECT_TRUE(SaveReceipts(db, list).ok());
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM sk WHERE 备注 IS NOT NULL")), 0);
}
