// The manual backup and the restore of a firm of 200,000 notes (about 2,000,000 lines), each
// against a plain copy of the data file (QFile::copy) made in the same run. The backup copies the
// data file under the write lock, reads the copy back against what it read and has it on the
// disk before renaming it; the restore copies the chosen file into the data folder, checks it
// there (SQLite's quick check table by table on two connections, and the program's own checks),
// has it on the disk, swaps it in by renaming and opens the data again. Both must stay
// within twice the plain copy: the counters "vs_copy" stay at or under 2; "copy_s", "backup_s" and
// "restore_s" are the mean times.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>

#include "admin/backup.h"
#include "admin/restore.h"
#include "data/db.h"
#include "data/open_database.h"
#include "support/bench_main.h"
#include "support/synthetic_firm.h"

namespace {

using Clock = std::chrono::steady_clock;

double g_backupRatio = 0;
double g_restoreRatio = 0;

TemporaryFirm& firm() {
    static TemporaryFirm f(recordsFirmScale(), 20261212);
    return f;
}

// Every timed part starts with the earlier parts' writes on the disk, so that none pays for
// another's write-back.
Clock::time_point start() {
    ::sync();
    return Clock::now();
}

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The plain copy (QFile::copy), made like the backup beside the previous copy, which it then
// replaces by renaming (a backup never removes the last good copy first). On this kind of machine
// whichever large copy comes first after the restore's files were written can take several times
// as long (room is made for its pages), so the plain copy is made twice in every run, just before
// the backup and just before the restore, and the faster of the two is the measure: the stricter
// comparison.
double plainCopy(const QString& live, const QString& plain, benchmark::State& state) {
    const QString fresh = plain + QStringLiteral(".new");
    QFile::remove(fresh);
    const auto t0 = start();
    if (!QFile::copy(live, fresh) ||
        ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(plain).constData()) != 0)
        state.SkipWithError("plain copy failed");
    return seconds(t0);
}

void BM_BackupAndRestoreAgainstACopy(benchmark::State& state) {
    TemporaryFirm& f = firm();
    const QString live = QDir(f.folder()).filePath(QStringLiteral("trfp.db"));
    QTemporaryDir work;
    const QString plainFolder = QDir(work.path()).filePath(QStringLiteral("plain"));
    const QString backupFolder = QDir(work.path()).filePath(QStringLiteral("backup"));
    // The restore works on a data folder of its own, so the firm stays open for the backup.
    const QString restoreFolder = QDir(work.path()).filePath(QStringLiteral("restore"));
    QDir().mkpath(plainFolder);
    QDir().mkpath(restoreFolder);
    const QString target = QDir(restoreFolder).filePath(QStringLiteral("trfp.db"));
    double copyTime = 0, syncedCopyTime = 0, backupTime = 0, restoreTime = 0, checkTime = 0;
    for (auto _ : state) {
        const QString plain = QDir(plainFolder).filePath(QStringLiteral("trfp.db"));
        const double firstCopy = plainCopy(live, plain, state);

        auto t0 = start();
        const QString problem = Backup::copyDatabaseTo(f.db(), backupFolder);
        backupTime += seconds(t0);
        if (!problem.isEmpty())
            state.SkipWithError(qPrintable(problem));

        // The check of a copy alone (SQLite's quick check, table by table), the largest part of the restore.
        t0 = start();
        Restore::checkDataFile(QDir(backupFolder).filePath(QStringLiteral("trfp.db")), target);
        checkTime += seconds(t0);

        QFile::remove(target);
        QFile::copy(plain, target);
        const QString kept = QDir(restoreFolder).filePath(QStringLiteral("kept.db"));
        QFile::remove(kept);
        copyTime += std::min(firstCopy, plainCopy(live, plain, state));
        // The same copy had on the disk before it counts as made, as the restore has its copy
        // before it swaps it in: what the restore costs beyond the disk's own speed.
        QFile::remove(plain + QStringLiteral(".synced"));
        t0 = start();
        QFile::copy(live, plain + QStringLiteral(".synced"));
        Backup::syncFile(plain + QStringLiteral(".synced"));
        syncedCopyTime += seconds(t0);
        QFile::remove(plain + QStringLiteral(".synced"));
        t0 = start();
        const Restore::Staged staged =
            Restore::stageDataFile(QDir(backupFolder).filePath(QStringLiteral("trfp.db")), target);
        if (!staged.error.isEmpty())
            state.SkipWithError(qPrintable(staged.error));
        auto swap = Restore::fileSwap(staged.file, target, kept);
        if (!swap->swapIn().isEmpty())
            state.SkipWithError("swap failed");
        OpenDatabaseResult reopened = openDatabase(target, QStringLiteral("bench_restored"));
        if (!reopened.db)
            state.SkipWithError(qPrintable(reopened.error));
        closeDatabase(reopened.db);
        restoreTime += seconds(t0);
    }
    g_backupRatio = backupTime / copyTime;
    g_restoreRatio = restoreTime / copyTime;
    state.counters["backup_vs_copy"] = g_backupRatio;
    state.counters["restore_vs_copy"] = g_restoreRatio;
    state.counters["check_vs_copy"] = checkTime / copyTime;
    state.counters["restore_vs_copy_on_disk"] = restoreTime / syncedCopyTime;
    const double runs = double(state.iterations());
    state.counters["copy_s"] = copyTime / runs;
    state.counters["backup_s"] = backupTime / runs;
    state.counters["restore_s"] = restoreTime / runs;
    state.counters["MB"] = double(QFileInfo(live).size()) / (1024 * 1024);
}
BENCHMARK(BM_BackupAndRestoreAgainstACopy)->Iterations(3)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        if (g_backupRatio > 0)
            std::fprintf(stderr,
                         "backup against a plain copy: %.2f, restore: %.2f (each must stay at or under 2)\n",
                         g_backupRatio, g_restoreRatio);
    });
}
