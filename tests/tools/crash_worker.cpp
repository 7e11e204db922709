// A workstation that is switched off in the middle of its work, for the crash tests:
//
//   trfp_crash_worker DATABASE SEED FOLDER
//     opens the database as the program does, prints "ready" and then runs writing operations
//     picked at random until it is killed: new notes saved or printed with their effects, state
//     changes of one note and of a batch, a note's lines saved from the record editor, returns
//     saved and audited, goods purchases and material receipts saved and approved, customer
//     orders saved, a customer import and a backup into FOLDER. The name of each operation is
//     printed before it starts, so the last line names the one the kill interrupted.
//
// DATABASE is a database file, or the server's connection text ("host=… dbname=… user=…").
// A refusal of an operation or an error of the database ends the worker with a non-zero exit code
// and the message on the error channel.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

#include "admin/backup.h"
#include "data/db.h"
#include "data/numeric.h"
#include "data/open_database.h"
#include "data/server_address.h"
#include "data/settings_record.h"
#include "delivery/save_note.h"
#include "documents/returns.h"
#include "masterdata/customer_list.h"
#include "masterdata/workbook_import.h"
#include "orders/orders.h"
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
            {"note", 6, &CrashWork::newNote},     {"state", 3, &CrashWork::changeState},
            {"batch", 2, &CrashWork::batchState}, {"editor", 2, &CrashWork::editLines},
            {"return", 2, &CrashWork::newReturn}, {"purchase", 2, &CrashWork::newPurchase},
            {"order", 2, &CrashWork::newOrder},   {"import", 1, &CrashWork::importCustomers},
            {"backup", 1, &CrashWork::backup},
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
    // left behind, and ends the worker.
    [[noreturn]] void refused(const QString& what, const QString& message) {
        throw Refused(what + QStringLiteral(": ") + message);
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
        SaveResult r;
        m_db.transaction([&] {
            for (int i = 0; i < count; ++i) {
                const Goods& g = any(m_goods);
                const int q = quantity();
                const double amount = RoundTo(static_cast<long double>(q) * g.price, 2);
                total += Money::fromDouble(amount);
                m_db.exec(QStringLiteral("INSERT INTO cust_sp (客户名称, 商品编号, 名称, 数量, 售价, 金额)"
                                         " VALUES (:c, :code, :code, :q, :p, :a)"),
                          {{QStringLiteral("c"), customer},
                           {QStringLiteral("code"), g.code},
                           {QStringLiteral("q"), q},
                           {QStringLiteral("p"), g.price},
                           {QStringLiteral("a"), amount}});
            }
            in.delivered = QString::number(total.toDouble(), 'f', 2);
            r = printing ? PrintNewNote(m_db, in, m_settings) : SaveNote(m_db, in, m_settings);
            if (!r.ok())
                m_db.exec(QStringLiteral("DELETE FROM cust_sp WHERE 客户名称 = :c"),
                          {{QStringLiteral("c"), customer}});
        });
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
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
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
        code = work.run();
    }
    closeDatabase(opened.db);
    return code;
}
