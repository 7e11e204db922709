/*
 * Inserts customers, delivery notes, receipts and returns into the test database through named
 * parameters, one statement per row, for the receipts and accounts tests to build firms from.
 */
#pragma once

// Customers with notes, receipts and returns, shared by the receipts and accounts tests.

#include <QDate>
#include <QString>

#include "data/db.h"

namespace accountstest {

// debt fills 上欠金额 and defaults to zero.
inline void customer(Db& db, const QString& name, double debt = 0) {
    db.exec(QStringLiteral("INSERT INTO cust (客户名称, 上欠金额) VALUES (:c, :d)"),
            {{QStringLiteral("c"), name}, {QStringLiteral("d"), debt}});
}

inline void note(Db& db, const QString& number, const QString& customer, const QString& state, double total) {
    // Every note starts with a 本次收款 of zero; the state and the total come from the caller.
    db.exec(QStringLiteral(
                "INSERT INTO shd (送货单号, 客户名称, 状态, 总金额, 本次收款) VALUES (:n, :c, :s, :t, 0)"),
            {{QStringLiteral("n"), number},
             {QStringLiteral("c"), customer},
             {QStringLiteral("s"), state},
             {QStringLiteral("t"), total}});
}

inline void receipt(Db& db, const QString& customer, double amount, const QDate& day = QDate(2026, 3, 1),
                    const QString& remark = QString()) {
    // An empty remark is bound as a null string, so 备注 is stored as NULL rather than as empty
    // text.
    db.exec(QStringLiteral("INSERT INTO sk (日期, 客户名称, 收款金额, 备注) VALUES (:d, :c, :a, :r)"),
            {{QStringLiteral("d"), day},
             {QStringLiteral("c"), customer},
             {QStringLiteral("a"), amount},
             {QStringLiteral("r"),
              remark.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(remark)}});
}

// A return with one line per amount.
inline void returned(Db& db, const QString& number, const QString& customer, const QString& state,
                     std::initializer_list<double> amounts) {
    // The return header holds the state; the lines written below carry the amounts.
    db.exec(QStringLiteral("INSERT INTO thm (单据编号, 客户名称, 状态) VALUES (:n, :c, :s)"),
            {{QStringLiteral("n"), number}, {QStringLiteral("c"), customer}, {QStringLiteral("s"), state}});
    // Each amount becomes its own thd line for goods A1 with quantity 1, so equal amounts give
    // separate lines.
    for (double a : amounts)
        db.exec(QStringLiteral("INSERT INTO thd (单据编号, 商品编号, 数量, 金额) VALUES (:n, 'A1', 1, :a)"),
                {{QStringLiteral("n"), number}, {QStringLiteral("a"), a}});
}

} // namespace accountstest
