// Saves notes for one customer as fast as it can, as a second workstation would:
//   trfp_save_worker DATABASE CUSTOMER COUNT
// Prints the numbers it stored; exits non-zero when a save fails for any reason but a taken
// number (which it retries with the fresh number, as the user would).
#include <QCoreApplication>
#include <QTextStream>

#include "data/db.h"
#include "data/open_database.h"
#include "delivery/save_note.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    OpenDatabaseResult opened = openDatabase(args[1], QStringLiteral("worker"));
    if (!opened.db)
        return 3;
    Db& db = *opened.db;
    const QString customer = args[2];
    const int count = args[3].toInt();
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
    closeDatabase(opened.db);
    return 0;
}
