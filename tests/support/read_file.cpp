/*
 * Opens a read-only connection under a throwaway name, reads one value through Db::scalar and
 * removes the connection again; on failure it returns an empty QVariant.
 */
#include "support/read_file.h"

#include <QSqlDatabase>
#include <QUuid>

#include "data/db.h"

QVariant readFromFile(const QString& file, const QString& sql) {
    // A fresh name on every call keeps this connection from replacing or sharing any other named
    // connection.
    const QString name = QUuid::createUuid().toString();
    QVariant v;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(file);
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (c.open()) {
            try {
                // If opening fails or the query throws DbError, v stays empty.
                v = Db(c).scalar(sql);
            } catch (const DbError&) {
                // an unreadable file reads as nothing
            }
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(name);
    return v;
}
