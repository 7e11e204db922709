// A firm of 200,000 notes with about 2,000,000 lines on the server.
//
// Moving it there: "迁移到服务器" (MigrateDataFileToServer: the file read, the server's tables
// made, every row copied, counted and summed, in one transaction) against the server's own
// pg_dump | pg_restore of the same data from one server database into another.
//
// Searching it: the records page's search for a text in any column of the notes, and for goods
// on their lines, read to the last row, with the trigram indexes against the same statement on
// the same server with those indexes dropped (in a transaction rolled back afterwards), which
// reads every row. Each statement's plan is printed once.
//
// The firm is made in a data file by the synthetic generator and moved onto the server by the
// migration (benchmarked or not); the server then gathers its statistics (ANALYZE). The server
// is the cluster TRFP_BENCH_SERVER names or one started for the run (bench/support/bench_server.h).
// TRFP_BENCH_NOTES changes the number of notes.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>
#include <memory>

#include "data/db.h"
#include "data/open_database.h"
#include "data/server_migration.h"
#include "printing/records_search.h"
#include "support/bench_main.h"
#include "support/bench_server.h"
#include "support/synthetic_firm.h"

namespace {

struct BigFirm {
    std::unique_ptr<TemporaryFirm> file;
    QString migrated; // the server database the last migration made
    std::unique_ptr<Db> server;

    BigFirm() {
        QElapsedTimer clock;
        clock.start();
        file = std::make_unique<TemporaryFirm>(recordsFirmScale(), 4202);
        std::fprintf(stderr, "data file: %lld notes, %lld lines, made in %.1f s\n",
                     file->db().scalar(QStringLiteral("SELECT COUNT(*) FROM shd")).toLongLong(),
                     file->db().scalar(QStringLiteral("SELECT COUNT(*) FROM shdsp")).toLongLong(),
                     clock.nsecsElapsed() / 1e9);
    }
    ~BigFirm() {
        closeDatabase(server);
        if (!migrated.isEmpty())
            BenchServer::instance().dropDatabase(migrated);
    }
    QString filePath() const { return file->folder() + QStringLiteral("/trfp.db"); }

    // Moves the file onto a new server database; returns the seconds it took.
    double migrate() {
        closeDatabase(server);
        if (!migrated.isEmpty())
            BenchServer::instance().dropDatabase(migrated);
        const ServerAddress a = BenchServer::instance().createDatabase(QStringLiteral("firm_"));
        migrated = a.database;
        QElapsedTimer clock;
        clock.start();
        const MigrationResult r = MigrateDataFileToServer(filePath(), a);
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return seconds;
    }

    Db& db() {
        if (migrated.isEmpty())
            migrate();
        if (!server) {
            server =
                openBenchServerDatabase(BenchServer::instance().address(migrated), QStringLiteral("firm"));
            server->exec(QStringLiteral("ANALYZE"));
        }
        return *server;
    }
};

BigFirm* g_firm = nullptr;

BigFirm& firm() {
    if (!g_firm)
        g_firm = new BigFirm;
    return *g_firm;
}

void BM_Move_MigrateToServer(benchmark::State& state) {
    BigFirm& f = firm();
    qint64 rows = 0;
    for (auto _ : state) {
        state.SetIterationTime(f.migrate());
        rows = f.file->db().scalar(QStringLiteral("SELECT COUNT(*) FROM shd")).toLongLong() +
               f.file->db().scalar(QStringLiteral("SELECT COUNT(*) FROM shdsp")).toLongLong();
    }
    state.counters["notes_and_lines"] = double(rows);
}
BENCHMARK(BM_Move_MigrateToServer)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_Move_PgDumpRestore(benchmark::State& state) {
    BigFirm& f = firm();
    f.db(); // migrated, and its connection open as in the other runs
    BenchServer& server = BenchServer::instance();
    for (auto _ : state) {
        const ServerAddress target = server.createDatabase(QStringLiteral("restored_"));
        const QString command =
            QStringLiteral("'%1' -Fc -h '%3' -U postgres -d %4 | '%2' -h '%3' -U postgres -d %5")
                .arg(server.tool(QStringLiteral("pg_dump")), server.tool(QStringLiteral("pg_restore")),
                     server.socket(), f.migrated, target.database);
        QElapsedTimer clock;
        clock.start();
        QProcess p;
        p.start(QStringLiteral("bash"),
                {QStringLiteral("-o"), QStringLiteral("pipefail"), QStringLiteral("-c"), command});
        p.waitForFinished(-1);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        const QByteArray errors = p.readAllStandardError();
        server.dropDatabase(target.database);
        if (!ok) {
            state.SkipWithError(errors.constData());
            return;
        }
    }
}
BENCHMARK(BM_Move_PgDumpRestore)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

struct SearchCase {
    const char* text; // "#note": the number of a note of the firm; "#goods": a goods code
    bool lines;       // goods on the lines (ProductQuery) instead of any column of the notes
};
// Three characters or more: a trigram index narrows the rows. Two characters hold no trigram:
// the index cannot narrow them and the server reads every row either way. A goods name on a
// tenth of the lines finds so many rows that reading them costs more than finding them.
const SearchCase kSearches[] = {{"#note", false}, {"明辉灯饰", false}, {"永盛五金机电", false},
                                {"明辉", false},  {"#goods", true},    {"铜球阀", true}};

QString searchText(Db& db, const SearchCase& c) {
    const QString text = QString::fromUtf8(c.text);
    if (text == QLatin1String("#note"))
        return db.scalar(QStringLiteral("SELECT 送货单号 FROM shd ORDER BY psid LIMIT 1 OFFSET 1000"))
            .toString();
    if (text == QLatin1String("#goods"))
        return db.scalar(QStringLiteral("SELECT 商品编号 FROM cp ORDER BY 编号 LIMIT 1 OFFSET 100"))
            .toString();
    return text;
}

Statement searchStatement(Db& db, const SearchCase& c) {
    const QString text = searchText(db, c);
    if (c.lines)
        return records::ProductQuery(db.dialect(), text);
    records::SearchFilters f; // every date
    f.text = text;
    return records::SearchQuery(db.dialect(), f);
}

// The plan with the values written in as literals (the server prepares no EXPLAIN).
void printPlan(Db& db, const Statement& s, const QString& what) {
    static QStringList printed;
    if (printed.contains(what))
        return;
    printed << what;
    static const QRegularExpression param(QStringLiteral("(?<![:\\w]):([A-Za-z_]\\w*)"));
    QString sql = s.sql;
    QList<QRegularExpressionMatch> found;
    for (auto it = param.globalMatch(sql); it.hasNext();)
        found.prepend(it.next());
    for (const QRegularExpressionMatch& m : found)
        sql.replace(m.capturedStart(), m.capturedLength(),
                    db.scalar(QStringLiteral("SELECT quote_literal(CAST(:v AS text))"),
                              {{QStringLiteral("v"), s.params.value(m.captured(1))}})
                        .toString());
    std::fprintf(stderr, "plan of %s:\n", qPrintable(what));
    for (const Row& r : db.rows(QStringLiteral("EXPLAIN ") + sql))
        std::fprintf(stderr, "  %s\n", qPrintable(r.record().value(0).toString()));
}

// Milliseconds per search, for the ratios printed at the end: [case][0 trigram, 1 every row].
double g_ms[std::size(kSearches)][2] = {};

qint64 readAll(Db& db, const Statement& q) {
    Cursor query = db.cursor(q);
    qint64 rows = 0;
    const int columns = query.columns().count();
    while (query.next()) {
        ++rows;
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(query.value(c));
    }
    return rows;
}

void BM_Search_Trigram(benchmark::State& state) {
    Db& db = firm().db();
    const SearchCase& c = kSearches[state.range(0)];
    const Statement q = searchStatement(db, c);
    printPlan(db, q, QStringLiteral("%1 with trigram indexes").arg(searchText(db, c)));
    qint64 rows = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state)
        rows = readAll(db, q);
    g_ms[state.range(0)][0] = clock.nsecsElapsed() / 1e6 / double(state.iterations());
    state.SetLabel(searchText(db, c).toStdString());
    state.counters["rows"] = double(rows);
}

struct RollBack {};

void BM_Search_SeqScan(benchmark::State& state) {
    Db& db = firm().db();
    const SearchCase& c = kSearches[state.range(0)];
    const Statement q = searchStatement(db, c);
    qint64 rows = 0;
    try {
        db.transaction([&] {
            const QString table = c.lines ? QStringLiteral("shdsp") : QStringLiteral("shd");
            for (const Row& r :
                 db.rows(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"
                                        " AND tablename = :t AND indexname LIKE 'trgm!_%' ESCAPE '!'"),
                         {{QStringLiteral("t"), table}}))
                db.exec(QStringLiteral("DROP INDEX ") +
                        SqlDialect::quoteIdentifier(r.text(QStringLiteral("indexname"))));
            printPlan(db, q, QStringLiteral("%1 without trigram indexes").arg(searchText(db, c)));
            QElapsedTimer clock;
            clock.start();
            for (auto _ : state)
                rows = readAll(db, q);
            g_ms[state.range(0)][1] = clock.nsecsElapsed() / 1e6 / double(state.iterations());
            throw RollBack{};
        });
    } catch (const RollBack&) {
    }
    state.SetLabel(searchText(db, c).toStdString());
    state.counters["rows"] = double(rows);
}

void searchArgs(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < int(std::size(kSearches)); ++i)
        b->Arg(i);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Search_Trigram)->Apply(searchArgs);
BENCHMARK(BM_Search_SeqScan)->Apply(searchArgs);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        for (size_t i = 0; i < std::size(kSearches); ++i)
            if (g_ms[i][0] > 0 && g_ms[i][1] > 0)
                std::fprintf(stderr,
                             "search %s: trigram %.1f ms, every row %.1f ms, every row/trigram %.1f\n",
                             kSearches[i].text, g_ms[i][0], g_ms[i][1], g_ms[i][1] / g_ms[i][0]);
        delete g_firm;
        g_firm = nullptr;
        BenchServer::shutdown();
    });
}
