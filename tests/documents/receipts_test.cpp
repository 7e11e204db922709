#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "accounts_fixture.h"
#include "data/app_context.h"
#include "documents/receipts.h"
#include "documents/sk_form.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "platform/grid_export.h"
#include "platform/sheets.h"
#include "printing/note_states.h"
#include "support/refuse_writes.h"
#include "support/scripted_dialogs.h"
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
        {"华美", 311.5, 50.2, 261.3, "261.3"}, // unprinted and voided notes left out
        {"华美五金", 0, 30, -30, "-30"},       // receipts without counted deliveries
        {"东方", 0, 0, 0, "0"},                // only an unprinted note
        {"华", 0, 0, 0, "0"},                  // a partial name matches nobody exactly
        {"", 0, 0, 0, "0"},                    // nothing typed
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
    EXPECT_EQ(customersListed(list),
              (QStringList{QStringLiteral("华美/2026/3/5"), QStringLiteral("华美五金/2026/3/3"),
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
    PutEntry(list, added,
             {QStringLiteral("2026/4/1"), QStringLiteral("东方"), QStringLiteral("99.999"),
              QStringLiteral("现金")});
    EXPECT_EQ(EntryOf(list, added).amount, QStringLiteral("100"));
    PutEntry(list, 1,
             {QStringLiteral("2026/3/3"), QStringLiteral("华美五金"), QStringLiteral(""), QString()});
    list.deleteRow(0);
    const SaveOutcome r = SaveReceipts(db, list);
    ASSERT_TRUE(r.ok()) << r.refusal.toStdString() << r.error.toStdString();
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM sk")), 3);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM sk WHERE 客户名称 = '东方' AND 收款金额 = 100"
                                       " AND 备注 = '现金'")),
              1);
    EXPECT_EQ(
        count(db, QStringLiteral("SELECT COUNT(*) FROM sk WHERE 客户名称 = '华美五金' AND 收款金额 IS NULL")),
        1);
    EXPECT_EQ(OutstandingOf(db, QStringLiteral("华美")).received, 50);
    EXPECT_EQ(OutstandingOf(db, QStringLiteral("东方")).wsk, -100);
    EXPECT_DOUBLE_EQ(
        db.scalar(QStringLiteral("SELECT 上欠金额 FROM cust WHERE 客户名称 = '华美'")).toDouble(), 1000);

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
    PutEntry(list, added,
             {QStringLiteral("2026/4/1"), QStringLiteral("不存在"), QStringLiteral("5"), QString()});
    SaveOutcome r = SaveReceipts(db, list);
    EXPECT_TRUE(r.refusal.contains(QStringLiteral("客户名称不存在"))) << r.refusal.toStdString();
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM sk")), before);
    EXPECT_TRUE(list.isDirty());

    PutEntry(list, list.rowCount() - 1,
             {QStringLiteral("2026/4/1"), QStringLiteral("东方"), QStringLiteral("5"), {}});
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
            PutEntry(list, 0,
                     {QStringLiteral("2026/3/9"), QStringLiteral("华美"), QStringLiteral("1"),
                      QStringLiteral("A0001")});
        else
            list.deleteRow(0);
        const SaveOutcome r = SaveReceipts(db, list);
        EXPECT_EQ(r.refusal, bookedFromNoteText());
        EXPECT_EQ(
            count(db, QStringLiteral("SELECT COUNT(*) FROM sk WHERE 备注 = 'A0001' AND 收款金额 = 100")), 1);
    }

    // Once the note leaves 已收款 its receipt is gone, and the one naming A0002 stays editable.
    notes::ChangeNoteState(db, QStringLiteral("A0001"), notes::kPrinted, QStringLiteral("Admin"));
    OpenReceipts(list, QStringLiteral("华美"));
    ASSERT_EQ(list.value(0, QStringLiteral("备注")).toString(), QStringLiteral("A0002"));
    list.deleteRow(0);
    EXPECT_TRUE(SaveReceipts(db, list).ok());
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM sk WHERE 备注 IS NOT NULL")), 0);
}

// ---- the window

namespace {

// The receipts window on the firm above, shown (not modal) with scripted messages.
class SkWindow : public ::testing::Test {
protected:
    SkWindow() : ctx(t.db(), t.folder()) {
        Clock::setFixed(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        firm(t.db());
        form = std::make_unique<SkForm>(ctx);
        form->show();
        QApplication::setActiveWindow(form.get());
    }
    ~SkWindow() override {
        form.reset();
        Clock::clearFixed();
    }
    template <typename W> W* find(const char* name) {
        W* w = form->findChild<W*>(QString::fromUtf8(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) { find<QPushButton>(name)->click(); }
    void filter(const QString& text) { find<QComboBox>("skh")->setEditText(text); }
    QString wsk() { return find<QLabel>("wsk")->text(); }
    void fill(const QString& date, const QString& customer, const QString& amount) {
        find<QLineEdit>("rq")->setText(date);
        find<QComboBox>("khmc")->setEditText(customer);
        find<QLineEdit>("skje")->setText(amount);
    }
    qint64 receipts() { return count(t.db(), QStringLiteral("SELECT COUNT(*) FROM sk")); }

    TempDb t;
    AppContext ctx;
    ScriptedDialogs dialogs;
    std::unique_ptr<SkForm> form;
};

} // namespace

// The filter lists names containing the text; 未收款 is the exact name's.
TEST_F(SkWindow, FilterAndOutstandingAmount) {
    EXPECT_EQ(form->model()->rowCount(), 3);
    EXPECT_EQ(wsk(), QStringLiteral("0"));
    EXPECT_EQ(find<QDateEdit>("srq")->date(), QDate(2026, 3, 10));
    EXPECT_EQ(find<QComboBox>("khmc")->count(), 3);
    EXPECT_FALSE(find<QWidget>("skpanel")->isEnabled());
    const std::pair<const char*, const char*> cases[] = {
        {"华美", "261.3"}, {"华美五金", "-30"}, {"华", "0"}, {"东方", "0"}};
    const int listed[] = {3, 1, 3, 0};
    int i = 0;
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text);
        filter(QString::fromUtf8(text));
        EXPECT_EQ(wsk(), QString::fromUtf8(shown));
        EXPECT_EQ(form->model()->rowCount(), listed[i++]);
    }
    EXPECT_EQ(form->grid()->footerValue(QStringLiteral("收款金额")), 0);
    filter(QStringLiteral("华美"));
    EXPECT_DOUBLE_EQ(form->grid()->footerValue(QStringLiteral("收款金额")), 80.2);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.lastText().toStdString();
}

// Each bad box is refused by name with the focus back in it, and nothing is written; the
// receipt saved then refreshes 未收款 and leaves the customer's debt alone.
TEST_F(SkWindow, AddingRefusesBadBoxesThenSaves) {
    filter(QStringLiteral("华美"));
    click("zjbtn");
    EXPECT_TRUE(find<QWidget>("skpanel")->isEnabled());
    EXPECT_TRUE(find<QLineEdit>("rq")->hasFocus());
    find<QDateEdit>("srq")->setDate(QDate(2026, 3, 9));
    EXPECT_EQ(find<QLineEdit>("rq")->text(), QStringLiteral("2026/3/9"));

    struct Case {
        const char* date;
        const char* customer;
        const char* amount;
        const char* box;
        const char* named;
    } cases[] = {
        {"3月9日", "华美", "61.3", "rq", "日期"},
        {"2026/3/9", "华美公司", "61.3", "khmc", "客户名称不存在"},
        {"2026/3/9", "华美", "六十", "skje", "金额"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        dialogs.clear();
        fill(QString::fromUtf8(c.date), QString::fromUtf8(c.customer), QString::fromUtf8(c.amount));
        click("bcbtn");
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.lastText().contains(QString::fromUtf8(c.named)))
            << dialogs.lastText().toStdString();
        QWidget* box = find<QWidget>(c.box);
        EXPECT_TRUE(box->hasFocus() || box->isAncestorOf(QApplication::focusWidget()));
        EXPECT_EQ(receipts(), 3);
        EXPECT_TRUE(find<QWidget>("skpanel")->isEnabled());
    }

    dialogs.clear();
    fill(QStringLiteral("2026/3/9"), QStringLiteral("华美"), QStringLiteral("61.3"));
    click("bcbtn");
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("收款已保存!"));
    EXPECT_EQ(receipts(), 4);
    EXPECT_EQ(wsk(), QStringLiteral("200"));
    EXPECT_FALSE(find<QWidget>("skpanel")->isEnabled());
    EXPECT_DOUBLE_EQ(
        t.db().scalar(QStringLiteral("SELECT 上欠金额 FROM cust WHERE 客户名称 = '华美'")).toDouble(), 1000);
}

// Leaving the customer box for another box with an unknown name is refused at once.
TEST_F(SkWindow, LeavingTheCustomerBoxChecksTheName) {
    click("zjbtn");
    auto* khmc = find<QComboBox>("khmc");
    khmc->setFocus(Qt::TabFocusReason);
    khmc->setEditText(QStringLiteral("无此客户"));
    find<QLineEdit>("skje")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("客户名称不存在,请重新输入！"));
    EXPECT_TRUE(khmc->hasFocus() || khmc->isAncestorOf(QApplication::focusWidget()));

    // Another row is not shown while the one being added is refused.
    dialogs.clear();
    const int added = form->grid()->currentSourceRow();
    form->grid()->setCurrentSourceRow(0);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("客户名称不存在,请重新输入！"));
    EXPECT_EQ(form->grid()->currentSourceRow(), added);
    EXPECT_TRUE(find<QWidget>("skpanel")->isEnabled());

    // Enter moves on through the boxes, checking the customer on the way.
    dialogs.clear();
    QTest::keyClick(find<QLineEdit>("rq"), Qt::Key_Return);
    EXPECT_TRUE(khmc->hasFocus() || khmc->isAncestorOf(QApplication::focusWidget()));
    khmc->setEditText(QStringLiteral("东方"));
    QTest::keyClick(khmc->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_TRUE(find<QLineEdit>("skje")->hasFocus());
    QTest::keyClick(find<QLineEdit>("skje"), Qt::Key_Return);
    EXPECT_TRUE(find<QPlainTextEdit>("bz")->hasFocus());
}

// A receipt of a paid note can be neither edited nor deleted here.
TEST_F(SkWindow, ReceiptOfAPaidNoteIsReadOnly) {
    notes::ChangeNoteState(t.db(), QStringLiteral("A0001"), notes::kPaid, QStringLiteral("Admin"));
    form->reload();
    ASSERT_EQ(form->model()->value(0, QStringLiteral("备注")).toString(), QStringLiteral("A0001"));
    form->grid()->setCurrentSourceRow(0);
    for (const char* action : {"xgbtn", "scbtn"}) {
        SCOPED_TRACE(action);
        dialogs.clear();
        click(action);
        EXPECT_EQ(dialogs.lastText(), bookedFromNoteText());
        EXPECT_FALSE(find<QWidget>("skpanel")->isEnabled());
        EXPECT_FALSE(form->hasUnsavedChanges());
    }
}

// Closing with changes not saved asks; No drops them, so a deleted receipt is listed again at
// the next opening; Yes writes them.
TEST_F(SkWindow, ClosingWithUnsavedChangesAsks) {
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "saved" : "dropped");
        dialogs.clear();
        form->show();
        const int listed = form->model()->rowCount();
        form->grid()->setCurrentSourceRow(0);
        dialogs.answerNext(true); // 您是否确定要删除这笔收款记录吗?
        click("scbtn");
        EXPECT_EQ(form->model()->rowCount(), listed - 1);
        dialogs.answerNext(yes);
        click("gbbtn");
        EXPECT_TRUE(dialogs.texts().contains(QStringLiteral("您修改了这笔记录,要保存吗?")));
        EXPECT_FALSE(form->isVisible());
        form->show();
        EXPECT_EQ(form->model()->rowCount(), yes ? listed - 1 : listed);
        EXPECT_EQ(receipts(), yes ? listed - 1 : listed);
        form->hide();
    }
}

// Editing a receipt: the boxes show it, the change is written by the save.
TEST_F(SkWindow, EditingARowAndShot) {
    filter(QStringLiteral("华美五金"));
    form->grid()->setCurrentSourceRow(0);
    click("xgbtn");
    EXPECT_EQ(find<QComboBox>("khmc")->currentText(), QStringLiteral("华美五金"));
    EXPECT_EQ(find<QLineEdit>("skje")->text(), QStringLiteral("30"));
    find<QLineEdit>("skje")->setText(QStringLiteral("35.5"));
    find<QPlainTextEdit>("bz")->setPlainText(QStringLiteral("转账"));
    QDir().mkpath(QStringLiteral("/work/shots/sk"));
    form->grab().save(QStringLiteral("/work/shots/sk/SkForm_editing.png"));
    click("bcbtn");
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("收款已保存!"));
    EXPECT_EQ(wsk(), QStringLiteral("-35.5"));
    EXPECT_EQ(
        count(t.db(), QStringLiteral("SELECT COUNT(*) FROM sk WHERE 收款金额 = 35.5 AND 备注 = '转账'")), 1);
    filter(QString());
    form->grab().save(QStringLiteral("/work/shots/sk/SkForm.png"));
}

// The spreadsheet export has its title in row 1, column 2.
TEST_F(SkWindow, ExportPutsTheTitleAboveTheReceipts) {
    QStringList opened;
    GridExport::setOpener([&opened](const QString& path) {
        opened << path;
        return true;
    });
    click("dcbtn");
    GridExport::setOpener({});
    ASSERT_EQ(opened.size(), 1);
    const Sheets::ReadResult r = Sheets::readSheet(opened.first(), QString());
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.table.columns.value(1), QStringLiteral("收款记录"));
    ASSERT_EQ(r.table.rows.size(), 4);
    // Read back, the title row sets the width: the header shows up to the title's column.
    EXPECT_EQ(r.table.rows.at(0), (QStringList{QStringLiteral("日期"), QStringLiteral("客户名称")}));
    EXPECT_EQ(r.table.rows.at(1).value(1), QStringLiteral("华美"));
}

// A long list is read in part; its footer is still the total of every receipt listed, and once
// a change is pending, of the rows as they now stand.
TEST_F(SkWindow, FooterOfALongListCountsEveryReceipt) {
    Db& db = t.db();
    customer(db, QStringLiteral("批量客户"));
    db.transaction([&] {
        for (int i = 0; i < 600; ++i)
            receipt(db, QStringLiteral("批量客户"), 1.5, QDate(2025, 1, 1).addDays(i));
    });
    filter(QStringLiteral("批量"));
    EXPECT_LT(form->model()->rowCount(), 600);
    EXPECT_DOUBLE_EQ(form->grid()->footerValue(QStringLiteral("收款金额")), 900);
    EXPECT_LT(form->model()->rowCount(), 600);
    form->grid()->setCurrentSourceRow(0);
    dialogs.answerNext(true);
    click("scbtn");
    EXPECT_DOUBLE_EQ(form->grid()->footerValue(QStringLiteral("收款金额")), 898.5);
}
