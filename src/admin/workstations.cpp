/*
 * Lists the other computers that are using the same data right now, and builds the message that
 * refuses an action while they are connected. On SQLite it relies on the presence locks beside the
 * database file. On the server it reads the other client sessions of the current database and
 * turns each one into a display name.
 */
#include "admin/workstations.h"

#include "data/db.h"
#include "platform/data_files.h"
#include "platform/workstation_presence.h"

namespace Workstations {

QStringList others(Db& db, const QString& dataFolder) {
    if (db.isSqlite())
        return WorkstationPresence::others(DataFiles::database(dataFolder));
    QStringList names;
    const QList<Row> sessions = db.rows(QStringLiteral(
        "SELECT pid, application_name, client_hostname, host(client_addr) AS addr FROM pg_stat_activity"
        " WHERE datname = current_database() AND pid <> pg_backend_pid()"
        " AND backend_type = 'client backend' ORDER BY pid"));
    for (const Row& s : sessions) {
        const QString app = s.text(QStringLiteral("application_name"));
        QString name;
        // An application name starting with "trfp@" gives the text after those five characters, so
        // "trfp@PC1" becomes "PC1". Otherwise the client host is used, then the address, then a
        // placeholder built from the pid.
        if (app.startsWith(QLatin1String("trfp@")))
            name = app.mid(5);
        else if (!s.text(QStringLiteral("client_hostname")).isEmpty())
            name = s.text(QStringLiteral("client_hostname"));
        else if (!s.text(QStringLiteral("addr")).isEmpty())
            name = s.text(QStringLiteral("addr"));
        else
            name = QStringLiteral("未知电脑（进程 %1）").arg(s.integer(QStringLiteral("pid")));
        // Sessions of other programs get their application name added in brackets; any name
        // starting with "trfp" is left without it.
        if (!app.isEmpty() && !app.startsWith(QLatin1String("trfp")))
            name += QStringLiteral("（%1）").arg(app);
        // Several sessions from one computer end up as a single entry.
        if (!names.contains(name))
            names << name;
    }
    return names;
}

QString busyMessage(const QStringList& names) {
    return QStringLiteral("以下电脑正在使用这些数据：%1。\n请先在这些电脑上退出本软件，再进行此操作。")
        .arg(names.join(QStringLiteral("、")));
}

} // namespace Workstations
