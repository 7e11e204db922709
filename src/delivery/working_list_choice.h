#pragma once

#include "masterdata/goods_choice.h"

class DeliveryEntry;
class WorkingListModel;

// The delivery working list as a consumer of the choosers: the raw-material window in mode "xz"
// and the product chooser in mode "shd" hand their choice to these sinks.

// "xz": the working-list line (cust_sp) of a chosen raw material for the target's customer.
// 散数单价 and 单位数量 only when 单位数量 is neither null nor 0; 含税单价 last.
ChosenColumns WorkingListLineValues(const Row& goods, const ChooserTarget& target);
// Whether the customer's working list already holds the goods code.
bool IsInWorkingList(Db& db, const QString& goodsCode, const QString& customerName);
// Writes that line as a new line of the customer's list; returns its id. Writes nothing and
// returns an invalid QVariant when the target names no customer. Throws DbError.
QVariant WriteWorkingListLine(Db& db, const Row& goods, const ChooserTarget& target);

// The raw-material window in mode "xz": a chosen material becomes a line of the target's
// customer, or of the entry page's when the target names none. When the customer is the page's,
// a target row of the page's list takes the goods in place (saved with the list's next
// write-back), else a new line is written and shown as the current one. Goods already on the
// list are added again only after the duplicate question.
class MaterialsToWorkingList : public GoodsChoiceSink {
public:
    MaterialsToWorkingList(Db& db, DeliveryEntry* entry) : m_db(db), m_entry(entry) {}
    bool serves(GoodsKind kind) const override { return kind == GoodsKind::Materials; }
    ChosenColumns map(GoodsKind kind, const Row& goods, const ChooserTarget& target) const override;
    bool take(const GoodsChoice& choice, ChooserMessages& messages) override;

private:
    Db& m_db;
    DeliveryEntry* m_entry;
};

// The product chooser in mode "shd": ticked products become lines of the entry page's customer
// ("产品已加入!"); a double-clicked product overwrites the page's current line (a new line when
// there is none), after the duplicate question for goods already on the list.
class ProductsToWorkingList : public GoodsChoiceSink {
public:
    ProductsToWorkingList(Db& db, DeliveryEntry& entry) : m_db(db), m_entry(entry) {}
    bool serves(GoodsKind kind) const override { return kind == GoodsKind::Products; }
    ChosenColumns map(GoodsKind, const Row&, const ChooserTarget&) const override { return {}; }
    bool take(const GoodsChoice& choice, ChooserMessages& messages) override;

private:
    Db& m_db;
    DeliveryEntry& m_entry;
};
