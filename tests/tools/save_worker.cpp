// A second workstation for the tests, as a process of its own:
//
//   trfp_save_worker DATABASE CUSTOMER COUNT
//     saves COUNT notes of one goods line for CUSTOMER as fast as it can; prints the numbers it
//     stored.
//   trfp_save_worker --mixed DATABASE SEED COUNT
//     works on every customer and every goods item of the database at random, as an operator
//     would: saves and prints COUNT new notes, and between them prints stored notes from the
//     records and changes or deletes notes. Prints "+number" for every note it stored and
//     "-number" for every note it deleted; a summary goes to the error channel at the end.
//
// DATABASE is a database file, or the server's connection text ("host=… dbname=… user=…").
// A taken number is retried with the fresh one, as the user would press again; any other refusal
// or error ends the worker with a non-zero exit code and the message on the error channel.
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextStream>

#include "data/db.h"
#include "data/numeric.h"
#include "data/open_database.h"
#include "data/server_address.h"
#include "delivery/save_note.h"
#include "printing/note_printing.h"
#include "printing/note_states.h"

namespace {

OpenDatabaseResult open(const QString& database) {
    if (database.contains(QLatin1Char('=')))
        return openServerDatabase(ServerAddress::fromConnInfo(database), QStringLiteral("worker"));
    return openDatabase(database, QStringLiteral("worker"));
}

int oneCustomer(Db& db, const QString& customer, int count) {
    SaveSettings settings;
    settings.appendProducts = false;
    QTextStream out(stdout);
    QString shown = GenerateNumber(db, settings.numbering).number;
    for (int saved = 0, attempts = 0; saved < count; ++attempts) {
        if (attempts > count * 20)
            return 4;
        try {
            db.exec(
                QStringLiteral(
                    "INSERT INTO cust_sp (客户名称, 商品编号, 数量, 售价, 金额) VALUES (:c, 'P1', 1, 1, 1)"),
                {{QStringLiteral("c"), customer}});
        } catch (const DbError&) {
            continue; // the other workstation holds the file; try again
        }
        NoteInput in;
        in.shownNumber = shown;
        in.customerName = customer;
        in.date = QDate::currentDate();
        in.dateText = in.date.toString(QStringLiteral("yyyy年MM月dd日"));
        in.delivered = QStringLiteral("1");
        const SaveResult r = SaveNote(db, in, settings);
        if (r.outcome == SaveResult::Outcome::Saved) {
            out << r.storedNumber << '\n';
            ++saved;
        } else if (r.outcome != SaveResult::Outcome::NumberTaken) {
            QTextStream(stderr) << r.message << '\n';
            return 5;
        }
        db.exec(QStringLiteral("DELETE FROM cust_sp WHERE 客户名称 = :c"), {{QStringLiteral("c"), customer}});
        shown = r.next.number.isEmpty() ? GenerateNumber(db, settings.numbering).number : r.next.number;
    }
    return 0;
}

struct Goods {
    QString code;
    double price = 0;
};

class MixedWork {
public:
    MixedWork(Db& db, quint32 seed) : m_db(db), m_random(seed) {
        for (const Row& r : db.rows(QStringLiteral("SELECT 客户名称 FROM cust ORDER BY psid")))
            m_customers << r.text(QStringLiteral("客户名称"));
        for (const Row& r : db.rows(QStringLiteral("SELECT 商品编号, 售价 FROM cp ORDER BY 商品编号")))
            m_goods.append({r.text(QStringLiteral("商品编号")), r.num(QStringLiteral("售价"))});
        m_settings.appendProducts = false;
        // The list goes with the note, so the next note of the customer starts empty.
        m_settings.deleteList = true;
    }

    int run(int count) {
        if (m_customers.isEmpty() || m_goods.isEmpty())
            return fail(QStringLiteral("no customers or goods"), 7);
        try {
            m_shown = StartNumber(m_db, m_settings.numbering).number;
            for (int stored = 0; stored < count;) {
                const int outcome = newNote();
                if (outcome < 0)
                    return -outcome;
                stored += outcome;
                if (outcome == 1 && m_random.bounded(2) == 0)
                    changeSomeNote();
            }
        } catch (const DbError& e) {
            return fail(e.message(), 6);
        }
        QTextStream(stderr) << QStringLiteral(
                                   "saved %1 printed %2 marked %3 changed %4 deleted %5 taken %6\n")
                                   .arg(m_saved)
                                   .arg(m_printed)
                                   .arg(m_marked)
                                   .arg(m_changed)
                                   .arg(m_deleted)
                                   .arg(m_taken);
        return 0;
    }

private:
    int fail(const QString& message, int code) {
        QTextStream(stderr) << message << '\n';
        return code;
    }

    // 1: a note stored; 0: its number was taken (the fresh one is shown); negative: the exit code.
    int newNote() {
        const QString customer = m_customers.at(m_random.bounded(int(m_customers.size())));
        struct Line {
            const Goods* goods;
            int quantity;
            double amount;
        };
        QList<Line> lines;
        Money total;
        const int count = 1 + m_random.bounded(3);
        for (int i = 0; i < count; ++i) {
            const Goods& g = m_goods.at(m_random.bounded(int(m_goods.size())));
            const int quantity = 1 + m_random.bounded(5);
            const double amount = RoundTo(static_cast<long double>(quantity) * g.price, 2);
            lines.append({&g, quantity, amount});
            total += Money::fromDouble(amount);
        }
        const bool printing = m_random.bounded(3) == 0;
        const int receivedCents = m_random.bounded(2) == 0 ? 0 : m_random.bounded(1000);

        NoteInput in;
        in.shownNumber = m_shown;
        in.customerName = customer;
        in.date = QDate::currentDate();
        in.dateText = in.date.toString(QStringLiteral("yyyy年MM月dd日"));
        in.delivered = QString::number(total.toDouble(), 'f', 2);
        in.received = receivedCents == 0 ? QString() : QString::number(receivedCents / 100.0, 'f', 2);
        in.userName = QStringLiteral("worker");

        SaveResult r;
        // Another workstation may be entering a note for the same customer: this one's list is
        // written and saved in one transaction, so neither takes the other's lines.
        m_db.transaction([&] {
            for (const Line& l : lines)
                m_db.exec(QStringLiteral("INSERT INTO cust_sp (客户名称, 商品编号, 名称, 数量, 售价, 金额)"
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
        if (r.outcome == SaveResult::Outcome::NumberTaken) {
            ++m_taken;
            m_shown = r.next.number;
            return 0;
        }
        if (!r.ok())
            return -fail(r.message, 5);
        QTextStream(stdout) << '+' << r.storedNumber << '\n';
        ++(printing ? m_printed : m_saved);
        m_shown = r.next.number;
        return 1;
    }

    // One of the latest notes (of any workstation): printed from the records, set to a state, or
    // deleted.
    void changeSomeNote() {
        const QString number = m_db.scalar(QStringLiteral("SELECT 送货单号 FROM shd ORDER BY psid DESC") +
                                               m_db.dialect().limit(1) + QStringLiteral(" OFFSET :k"),
                                           {{QStringLiteral("k"), static_cast<int>(m_random.bounded(20))}})
                                   .toString();
        if (number.isEmpty())
            return;
        static const QString states[] = {notes::kUnprinted, notes::kPrinted, notes::kSigned, notes::kPaid,
                                         notes::kPosted,    notes::kVoid,    notes::kSentOut};
        const int pick = m_random.bounded(10);
        if (pick == 0) {
            if (notes::DeleteNote(m_db, number) == notes::DeleteOutcome::Deleted) {
                QTextStream(stdout) << '-' << number << '\n';
                ++m_deleted;
            }
        } else if (pick <= 2) {
            m_marked += MarkNotePrinted(m_db, number) ? 1 : 0;
        } else {
            notes::ChangeNoteState(m_db, number, states[m_random.bounded(7)], QStringLiteral("worker"));
            ++m_changed;
        }
    }

    Db& m_db;
    QRandomGenerator m_random;
    QStringList m_customers;
    QList<Goods> m_goods;
    SaveSettings m_settings;
    QString m_shown;
    int m_saved = 0, m_printed = 0, m_marked = 0, m_changed = 0, m_deleted = 0, m_taken = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool mixed = args.size() == 5 && args[1] == QLatin1String("--mixed");
    if (!mixed && args.size() != 4)
        return 2;
    OpenDatabaseResult opened = open(mixed ? args[2] : args[1]);
    if (!opened.db) {
        QTextStream(stderr) << opened.error << '\n';
        return 3;
    }
    const int code = mixed ? MixedWork(*opened.db, args[3].toUInt()).run(args[4].toInt())
                           : oneCustomer(*opened.db, args[2], args[3].toInt());
    closeDatabase(opened.db);
    return code;
}
