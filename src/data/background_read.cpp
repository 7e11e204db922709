#include "data/background_read.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QThreadPool>
#include <QUuid>

#include "data/db.h"

namespace background {

namespace {

// Reads have threads of their own: Qt paints with the threads of its global pool, and a window
// waiting on a long read there would not paint.
QThreadPool& readers() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

} // namespace

void runOnOwnConnection(Db& db, std::function<void(Db*)> work) {
    const QString source = db.connection().connectionName();
    readers().start([source, work = std::move(work)] {
        const QString name = source + QStringLiteral("_bg_") + QUuid::createUuid().toString(QUuid::Id128);
        {
            // Made from the program's connection by its name, in this thread, which is the
            // only one that uses it.
            QSqlDatabase c = QSqlDatabase::cloneDatabase(source, name);
            if (c.isValid() && c.open()) {
                Db own(c);
                work(&own);
            } else {
                work(nullptr);
            }
            c.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
}

void inMainThread(std::function<void()> fn) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

} // namespace background
