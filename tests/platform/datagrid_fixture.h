#pragma once

// Helpers shared by the data grid tests: an in-memory database of its own and ways to read and
// drive a grid the way a user sees it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTableView>
#include <QTest>
#include <QUuid>

#include "data/db.h"
#include "platform/datagrid.h"

namespace gridtest {

// One private in-memory SQLite database per test.
class MemoryDb {
public:
    MemoryDb() : m_name(QStringLiteral("gridtest-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open())
            ADD_FAILURE() << db.lastError().text().toStdString();
    }
    ~MemoryDb() {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    MemoryDb(const MemoryDb&) = delete;
    MemoryDb& operator=(const MemoryDb&) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    void exec(const QString& sql, const QVariantList& values = {}) const {
        Db d(db());
        try {
            d.prepared(sql).execInOrder(values);
        } catch (const DbError& e) {
            ADD_FAILURE() << sql.toStdString() << ": " << e.what();
        }
    }

private:
    QString m_name;
};

inline DataGridColumn column(const QString& field, const QString& title = {}, int width = 0) {
    DataGridColumn c;
    c.field = field;
    c.title = title;
    c.width = width;
    return c;
}

inline QHeaderView* header(const DataGrid& grid) {
    return grid.view()->horizontalHeader();
}

// Clicks a column title as the user does.
inline void clickTitle(DataGrid& grid, const QString& field) {
    QHeaderView* h = header(grid);
    int logical = -1;
    for (int i = 0; i < h->count(); ++i)
        if (grid.view()->model()->headerData(i, Qt::Horizontal).toString() == grid.titleOf(field))
            logical = i;
    ASSERT_GE(logical, 0) << field.toStdString();
    const QPoint at(h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2, h->height() / 2);
    ASSERT_TRUE(h->isVisible() && h->viewport()->rect().contains(at)) << "title out of sight";
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// What a column shows, top to bottom.
inline QStringList shown(const DataGrid& grid, const QString& field) {
    const QAbstractItemModel* m = grid.view()->model();
    int logical = -1;
    for (int i = 0; i < m->columnCount(); ++i)
        if (m->headerData(i, Qt::Horizontal).toString() == grid.titleOf(field))
            logical = i;
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, logical).data().toString();
    return out;
}

// Types text as key presses carrying the characters (QTest::keyClicks only knows Latin-1).
inline void type(QWidget* widget, const QString& text) {
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// The current cell as "source row:field".
inline QString currentCell(const DataGrid& grid) {
    return QString::number(grid.currentSourceRow()) + QLatin1Char(':') + grid.currentField();
}

} // namespace gridtest
