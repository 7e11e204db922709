/*
 * Helpers that seed a temporary database with customers, stocked rows in the cp and sp tables,
 * delivery notes with their lines, and stored returns, and that read stock and counts back. Tests
 * call addCustomer and addStock first, then addNote or addReturn. addReturn writes thm and thd
 * directly, so a test can give a stored return any state without going through saving. setCounter
 * presets the return-number counter in djno that numbering reads.
 */
#pragma once

#include <QDate>

#include "data/db.h"
#include "documents/returns.h"

// A small world of returns: customers, goods, raw materials and delivery notes in given states.
namespace returnstest {

// The one day every test treats as today, so drawn numbers, date boxes and audits come out the
// same on every run.
inline const QDate kToday(2026, 12, 13);

// Turns a UTF-8 literal into a QString; every Chinese literal in the tests goes through it.
inline QString u(const char* s) {
    return QString::fromUtf8(s);
}

inline void addCustomer(Db& db, const QString& name) {
    db.exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES (:c)"), {{QStringLiteral("c"), name}});
}

// A goods row in cp or sp with a stock (null when stock is nullopt).
inline void addStock(Db& db, const QString& table, const QString& code, std::optional<double> stock) {
    // A missing stock is bound as a typed null Double, so the column holds SQL NULL rather than 0.
    // The name is always the code plus 名, which tests match as M1名 or P1名.
    db.exec(QStringLiteral("INSERT INTO ") + table +
                QStringLiteral(" (商品编号, 名称, 库存) VALUES (:c, :n, :s)"),
            {{QStringLiteral("c"), code},
             {QStringLiteral("n"), code + QStringLiteral("名")},
             {QStringLiteral("s"), stock ? QVariant(*stock) : QVariant(QMetaType(QMetaType::Double))}});
}

inline QVariant stockOf(Db& db, const QString& table, const QString& code) {
    return db.scalar(QStringLiteral("SELECT 库存 FROM ") + table + QStringLiteral(" WHERE 商品编号 = :c"),
                     {{QStringLiteral("c"), code}});
}

// Reads the first column of the first result as an integer; a null or non-numeric result converts
// to 0.
inline qint64 countOf(Db& db, const QString& sql, const Params& p = {}) {
    return db.scalar(sql, p).toLongLong();
}

// A delivery note of a customer in a state; its lines (code, quantity, price) get spid keys.
struct NoteLine {
    QString code;
    double quantity;
    double price;
};
// Writes the note header with total 0 and the same fixed day in both a text column and a date
// column. It then writes one shdsp line per entry, with id counting from 1 and amount quantity ×
// price, so 4 × 10 gives 40.
inline QList<qint64> addNote(Db& db, const QString& number, const QString& customer, const QString& state,
                             const QList<NoteLine>& lines) {
    db.exec(QStringLiteral(
                "INSERT INTO shd (送货单号, 日期, 日期2, 客户名称, 状态, 总金额) VALUES (:n, '2026/12/1', "
                ":d, :c, :s, 0)"),
            {{QStringLiteral("n"), number},
             {QStringLiteral("d"), QDate(2026, 12, 1)},
             {QStringLiteral("c"), customer},
             {QStringLiteral("s"), state}});
    QList<qint64> keys;
    int id = 1;
    for (const NoteLine& l : lines) {
        db.exec(QStringLiteral("INSERT INTO shdsp (送货单号, id, 客户名称, 商品编号, 名称, 数量, 售价, 金额) "
                               "VALUES (:n, :i, :c, :g, :m, :q, :p, :a)"),
                {{QStringLiteral("n"), number},
                 {QStringLiteral("i"), id++},
                 {QStringLiteral("c"), customer},
                 {QStringLiteral("g"), l.code},
                 {QStringLiteral("m"), l.code + QStringLiteral("名")},
                 {QStringLiteral("q"), l.quantity},
                 {QStringLiteral("p"), l.price},
                 {QStringLiteral("a"), l.quantity * l.price}});
        // spid is read back as MAX(spid) after each insert, which assumes each new line gets the
        // highest spid. The keys come back in line order and are what AddDeliveredLines takes.
        keys << db.scalar(QStringLiteral("SELECT MAX(spid) FROM shdsp")).toLongLong();
    }
    return keys;
}

// A stored return with lines (code, quantity, price, note number) written straight to the tables.
struct StoredLine {
    QString code;
    double quantity;
    double price;
    QString note;
};
// Stored lines get no discount, and their amount is quantity × price. An empty note number is
// written as NULL rather than as an empty string.
inline void addReturn(Db& db, const QString& number, const QDate& date, const QString& customer,
                      const QString& state, const QList<StoredLine>& lines) {
    db.exec(QStringLiteral("INSERT INTO thm (单据编号, 日期, 客户名称, 状态) VALUES (:n, :d, :c, :s)"),
            {{QStringLiteral("n"), number},
             {QStringLiteral("d"), date},
             {QStringLiteral("c"), customer},
             {QStringLiteral("s"), state}});
    for (const StoredLine& l : lines)
        db.exec(QStringLiteral("INSERT INTO thd (单据编号, 商品编号, 名称, 数量, 售价, 金额, 送货单号) "
                               "VALUES (:n, :g, :m, :q, :p, :a, :o)"),
                {{QStringLiteral("n"), number},
                 {QStringLiteral("g"), l.code},
                 {QStringLiteral("m"), l.code + QStringLiteral("名")},
                 {QStringLiteral("q"), l.quantity},
                 {QStringLiteral("p"), l.price},
                 {QStringLiteral("a"), l.quantity * l.price},
                 {QStringLiteral("o"),
                  l.note.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(l.note)}});
}

// Updates every djno row without inserting one, so the row must already exist. The key is the
// month text that numbering compares with today's.
inline void setCounter(Db& db, qint64 n, const QString& key) {
    db.exec(QStringLiteral("UPDATE djno SET 退货单号 = :n, 退货单日期 = :k"),
            {{QStringLiteral("n"), n}, {QStringLiteral("k"), key}});
}

} // namespace returnstest
