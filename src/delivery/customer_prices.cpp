/*
 * Copies each price of the customer's working list into khdj, inside the caller's transaction.
 */
#include "delivery/customer_prices.h"

#include "data/db.h"

void RememberPrices(Transaction& tx, const QString& customerName, const QString& customerCode) {
    Db& db = tx.db();
    // The lines are read in id order, so when a goods code appears twice, the later line's price
    // is written last and stays.
    const QList<Row> lines =
        db.rows(QStringLiteral("SELECT 商品编号, 售价 FROM cust_sp WHERE 客户名称 = :c ORDER BY id"),
                {{QStringLiteral("c"), customerName}});
    for (const Row& line : lines) {
        const Params p{{QStringLiteral("bh"), line.value(QStringLiteral("商品编号"))},
                       {QStringLiteral("kh"), customerName},
                       {QStringLiteral("jg"), line.value(QStringLiteral("售价"))},
                       {QStringLiteral("code"), customerCode}};
        const int updated = db.exec(
            QStringLiteral("UPDATE khdj SET 客户价格 = :jg WHERE 客户名称 = :kh AND 商品编号 = :bh"), p);
        // A zero count means khdj has no row for this customer and code yet. The inserted row also
        // records the customer's code.
        if (updated == 0)
            db.exec(QStringLiteral("INSERT INTO khdj (商品编号, 客户编号, 客户名称, 客户价格) VALUES (:bh, "
                                   ":code, :kh, :jg)"),
                    p);
    }
}
