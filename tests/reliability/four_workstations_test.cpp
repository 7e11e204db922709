// Four workstations at once on one database (the data file, or the server in the server pass),
// each running the whole mix of writing operations on the same customers, goods and materials:
// notes saved and printed (materials used up by the goods' bills of materials), state changes,
// the record editor, returns, purchases, orders and their audit, receipts, bills of materials,
// imports and backups. Every workstation finishes its work; no one is shown that the database
// was locked or busy or that the server gave up on a transaction (such a conflict is waited for
// or run again inside the program); what a user is refused is only what another workstation
// changed first; no two documents share a number and the data passes the consistency check.
// A backup each workstation took while the others wrote opens and passes the check too.
//
// TRFP_WORKSTATION_OPERATIONS sets the operations of each workstation (500 when unset);
// TRFP_KILL_SEED repeats a run.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <iostream>
#include <memory>

#include "admin/backup.h"
#include "admin/consistency.h"
#include "admin/restore.h"
#include "data/open_database.h"
#include "orders/orders.h"
#include "printing/note_editing.h"
#include "small_firm.h"
#include "support/temp_db.h"

namespace {

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok && n > 0 ? n : fallback;
}

// Words of the engines' own texts for a conflict with another workstation; none of them may reach
// the user.
const QRegularExpression
    kConflict(QStringLiteral("locked|busy|serializ|deadlock|could not obtain lock|40001|40P01|55P03"),
              QRegularExpression::CaseInsensitiveOption);

// What a user may be told when another workstation changed the same thing first: the operation
// as the worker names it, and the message.
const struct {
    const char* operation;
    QString message;
} kOthersFirst[] = {
    // The note was printed or deleted while it was open in the record editor.
    {"editor", editing::kNotUnprintedUnlock},
    {"editor", editing::kNoteMissing},
    // The order was audited, or its audit taken back, while it was open.
    {"audit order", orders::kAlreadyAudited},
    {"audit order", orders::kNotAudited},
    {"audit order", orders::kEditAudited},
};

bool othersFirst(const QString& line) {
    for (const auto& allowed : kOthersFirst)
        if (line ==
            QStringLiteral("refused %1: %2").arg(QString::fromUtf8(allowed.operation), allowed.message))
            return true;
    return false;
}

// Opens a backup a workstation made, as a restore would, and checks it. Empty when it passes.
QString checkBackup(TempDb& live, const QString& folder) {
    const QString copy = QDir(folder).filePath(Backup::copyName(live.db()));
    QString error;
    if (TempDb::onServer()) {
        const ServerAddress address = live.address();
        const QString restored =
            Restore::restoreIntoNewDatabase(address, copy, QDateTime::currentDateTime(), &error);
        if (restored.isEmpty())
            return QStringLiteral("the backup does not restore: ") + error;
        ServerAddress copyAddress = address;
        copyAddress.database = restored;
        {
            OpenDatabaseResult opened = openServerDatabase(copyAddress, QStringLiteral("backup check"));
            if (!opened.db)
                error = QStringLiteral("the restored backup does not open: ") + opened.error;
            else
                error = CheckConsistency(*opened.db).lines().join(QLatin1Char('\n'));
            closeDatabase(opened.db);
        }
        Restore::dropDatabase(address, restored);
        return error;
    }
    QTemporaryDir elsewhere;
    const QString file = QDir(elsewhere.path()).filePath(QStringLiteral("trfp.db"));
    if (!QFile::copy(copy, file))
        return QStringLiteral("cannot copy ") + copy;
    OpenDatabaseResult opened = openDatabase(file, QStringLiteral("backup check"));
    if (!opened.db)
        return QStringLiteral("the backup does not open: ") + opened.error;
    error = CheckConsistency(*opened.db).lines().join(QLatin1Char('\n'));
    closeDatabase(opened.db);
    return error;
}

} // namespace

TEST(FourWorkstations, TheWholeMixKeepsNumbersFiguresAndBackupsRight) {
    const int operations = envInt("TRFP_WORKSTATION_OPERATIONS", 500);
    const quint32 seed = envInt("TRFP_KILL_SEED", int(QRandomGenerator::global()->bounded(1u << 30)));
    const char* where = TempDb::onServer() ? "the server" : "the file";
    std::cout << "four workstations on " << where << ", seed " << seed << " (TRFP_KILL_SEED repeats it)\n";

    TempDb t;
    AddSmallFirm(t.db());
    const QString database = TempDb::onServer() ? t.address().connInfo() : t.path();

    constexpr int kWorkstations = 4;
    std::unique_ptr<QProcess> workers[kWorkstations];
    QString folders[kWorkstations];
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kWorkstations; ++i) {
        folders[i] = QDir(t.folder()).filePath(QStringLiteral("workstation%1").arg(i + 1));
        workers[i] = std::make_unique<QProcess>();
        workers[i]->setProcessChannelMode(QProcess::SeparateChannels);
        workers[i]->start(QStringLiteral(TRFP_CRASH_WORKER),
                          {QStringLiteral("--shared"), database, QString::number(seed + i), folders[i],
                           QString::number(operations)});
    }
    int refusals = 0;
    for (int i = 0; i < kWorkstations; ++i) {
        QProcess& w = *workers[i];
        ASSERT_TRUE(w.waitForFinished(60 * 60 * 1000));
        const QString errors = QString::fromUtf8(w.readAllStandardError()).trimmed();
        const QStringList output =
            QString::fromUtf8(w.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The worker names each operation before it starts: the last name is the one that failed.
        const std::string during = output.isEmpty() ? std::string() : output.last().toStdString();
        EXPECT_EQ(w.exitStatus(), QProcess::NormalExit) << "workstation " << i + 1 << " during " << during;
        EXPECT_EQ(w.exitCode(), 0) << "workstation " << i + 1 << " during " << during << ": "
                                   << errors.toStdString();
        EXPECT_FALSE(errors.contains(kConflict)) << errors.toStdString();
        for (const QString& line : output) {
            if (!line.startsWith(QLatin1String("refused ")))
                continue;
            ++refusals;
            EXPECT_FALSE(line.contains(kConflict)) << "workstation " << i + 1 << ": " << line.toStdString();
            EXPECT_TRUE(othersFirst(line)) << "workstation " << i + 1 << ": " << line.toStdString();
        }
    }
    const qint64 elapsed = clock.elapsed();

    const ConsistencyReport report = CheckConsistency(t.db());
    EXPECT_TRUE(report.ok()) << report.lines().join(QLatin1Char('\n')).toStdString();
    // Two workstations adding the same product to the bills of materials at once give it one
    // header (two would use its materials up twice).
    EXPECT_EQ(t.db().rows(QStringLiteral("SELECT 编号 FROM pfm GROUP BY 编号 HAVING COUNT(*) > 1")).size(),
              0);
    // The last backup of each workstation that took one (most do, a few times each).
    int backups = 0;
    for (const QString& folder : folders) {
        const QString backup = QDir(folder).filePath(QStringLiteral("backup"));
        if (!QFile::exists(QDir(backup).filePath(Backup::copyName(t.db()))))
            continue;
        ++backups;
        EXPECT_EQ(checkBackup(t, backup), QString()) << folder.toStdString();
    }
    EXPECT_GT(backups, 0);

    std::cout << "workstations: " << kWorkstations << " x " << operations << " operations on " << where
              << " in " << elapsed / 1000 << " s, " << refusals << " refusals after another's change; "
              << t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM shd")).toInt() << " notes, "
              << t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM thm")).toInt() << " returns, "
              << t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM xdm")).toInt() << " orders, "
              << t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM sk")).toInt() << " receipts\n";
}
