// The customer-accounts window on a firm of about 20,000 customers with 200,000 notes, receipts
// for the paid notes and some more, and audited returns: its opening (the report read, the
// customer list filled, the first lines and the footer painted), the report run again and one
// customer's report, each beside a plain select of the same rows in the same run ("*_PlainSql").
// The report's plan is printed once (on the server with its timings). TRFP_BENCH_ACCOUNTS_SERVER
// runs it all on a server database (TRFP_BENCH_SERVER names the cluster), TRFP_BENCH_NO_JIT
// there without the server's compiling of statements.
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QPixmap>
#include <QSqlQueryModel>
#include <cstdio>

#include "data/app_context.h"
#include "data/db.h"
#include "data/open_database.h"
#include "data/server_migration.h"
#include "documents/customer_accounts.h"
#include "documents/khzk_form.h"
#include "platform/datagrid.h"
#include "support/bench_main.h"
#include "support/bench_server.h"
#include "support/synthetic_firm.h"

namespace {

FirmScale accountsScale() {
    FirmScale s = recordsFirmScale();
    s.customers = 21000; // groups included: about 20,000 customers
    s.linesPerNote = 1;  // the report reads no lines
    return s;
}

// The firm in a data file; with TRFP_BENCH_ACCOUNTS_SERVER set, moved onto a server database
// (bench/support/bench_server.h) and measured there.
struct AccountsFirm {
    TemporaryFirm file;
    std::unique_ptr<Db> server;
    QString serverDatabase;
    std::unique_ptr<AppContext> ctx;
    KhzkForm* form = nullptr;
    AccountsFirm() : file(accountsScale(), 4216) {
        Db& db = file.db();
        db.transaction([&] {
            // A receipt for every paid note and one more for every seventh note; an audited
            // return of two lines for every fortieth.
            db.exec(
                QStringLiteral("INSERT INTO sk (日期, 客户名称, 收款金额, 备注)"
                               " SELECT 日期2, 客户名称, 总金额, 送货单号 FROM shd WHERE 状态 = '已收款'"));
            db.exec(QStringLiteral("INSERT INTO sk (日期, 客户名称, 收款金额)"
                                   " SELECT 日期2, 客户名称, 总金额 / 2 FROM shd WHERE psid % 7 = 0"));
            db.exec(
                QStringLiteral("INSERT INTO thm (单据编号, 客户名称, 状态)"
                               " SELECT 'TH' || 送货单号, 客户名称, '已审核' FROM shd WHERE psid % 40 = 0"));
            for (int i = 0; i < 2; ++i)
                db.exec(QStringLiteral("INSERT INTO thd (单据编号, 商品编号, 数量, 金额)"
                                       " SELECT 单据编号, 'A1', 1, 10 FROM thm"));
        });
        Db* used = &db;
        if (qEnvironmentVariableIsSet("TRFP_BENCH_ACCOUNTS_SERVER")) {
            const ServerAddress a = BenchServer::instance().createDatabase(QStringLiteral("accounts_"));
            serverDatabase = a.database;
            const MigrationResult r = MigrateDataFileToServer(file.folder() + QStringLiteral("/trfp.db"), a);
            if (!r.ok())
                qFatal("%s", qPrintable(r.error));
            server = openBenchServerDatabase(a, QStringLiteral("accounts"));
            server->exec(QStringLiteral("ANALYZE"));
            // TRFP_BENCH_NO_JIT: the same without the server compiling the statements first.
            if (qEnvironmentVariableIsSet("TRFP_BENCH_NO_JIT"))
                server->exec(QStringLiteral("SET jit = off"));
            used = server.get();
        }
        std::fprintf(stderr,
                     "%s: customers %lld, names reported %lld, notes %lld, receipts %lld, returns %lld\n",
                     used->isSqlite() ? "data file" : "server",
                     used->scalar(QStringLiteral("SELECT COUNT(*) FROM cust")).toLongLong(),
                     used->scalar(QStringLiteral("SELECT COUNT(*) FROM szkh")).toLongLong(),
                     used->scalar(QStringLiteral("SELECT COUNT(*) FROM shd")).toLongLong(),
                     used->scalar(QStringLiteral("SELECT COUNT(*) FROM sk")).toLongLong(),
                     used->scalar(QStringLiteral("SELECT COUNT(*) FROM thm")).toLongLong());
        ctx = std::make_unique<AppContext>(*used, file.folder());
        form = new KhzkForm(*ctx);
        form->resize(900, 700);
        form->show();
    }
};

AccountsFirm* g_firm = nullptr;

AccountsFirm& firm() {
    if (!g_firm)
        g_firm = new AccountsFirm;
    return *g_firm;
}

void printPlan(const Statement& q) {
    static bool printed = false;
    if (printed)
        return;
    printed = true;
    Db& db = firm().ctx->db;
    const bool file = db.isSqlite();
    Cursor query = db.cursor(
        {(file ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ANALYZE ")) + q.sql,
         q.params});
    std::fprintf(stderr, "plan of the report:\n");
    while (query.next())
        std::fprintf(stderr, "  %s\n", qPrintable(query.value(file ? 3 : 0).toString()));
}

// Reads every row and column of the statement.
qint64 plainRead(const Statement& q) {
    Cursor query = firm().ctx->db.cursor(q);
    qint64 rows = 0;
    const int columns = query.columns().count();
    while (query.next()) {
        ++rows;
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(query.value(c));
    }
    return rows;
}

// What the user sees: the first rows and the footer, painted.
qint64 windowShows(KhzkForm& form) {
    DataGrid* grid = form.grid();
    benchmark::DoNotOptimize(grid->footerValue(QStringLiteral("qk")));
    const QPixmap shot = form.grab();
    benchmark::DoNotOptimize(shot.cacheKey());
    return grid->rowCount();
}

// Opening the window: the customer list read and filled, the report run and painted.
void BM_Open_Window(benchmark::State& state) {
    KhzkForm& form = *firm().form;
    qint64 rows = 0;
    for (auto _ : state) {
        form.reload();
        rows = windowShows(form);
    }
    state.counters["rows_fetched"] = double(rows);
}
BENCHMARK(BM_Open_Window)->Unit(benchmark::kMillisecond);

// "确定 &T": the report again.
void BM_Report_Window(benchmark::State& state) {
    KhzkForm& form = *firm().form;
    qint64 rows = 0;
    for (auto _ : state) {
        form.runReport();
        rows = windowShows(form);
    }
    state.counters["rows_fetched"] = double(rows);
}
BENCHMARK(BM_Report_Window)->Unit(benchmark::kMillisecond);

// The same rows by plain SQL: every line of the report read.
void BM_Report_PlainSql(benchmark::State& state) {
    const Statement q = accounts::Report(firm().ctx->db.dialect(), QString());
    printPlan(q);
    qint64 rows = 0;
    for (auto _ : state)
        rows = plainRead(q);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_Report_PlainSql)->Unit(benchmark::kMillisecond);

// The customer list and the report's rows by plain SQL: what opening reads.
void BM_Open_PlainSql(benchmark::State& state) {
    Db& db = firm().ctx->db;
    const Statement q = accounts::Report(db.dialect(), QString());
    qint64 rows = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            plainRead({QStringLiteral("SELECT 客户名称 FROM szkh ORDER BY 客户名称"), {}}));
        rows = plainRead(q);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_Open_PlainSql)->Unit(benchmark::kMillisecond);

// One customer typed.
void BM_OneCustomer_Window(benchmark::State& state) {
    KhzkForm& form = *firm().form;
    auto* box = form.findChild<QComboBox*>(QStringLiteral("khedit"));
    const QString name = box->itemText(box->count() / 2);
    box->setEditText(name);
    qint64 rows = 0;
    for (auto _ : state) {
        form.runReport();
        rows = windowShows(form);
    }
    box->setEditText(QString());
    state.counters["rows_fetched"] = double(rows);
}
BENCHMARK(BM_OneCustomer_Window)->Unit(benchmark::kMillisecond);

void BM_OneCustomer_PlainSql(benchmark::State& state) {
    KhzkForm& form = *firm().form;
    auto* box = form.findChild<QComboBox*>(QStringLiteral("khedit"));
    const Statement q = accounts::Report(firm().ctx->db.dialect(), box->itemText(box->count() / 2));
    qint64 rows = 0;
    for (auto _ : state)
        rows = plainRead(q);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_OneCustomer_PlainSql)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        if (!g_firm || !g_firm->server)
            return;
        delete g_firm->form;
        g_firm->ctx.reset();
        closeDatabase(g_firm->server);
        BenchServer::instance().dropDatabase(g_firm->serverDatabase);
        BenchServer::shutdown();
    });
}
