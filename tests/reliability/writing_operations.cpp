/*
 * Builds the table of writing operations that the reliability tests run, the firm those operations
 * start from, and a dump of all the data used to compare two states. Each entry's make step
 * prepares input on the database, such as cart lines, open documents or a file to import. It then
 * captures what the run needs in a lambda. Running that lambda calls the program function a window
 * would call and turns its outcome into a Result. makeFirm has to run first, because the
 * state-change and editor operations look up the notes it saves.
 */
#include "reliability/writing_operations.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QStringList>
#include <memory>

#include "admin/backup.h"
#include "data/db.h"
#include "data/ledger.h"
#include "data/settings_record.h"
#include "delivery/save_note.h"
#include "documents/returns.h"
#include "masterdata/workbook_import.h"
#include "orders/orders.h"
#include "platform/clock.h"
#include "printing/note_editing.h"
#include "printing/note_printing.h"
#include "printing/note_states.h"
#include "purchasing/purchase_documents.h"

namespace writing {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Reads the settings row fresh on each call, so a note that is saved after a settings change picks
// up the change.
SaveSettings settingsOf(Db& db) {
    SettingsRecord record;
    record.load(db);
    return SaveSettings::fromRecord(record);
}

// Every note uses the same customer, date, previous debt and user; only the shown number differs
// between them.
NoteInput noteInput(const QString& number) {
    NoteInput in;
    in.shownNumber = number;
    in.customerName = u("华美");
    in.date = kToday;
    in.dateText = u("2026年03月05日");
    in.previousDebt = u("100");
    in.delivered = u("0");
    in.userName = u("Admin");
    return in;
}

// Adds a cart line for 华美 whose amount is computed beforehand as quantity × price. For example, 3
// of C1 at 1.5 gives 4.5.
void addLine(Db& db, const QString& code, double quantity, double price) {
    db.exec(u("INSERT INTO cust_sp (客户名称, 商品编号, 名称, 数量, 售价, 金额) VALUES ('华美', :c, :c, :q, "
              ":p, :a)"),
            {{u("c"), code}, {u("q"), quantity}, {u("p"), price}, {u("a"), quantity * price}});
}

Result ofSave(const SaveResult& r) {
    return {r.ok(), r.message};
}

// The number of the firm's note in this state.
QString noteIn(Db& db, const QString& state) {
    // When no note is in the given state, the lookup returns no value and the number comes out
    // empty.
    return db.scalar(u("SELECT 送货单号 FROM shd WHERE 状态 = :s"), {{u("s"), state}}).toString();
}

// Each make runs before the fault and returns an Operate that may run twice. Its input is captured
// by value or through shared_ptr, so both runs see the same input. db is captured by reference, so
// the Db passed to make must outlive the Operate it returns.
const Operation kOperations[] = {
    {"保存 a new note",
     [](Db& db, const QString&) -> Operate {
         // The cart line is added once, in make, and both runs of the save read it.
         addLine(db, u("C1"), 3, 1.5);
         const SaveSettings settings = settingsOf(db); // the window holds them
         // The settings are read in make and copied into the lambda, so both runs use the settings
         // as they were before the fault.
         return [&db, settings] { return ofSave(SaveNote(db, noteInput(u("2026030003")), settings)); };
     }},
    {"打印 a new note (stock and debt move)",
     [](Db& db, const QString&) -> Operate {
         addLine(db, u("C1"), 3, 1.5);
         addLine(db, u("C2"), 1, 3);
         const SaveSettings settings = settingsOf(db);
         return [&db, settings] { return ofSave(PrintNewNote(db, noteInput(u("2026030003")), settings)); };
     }},
    {"a note's state becomes 已收款 (a receipt is booked)",
     [](Db& db, const QString&) -> Operate {
         const QString number = noteIn(db, u("已打印")); // the window lists it
         return [&db, number] {
             try {
                 // ChangeNoteState signals failure by throwing DbError. The catch turns that into
                 // a failed Result that carries the message, instead of letting the exception
                 // leave the Operate.
                 notes::ChangeNoteState(db, number, notes::kPaid, u("Admin"));
                 return Result{true, {}};
             } catch (const DbError& e) {
                 return Result{false, e.message()};
             }
         };
     }},
    {"the record editor saves a note's header",
     [](Db& db, const QString&) -> Operate {
         const QString number = noteIn(db, u("未打印")); // the editor shows it
         return [&db, number] {
             editing::HeaderInput h;
             h.number = number;
             h.customer = u("华美");
             h.date = kToday;
             h.previousDebt = u("100");
             h.received = u("1.5");
             // An empty PendingChanges is passed, so only the header is saved, with 1.5 received.
             const editing::EditResult r = editing::SaveEditedNote(db, number, h, PendingChanges());
             return Result{r.ok(), r.message};
         };
     }},
    {"a return is audited into stock",
     [](Db& db, const QString&) -> Operate {
         // The models and the header live in shared_ptrs because the Operate outlives make and may
         // be copied. Every copy then shares the one model that was filled here.
         auto lines = std::make_shared<returns::ReturnLinesModel>(db);
         auto header = std::make_shared<returns::ReturnHeader>(returns::NewReturn(db, u("张三"), kToday));
         header->customer = u("华美");
         lines->open(header->number);
         const int r = lines->appendRow();
         lines->setValue(r, u("商品编号"), u("M1"));
         lines->setValue(r, u("数量"), 2);
         lines->setValue(r, u("售价"), 1.5);
         // The single return line holds 2 of M1 at 1.5. Both runs audit that same header and those
         // same lines.
         return [&db, lines, header] {
             const returns::Outcome o = returns::AuditReturn(db, *header, *lines, kToday);
             return Result{o.ok(), o.message};
         };
     }},
    {"a goods purchase is approved",
     [](Db& db, const QString&) -> Operate {
         auto header =
             std::make_shared<purchasing::PurchaseHeader>(purchasing::NewHeader(db, GoodsPurchase(), kToday));
         auto lines = std::make_shared<purchasing::PurchaseLinesModel>(db, GoodsPurchase());
         lines->showDocument(header->number());
         const int r = lines->appendRow();
         lines->setValue(r, u("商品编号"), u("C2"));
         lines->setValue(r, u("数量"), 6);
         lines->setValue(r, u("单价"), 1.25);
         return [&db, lines, header] {
             const purchasing::Outcome o = purchasing::ApproveDocument(db, GoodsPurchase(), *header, *lines);
             return Result{o.done, o.message};
         };
     }},
    {"an order is saved",
     [](Db& db, const QString&) -> Operate {
         auto header = std::make_shared<orders::OrderHeader>(orders::NewOrder(db, kToday));
         header->values.insert(u("客户名称"), u("华美"));
         auto lines = std::make_shared<orders::OrderLinesModel>(db, CustomerOrder());
         lines->showDocument(header->number());
         const int r = lines->appendRow();
         lines->setValue(r, u("产品编号"), u("C1"));
         lines->setValue(r, u("数量"), 5);
         lines->setValue(r, u("单价"), 1.5);
         return [&db, lines, header] {
             // Saving an order reports through purchasing::Outcome just as approving a purchase
             // does, so both map done to ok.
             const purchasing::Outcome o = orders::SaveOrder(db, *header, *lines);
             return Result{o.done, o.message};
         };
     }},
    {"customers are imported from a file",
     [](Db& db, const QString& folder) -> Operate {
         // The file is written into the given folder. It holds a header row and three customers,
         // K1 to K3.
         const QString file = QDir(folder).filePath(u("客户资料.csv"));
         QFile f(file);
         // EXPECT is used here rather than ASSERT, because ASSERT can only be used in a function
         // that returns void, and this lambda returns an Operate.
         EXPECT_TRUE(f.open(QIODevice::WriteOnly));
         f.write(u("客户编号,客户名称,送货地址,联系人,联系电话,手机,传真,QQ,EMAIL,备注\n"
                   "K1,新光,,,,,,,,\nK2,远大,,,,,,,,\nK3,金星,,,,,,,,\n")
                     .toUtf8());
         f.close();
         return [&db, file] {
             const ImportResult r = ImportWorkbook(db, file, CustomerImportSpec());
             // The failure text is built only when the import failed; a successful import carries
             // an empty message.
             return Result{r.ok, r.ok ? QString() : ImportFailureText(r)};
         };
     }},
    {"the backup of the day is made and recorded",
     [](Db& db, const QString& folder) -> Operate {
         // Backups go under 备份 in the given folder, and automaticBackup is passed an empty string
         // as its third argument.
         const QString base = QDir(folder).filePath(u("备份"));
         return [&db, base] {
             const Backup::Result r = Backup::automaticBackup(db, base, QString(), Clock::now());
             // The backup's errors are joined into the message, one per line.
             return Result{r.ok(), r.errors.join(QLatin1Char('\n'))};
         };
     }},
};

} // namespace

// The span refers to the static array, so it stays valid for as long as the program runs.
std::span<const Operation> operations() {
    return kOperations;
}

void makeFirm(Db& db) {
    // Every row of 销货单位 gets the flags bound as booleans: 有数量 becomes true and the other three
    // become false.
    db.exec(u("UPDATE 销货单位 SET 有数量 = :t, 是否追加 = :f, 是否删除 = :f, 是否生成单号 = :f"),
            {{u("t"), true}, {u("f"), false}});
    // Zeroes the note counter and sets its month to 202603, the month of kToday.
    db.exec(u("UPDATE djno SET 送货单号 = 0, 送货单日期 = '202603'"));
    // The opening figures go in with their ledger entries, as the program writes a typed figure.
    db.transaction([](Transaction& tx) {
        Db& d = tx.db();
        d.exec(u("INSERT INTO cust (客户名称, 上欠金额) VALUES ('华美', 100)"));
        d.exec(u(
            "INSERT INTO cp (商品编号, 名称, 库存, 售价) VALUES ('C1', '杯', 10, 1.5), ('C2', '壶', 5, 3)"));
        d.exec(u("INSERT INTO sp (商品编号, 名称, 库存) VALUES ('M1', '塑料粒', 100)"));
        ledger::record(tx, ledger::Figure::Debt, u("华美"), 100, ledger::source::opening);
        ledger::record(tx, ledger::Figure::GoodsStock, u("C1"), 10, ledger::source::opening);
        ledger::record(tx, ledger::Figure::GoodsStock, u("C2"), 5, ledger::source::opening);
        ledger::record(tx, ledger::Figure::MaterialStock, u("M1"), 100, ledger::source::opening);
    });
    // Each note is made from a single cart line, and the cart is emptied after each note. That way
    // the second note and the later operations start from an empty cart. The first note is only
    // saved, while the second is printed.
    addLine(db, u("C1"), 2, 1.5);
    ASSERT_TRUE(SaveNote(db, noteInput(u("2026030001")), settingsOf(db)).ok());
    db.exec(u("DELETE FROM cust_sp"));
    addLine(db, u("C2"), 1, 3);
    ASSERT_TRUE(PrintNewNote(db, noteInput(u("2026030002")), settingsOf(db)).ok());
    db.exec(u("DELETE FROM cust_sp"));
}

QString contents(Db& db) {
    // Table names are sorted, and so are the rows within each table. Two dumps of the same data
    // therefore compare equal whatever order the database returns things in.
    QStringList tables = db.connection().tables();
    tables.sort();
    QString out;
    for (const QString& table : tables) {
        QStringList rows;
        // The dialect quotes each table name, so names that need quoting still form valid SQL.
        for (const Row& r : db.rows(QStringLiteral("SELECT * FROM ") + SqlDialect::quoteIdentifier(table))) {
            QStringList values;
            for (int i = 0; i < r.record().count(); ++i)
                values << r.record().value(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
        rows.sort();
        // Each table contributes its name, its sorted rows and a newline. An empty table
        // contributes its name followed by an empty line.
        out += table + QLatin1Char('\n') + rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    return out;
}

} // namespace writing
