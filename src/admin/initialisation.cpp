/*
 * Clears the business data so the program can start over. InitialiseSystem runs three stages in
 * order, and a failure at any stage ends the run with a message in Outcome::error. First it checks
 * that no other workstation is on the data. Then it makes a safety copy of the whole database in
 * the day's backup folder. Last, in one transaction, it empties the tables of clearedTables,
 * forgets their ledger figures, adds the root customer back and resets the counters.
 */
#include "admin/initialisation.h"
#include "data/ledger.h"

#include <QFileInfo>

#include "admin/backup.h"
#include "admin/restore.h"
#include "admin/workstations.h"
#include "data/db.h"
#include "data/sql_dialect.h"

namespace Initialisation {

QStringList clearedTables() {
    return {
        QStringLiteral("gysdj"), QStringLiteral("khdj"), QStringLiteral("gys"),     QStringLiteral("sk"),
        QStringLiteral("sp"),    QStringLiteral("thd"),  QStringLiteral("thm"),     QStringLiteral("shdsp"),
        QStringLiteral("shd"),   QStringLiteral("khsp"), QStringLiteral("purd"),    QStringLiteral("purm"),
        QStringLiteral("ddd"),   QStringLiteral("ddm"),  QStringLiteral("cust_sp"), QStringLiteral("cust")};
}

// The prefix 初始化前 keeps this copy's name apart from the day's ordinary backups. The HHmmss part
// separates two initialisations made on the same day.
QString safetyCopyPath(Db& db, const QString& dataFolder, const QDateTime& now) {
    return Restore::keptCopyPath(dataFolder, QStringLiteral("初始化前"), now, Backup::copyName(db));
}

Outcome InitialiseSystem(Db& db, const QString& dataFolder, const QDateTime& now) {
    Outcome out;
    try {
        // A DbError thrown while looking for other workstations ends the run before any copy is
        // made.
        const QStringList others = Workstations::others(db, dataFolder);
        if (!others.isEmpty()) {
            out.error = Workstations::busyMessage(others);
            return out;
        }
    } catch (const DbError& e) {
        out.error = e.message();
        return out;
    }

    // Nothing is deleted unless this copy succeeds. On failure the function returns with the
    // tables untouched.
    const QString copy = safetyCopyPath(db, dataFolder, now);
    const QFileInfo info(copy);
    if (const QString problem = Backup::copyDatabaseAs(db, info.absolutePath(), info.fileName());
        !problem.isEmpty()) {
        out.error = QStringLiteral("初始化前的数据备份失败（%1），数据没有清除。").arg(problem);
        return out;
    }
    // Set only after the copy exists, so a later clearing error still reports where the old data
    // was kept.
    out.safetyCopy = copy;

    try {
        // The deletes, the ledger removal, the root customer and the counter reset all go through
        // the one transaction callback.
        db.transaction([&](Transaction& tx) {
            for (const QString& table : clearedTables())
                if (db.hasTable(table))
                    db.exec(QStringLiteral("DELETE FROM ") + SqlDialect::quoteIdentifier(table));
            // The ledger of the cleared debts and materials goes with them (goods keep their stock).
            for (const QString& table : clearedTables())
                if (ledger::figureOfTable(table))
                    ledger::forget(tx, *ledger::figureOfTable(table));
            // Emptying cust also removes the root, so a single top-level customer with fatherid 0
            // is inserted again.
            db.exec(QStringLiteral("INSERT INTO cust (fatherid, 客户名称) VALUES (0, :n)"),
                    {{QStringLiteral("n"), QStringLiteral("客户名称")}});
            db.exec(QStringLiteral(
                "UPDATE djno SET 送货单号 = 1, 进仓单号 = 0, 订单单号 = 0, 采购单号 = 0, 退货单号 = 0"));
        });
    } catch (const DbError& e) {
        out.error = QStringLiteral("系统初始化失败，数据没有改变：") + e.message();
    }
    return out;
}

} // namespace Initialisation
