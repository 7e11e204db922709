// A barcode scanned into a customer's working list (QuickEntry of a code that names one product:
// the line is added or its quantity raised, recomputed and written back), on catalogues of 1,000
// and 100,000 products, the customer with 2,000 remembered prices. The scan must not cost more
// with the larger catalogue: BM_ScanRatio's "vs_1000" stays under 2. Most of a scan is the
// synchronous write of the list, whose time swings with the disk by a factor of ten from one
// minute to the next; so BM_ScanRatio scans the two firms in turn and compares the medians.
//
// For comparison: the same scan answered by the query over the catalogue instead of the index
// (like '%code%' reads every product), and the scan that first copies the whole catalogue into a
// chooser table and applies the customer's prices one statement each.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "data/db.h"
#include "data/open_database.h"
#include "delivery/product_finder.h"
#include "delivery/product_picking.h"
#include "delivery/working_list_model.h"
#include "support/bench_main.h"
#include "support/synthetic_firm.h"

namespace {

constexpr int kRememberedPrices = 2000;
constexpr int kScanCodes = 50;

struct Firm {
    QTemporaryDir dir;
    OpenDatabaseResult opened;
    QString customer;
    qint64 psid = 0;
    QStringList codes; // codes that name exactly one product
    std::unique_ptr<WorkingListModel> list;
    std::unique_ptr<ProductFinder> finder;

    explicit Firm(int products) {
        opened = openDatabase(QDir(dir.path()).filePath(QStringLiteral("trfp.db")),
                              QStringLiteral("bench_scan_%1").arg(products));
        if (!opened.db)
            qFatal("%s", qPrintable(opened.error));
        FirmScale scale;
        scale.customers = 200;
        scale.products = products;
        scale.materials = 500;
        scale.notes = 500;
        generateSyntheticFirm(db(), scale, 20261212);
        const Row c =
            db().first(QStringLiteral("SELECT psid, 客户名称, 客户编号 FROM cust WHERE fatherid <> 0"
                                      " AND 客户编号 IS NOT NULL ORDER BY psid LIMIT 1"));
        customer = c.text(QStringLiteral("客户名称"));
        psid = c.integer(QStringLiteral("psid"));
        db().exec(QStringLiteral("DELETE FROM cust_sp WHERE 客户名称 = :c"),
                  {{QStringLiteral("c"), customer}});
        db().exec(QStringLiteral("DELETE FROM khdj WHERE 客户名称 = :c"), {{QStringLiteral("c"), customer}});

        // 2,000 remembered prices, a code more than once where the catalogue is smaller.
        QRandomGenerator rng(products);
        const QList<Row> all = db().rows(QStringLiteral("SELECT 商品编号, 售价 FROM cp ORDER BY 编号"));
        db().transaction([&] {
            for (int i = 0; i < kRememberedPrices; ++i) {
                const Row& p = all.at(rng.bounded(int(all.size())));
                db().exec(
                    QStringLiteral(
                        "INSERT INTO khdj (商品编号, 客户编号, 客户名称, 客户价格) VALUES (:p, :k, :c, :v)"),
                    {{QStringLiteral("p"), p.text(QStringLiteral("商品编号"))},
                     {QStringLiteral("k"), c.text(QStringLiteral("客户编号"))},
                     {QStringLiteral("c"), customer},
                     {QStringLiteral("v"), p.num(QStringLiteral("售价")) * 0.9}});
            }
        });
        while (codes.size() < kScanCodes) {
            const QString code = all.at(rng.bounded(int(all.size()))).text(QStringLiteral("商品编号"));
            const QString like = QStringLiteral("%") + code + QStringLiteral("%");
            const int matches =
                db().scalar(QStringLiteral("SELECT COUNT(*) FROM cp WHERE 商品编号 LIKE :a OR 名称 LIKE :b"
                                           " OR 拼音码 LIKE :c OR 五笔码 LIKE :d"),
                            {{QStringLiteral("a"), like},
                             {QStringLiteral("b"), like},
                             {QStringLiteral("c"), like},
                             {QStringLiteral("d"), like}})
                    .toInt();
            if (matches == 1 && !codes.contains(code))
                codes << code;
        }
        list = std::make_unique<WorkingListModel>(db());
        list->setCustomer(customer, psid);
        finder = std::make_unique<ProductFinder>(db());
    }
    ~Firm() {
        finder.reset();
        list.reset();
        closeDatabase(opened.db);
    }
    Db& db() { return *opened.db; }
};

Firm& firm(int products) {
    static std::map<int, std::unique_ptr<Firm>> firms;
    auto& f = firms[products];
    if (!f)
        f = std::make_unique<Firm>(products);
    return *f;
}

double g_ratio = 0;

// The scan as the chooser table was once rebuilt for it: the catalogue copied, then one
// statement per remembered price, then the search.
void copyingScan(Firm& f, const QString& code) {
    Db& db = f.db();
    db.exec(QStringLiteral(
        "CREATE TEMP TABLE IF NOT EXISTS scan_copy (商品编号 TEXT, 名称 TEXT, 规格型号 TEXT, 单位 TEXT,"
        " 售价 REAL, 拼音码 TEXT, 五笔码 TEXT, 备注 TEXT, 单位数量 REAL, 客户名称 TEXT)"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS temp.scan_copy_code ON scan_copy (商品编号)"));
    db.transaction([&] {
        db.exec(QStringLiteral("DELETE FROM scan_copy"));
        db.exec(QStringLiteral(
            "INSERT INTO scan_copy (商品编号, 名称, 规格型号, 单位, 售价, 拼音码, 五笔码, 备注, 单位数量)"
            " SELECT 商品编号, 名称, 规格型号, 单位, 售价, 拼音码, 五笔码, 备注, 单位数量 FROM cp"));
        for (const Row& r : db.rows(QStringLiteral("SELECT * FROM khdj WHERE 客户名称 = :c"),
                                    {{QStringLiteral("c"), f.customer}}))
            db.exec(QStringLiteral("UPDATE scan_copy SET 售价 = :v, 客户名称 = :c WHERE 商品编号 = :p"),
                    {{QStringLiteral("v"), r.value(QStringLiteral("客户价格"))},
                     {QStringLiteral("c"), r.value(QStringLiteral("客户名称"))},
                     {QStringLiteral("p"), r.value(QStringLiteral("商品编号"))}});
    });
    const QString like = QStringLiteral("%") + code + QStringLiteral("%");
    benchmark::DoNotOptimize(
        db.rows(QStringLiteral("SELECT * FROM scan_copy WHERE 商品编号 LIKE :a OR 名称 LIKE :b"
                               " OR 拼音码 LIKE :c OR 五笔码 LIKE :d"),
                {{QStringLiteral("a"), like},
                 {QStringLiteral("b"), like},
                 {QStringLiteral("c"), like},
                 {QStringLiteral("d"), like}}));
}

enum class Way { Index, Query, Copy };

// One scan; its time in seconds, or a negative number when the code did not name one product.
double scan(Firm& f, int i, Way way) {
    const QString& code = f.codes.at(i % kScanCodes);
    ProductFinder* finder = way == Way::Index ? f.finder.get() : nullptr;
    const auto start = std::chrono::steady_clock::now();
    if (way == Way::Copy)
        copyingScan(f, code);
    const QuickEntryResult r = QuickEntry(f.db(), *f.list, code, finder);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r.outcome == QuickEntryOutcome::OneMatch ? seconds : -1;
}

void run(benchmark::State& state, Way way) {
    const int products = static_cast<int>(state.range(0));
    Firm& f = firm(products);
    scan(f, 0, way); // the first scan reads the catalogue into the index
    int i = 0;
    double total = 0;
    for (auto _ : state) {
        const double seconds = scan(f, i++, way);
        if (seconds < 0) {
            state.SkipWithError("the scanned code does not name one product");
            return;
        }
        total += seconds;
    }
    state.counters["ms"] = total / double(state.iterations()) * 1000.0;
    state.counters["products"] = products;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The two catalogue sizes scanned in turn, so that both meet the same disk.
void BM_ScanRatio(benchmark::State& state) {
    Firm& small = firm(1000);
    Firm& large = firm(100000);
    scan(small, 0, Way::Index);
    scan(large, 0, Way::Index);
    std::vector<double> smallTimes, largeTimes;
    int i = 0;
    for (auto _ : state) {
        const double a = scan(small, i, Way::Index);
        const double b = scan(large, i, Way::Index);
        ++i;
        if (a < 0 || b < 0) {
            state.SkipWithError("the scanned code does not name one product");
            return;
        }
        smallTimes.push_back(a);
        largeTimes.push_back(b);
    }
    const double ms1000 = median(smallTimes) * 1000.0, ms100000 = median(largeTimes) * 1000.0;
    state.counters["ms_1000"] = ms1000;
    state.counters["ms_100000"] = ms100000;
    g_ratio = ms1000 > 0 ? ms100000 / ms1000 : 0;
    state.counters["vs_1000"] = g_ratio;
}
BENCHMARK(BM_ScanRatio)->Unit(benchmark::kMillisecond);

void BM_Scan(benchmark::State& state) {
    run(state, Way::Index);
}
BENCHMARK(BM_Scan)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ScanByQuery(benchmark::State& state) {
    run(state, Way::Query);
}
BENCHMARK(BM_ScanByQuery)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Reading the catalogue into the index: the first scan of a run, or one after another workstation
// wrote and then was quiet.
void BM_ReadIndex(benchmark::State& state) {
    Firm& f = firm(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto finder = std::make_unique<ProductFinder>(f.db());
        state.ResumeTiming();
        benchmark::DoNotOptimize(finder->find(f.codes.first(), 2));
        state.PauseTiming();
        finder.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadIndex)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ScanCopyingTheCatalogue(benchmark::State& state) {
    run(state, Way::Copy);
}
BENCHMARK(BM_ScanCopyingTheCatalogue)->Arg(1000)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        if (g_ratio > 0)
            std::fprintf(stderr,
                         "scan at 100,000 products against 1,000 (medians): %.2f (must stay under 2)\n",
                         g_ratio);
    });
}
