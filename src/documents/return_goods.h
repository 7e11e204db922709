#pragma once

#include "masterdata/goods_choice.h"

// A return (退货单) takes its goods from the raw-material window opened in mode "thxz": the
// chosen goods item becomes a line (thd) of the return whose 单据编号 the opener names.

// The line's columns from the chosen goods row.
ChosenColumns ReturnLineValues(const Row& goods, const ChooserTarget& target);
// Writes the line; returns its key. Throws DbError.
QVariant WriteReturnLine(Db& db, const Row& goods, const ChooserTarget& target);

class ReturnGoodsSink : public GoodsChoiceSink {
public:
    explicit ReturnGoodsSink(Db& db) : m_db(db) {}
    bool serves(GoodsKind kind) const override { return kind == GoodsKind::Materials; }
    ChosenColumns map(GoodsKind kind, const Row& goods, const ChooserTarget& target) const override;
    bool take(const GoodsChoice& choice, ChooserMessages& messages) override;

private:
    Db& m_db;
};
