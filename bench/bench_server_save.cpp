// Four workstations saving notes at the same moment: four processes, each entering and saving
// 500 notes of 10 lines (a working list written back, then SaveNote), on one data file and on
// one server database holding the same firm. The figure is notes per second over all four, from
// the moment they are told to start to the moment the last one is done; the server's is set
// against the file's ("server/file" at the end). Every workstation numbers its notes from the
// one counter row, so the saves queue on it in both databases. On the data file, a workstation
// that waits past the file's busy timeout gets "database is locked" and saves again, as its
// operator would; "locked_messages" counts how often that message would have been shown.
//
// The server is the cluster TRFP_BENCH_SERVER names or one started for the run (see
// bench/support/bench_server.h). TRFP_BENCH_SAVE_NOTES changes the notes per workstation.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <vector>

#include "data/db.h"
#include "data/open_database.h"
#include "data/server_migration.h"
#include "support/bench_main.h"
#include "support/bench_server.h"
#include "support/synthetic_firm.h"

namespace {

constexpr int kWorkstations = 4;
constexpr int kLines = 10;

int notesPerWorkstation() {
    const int n = qEnvironmentVariableIntValue("TRFP_BENCH_SAVE_NOTES");
    return n > 0 ? n : 500;
}

// The firm both runs start from: a data file, and a server database it was moved onto.
struct Firm {
    std::unique_ptr<TemporaryFirm> file;
    QString serverTemplate;
    Firm() {
        FirmScale scale;
        scale.customers = 400;
        scale.products = 2000;
        scale.notes = 5000;
        file = std::make_unique<TemporaryFirm>(scale, 11);
        BenchServer& server = BenchServer::instance();
        const ServerAddress a = server.createDatabase(QStringLiteral("save_firm_"));
        {
            std::unique_ptr<Db> db = openBenchServerDatabase(a, QStringLiteral("save_firm"));
            const MigrationResult r = MigrateToServer(file->db(), *db);
            if (!r.ok())
                qFatal("%s", qPrintable(r.error));
            db->exec(QStringLiteral("ANALYZE"));
            closeDatabase(db);
        }
        serverTemplate = a.database;
    }
};

Firm* g_firm = nullptr;

Firm& firm() {
    if (!g_firm)
        g_firm = new Firm;
    return *g_firm;
}

double g_notesPerSecond[3] = {0, 0, 0}; // file, server, server without the search indexes

// Starts the workstations on the database, lets them go together and returns the seconds until
// the last is done, or a negative number (with the error) when one failed.
double runWorkstations(const QString& where, QString* error, int* locked) {
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < kWorkstations; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QStringLiteral(TRFP_BENCH_SAVE_WORKER),
                 {where, QString::number(i), QString::number(kWorkstations),
                  QString::number(notesPerWorkstation()), QString::number(kLines)});
        workers.push_back(std::move(p));
    }
    for (auto& p : workers) {
        while (!p->canReadLine() && p->state() != QProcess::NotRunning)
            p->waitForReadyRead(30000);
        if (p->readLine().trimmed() != "ready") {
            *error = QString::fromLocal8Bit(p->readAllStandardError());
            for (auto& q : workers)
                q->kill();
            return -1;
        }
    }
    QElapsedTimer clock;
    clock.start();
    for (auto& p : workers) {
        p->write("go\n");
        p->waitForBytesWritten();
    }
    bool ok = true;
    *locked = 0;
    for (auto& p : workers) {
        p->waitForFinished(-1);
        // "saved N locked M": M saves the user would have seen refused with "database is locked".
        const QList<QByteArray> last = p->readAllStandardOutput().trimmed().split(' ');
        *locked += last.value(3).toInt();
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
            ok = false;
            *error += QStringLiteral("worker exit %1: %2")
                          .arg(p->exitCode())
                          .arg(QString::fromLocal8Bit(p->readAllStandardError()));
        }
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    return ok ? seconds : -1;
}

void report(benchmark::State& state, int which, double seconds, int locked) {
    const int notes = kWorkstations * notesPerWorkstation();
    state.SetIterationTime(seconds);
    g_notesPerSecond[which] = notes / seconds;
    state.counters["notes"] = notes;
    state.counters["notes_per_s"] = notes / seconds;
    state.counters["locked_messages"] = locked;
}

void BM_FourWorkstations_File(benchmark::State& state) {
    Firm& f = firm();
    for (auto _ : state) {
        // A copy of the firm's file for each run, so every run starts alike.
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("trfp.db"));
        if (!QFile::copy(QDir(f.file->folder()).filePath(QStringLiteral("trfp.db")), path)) {
            state.SkipWithError("could not copy the data file");
            return;
        }
        QString error;
        int locked = 0;
        const double seconds = runWorkstations(path, &error, &locked);
        if (seconds < 0) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        report(state, 0, seconds, locked);
    }
}
BENCHMARK(BM_FourWorkstations_File)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// Arg 1: the copy without the search indexes (trigram), whose upkeep every save pays for.
void BM_FourWorkstations_Server(benchmark::State& state) {
    Firm& f = firm();
    BenchServer& server = BenchServer::instance();
    for (auto _ : state) {
        // A copy of the firm's database for each run.
        const ServerAddress a =
            server.address(QStringLiteral("save_run_") + QString::number(QCoreApplication::applicationPid()));
        server.dropDatabase(a.database);
        server.administer(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(a.database, f.serverTemplate));
        if (state.range(0) == 1) {
            std::unique_ptr<Db> db = openBenchServerDatabase(a, QStringLiteral("save_unindexed"));
            for (const Row& r :
                 db->rows(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = "
                                         "current_schema() AND indexname LIKE 'trgm!_%' ESCAPE '!'")))
                db->exec(QStringLiteral("DROP INDEX ") +
                         SqlDialect::quoteIdentifier(r.text(QStringLiteral("indexname"))));
            closeDatabase(db);
        }
        QString error;
        int locked = 0;
        const double seconds = runWorkstations(QStringLiteral("server:") + a.connInfo(), &error, &locked);
        server.dropDatabase(a.database);
        if (seconds < 0) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        report(state, state.range(0) == 1 ? 2 : 1, seconds, locked);
    }
}
BENCHMARK(BM_FourWorkstations_Server)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        if (g_notesPerSecond[0] > 0 && g_notesPerSecond[1] > 0)
            std::fprintf(stderr,
                         "notes per second, four workstations: file %.1f, server %.1f, server/file %.2f\n",
                         g_notesPerSecond[0], g_notesPerSecond[1], g_notesPerSecond[1] / g_notesPerSecond[0]);
        if (g_notesPerSecond[1] > 0 && g_notesPerSecond[2] > 0)
            std::fprintf(stderr, "server without the search indexes %.1f, with/without %.2f\n",
                         g_notesPerSecond[2], g_notesPerSecond[1] / g_notesPerSecond[2]);
        if (g_firm) {
            BenchServer::instance().dropDatabase(g_firm->serverTemplate);
            delete g_firm;
        }
        BenchServer::shutdown();
    });
}
