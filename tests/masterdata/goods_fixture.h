#pragma once

// Goods in a temporary database, shared by the goods tests.

#include <QString>
#include <QVariant>

#include "data/db.h"
#include "support/refuse_writes.h"

namespace goodstest {

struct Goods {
    QString code;
    QString name;
    QVariant price = QVariant(QMetaType(QMetaType::Double));   // 售价
    QVariant perUnit = QVariant(QMetaType(QMetaType::Double)); // 单位数量
    QString category;                                          // 类别
    QString model;                                             // 规格型号
};

inline qint64 addGoods(Db& db, const QString& table, const Goods& g) {
    return db
        .insertReturningKey(
            QStringLiteral("INSERT INTO ") + table +
                QStringLiteral(
                    " (商品编号, 名称, 售价, 单位数量, 类别, 规格型号, 单位, 产地, 进价, 折扣, 含税单价)"
                    " VALUES (:bh, :mc, :sj, :dwsl, :lb, :gg, '个', '广州', 6, 95, 11.7)"),
            {{QStringLiteral("bh"), g.code},
             {QStringLiteral("mc"), g.name},
             {QStringLiteral("sj"), g.price},
             {QStringLiteral("dwsl"), g.perUnit},
             {QStringLiteral("lb"), g.category},
             {QStringLiteral("gg"), g.model}},
            QStringLiteral("编号"))
        .toLongLong();
}

// A goods row of the catalogue table by its key, every column, as a chooser hands it over.
inline Row goodsRow(Db& db, const QString& table, qint64 number) {
    return db.first(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 编号 = :n"),
                    {{QStringLiteral("n"), number}});
}

inline QVariant noNumber() {
    return QVariant(QMetaType(QMetaType::Double));
}

inline qint64 count(Db& db, const QString& sql, const Params& params = {}) {
    return db.scalar(sql, params).toLongLong();
}

inline qint64 rowsOf(Db& db, const QString& table) {
    return count(db, QStringLiteral("SELECT COUNT(*) FROM ") + table);
}

// Makes every insert of a goods row with this code fail, the way a full disk or a lost
// connection would.
inline void refuseCode(Db& db, const QString& table, const QString& code) {
    refuseWrites(db, QStringLiteral("refuse_") + table, QStringLiteral("BEFORE INSERT ON ") + table,
                 QStringLiteral("NEW.商品编号 = '%1'").arg(code), QStringLiteral("refused by test"));
}

inline void allowAll(Db& db, const QString& table) {
    allowWrites(db, QStringLiteral("refuse_") + table, table);
}

} // namespace goodstest
