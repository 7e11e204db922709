// Importing a goods workbook of 100,000 rows must take seconds, not minutes, and must never hold
// the window thread for long: the file is read on a worker thread while the calling thread keeps
// reporting progress, the statements are prepared once, keys are looked up through the index, and
// the rows are written in one transaction. Each measurement is reported beside the cost of only
// reading the same worksheet ("vs_read"); "max_pause_ms" is the longest stretch the calling
// thread spent between two chances to handle window events.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "data/db.h"
#include "data/open_database.h"
#include "masterdata/workbook_import.h"
#include "platform/sheets.h"
#include "support/bench_main.h"

namespace {

constexpr int kRows = 100000;

// The goods workbook: every column of the import, codes as text, prices and stock as numbers
// written as text, as a spreadsheet program saves them.
struct Workbook {
    QTemporaryDir dir;
    QString path;
};

const Workbook& workbook() {
    static Workbook* w = [] {
        auto* book = new Workbook;
        book->path = QDir(book->dir.path()).filePath(QStringLiteral("产品资料.xlsx"));
        Sheets::Output out;
        out.sheetName = QStringLiteral("产品资料");
        out.header = QStringLiteral(
                         "产品编号,产品名称,规格型号,单位,单位数量,折扣(%),进价,售价,类别,产地,含税单价,库存,"
                         "库存下限,库存上限,拼音码,五笔码,其它1,其它2,其它3,供货单位,生产厂家")
                         .split(QLatin1Char(','));
        const QStringList units{QStringLiteral("个"), QStringLiteral("箱"), QStringLiteral("米"),
                                QStringLiteral("千克")};
        for (int i = 0; i < kRows; ++i) {
            const double price = 1.0 + (i % 997) * 0.37;
            out.rows.append(QStringList{QStringLiteral("SP%1").arg(i + 1, 6, 10, QLatin1Char('0')),
                                        QStringLiteral("产品%1号").arg(i + 1),
                                        QStringLiteral("M%1×%2").arg(i % 24 + 3).arg(i % 90 + 10),
                                        units.at(i % units.size()),
                                        QString::number(i % 12 + 1),
                                        QStringLiteral("100"),
                                        QString::number(price * 0.7, 'f', 2),
                                        QString::number(price, 'f', 2),
                                        QStringLiteral("类别%1").arg(i % 40),
                                        QStringLiteral("深圳"),
                                        QString::number(price * 1.13, 'f', 2),
                                        QString::number(i % 500),
                                        QStringLiteral("10"),
                                        QStringLiteral("1000"),
                                        QStringLiteral("cp%1").arg(i + 1),
                                        QString(),
                                        QString(),
                                        QString(),
                                        QString(),
                                        QStringLiteral("华强供应"),
                                        QStringLiteral("华强厂")});
        }
        const QString error = Sheets::write(book->path, Sheets::Format::Xlsx, out);
        if (!error.isEmpty())
            qFatal("%s", qPrintable(error));
        return book;
    }();
    return *w;
}

// A fresh database made by the real schema code.
struct FreshDb {
    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    FreshDb() {
        static int serial = 0;
        OpenDatabaseResult r = openDatabase(QDir(dir.path()).filePath(QStringLiteral("trfp.db")),
                                            QStringLiteral("bench_import_%1").arg(++serial));
        if (!r.db)
            qFatal("%s", qPrintable(r.error));
        db = std::move(r.db);
    }
    ~FreshDb() { closeDatabase(db); }
};

double g_readSeconds = 0;

double readOnce() {
    const auto start = std::chrono::steady_clock::now();
    const Sheets::ReadResult r = Sheets::readSheet(workbook().path, QStringLiteral("产品资料"));
    if (!r.ok || r.table.rows.size() != kRows)
        qFatal("the workbook does not read: %s", qPrintable(r.error));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double baselineSeconds() {
    if (g_readSeconds <= 0) {
        readOnce(); // warm the page cache
        double total = 0;
        for (int i = 0; i < 5; ++i)
            total += readOnce();
        g_readSeconds = total / 5;
    }
    return g_readSeconds;
}

void report(benchmark::State& state, double perRun, bool isBaseline = false) {
    state.counters["rows"] = kRows;
    state.counters["ms"] = perRun * 1000.0;
    state.counters["vs_read"] = isBaseline ? 1.0 : perRun / baselineSeconds();
}

// Baseline: read the worksheet into a table, nothing else.
void BM_ReadSheet(benchmark::State& state) {
    workbook();
    double total = 0;
    for (auto _ : state)
        total += readOnce();
    g_readSeconds = total / double(state.iterations());
    report(state, g_readSeconds, true);
}
BENCHMARK(BM_ReadSheet)->Unit(benchmark::kMillisecond);

// Measures the longest gap between two progress calls, counting from the start to the first
// call and from the last call to the end: the window thread handles events only in those calls.
class PauseMeter {
public:
    using Clock = std::chrono::steady_clock;
    void start() { m_last = Clock::now(); }
    bool tick() {
        const auto now = Clock::now();
        m_max = std::max(m_max, std::chrono::duration<double>(now - m_last).count());
        m_last = now;
        return true;
    }
    double maxSeconds() const { return m_max; }

private:
    Clock::time_point m_last;
    double m_max = 0;
};

// The import the user runs: read, look every code up, write every row.
void BM_ImportIntoEmptyCatalogue(benchmark::State& state) {
    workbook();
    double total = 0;
    double maxPause = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<FreshDb>();
        state.ResumeTiming();
        PauseMeter pauses;
        const auto start = std::chrono::steady_clock::now();
        pauses.start();
        const ImportResult r =
            ImportWorkbook(*fresh->db, workbook().path, GoodsImportSpec(QStringLiteral("cp")),
                           [&pauses](ImportStage, qint64, qint64) { return pauses.tick(); });
        pauses.tick();
        maxPause = std::max(maxPause, pauses.maxSeconds());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!r.ok || r.added != kRows) {
            state.SkipWithError(qPrintable(QStringLiteral("import failed: ") + r.detail));
            break;
        }
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    report(state, total / double(qMax<qint64>(state.iterations(), 1)));
    state.counters["max_pause_ms"] = maxPause * 1000.0;
}
BENCHMARK(BM_ImportIntoEmptyCatalogue)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same workbook a second time: every row is looked up and skipped.
void BM_ImportAgainSkipsEveryRow(benchmark::State& state) {
    FreshDb fresh;
    ImportWorkbook(*fresh.db, workbook().path, GoodsImportSpec(QStringLiteral("cp")));
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const ImportResult r =
            ImportWorkbook(*fresh.db, workbook().path, GoodsImportSpec(QStringLiteral("cp")));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!r.ok || r.skipped != kRows) {
            state.SkipWithError("the second import did not skip every row");
            break;
        }
    }
    report(state, total / double(qMax<qint64>(state.iterations(), 1)));
}
BENCHMARK(BM_ImportAgainSkipsEveryRow)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
