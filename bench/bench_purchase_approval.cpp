// Approving a purchase of 500 lines on a firm of 50,000 goods and 50,000 purchases with 500,000
// lines, through the operation the window runs (which writes what is pending, reads the state
// again and books every line), beside the same 500 stock updates by plain SQL in one
// transaction ("_PlainSql"), in the same run. The approval may take at most three times as long.
#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "data/db.h"
#include "data/open_database.h"
#include "purchasing/purchase_documents.h"
#include "support/bench_main.h"

namespace {

constexpr int kGoods = 50000;
constexpr int kPurchases = 50000;
constexpr int kLinesEach = 10;
constexpr int kApprovedLines = 500;
// Purchases are numbered 000001 to 050000, so 900000 cannot collide with them and names the one
// document the benchmarks approve.
const QString kDocument = QStringLiteral("900000");

// Six zero-padded digits cover 0 to 49999: i = 42 gives "G000042", the same code the purchase
// lines use to find the goods.
QString goodsCode(int i) {
    return QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0'));
}

struct PurchaseFirm {
    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<purchasing::PurchaseLinesModel> lines;
    purchasing::PurchaseHeader header;

    PurchaseFirm() {
        OpenDatabaseResult opened =
            openDatabase(dir.filePath(QStringLiteral("trfp.db")), QStringLiteral("bench"));
        if (!opened.db)
            qFatal("%s", qPrintable(opened.error));
        db = std::move(opened.db);
        // A fixed seed makes every run pick the same goods for the lines, so runs stay comparable.
        QRandomGenerator random(18);
        db->transaction([&] {
            PreparedStatement goods = db->prepared(
                QStringLiteral("INSERT INTO cp (商品编号, 名称, 库存, 进价, 售价) VALUES (?, ?, ?, ?, ?)"));
            for (int i = 0; i < kGoods; ++i)
                goods.execInOrder({goodsCode(i), QStringLiteral("商品%1").arg(i),
                                   i % 7 == 0 ? QVariant() : QVariant(100), 1.5, 2.5});
            PreparedStatement head = db->prepared(QStringLiteral(
                "INSERT INTO cim (单据编号, 状态, 供应商名称, 订单金额) VALUES (?, ?, '华南五金', 0)"));
            PreparedStatement line =
                db->prepared(QStringLiteral("INSERT INTO cid (单据编号, 商品编号, 产品名称, 数量, 单价, "
                                            "金额) VALUES (?, ?, ?, ?, ?, ?)"));
            for (int p = 1; p <= kPurchases; ++p) {
                const QString no = QStringLiteral("%1").arg(p, 6, 10, QLatin1Char('0'));
                // The other purchases go in already approved, while the benchmarked document gets
                // an empty state, so it is the one pending purchase.
                head.execInOrder({no, purchasing::kApproved});
                for (int l = 0; l < kLinesEach; ++l) {
                    const int g = int(random.bounded(kGoods));
                    line.execInOrder({no, goodsCode(g), QStringLiteral("商品%1").arg(g), 2.0, 1.5, 3.0});
                }
            }
            head.execInOrder({kDocument, QString()});
            for (int l = 0; l < kApprovedLines; ++l) {
                // Goods are drawn with repetition, so several of the 500 lines may book the same
                // goods.
                const int g = int(random.bounded(kGoods));
                line.execInOrder({kDocument, goodsCode(g), QStringLiteral("商品%1").arg(g), 3.0, 1.25, 3.75});
            }
        });
        std::fprintf(stderr, "goods %lld, purchases %lld, lines %lld\n",
                     db->scalar(QStringLiteral("SELECT COUNT(*) FROM cp")).toLongLong(),
                     db->scalar(QStringLiteral("SELECT COUNT(*) FROM cim")).toLongLong(),
                     db->scalar(QStringLiteral("SELECT COUNT(*) FROM cid")).toLongLong());
        // The header and the lines model are loaded once here, so the timed approval starts from
        // what the window would already hold.
        const QVariant key = db->scalar(QStringLiteral("SELECT rid FROM cim WHERE 单据编号 = :n"),
                                        {{QStringLiteral("n"), kDocument}});
        header = purchasing::LoadHeader(*db, GoodsPurchase(), key);
        lines = std::make_unique<purchasing::PurchaseLinesModel>(*db, GoodsPurchase());
        lines->showDocument(kDocument);
    }

    // Only the state goes back to pending, in both the table and the cached header. Stock and
    // purchase price keep the previous iteration's bookings, so stock grows from run to run.
    void unapprove() {
        db->exec(QStringLiteral("UPDATE cim SET 状态 = '' WHERE 单据编号 = :n"),
                 {{QStringLiteral("n"), kDocument}});
        header.values.insert(QStringLiteral("状态"), QString());
    }
};

PurchaseFirm& firm() {
    // The firm is built on first use and never freed. Both benchmarks share the one database, and
    // building it happens before either timing loop.
    static PurchaseFirm* f = new PurchaseFirm;
    return *f;
}

void BM_ApprovePurchase(benchmark::State& state) {
    PurchaseFirm& f = firm();
    for (auto _ : state) {
        // The reset runs with the clock paused, so only the approval itself is timed.
        state.PauseTiming();
        f.unapprove();
        state.ResumeTiming();
        const purchasing::Outcome out = ApproveDocument(*f.db, GoodsPurchase(), f.header, *f.lines);
        // A refused approval ends the benchmark with its message rather than timing a run that
        // booked nothing.
        if (!out.done)
            state.SkipWithError(qPrintable(out.message));
    }
    state.counters["lines"] = kApprovedLines;
}
BENCHMARK(BM_ApprovePurchase)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same stock updates written by hand: the state, then one prepared update a line.
void BM_ApprovePurchase_PlainSql(benchmark::State& state) {
    PurchaseFirm& f = firm();
    for (auto _ : state) {
        state.PauseTiming();
        f.unapprove();
        state.ResumeTiming();
        // The state change and all 500 stock updates share one transaction, matching the single
        // commit the approval is compared with.
        f.db->transaction([&] {
            f.db->exec(QStringLiteral("UPDATE cim SET 状态 = '已审核' WHERE 单据编号 = :n"),
                       {{QStringLiteral("n"), kDocument}});
            Cursor lines =
                f.db->cursor({QStringLiteral("SELECT 商品编号, 数量, 单价 FROM cid WHERE 单据编号 = :n"),
                              {{QStringLiteral("n"), kDocument}}});
            PreparedStatement book = f.db->prepared(
                QStringLiteral("UPDATE cp SET 库存 = COALESCE(库存, 0) + ?, 进价 = ? WHERE 商品编号 = ?"));
            while (lines.next())
                book.execInOrder({lines.value(1), lines.value(2), lines.value(0)});
        });
    }
    state.counters["lines"] = kApprovedLines;
}
BENCHMARK(BM_ApprovePurchase_PlainSql)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
