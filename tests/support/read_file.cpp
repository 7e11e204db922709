#include "support/read_file.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

QVariant readFromFile(const QString& file, const QString& sql) {
    const QString name = QUuid::createUuid().toString();
    QVariant v;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(file);
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (c.open()) {
            QSqlQuery q(c);
            if (q.exec(sql) && q.next())
                v = q.value(0);
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(name);
    return v;
}
