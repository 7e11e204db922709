// The goods window searches on every keystroke of its search box. With 50,000 goods in the
// catalogue the list must follow the typing without a visible pause. Each keystroke is measured
// as the user meets it (query, first screen of rows, paint) and set beside two references read
// in the same run: reading the whole catalogue once ("vs_read"), and the same search read in
// full into memory, as a list that copies every matching row would ("vs_full").
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "data/app_context.h"
#include "data/db.h"
#include "data/open_database.h"
#include "masterdata/goods_catalogue.h"
#include "masterdata/goods_form.h"
#include "masterdata/goods_list_model.h"
#include "platform/datagrid.h"
#include "support/bench_main.h"
#include "support/synthetic_firm.h"

namespace {

constexpr int kGoods = 50000;

struct Firm {
    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<AppContext> ctx;
    QString lateCode; // the barcode of a goods item far down the catalogue
};

Firm& firm() {
    static Firm* f = [] {
        auto* firm = new Firm;
        OpenDatabaseResult r =
            openDatabase(firm->dir.filePath(QStringLiteral("trfp.db")), QStringLiteral("bench"));
        if (!r.db)
            qFatal("%s", qPrintable(r.error));
        firm->db = std::move(r.db);
        FirmScale scale;
        scale.products = kGoods;
        scale.customers = 300;
        scale.notes = 500;
        generateSyntheticFirm(*firm->db, scale, 20261212);
        firm->ctx = std::make_unique<AppContext>(*firm->db, firm->dir.path());
        firm->ctx->settings.load(*firm->db);
        firm->lateCode =
            firm->db->scalar(QStringLiteral("SELECT 商品编号 FROM cp WHERE 编号 = 47000")).toString();
        return firm;
    }();
    return *f;
}

// What the user types, one keystroke after the other.
struct Typing {
    const char* label;
    std::function<QString()> text;
};

const Typing kTypings[] = {
    {"name PPR热水管", [] { return QStringLiteral("PPR热水管"); }}, // many matches
    {"pinyin lsg", [] { return QStringLiteral("lsg"); }},           // many matches
    {"barcode", [] { return firm().lateCode; }},                    // narrows to one row far down
    {"nothing", [] { return QStringLiteral("无此商品zz"); }},       // no match: the whole catalogue scanned
};

QStringList keystrokes(const QString& text) {
    QStringList out;
    for (int i = 1; i <= text.size(); ++i)
        out << text.left(i);
    return out;
}

// Reference 1: every row of the catalogue read once, forward only.
qint64 readCatalogue(Db& db) {
    Cursor q = db.cursor({QStringLiteral("SELECT * FROM cp ORDER BY 编号"), {}});
    qint64 n = 0;
    while (q.next())
        n += q.value(2).toString().size();
    return n;
}

// Reference 2: one keystroke's search with every matching row read into memory.
qint64 fullSearch(Db& db, const QString& text) {
    const Statement s = GoodsListQuery(db.dialect(), text);
    qint64 n = 0;
    for (const Row& r : db.rows(QStringLiteral("SELECT * FROM cp ") + s.sql, s.params))
        n += r.text(QStringLiteral("名称")).size();
    return n;
}

double g_readSeconds = 0;
std::map<int, double> g_fullSeconds; // per typing: seconds per keystroke

double secondsPerRun(const std::function<void()>& run, int runs) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

double readSeconds() {
    if (g_readSeconds <= 0) {
        Db& db = firm().db.operator*();
        readCatalogue(db);
        g_readSeconds = secondsPerRun([&db] { benchmark::DoNotOptimize(readCatalogue(db)); }, 10);
    }
    return g_readSeconds;
}

double fullSeconds(int typing) {
    if (!g_fullSeconds.count(typing)) {
        Db& db = *firm().db;
        const QStringList keys = keystrokes(kTypings[typing].text());
        g_fullSeconds[typing] = secondsPerRun(
                                    [&] {
                                        for (const QString& k : keys)
                                            benchmark::DoNotOptimize(fullSearch(db, k));
                                    },
                                    3) /
                                keys.size();
    }
    return g_fullSeconds[typing];
}

// Times the body per keystroke and reports it beside the references.
void report(benchmark::State& state, double perKeystroke, int typing, bool isFull) {
    state.counters["ms_per_key"] = perKeystroke * 1000.0;
    state.counters["vs_read"] = perKeystroke / readSeconds();
    if (!isFull)
        state.counters["vs_full"] = perKeystroke / fullSeconds(typing);
    state.SetLabel(QString::fromUtf8(kTypings[typing].label).toStdString());
}

void BM_ReadCatalogue(benchmark::State& state) {
    Db& db = *firm().db;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(readCatalogue(db));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_readSeconds = total / double(state.iterations());
    state.counters["ms"] = g_readSeconds * 1000.0;
    state.counters["goods"] = kGoods;
}
BENCHMARK(BM_ReadCatalogue)->Unit(benchmark::kMillisecond);

// Reference: each keystroke's search read in full.
void BM_FullSearch(benchmark::State& state) {
    const int typing = int(state.range(0));
    Db& db = *firm().db;
    const QStringList keys = keystrokes(kTypings[typing].text());
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const QString& k : keys)
            benchmark::DoNotOptimize(fullSearch(db, k));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fullSeconds[typing] = total / double(state.iterations()) / keys.size();
    report(state, g_fullSeconds[typing], typing, true);
}
BENCHMARK(BM_FullSearch)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// What the user waits for: the goods window's list after each keystroke, painted.
void BM_WindowSearch(benchmark::State& state) {
    const int typing = int(state.range(0));
    Firm& f = firm();
    GoodsForm form(*f.ctx, GoodsKind::Products);
    form.prepareManagement();
    form.resize(1180, 680);
    form.show();
    QApplication::processEvents();
    const QStringList keys = keystrokes(kTypings[typing].text());
    double total = 0;
    int shownRows = 0;
    for (auto _ : state) {
        form.searchEdit()->clear();
        QApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        for (const QString& k : keys) {
            form.searchEdit()->setText(k); // one textChanged per keystroke, as typing gives
            QApplication::processEvents(); // layout and paint of the shown part
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        shownRows = form.list()->rowCount();
    }
    report(state, total / double(state.iterations()) / keys.size(), typing, false);
    state.counters["rows_read"] = shownRows;
    if (shownRows > 2 * GoodsListModel::kBatch)
        state.SkipWithError("the window read more rows than it shows");
}
BENCHMARK(BM_WindowSearch)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
