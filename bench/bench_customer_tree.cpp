// The customer tree is rebuilt after login, after the customer window closes and after "移出".
// With 5,000 customers in nested groups it must appear without a visible pause. Each
// measurement is reported beside the plain cost of reading the rows once ("vs_read").
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "data/db.h"
#include "data/open_database.h"
#include "masterdata/customer_tree.h"
#include "masterdata/customer_tree_panel.h"
#include "masterdata/customer_tree_widget.h"
#include "support/bench_main.h"
#include "support/synthetic_firm.h"

namespace {

constexpr int kCustomers = 5000;

Db& firm() {
    static TemporaryFirm* f = [] {
        FirmScale scale;
        scale.customers = kCustomers;
        scale.notes = 0;
        return new TemporaryFirm(scale, 20261212);
    }();
    return f->db();
}

// Baseline: read the three columns of every row with one query, nothing else.
qint64 readRows(Db& db) {
    Cursor q = db.cursor({QStringLiteral("SELECT psid, fatherid, 客户名称 FROM cust"), {}});
    qint64 sum = 0;
    while (q.next())
        sum += q.value(0).toLongLong() + q.value(1).toLongLong() + q.value(2).toString().size();
    return sum;
}

double secondsPerRun(const std::function<void()>& run, int runs) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

// The baseline of this run: BM_ReadRows, which runs first, records its own time; a run that
// filters it out measures it once here.
double g_readSeconds = 0;

double baselineSeconds() {
    if (g_readSeconds <= 0) {
        Db& db = firm();
        readRows(db); // warm the page cache
        g_readSeconds = secondsPerRun([&db] { benchmark::DoNotOptimize(readRows(db)); }, 50);
    }
    return g_readSeconds;
}

// Runs the body under the benchmark's clock and reports its time against the baseline.
double measure(benchmark::State& state, const std::function<void()>& body, bool isBaseline = false) {
    const double baseline = isBaseline ? 0 : baselineSeconds();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perRun = total / double(state.iterations());
    state.counters["nodes"] = kCustomers;
    state.counters["vs_read"] = isBaseline ? 1.0 : perRun / baseline;
    state.counters["ms"] = perRun * 1000.0;
    return perRun;
}

void BM_ReadRows(benchmark::State& state) {
    Db& db = firm();
    g_readSeconds = measure(
        state, [&db] { benchmark::DoNotOptimize(readRows(db)); }, true);
}
BENCHMARK(BM_ReadRows)->Unit(benchmark::kMillisecond);

void BM_BuildTree(benchmark::State& state) {
    Db& db = firm();
    measure(state, [&db] {
        const CustomerTree t = CustomerTree::load(db);
        benchmark::DoNotOptimize(t.deepestFirst());
    });
}
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond);

// What the user waits for: read, build, fill the tree widget, select the first customer.
void BM_RebuildPanel(benchmark::State& state) {
    Db& db = firm();
    CustomerTreePanel panel(db);
    panel.resize(260, 600);
    panel.show();
    QApplication::processEvents();
    measure(state, [&panel] {
        panel.rebuild();
        QApplication::processEvents(); // layout and paint of the shown part
    });
    if (panel.tree()->topLevelItemCount() == 0)
        state.SkipWithError("the tree shows no customers");
}
BENCHMARK(BM_RebuildPanel)->Unit(benchmark::kMillisecond);

// For comparison: one query per node, as a tree filled level by level by its parents would ask.
void BM_QueryPerNode(benchmark::State& state) {
    Db& db = firm();
    measure(state, [&db] {
        std::vector<qint64> pending{0};
        int nodes = 0;
        PreparedStatement q =
            db.prepared(QStringLiteral("SELECT psid, 客户名称 FROM cust WHERE fatherid = ?"));
        while (!pending.empty()) {
            const qint64 father = pending.back();
            pending.pop_back();
            q.execInOrder({father});
            while (q.next()) {
                pending.push_back(q.value(0).toLongLong());
                ++nodes;
            }
        }
        benchmark::DoNotOptimize(nodes);
    });
}
BENCHMARK(BM_QueryPerNode)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
