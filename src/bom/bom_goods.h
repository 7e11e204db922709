#pragma once

#include "masterdata/goods_choice.h"

// A bill of materials takes its goods from the goods windows opened in mode "pfxz": a chosen
// product fills the BOM header (pfm) the opener is on, or adds one; a chosen raw material becomes
// a line (pfd) of that header.

// The columns from the chosen goods row: the header's for a product, the line's for a material.
ChosenColumns BomValues(GoodsKind kind, const Row& goods, const ChooserTarget& target);
// Writes the header or the line; returns the header's idn or the line's key. A material line
// without a header (bomId 0) writes nothing and returns an invalid QVariant. Throws DbError.
QVariant WriteBomGoods(Db& db, GoodsKind kind, const Row& goods, const ChooserTarget& target);

class BomGoodsSink : public GoodsChoiceSink {
public:
    explicit BomGoodsSink(Db& db) : m_db(db) {}
    bool serves(GoodsKind) const override { return true; }
    ChosenColumns map(GoodsKind kind, const Row& goods, const ChooserTarget& target) const override {
        return BomValues(kind, goods, target);
    }
    // A material with no BOM header chosen yet is refused ("请先选择BOM产品！").
    bool take(const GoodsChoice& choice, ChooserMessages& messages) override;

private:
    Db& m_db;
};
