// Saving a note of 50 lines, against the same 50 rows inserted by plain SQL in the same run:
// the save carries numbering, prices, the debt and the list within one transaction.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "data/db.h"
#include "data/open_database.h"
#include "delivery/save_note.h"
#include "support/bench_main.h"
#include "support/synthetic_firm.h"

namespace {

// Holds one temporary database filled with a synthetic firm, plus the customer whose working list
// both benchmarks fill and save; the customer is the first row of cust with a nonzero fatherid by
// psid.
struct Firm {
    QTemporaryDir dir;
    OpenDatabaseResult opened;
    QString customer;
    Firm() {
        opened =
            openDatabase(QDir(dir.path()).filePath(QStringLiteral("trfp.db")), QStringLiteral("bench_save"));
        FirmScale scale;
        scale.customers = 2000;
        scale.products = 5000;
        scale.notes = 5000;
        generateSyntheticFirm(*opened.db, scale, 7);
        customer = opened.db
                       ->scalar(QStringLiteral(
                           "SELECT 客户名称 FROM cust WHERE fatherid <> 0 ORDER BY psid LIMIT 1"))
                       .toString();
    }
    ~Firm() { closeDatabase(opened.db); }
    Db& db() { return *opened.db; }

    // A working list of 50 lines with quantities.
    void fillList() {
        // Both the clearing and the 50 inserts run in one transaction, so each refill leaves
        // exactly the rows from products 编号 1 to 50. Each row gets quantity 2 and amount 2 × 售价,
        // so a price of 3.5 gives 7.
        db().transaction([&] {
            db().exec(QStringLiteral("DELETE FROM cust_sp WHERE 客户名称 = :c"),
                      {{QStringLiteral("c"), customer}});
            for (int i = 0; i < 50; ++i)
                db().exec(
                    QStringLiteral("INSERT INTO cust_sp (客户名称, 商品编号, 名称, 数量, 售价, 金额)"
                                   " SELECT :c, 商品编号, 名称, 2, 售价, 2 * 售价 FROM cp WHERE 编号 = :n"),
                    {{QStringLiteral("c"), customer}, {QStringLiteral("n"), i + 1}});
        });
    }
};

// Built on the first call and then shared, so the second benchmark runs on a database that already
// holds the notes the first one wrote.
Firm& firm() {
    static Firm f;
    return f;
}

void BM_PlainInsertOf50Lines(benchmark::State& state) {
    Firm& f = firm();
    // Static across repeated runs of this benchmark, so the numbers P0, P1, … are not reused
    // within a process.
    static int note = 0;
    for (auto _ : state) {
        // Refilling the list is left out of the timing; only the two inserts are measured.
        state.PauseTiming();
        f.fillList();
        const QString number = QStringLiteral("P%1").arg(note++);
        state.ResumeTiming();
        f.db().transaction([&] {
            f.db().exec(QStringLiteral("INSERT INTO shd (送货单号, 客户名称) VALUES (:n, :c)"),
                        {{QStringLiteral("n"), number}, {QStringLiteral("c"), f.customer}});
            f.db().exec(
                QStringLiteral(
                    "INSERT INTO shdsp (送货单号, id, 商品编号, 名称, 数量, 售价, 金额)"
                    " SELECT :n, id, 商品编号, 名称, 数量, 售价, 金额 FROM cust_sp WHERE 客户名称 = :c"),
                {{QStringLiteral("n"), number}, {QStringLiteral("c"), f.customer}});
        });
    }
}
BENCHMARK(BM_PlainInsertOf50Lines)->Unit(benchmark::kMillisecond);

void BM_SaveNoteOf50Lines(benchmark::State& state) {
    Firm& f = firm();
    SaveSettings settings;
    // Only the first number is taken here; after that, each save's r.next.number becomes the
    // number shown for the next save.
    QString shown = GenerateNumber(f.db(), settings.numbering).number;
    for (auto _ : state) {
        state.PauseTiming();
        f.fillList();
        NoteInput in;
        in.shownNumber = shown;
        in.customerName = f.customer;
        in.date = QDate::currentDate();
        in.dateText = in.date.toString(QStringLiteral("yyyy年MM月dd日"));
        state.ResumeTiming();
        const SaveResult r = SaveNote(f.db(), in, settings);
        if (!r.ok()) {
            // After the first failed save the timing loop stops, so no later result is reported.
            state.SkipWithError(r.message.toStdString().c_str());
            break;
        }
        shown = r.next.number;
    }
}
BENCHMARK(BM_SaveNoteOf50Lines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
