// One workstation entering and saving notes as fast as it can, for the benchmark of several
// workstations saving at once:
//   trfp_bench_save_worker DATABASE WORKER WORKERS NOTES LINES
// DATABASE is a data file, or "server:" and the server's connection settings (host=… dbname=…).
// The worker takes every WORKERS-th customer from its WORKER-th on, so workstations share the
// goods and the note counter but not a working list. It opens the database, prints "ready",
// waits for a line on its input, then for each note writes a working list of LINES goods (one
// transaction, as the grid writes it back) and saves it; it prints "saved N locked M" at the end.
// A taken number is retried with the fresh number, as the user would; so is a save refused
// because another workstation held the data file past the wait ("database is locked"), which is
// counted (M): the user would have seen that message. Any other failure ends the worker with a
// non-zero exit.
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "data/db.h"
#include "data/open_database.h"
#include "delivery/save_note.h"

namespace {

struct Goods {
    QString code, name;
    double price = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    const QString where = args[1];
    const int worker = args[2].toInt();
    const int workers = std::max(1, args[3].toInt());
    const int notes = args[4].toInt();
    const int lines = args[5].toInt();
    const QString connection = QStringLiteral("worker%1").arg(worker);
    OpenDatabaseResult opened =
        where.startsWith(QLatin1String("server:"))
            ? openServerDatabase(ServerAddress::fromConnInfo(where.mid(7)), connection)
            : openDatabase(where, connection);
    if (!opened.db) {
        QTextStream(stderr) << opened.error << '\n';
        return 3;
    }
    Db& db = *opened.db;

    QList<QPair<qint64, QString>> customers;
    int n = 0;
    for (const Row& r :
         db.rows(QStringLiteral("SELECT psid, 客户名称 FROM cust WHERE fatherid <> 0 ORDER BY psid")))
        if (n++ % workers == worker)
            customers << qMakePair(r.integer(QStringLiteral("psid")), r.text(QStringLiteral("客户名称")));
    QList<Goods> goods;
    for (const Row& r : db.rows(QStringLiteral("SELECT 商品编号, 名称, 售价 FROM cp ORDER BY 编号")))
        goods << Goods{r.text(QStringLiteral("商品编号")), r.text(QStringLiteral("名称")),
                       r.num(QStringLiteral("售价"))};
    if (customers.isEmpty() || goods.isEmpty())
        return 4;

    std::printf("ready\n");
    std::fflush(stdout);
    char go[16];
    if (!std::fgets(go, sizeof go, stdin))
        return 5;

    SaveSettings settings;
    settings.appendProducts = false;
    int locked = 0;
    auto isLocked = [](const QString& message) { return message.contains(QStringLiteral("locked")); };
    auto nextNumber = [&]() -> QString {
        for (;;) {
            try {
                return GenerateNumber(db, settings.numbering).number;
            } catch (const DbError& e) {
                if (!isLocked(e.message()))
                    throw;
                ++locked;
            }
        }
    };
    QString shown = nextNumber();
    int saved = 0;
    for (int attempts = 0; saved < notes; ++attempts) {
        if (attempts > notes * 20)
            return 6;
        const auto& [psid, customer] = customers[saved % customers.size()];
        try {
            db.transaction([&] {
                db.exec(QStringLiteral("DELETE FROM cust_sp WHERE 客户名称 = :c"),
                        {{QStringLiteral("c"), customer}});
                for (int i = 0; i < lines; ++i) {
                    const Goods& g = goods[(worker * 7919 + saved * lines + i) % goods.size()];
                    const double quantity = 1 + (saved + i) % 20;
                    db.exec(QStringLiteral(
                                "INSERT INTO cust_sp (客户名称, psid, 商品编号, 名称, 数量, 售价, 金额)"
                                " VALUES (:c, :p, :g, :n, :q, :s, :a)"),
                            {{QStringLiteral("c"), customer},
                             {QStringLiteral("p"), psid},
                             {QStringLiteral("g"), g.code},
                             {QStringLiteral("n"), g.name},
                             {QStringLiteral("q"), quantity},
                             {QStringLiteral("s"), g.price},
                             {QStringLiteral("a"), quantity * g.price}});
                }
            });
        } catch (const DbError& e) {
            if (!isLocked(e.message()))
                throw;
            ++locked; // another workstation held the file too long; the operator tries again
            continue;
        }
        NoteInput in;
        in.shownNumber = shown;
        in.customerName = customer;
        in.date = QDate::currentDate();
        in.dateText = in.date.toString(QStringLiteral("yyyy年MM月dd日"));
        in.userName = QStringLiteral("Admin");
        const SaveResult r = SaveNote(db, in, settings);
        if (r.outcome == SaveResult::Outcome::Saved) {
            ++saved;
        } else if (r.outcome == SaveResult::Outcome::Failed && isLocked(r.message)) {
            ++locked;
        } else if (r.outcome != SaveResult::Outcome::NumberTaken) {
            QTextStream(stderr) << r.message << '\n';
            return 7;
        }
        shown = r.next.number.isEmpty() ? nextNumber() : r.next.number;
    }
    std::printf("saved %d locked %d\n", saved, locked);
    closeDatabase(opened.db);
    return 0;
}
