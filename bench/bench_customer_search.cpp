// The customer window searches on every keystroke of its search box. With 20,000 customers each
// keystroke must refill the list without a pause the user notices. Each measurement is reported
// per keystroke beside the plain cost of reading every customer row once ("vs_read").
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

#include "data/app_context.h"
#include "data/db.h"
#include "data/open_database.h"
#include "masterdata/cust_form.h"
#include "masterdata/customer_list.h"
#include "platform/datagrid.h"
#include "support/bench_main.h"
#include "support/synthetic_firm.h"

namespace {

constexpr int kCustomers = 20000;

Db& firm() {
    static TemporaryFirm* f = [] {
        FirmScale scale;
        scale.customers = kCustomers;
        scale.products = 200;
        scale.materials = 20;
        scale.notes = 100;
        return new TemporaryFirm(scale, 20261212);
    }();
    return f->db();
}

// What the user types, one entry per change of the search box (Chinese arrives a word at a time
// from the input method).
const QStringList& typed(int which) {
    static const QList<QStringList> sequences = {
        {QStringLiteral("K"), QStringLiteral("KH"), QStringLiteral("KH1"), QStringLiteral("KH12"),
         QStringLiteral("KH123")},                            // a code
        {QStringLiteral("顺德"), QStringLiteral("顺德明辉")}, // a name
        {QStringLiteral("1"), QStringLiteral("13"), QStringLiteral("139"),
         QStringLiteral("1390")},                                           // a mobile
        {QStringLiteral("x"), QStringLiteral("xy"), QStringLiteral("xyz")}, // nothing found
    };
    return sequences.at(which);
}

const char* sequenceName(int which) {
    static const char* names[] = {"code", "name", "mobile", "miss"};
    return names[which];
}

// Baseline: every column of every customer row read once, nothing else.
qint64 readRows(Db& db) {
    Cursor q = db.cursor({QStringLiteral("SELECT * FROM cust"), {}});
    qint64 sum = 0;
    while (q.next()) {
        const int columns = q.record().count();
        for (int c = 0; c < columns; ++c)
            sum += q.value(c).toString().size();
    }
    return sum;
}

double g_readSeconds = 0;

double baselineSeconds() {
    if (g_readSeconds <= 0) {
        Db& db = firm();
        readRows(db);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i)
            benchmark::DoNotOptimize(readRows(db));
        g_readSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 20;
    }
    return g_readSeconds;
}

// Runs body under the benchmark's clock; counts keystrokes of work per run and reports the time
// of one against the baseline.
double measure(benchmark::State& state, int perRun, const std::function<void()>& body,
               bool isBaseline = false) {
    const double baseline = isBaseline ? 0 : baselineSeconds();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perStep = total / double(state.iterations()) / perRun;
    state.counters["customers"] = kCustomers;
    state.counters["ms"] = perStep * 1000.0;
    state.counters["vs_read"] = isBaseline ? 1.0 : perStep / baseline;
    return perStep;
}

void BM_ReadRows(benchmark::State& state) {
    Db& db = firm();
    g_readSeconds = measure(
        state, 1, [&db] { benchmark::DoNotOptimize(readRows(db)); }, true);
}
BENCHMARK(BM_ReadRows)->Unit(benchmark::kMillisecond);

// The list model alone: the bound statement run and the first rows fetched, per keystroke.
void BM_SearchModel(benchmark::State& state) {
    Db& db = firm();
    const QStringList& steps = typed(int(state.range(0)));
    state.SetLabel(sequenceName(int(state.range(0))));
    CustomerListModel model(db);
    model.search(QString());
    measure(state, int(steps.size()), [&] {
        for (const QString& text : steps) {
            model.search(text);
            benchmark::DoNotOptimize(model.rowCount());
        }
        model.search(QString());
    });
}
BENCHMARK(BM_SearchModel)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// What the user waits for: the text typed into khloc, the list refilled and the grid painted.
void BM_SearchWindow(benchmark::State& state) {
    Db& db = firm();
    const QStringList& steps = typed(int(state.range(0)));
    state.SetLabel(sequenceName(int(state.range(0))));
    AppContext ctx(db, QString());
    CustForm form(ctx);
    form.resize(1280, 720);
    form.show();
    QApplication::processEvents();
    auto* khloc = form.findChild<QLineEdit*>(QStringLiteral("khloc"));
    measure(state, int(steps.size()), [&] {
        for (const QString& text : steps) {
            khloc->setText(text);
            QApplication::processEvents();
        }
        khloc->clear();
        QApplication::processEvents();
    });
    if (form.grid()->rowCount() == 0)
        state.SkipWithError("the window lists no customers");
}
BENCHMARK(BM_SearchWindow)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// For comparison: the same search with every matching row read, as a list that loads all at once
// would do.
void BM_SearchReadAll(benchmark::State& state) {
    Db& db = firm();
    const QStringList& steps = typed(int(state.range(0)));
    state.SetLabel(sequenceName(int(state.range(0))));
    measure(state, int(steps.size()), [&] {
        for (const QString& text : steps) {
            const Statement s = CustomerListStatement(db.dialect(), text);
            benchmark::DoNotOptimize(db.rows(s.sql, s.params).size());
        }
    });
}
BENCHMARK(BM_SearchReadAll)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Saving one edited row when all 20,000 rows are loaded: the pending changes are taken down
// before the batch (so that a failure can put them back), the row is written in a transaction
// and the list is read again.
void BM_SaveOneEditOfAll(benchmark::State& state) {
    Db& db = firm();
    CustomerListModel model(db);
    model.search(QString());
    const int column = model.fieldIndex(QStringLiteral("备注"));
    const double baseline = baselineSeconds();
    double total = 0;
    int flip = 0;
    for (auto _ : state) {
        model.fetchAllRows();
        model.setData(model.index(model.rowCount() / 2, column), QStringLiteral("备注%1").arg(++flip));
        const auto start = std::chrono::steady_clock::now();
        const QString error = model.writeBack();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!error.isEmpty())
            state.SkipWithError(qPrintable(error));
    }
    const double perRun = total / double(state.iterations());
    state.counters["customers"] = kCustomers;
    state.counters["ms"] = perRun * 1000.0;
    state.counters["vs_read"] = perRun / baseline;
}
BENCHMARK(BM_SaveOneEditOfAll)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
