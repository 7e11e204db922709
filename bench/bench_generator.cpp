// The synthetic firm every other benchmark runs on must be quick to make: a small firm in well
// under a second, the default busy firm (20,000 notes) in seconds.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "data/db.h"
#include "data/open_database.h"
#include "support/bench_main.h"
#include "support/synthetic_firm.h"

namespace {

// Sets one counter per listed table to its row count from a COUNT(*) query, so the output shows
// how many rows the timed generation wrote; each name is double-quoted in the SQL.
void reportRows(benchmark::State& state, Db& db) {
    const char* const tables[] = {"cust", "cp", "sp", "khdj", "cust_sp", "shd", "shdsp", "ZLMC"};
    for (const char* t : tables)
        state.counters[t] =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QString::fromLatin1(t))).toDouble();
}

void generate(benchmark::State& state, const FirmScale& scale) {
    // Gives each iteration its own connection name ("bench_generator_0", "bench_generator_1",
    // ...), since every pass opens a new database.
    int run = 0;
    for (auto _ : state) {
        // Making the temporary folder and opening the schema are left untimed, so only the
        // generation below is measured.
        state.PauseTiming();
        QTemporaryDir dir;
        OpenDatabaseResult opened = openDatabase(QDir(dir.path()).filePath(QStringLiteral("trfp.db")),
                                                 QStringLiteral("bench_generator_%1").arg(run++));
        if (!opened.db) {
            state.SkipWithError(opened.error.toStdString().c_str());
            break;
        }
        state.ResumeTiming();

        // A fixed seed makes every iteration build the same firm, so the timings compare like with
        // like.
        generateSyntheticFirm(*opened.db, scale, 20100103);

        state.PauseTiming();
        reportRows(state, *opened.db);
        // Closed before the temporary folder is removed at the end of the loop body.
        closeDatabase(opened.db);
        state.ResumeTiming();
    }
}

void BM_GenerateSmallFirm(benchmark::State& state) {
    FirmScale scale;
    scale.customers = 500;
    scale.products = 300;
    scale.materials = 100;
    scale.notes = 2000;
    generate(state, scale);
}
BENCHMARK(BM_GenerateSmallFirm)->Unit(benchmark::kMillisecond);

void BM_GenerateDefaultFirm(benchmark::State& state) {
    // The default scale takes seconds, so the benchmark below runs a single iteration.
    generate(state, FirmScale{});
}
BENCHMARK(BM_GenerateDefaultFirm)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
