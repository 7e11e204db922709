// A workstation switched off in the middle of its work, again and again: a worker process runs
// the writing operations at random on one database (the data file, or the server in the server
// pass) and is killed with SIGKILL at a random moment. Each time the database opens again as the
// program opens it on start and passes the consistency check, and the next worker goes on where
// the last one stopped.
//
// TRFP_KILLS sets the number of kills (50 when unset); TRFP_KILL_SEED repeats a run. The last
// line gives the count of kills survived and of problems found.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <iostream>

#include "admin/consistency.h"
#include "small_firm.h"
#include "support/temp_db.h"

#include <csignal>

namespace {

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok && n > 0 ? n : fallback;
}

QString lastLine(const QByteArray& output) {
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromUtf8(lines.last());
}

} // namespace

TEST(Kills, EveryKillLeavesADatabaseThatOpensAndPassesTheCheck) {
    const int kills = envInt("TRFP_KILLS", 50);
    const quint32 seed = envInt("TRFP_KILL_SEED", int(QRandomGenerator::global()->bounded(1u << 30)));
    QRandomGenerator random(seed);
    const char* where = TempDb::onServer() ? "the server" : "the file";
    std::cout << "kills on " << where << ", seed " << seed << " (TRFP_KILL_SEED repeats it)\n";

    TempDb t;
    AddSmallFirm(t.db());
    const QString database = TempDb::onServer() ? t.address().connInfo() : t.path();
    const QString folder = QDir(t.folder()).filePath(QStringLiteral("worker"));
    // The worker's connection goes away with it; this one is opened again after each kill.
    t.close();

    QElapsedTimer clock;
    clock.start();
    int survived = 0, problems = 0;
    for (int kill = 0; kill < kills; ++kill) {
        QProcess worker;
        worker.setProcessChannelMode(QProcess::SeparateChannels);
        worker.start(QStringLiteral(TRFP_CRASH_WORKER),
                     {database, QString::number(random.generate() & 0x7fffffff), folder});
        ASSERT_TRUE(worker.waitForStarted(30000));
        // Now and then while it opens the database; mostly in the middle of its work.
        const bool whileOpening = random.bounded(10) == 0;
        if (!whileOpening) {
            QElapsedTimer ready;
            ready.start();
            while (!worker.readAllStandardOutput().startsWith("ready") && ready.elapsed() < 60000 &&
                   worker.state() == QProcess::Running)
                worker.waitForReadyRead(1000);
        }
        QThread::msleep(random.bounded(whileOpening ? 100 : 400));
        const bool killed = worker.state() == QProcess::Running;
        if (killed)
            ::kill(static_cast<pid_t>(worker.processId()), SIGKILL);
        ASSERT_TRUE(worker.waitForFinished(60000));
        const QString interrupted = lastLine(worker.readAllStandardOutput());
        if (!killed) {
            // It stopped by itself: an error it met, reported on its error channel.
            ADD_FAILURE() << "worker " << kill << " ended by itself (exit " << worker.exitCode()
                          << "): " << worker.readAllStandardError().toStdString();
            ++problems;
            continue;
        }

        try {
            t.reopen();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "kill " << kill << " during " << interrupted.toStdString()
                          << ": the database does not open: " << e.what();
            ++problems;
            break;
        }
        const ConsistencyReport report = CheckConsistency(t.db());
        t.close();
        if (!report.ok()) {
            ADD_FAILURE() << "kill " << kill << " during " << interrupted.toStdString() << ":\n"
                          << report.lines().join(QLatin1Char('\n')).toStdString();
            ++problems;
            continue;
        }
        ++survived;
    }
    t.reopen();
    std::cout << "work done: " << t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM shd")).toInt()
              << " notes, " << t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM thm")).toInt()
              << " returns, "
              << t.db()
                     .scalar(
                         QStringLiteral("SELECT (SELECT COUNT(*) FROM cim) + (SELECT COUNT(*) FROM cginm)"))
                     .toInt()
              << " purchases and receipts, "
              << t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM xdm")).toInt() << " orders, "
              << t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM sk")).toInt() << " receipts, "
              << t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM pfd")).toInt() << " material lines\n";
    std::cout << "kills survived " << survived << " of " << kills << " on " << where << ", problems found "
              << problems << " (" << clock.elapsed() / 1000 << " s)\n";
    EXPECT_EQ(problems, 0);
}
