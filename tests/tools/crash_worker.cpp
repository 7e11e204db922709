// A workstation that is switched off in the middle of its work, for the crash tests:
//
//   trfp_crash_worker [--shared] DATABASE SEED FOLDER [COUNT]
//     opens the database as the program does, prints "ready" and then runs writing operations
//     picked at random until it is killed (or COUNT of them are done): new notes saved or printed
//     with their effects (the materials of goods with a bill of materials used up), state changes
//     of one note and of a batch, a note's lines saved from the record editor, returns saved and
//     audited, goods purchases and material receipts saved and approved, customer orders saved,
//     audited and taken back, receipts of money entered, changed and deleted, bills of materials
//     saved, a customer import and a backup into FOLDER. The name of each operation is printed
//     before it starts, so the last line names the one the kill interrupted.
//
// DATABASE is a database file, or the server's connection text ("host=… dbname=… user=…").
// Alone on its database (the crash test), a refusal of an operation or an error of the database
// ends the worker with a non-zero exit code and the message on the error channel.
// --shared: other workstations work on the same database at the same time. A note number another
// one took is retried with the fresh one, as the user would press again; any other refusal is
// what the user would be told and goes on: it is printed as "refused OPERATION: message" (on
// one line) and the work goes on. An error of the database still ends the worker.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

#include "admin/backup.h"
#include "bom/boms.h"
#include "data/db.h"
#include "data/numeric.h"
#include "data/open_database.h"
#include "data/server_address.h"
#include "data/settings_record.h"
#include "delivery/save_note.h"
#include "documents/receipts.h"
#include "documents/returns.h"
#include "masterdata/customer_list.h"
#include "masterdata/workbook_import.h"
#include "orders/orders.h"
#include "platform/short_date.h"
#include "printing/batch_actions.h"
#include "printing/note_editing.h"
#include "printing/note_printing.h"
#include "printing/note_states.h"
#include "purchasing/purchase_documents.h"

namespace {

OpenDatabaseResult open(const QString& database) {
    if (database.contains(QLatin1Char('=')))
        return openServerDatabase(ServerAddress::fromConnInfo(database), QStringLiteral("worker"));
    return openDatabase(database, QStringLiteral("worker"));
}

struct Refused {
    QString message;
};

struct Goods {
    QString code;
    double price = 0;
};

class CrashWork {
public:
    CrashWork(Db& db, quint32 seed, const QString& folder)
        : m_db(db), m_random(seed), m_seed(seed), m_folder(folder) {
        for (const Row& r : db.rows(QStringLiteral("SELECT 客户名称 FROM cust ORDER BY psid")))
            m_customers << r.text(QStringLiteral("客户名称"));
        m_goods = goodsOf(QStringLiteral("cp"));
        m_materials = goodsOf(QStringLiteral("sp"));
        m_settings.appendProducts = false;
        m_settings.deleteList = true;
        m_seller.load(db);
    }

    int run() {
        if (m_customers.isEmpty() || m_goods.isEmpty() || m_materials.isEmpty())
            return fail(QStringLiteral("no customers, goods or materials"), 7);
        struct Operation {
            const char* name;
            int weight;
            void (CrashWork::*run)();
        };
        static const Operation operations[] = {
            {"note", 6, &CrashWork::newNote},           {"state", 3, &CrashWork::changeState},
            {"batch", 2, &CrashWork::batchState},       {"editor", 2, &CrashWork::editLines},
            {"return", 2, &CrashWork::newReturn},       {"purchase", 2, &CrashWork::newPurchase},
            {"order", 2, &CrashWork::newOrder},         {"audit order", 1, &CrashWork::auditOrder},
            {"receipt", 2, &CrashWork::receipt},        {"bom", 1, &CrashWork::saveBom},
            {"import", 1, &CrashWork::importCustomers}, {"backup", 1, &CrashWork::backup},
        };
        int total = 0;
        for (const Operation& o : operations)
            total += o.weight;
        QTextStream out(stdout);
        try {
            m_shown = StartNumber(m_db, m_settings.numbering).number;
            out << "ready" << Qt::endl;
            for (;;) {
                int pick = m_random.bounded(total);
                const Operation* o = operations;
                while (pick >= o->weight)
                    pick -= (o++)->weight;
                out << o->name << Qt::endl;
                (this->*o->run)();
                ++m_done;
                if (m_stop > 0 && m_done >= m_stop)
                    break;
            }
        } catch (const Refused& r) {
            return fail(r.message, 5);
        } catch (const DbError& e) {
            return fail(e.message(), 6);
        } catch (const std::exception& e) {
            return fail(QString::fromUtf8(e.what()), 6);
        }
        QTextStream(stderr) << QStringLiteral("done %1\n").arg(m_done);
        return 0;
    }

    // Ends after that many operations (0: runs until killed).
    void stopAfter(int count) { m_stop = count; }
    // Others work on the database too: refusals are reported and the work goes on.
    void shareDatabase() { m_shared = true; }

private:
    QList<Goods> goodsOf(const QString& table) {
        QList<Goods> goods;
        for (const Row& r : m_db.rows(QStringLiteral("SELECT 商品编号, 售价 FROM ") + table +
                                      QStringLiteral(" ORDER BY 商品编号")))
            goods.append({r.text(QStringLiteral("商品编号")), r.num(QStringLiteral("售价"))});
        return goods;
    }

    int fail(const QString& message, int code) {
        QTextStream(stderr) << message << '\n';
        return code;
    }
    // Alone on its database, the worker is refused nothing: a refusal is something the last kill
    // left behind, and ends the worker. Beside other workstations, a refusal is reported and the
    // work goes on.
    void refused(const QString& what, const QString& message) {
        QString text = message;
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (!m_shared)
            throw Refused(what + QStringLiteral(": ") + text);
        QTextStream(stdout) << "refused " << what << ": " << text << Qt::endl;
    }

    template <typename T> const T& any(const QList<T>& list) {
        return list.at(m_random.bounded(int(list.size())));
    }
    QString anyCustomer() { return any(m_customers); }
    int quantity() { return 1 + m_random.bounded(5); }

    // One of the latest notes, in one of the states given (any state when empty).
    QString someNote(const QStringList& states = {}) {
        QString sql = QStringLiteral("SELECT 送货单号 FROM shd");
        Params params;
        if (!states.isEmpty()) {
            QStringList marks;
            for (int i = 0; i < states.size(); ++i) {
                marks << QStringLiteral(":s%1").arg(i);
                params.insert(QStringLiteral("s%1").arg(i), states.at(i));
            }
            sql += QStringLiteral(" WHERE 状态 IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        sql += QStringLiteral(" ORDER BY psid DESC") + m_db.dialect().limit(1) + QStringLiteral(" OFFSET :k");
        params.insert(QStringLiteral("k"), static_cast<int>(m_random.bounded(10)));
        return m_db.scalar(sql, params).toString();
    }

    // A new note of one to three lines, saved or printed (its effects applied).
    void newNote() {
        const QString customer = anyCustomer();
        const int count = 1 + m_random.bounded(3);
        Money total;
        const bool printing = m_random.bounded(3) == 0;
        NoteInput in;
        in.shownNumber = m_shown;
        in.customerName = customer;
        in.date = QDate::currentDate();
        in.dateText = in.date.toString(QStringLiteral("yyyy年MM月dd日"));
        in.received =
            m_random.bounded(2) == 0 ? QString() : QString::number(m_random.bounded(1000) / 100.0, 'f', 2);
        in.userName = QStringLiteral("worker");
        struct Line {
            const Goods* goods;
            int quantity;
            double amount;
        };
        QList<Line> lines;
        for (int i = 0; i < count; ++i) {
            const Goods& g = any(m_goods);
            const int q = quantity();
            const double amount = RoundTo(static_cast<long double>(q) * g.price, 2);
            total += Money::fromDouble(amount);
            lines.append({&g, q, amount});
        }
        in.delivered = QString::number(total.toDouble(), 'f', 2);
        SaveResult r;
        // The customer's list is written and saved in one transaction, so another workstation
        // entering a note for the same customer takes none of its lines.
        for (int attempt = 0;; ++attempt) {
            m_db.transaction([&] {
                for (const Line& l : lines)
                    m_db.exec(
                        QStringLiteral("INSERT INTO cust_sp (客户名称, 商品编号, 名称, 数量, 售价, 金额)"
                                       " VALUES (:c, :code, :code, :q, :p, :a)"),
                        {{QStringLiteral("c"), customer},
                         {QStringLiteral("code"), l.goods->code},
                         {QStringLiteral("q"), l.quantity},
                         {QStringLiteral("p"), l.goods->price},
                         {QStringLiteral("a"), l.amount}});
                r = printing ? PrintNewNote(m_db, in, m_settings) : SaveNote(m_db, in, m_settings);
                if (!r.ok())
                    m_db.exec(QStringLiteral("DELETE FROM cust_sp WHERE 客户名称 = :c"),
                              {{QStringLiteral("c"), customer}});
            });
            // Another workstation stored a note under the number shown: the fresh one is shown and
            // the user presses again.
            if (!m_shared || r.outcome != SaveResult::Outcome::NumberTaken || attempt == 20)
                break;
            in.shownNumber = r.next.number;
        }
        if (!r.ok())
            refused(QStringLiteral("note"), r.message);
        m_shown = r.next.number.isEmpty() ? StartNumber(m_db, m_settings.numbering).number : r.next.number;
    }

    static QStringList states() {
        return {notes::kUnprinted, notes::kPrinted, notes::kSigned, notes::kPaid,
                notes::kPosted,    notes::kVoid,    notes::kSentOut};
    }

    // One note printed from the records, set to a state, or deleted.
    void changeState() {
        const QString number = someNote();
        if (number.isEmpty())
            return;
        const int pick = m_random.bounded(10);
        if (pick == 0)
            notes::DeleteNote(m_db, number);
        else if (pick <= 2)
            MarkNotePrinted(m_db, number);
        else
            notes::ChangeNoteState(m_db, number, any(states()), QStringLiteral("worker"));
    }

    // A state set on a few of the latest notes at once.
    void batchState() {
        batch::Request request;
        static const batch::Action actions[] = {
            batch::Action::Unprinted, batch::Action::Printed, batch::Action::Signed, batch::Action::Paid,
            batch::Action::Void,      batch::Action::SentOut, batch::Action::Delete};
        request.action = actions[m_random.bounded(7)];
        request.right = QStringLiteral("管理");
        request.userName = QStringLiteral("worker");
        for (const Row& r : m_db.rows(QStringLiteral("SELECT 送货单号 FROM shd ORDER BY psid DESC") +
                                      m_db.dialect().limit(2 + m_random.bounded(6))))
            request.numbers << r.text(QStringLiteral("送货单号"));
        const batch::Outcome o = batch::Run(m_db, m_seller, request);
        if (!o.refusal.isEmpty())
            refused(QStringLiteral("batch"), o.refusal);
    }

    // An unprinted note's lines changed in the record editor: a quantity changed, a line added or
    // one taken out.
    void editLines() {
        const QString number = someNote({notes::kUnprinted});
        if (number.isEmpty())
            return;
        editing::NoteLinesModel lines(m_db);
        lines.load(number);
        const int pick = m_random.bounded(3);
        if (pick == 0 || lines.rowCount() == 0) {
            const Goods& g = any(m_goods);
            const int row = lines.appendLine(
                number, m_db.scalar(QStringLiteral("SELECT 客户名称 FROM shd WHERE 送货单号 = :n"),
                                    {{QStringLiteral("n"), number}})
                            .toString());
            lines.setValue(row, QStringLiteral("商品编号"), g.code);
            lines.setValue(row, QStringLiteral("名称"), g.code);
            lines.setValue(row, QStringLiteral("售价"), g.price);
            lines.setValue(row, QStringLiteral("数量"), quantity());
            lines.computeLine(row);
        } else if (pick == 1 || lines.rowCount() == 1) {
            const int row = m_random.bounded(lines.rowCount());
            lines.setValue(row, QStringLiteral("数量"), quantity());
            lines.computeLine(row);
        } else {
            lines.removeLine(m_random.bounded(lines.rowCount()));
        }
        const editing::EditResult r = editing::SaveNoteLines(m_db, number, lines.changes());
        if (!r.ok())
            refused(QStringLiteral("editor"), r.message);
    }

    // A return of raw materials, saved and sometimes audited (its stock added); now and then a
    // line of a delivered note comes back with it.
    void newReturn() {
        returns::ReturnHeader h = returns::NewReturn(m_db, QStringLiteral("worker"), QDate::currentDate());
        h.customer = anyCustomer();
        h.warehouse = QStringLiteral("一号仓");
        returns::ReturnLinesModel lines(m_db);
        lines.open(h.number);
        for (int i = 0, n = 1 + m_random.bounded(3); i < n; ++i) {
            const Goods& g = any(m_materials);
            const int r = lines.appendRow();
            lines.setValue(r, QStringLiteral("商品编号"), g.code);
            lines.setValue(r, QStringLiteral("数量"), quantity());
            lines.setValue(r, QStringLiteral("售价"), g.price);
        }
        const bool audit = m_random.bounded(2) == 0;
        const returns::Outcome o = audit ? returns::AuditReturn(m_db, h, lines, QDate::currentDate())
                                         : returns::SaveReturn(m_db, h, lines, QDate::currentDate());
        if (!o.ok())
            refused(QStringLiteral("return"), o.message);
        else if (!audit && m_random.bounded(2) == 0) {
            const QString note = someNote(returns::DeliveredStates());
            if (!note.isEmpty()) {
                const QList<Row> noteLines = m_db.rows(returns::NoteLines(note));
                if (!noteLines.isEmpty())
                    returns::AddDeliveredLines(
                        m_db, h.number, note, {noteLines.first().value(QStringLiteral("spid")).toLongLong()});
            }
        }
    }

    // A goods purchase or a material receipt, saved and sometimes approved (its stock added).
    void newPurchase() {
        const bool goods = m_random.bounded(2) == 0;
        const PurchaseKind& kind = goods ? GoodsPurchase() : MaterialReceipt();
        purchasing::PurchaseHeader h = purchasing::NewHeader(m_db, kind, QDate::currentDate());
        h.values.insert(QStringLiteral("供应商名称"), QStringLiteral("华南五金"));
        purchasing::PurchaseLinesModel lines(m_db, kind);
        lines.showDocument(h.number());
        for (int i = 0, n = 1 + m_random.bounded(3); i < n; ++i) {
            const Goods& g = any(goods ? m_goods : m_materials);
            const int r = lines.appendRow();
            lines.setValue(r, kind.code, g.code);
            lines.setValue(r, QStringLiteral("数量"), quantity());
            lines.setValue(r, QStringLiteral("单价"), g.price);
        }
        const bool approve = m_random.bounded(2) == 0;
        const purchasing::Outcome o = approve ? purchasing::ApproveDocument(m_db, kind, h, lines)
                                              : purchasing::SaveDocument(m_db, kind, h, lines);
        if (!o.done)
            refused(QStringLiteral("purchase"), o.message);
    }

    // A customer order of one to three products.
    void newOrder() {
        orders::OrderHeader h = orders::NewOrder(m_db, QDate::currentDate());
        h.values.insert(QStringLiteral("客户名称"), anyCustomer());
        orders::OrderLinesModel lines(m_db, CustomerOrder());
        lines.showDocument(h.number());
        for (int i = 0, n = 1 + m_random.bounded(3); i < n; ++i) {
            const Goods& g = any(m_goods);
            const int r = lines.appendRow();
            lines.setValue(r, QStringLiteral("产品编号"), g.code);
            lines.setValue(r, QStringLiteral("数量"), quantity());
            lines.setValue(r, QStringLiteral("单价"), g.price);
        }
        const orders::Outcome o = orders::SaveOrder(m_db, h, lines);
        if (!o.done)
            refused(QStringLiteral("order"), o.message);
    }

    // One of the latest orders audited (a line's quantity changed first, now and then), or its
    // audit taken back by the administrator.
    void auditOrder() {
        const Row order = m_db.first(QStringLiteral("SELECT rid, 订单号, 状态 FROM xdm ORDER BY rid DESC") +
                                         m_db.dialect().limit(1) + QStringLiteral(" OFFSET :k"),
                                     {{QStringLiteral("k"), static_cast<int>(m_random.bounded(5))}});
        if (!order.has(QStringLiteral("rid")))
            return;
        orders::Outcome o;
        if (order.text(QStringLiteral("状态")) == orders::kAudited) {
            o = orders::UnauditOrder(m_db, order.text(QStringLiteral("订单号")), QStringLiteral("管理"));
        } else {
            orders::OrderHeader h = orders::LoadOrder(m_db, order.value(QStringLiteral("rid")));
            if (h.isNew())
                return; // deleted meanwhile
            orders::OrderLinesModel lines(m_db, CustomerOrder());
            lines.showDocument(h.number());
            if (lines.rowCount() > 0 && m_random.bounded(2) == 0)
                lines.setValue(m_random.bounded(lines.rowCount()), QStringLiteral("数量"), quantity());
            o = orders::AuditOrder(m_db, h, lines);
        }
        if (!o.done)
            refused(QStringLiteral("audit order"), o.message);
    }

    // Money received from a customer entered in the receipts window; now and then one of its
    // receipts changed or deleted instead (never one booked by marking a note paid).
    void receipt() {
        const QString customer = anyCustomer();
        receipts::ReceiptList list(m_db);
        receipts::OpenReceipts(list, customer);
        QList<int> own;
        for (int row = 0; row < list.rowCount(); ++row)
            if (receipts::EntryOf(list, row).customer == customer &&
                !receipts::BookedFromNote(m_db, list.key(row)))
                own << row;
        receipts::ReceiptEntry entry;
        entry.date = ShortDate::text(QDate::currentDate());
        entry.customer = customer;
        entry.amount = QString::number(1 + m_random.bounded(50000) / 100.0, 'f', 2);
        entry.remark = QStringLiteral("worker");
        const int pick = m_random.bounded(4);
        if (own.isEmpty() || pick >= 2) {
            receipts::PutEntry(list, list.appendRow(), entry);
        } else if (pick == 1) {
            receipts::PutEntry(list, any(own), entry);
        } else {
            list.deleteRow(any(own));
        }
        const receipts::SaveOutcome o = receipts::SaveReceipts(m_db, list);
        if (!o.error.isEmpty())
            throw DbError(o.error);
        if (!o.refusal.isEmpty())
            refused(QStringLiteral("receipt"), o.refusal);
    }

    // A product's bill of materials saved: the product gets its header when it has none, then a
    // material line is added, a quantity changed or a line taken out.
    void saveBom() {
        const Goods& product = any(m_goods);
        const Row goods =
            m_db.first(QStringLiteral("SELECT 商品编号, 名称, 规格型号 FROM cp WHERE 商品编号 = :c"),
                       {{QStringLiteral("c"), product.code}});
        const qint64 idn = AddProductsToBom(m_db, {goods});
        BomHeadersModel headers(m_db);
        if (!headers.search(product.code))
            throw DbError(headers.errorText());
        BomLinesModel lines(m_db);
        lines.showLinesOf(idn);
        const int pick = m_random.bounded(4);
        const double amount = (1 + m_random.bounded(20)) / 4.0;
        if (lines.rowCount() == 0 || pick <= 1) {
            const Goods& material = any(m_materials);
            const int row = lines.appendRow();
            lines.setValue(row, QStringLiteral("原料编号"), material.code);
            lines.setValue(row, QStringLiteral("原料名称"), material.code);
            lines.setValue(row, QStringLiteral("数量"), amount);
        } else if (pick == 2 || lines.rowCount() == 1) {
            const int row = m_random.bounded(lines.rowCount());
            lines.setValue(row, QStringLiteral("数量"), amount);
        } else {
            lines.deleteRow(m_random.bounded(lines.rowCount()));
        }
        const BomSaveResult r = SaveBom(m_db, lines, headers);
        if (!r.linesError.isEmpty() || !r.headersError.isEmpty())
            throw DbError(r.linesError + r.headersError);
    }

    // A customer list of a few new customers (and one that is there already) imported.
    void importCustomers() {
        QString text = QStringLiteral("客户编号,客户名称,送货地址,联系人,联系电话,手机,传真,QQ,EMAIL,备注\n");
        text += QStringLiteral(",%1,,,,,,,,\n").arg(anyCustomer());
        for (int i = 0, n = 1 + m_random.bounded(20); i < n; ++i)
            text += QStringLiteral(",导入%1-%2-%3,地址,,,,,,,\n").arg(m_seed).arg(m_done).arg(i);
        const QString path = QDir(m_folder).filePath(QStringLiteral("客户资料.csv"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write the import file");
        f.write(text.toUtf8());
        f.close();
        const ImportResult r = ImportCustomers(m_db, path);
        if (!r.ok)
            refused(QStringLiteral("import"), r.detail);
    }

    void backup() {
        const QString error = Backup::copyDatabaseTo(m_db, QDir(m_folder).filePath(QStringLiteral("backup")));
        if (!error.isEmpty())
            refused(QStringLiteral("backup"), error);
    }

    Db& m_db;
    QRandomGenerator m_random;
    quint32 m_seed;
    QString m_folder;
    QStringList m_customers;
    QList<Goods> m_goods, m_materials;
    SaveSettings m_settings;
    SettingsRecord m_seller;
    QString m_shown;
    int m_done = 0, m_stop = 0;
    bool m_shared = false;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool shared = args.size() > 1 && args[1] == QLatin1String("--shared");
    if (shared)
        args.removeAt(1);
    if (args.size() != 4 && args.size() != 5)
        return 2;
    OpenDatabaseResult opened = open(args[1]);
    if (!opened.db) {
        QTextStream(stderr) << opened.error << '\n';
        return 3;
    }
    QDir().mkpath(args[3]);
    int code = 0;
    {
        CrashWork work(*opened.db, args[2].toUInt(), args[3]);
        if (args.size() == 5)
            work.stopAfter(args[4].toInt());
        if (shared)
            work.shareDatabase();
        code = work.run();
    }
    closeDatabase(opened.db);
    return code;
}
