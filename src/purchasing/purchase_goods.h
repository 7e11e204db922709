#pragma once

#include "masterdata/goods_choice.h"

// Purchasing takes its goods from the goods windows opened in mode "jhxz": a chosen product
// becomes a line (cid) of the purchase whose 单据编号 the opener names, a chosen raw material a
// line (cgind) of the material receipt whose 订单号 it names.

// The line's columns from the chosen goods row of the catalogue.
ChosenColumns PurchaseLineValues(GoodsKind kind, const Row& goods, const ChooserTarget& target);
// Writes the line into cid (products) or cgind (raw materials); returns its key. Throws DbError.
QVariant WritePurchaseLine(Db& db, GoodsKind kind, const Row& goods, const ChooserTarget& target);

class PurchaseGoodsSink : public GoodsChoiceSink {
public:
    explicit PurchaseGoodsSink(Db& db) : m_db(db) {}
    bool serves(GoodsKind) const override { return true; }
    ChosenColumns map(GoodsKind kind, const Row& goods, const ChooserTarget& target) const override {
        return PurchaseLineValues(kind, goods, target);
    }
    bool take(const GoodsChoice& choice, ChooserMessages& messages) override;

private:
    Db& m_db;
};
