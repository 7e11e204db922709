/*
 * Helpers shared by the customer tests: type sends Unicode key events to a widget, addCustomer and
 * the other add functions insert rows through Db with named parameters, count and fatherOf read
 * single values back, and SmallTree writes a fixed six-customer tree and keeps each psid. The
 * tests build the database first, then these rows, then the widget under test.
 */
#pragma once

// A small customer tree in a temporary database, shared by the customer tests.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "data/db.h"
#include "support/temp_db.h"

namespace custtest {

// Types text as key presses carrying the characters (QTest::keyClicks knows Latin-1 only).
inline void type(QWidget* widget, const QString& text) {
    // Each character gets a press and a release with Qt::Key_unknown and the character as its
    // text; sendEvent delivers them at once, so the widget has handled all of them when type
    // returns.
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// The optional column name is pasted into the SQL text while its value is bound as :x; e.g.
// extraColumn 客户编号 with A01 gives INSERT INTO cust (客户名称, fatherid, 客户编号) VALUES (:mc, :fid, :x).
// Returns the new psid.
inline qint64 addCustomer(Db& db, const QString& name, qint64 fatherid = 0, const QString& extraColumn = {},
                          const QString& extraValue = {}) {
    QString sql = QStringLiteral("INSERT INTO cust (客户名称, fatherid");
    QString values = QStringLiteral(") VALUES (:mc, :fid");
    Params p{{QStringLiteral("mc"), name}, {QStringLiteral("fid"), fatherid}};
    if (!extraColumn.isEmpty()) {
        sql += QStringLiteral(", ") + extraColumn;
        values += QStringLiteral(", :x");
        p.insert(QStringLiteral("x"), extraValue);
    }
    return db.insertReturningKey(sql + values + QStringLiteral(")"), p, QStringLiteral("psid")).toLongLong();
}

// Adds one cust_sp row linking a customer name and psid to a 商品编号.
inline void addWorkingLine(Db& db, const QString& customer, const QVariant& psid, const QString& code) {
    db.exec(QStringLiteral("INSERT INTO cust_sp (客户名称, psid, 商品编号) VALUES (:mc, :id, :bh)"),
            {{QStringLiteral("mc"), customer}, {QStringLiteral("id"), psid}, {QStringLiteral("bh"), code}});
}

// Adds one khdj price row of 1.5 for a customer and a 商品编号.
inline void addPrice(Db& db, const QString& customer, const QString& code) {
    db.exec(QStringLiteral("INSERT INTO khdj (客户名称, 商品编号, 客户价格) VALUES (:mc, :bh, 1.5)"),
            {{QStringLiteral("mc"), customer}, {QStringLiteral("bh"), code}});
}

// Runs a single-value query and returns it as a 64-bit integer.
inline qint64 count(Db& db, const QString& sql, const Params& params = {}) {
    return db.scalar(sql, params).toLongLong();
}

// Reads the fatherid of the cust row with the given psid.
inline qint64 fatherOf(Db& db, qint64 psid) {
    return db
        .scalar(QStringLiteral("SELECT fatherid FROM cust WHERE psid = :id"), {{QStringLiteral("id"), psid}})
        .toLongLong();
}

// 华东 ─ 上海甲 ─ 上海甲分店
//      └ 杭州乙
// 华北 ─ 北京丙
// Rows are written so that children of one parent interleave with other rows.
struct SmallTree {
    explicit SmallTree(Db& db) {
        huadong = addCustomer(db, QStringLiteral("华东"));
        shanghai = addCustomer(db, QStringLiteral("上海甲"), huadong, QStringLiteral("联系电话"),
                               QStringLiteral("021-5555"));
        huabei = addCustomer(db, QStringLiteral("华北"));
        branch = addCustomer(db, QStringLiteral("上海甲分店"), shanghai);
        hangzhou = addCustomer(db, QStringLiteral("杭州乙"), huadong, QStringLiteral("送货地址"),
                               QStringLiteral("杭州市西湖区"));
        beijing = addCustomer(db, QStringLiteral("北京丙"), huabei, QStringLiteral("手机"),
                              QStringLiteral("13900001111"));
    }
    // The psid of each node, used by the tests to find items and check parents.
    qint64 huadong, shanghai, huabei, branch, hangzhou, beijing;
};

} // namespace custtest
