// The consistency check ("数据检查") on a firm of 200,000 notes with about 2,000,000 lines, beside
// one full read of the tables it checks in the same run: a plain SELECT of the columns the check
// reads, every row fetched. On the data file and on the server; the check should take no more
// than three times the read. The ratios are printed at the end.
//
// The firm is made by the synthetic generator (its debts and stock with their opening entries in
// the ledger, so the check finds nothing) and moved onto the server by the program's migration,
// after which the server gathers its statistics. The server is the cluster TRFP_BENCH_SERVER
// names or one started for the run (bench/support/bench_server.h); TRFP_BENCH_NOTES changes the
// number of notes.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <cstdio>
#include <memory>

#include "admin/consistency.h"
#include "data/db.h"
#include "data/open_database.h"
#include "data/server_migration.h"
#include "support/bench_main.h"
#include "support/bench_server.h"
#include "support/synthetic_firm.h"

namespace {

struct Firm {
    std::unique_ptr<TemporaryFirm> file;
    QString migrated;
    std::unique_ptr<Db> server;

    Firm() {
        QElapsedTimer clock;
        clock.start();
        file = std::make_unique<TemporaryFirm>(recordsFirmScale(), 4202);
        std::fprintf(stderr, "data file: %lld notes, %lld lines, %lld ledger entries, made in %.1f s\n",
                     file->db().scalar(QStringLiteral("SELECT COUNT(*) FROM shd")).toLongLong(),
                     file->db().scalar(QStringLiteral("SELECT COUNT(*) FROM shdsp")).toLongLong(),
                     file->db().scalar(QStringLiteral("SELECT COUNT(*) FROM trfp_ledger")).toLongLong(),
                     clock.nsecsElapsed() / 1e9);
    }
    ~Firm() {
        closeDatabase(server);
        if (!migrated.isEmpty())
            BenchServer::instance().dropDatabase(migrated);
    }

    Db& db(bool onServer) {
        if (!onServer)
            return file->db();
        if (!server) {
            const ServerAddress a = BenchServer::instance().createDatabase(QStringLiteral("check_"));
            migrated = a.database;
            QElapsedTimer clock;
            clock.start();
            const MigrationResult r = MigrateDataFileToServer(file->folder() + QStringLiteral("/trfp.db"), a);
            if (!r.ok())
                qFatal("%s", qPrintable(r.error));
            std::fprintf(stderr, "moved to the server in %.1f s\n", clock.nsecsElapsed() / 1e9);
            server = openBenchServerDatabase(a, QStringLiteral("check"));
            server->exec(QStringLiteral("ANALYZE"));
        }
        return *server;
    }
};

Firm* g_firm = nullptr;

Firm& firm() {
    if (!g_firm)
        g_firm = new Firm;
    return *g_firm;
}

// The columns the check reads, table by table.
const char* const kReads[] = {
    "SELECT psid, 送货单号, 总金额 FROM shd",
    "SELECT 送货单号, 金额 FROM shdsp",
    "SELECT 单据编号 FROM thm",
    "SELECT 单据编号 FROM thd",
    "SELECT 订单号 FROM xdm",
    "SELECT 订单号 FROM xdd",
    "SELECT 单据编号 FROM cim",
    "SELECT 单据编号 FROM cid",
    "SELECT 订单号 FROM cginm",
    "SELECT 订单号 FROM cgind",
    "SELECT idn FROM pfm",
    "SELECT idn FROM pfd",
    "SELECT 客户名称, 上欠金额 FROM cust",
    "SELECT 商品编号, 库存 FROM cp",
    "SELECT 商品编号, 库存 FROM sp",
    "SELECT 表, 键, 变动 FROM trfp_ledger",
    "SELECT 送货单号, 送货单日期 FROM djno",
    "SELECT 月天格式, 自定格式, 是否生成单号 FROM 销货单位",
};

qint64 readCheckedTables(Db& db) {
    qint64 rows = 0;
    for (const char* sql : kReads) {
        Cursor query = db.cursor({QString::fromUtf8(sql), {}});
        const int columns = query.columns().count();
        while (query.next()) {
            ++rows;
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(query.value(c));
        }
    }
    return rows;
}

// Milliseconds per run, for the ratios printed at the end: [0 file, 1 server][0 check, 1 read].
double g_ms[2][2] = {};

void BM_Check(benchmark::State& state) {
    const bool onServer = state.range(0) != 0;
    Db& db = firm().db(onServer);
    ConsistencyReport report;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state)
        report = CheckConsistency(db);
    g_ms[onServer][0] = clock.nsecsElapsed() / 1e6 / double(state.iterations());
    state.SetLabel(onServer ? "server" : "file");
    if (!report.ok())
        state.SkipWithError(report.lines().join(QLatin1Char('\n')).left(2000).toStdString().c_str());
}

void BM_ReadCheckedTables(benchmark::State& state) {
    const bool onServer = state.range(0) != 0;
    Db& db = firm().db(onServer);
    qint64 rows = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state)
        rows = readCheckedTables(db);
    g_ms[onServer][1] = clock.nsecsElapsed() / 1e6 / double(state.iterations());
    state.SetLabel(onServer ? "server" : "file");
    state.counters["rows"] = double(rows);
}

// The read first, so that the file is in the page cache for both.
BENCHMARK(BM_ReadCheckedTables)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Check)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadCheckedTables)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Check)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        for (int s = 0; s < 2; ++s)
            if (g_ms[s][0] > 0 && g_ms[s][1] > 0)
                std::fprintf(stderr, "%s: check %.0f ms, full read of its tables %.0f ms, check/read %.2f\n",
                             s ? "server" : "file", g_ms[s][0], g_ms[s][1], g_ms[s][0] / g_ms[s][1]);
        delete g_firm;
        g_firm = nullptr;
        BenchServer::shutdown();
    });
}
