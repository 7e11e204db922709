/*
 * Turns a goods row chosen in a goods window into BOM columns and writes them. BomValues maps
 * goods columns onto header or line columns, WriteBomGoods stores them in one transaction, and
 * BomGoodsSink::take calls WriteBomGoods for each chosen row once it has checked that a material
 * has a header to go to.
 */
#include "bom/bom_goods.h"

ChosenColumns BomValues(GoodsKind kind, const Row& goods, const ChooserTarget& target) {
    ChosenColumns out;
    auto copy = [&](const char* to, const char* from) {
        out.append({QString::fromUtf8(to), goods.value(QString::fromUtf8(from))});
    };
    if (kind == GoodsKind::Products) {
        copy("编号", "商品编号");
        copy("名称", "名称");
        copy("型号", "规格型号");
    } else {
        // A line carries its header's idn, so a material row is linked to target.bomId;
        // WriteBomGoods refuses a bomId of 0 before it gets here.
        out.append({QStringLiteral("idn"), target.bomId});
        copy("原料编号", "商品编号");
        copy("原料名称", "名称");
    }
    return out;
}

QVariant WriteBomGoods(Db& db, GoodsKind kind, const Row& goods, const ChooserTarget& target) {
    if (kind == GoodsKind::Materials && target.bomId == 0)
        return {};
    const ChosenColumns values = BomValues(kind, goods, target);
    QVariant key;
    db.transaction([&] {
        // A product chosen while the opener is on a header updates that header in place instead of
        // inserting a second one.
        if (kind == GoodsKind::Products && target.bomId != 0) {
            UpdateChosenColumns(db, QStringLiteral("pfm"), values, QStringLiteral("idn"), target.bomId);
            key = target.bomId;
            return;
        }
        const bool products = kind == GoodsKind::Products;
        key = InsertChosenColumns(db, products ? QStringLiteral("pfm") : QStringLiteral("pfd"), values,
                                  products ? QStringLiteral("idn") : QStringLiteral("编号"));
    });
    return key;
}

bool BomGoodsSink::take(const GoodsChoice& choice, ChooserMessages& messages) {
    if (choice.kind == GoodsKind::Materials && choice.target.bomId == 0) {
        messages.warn(QStringLiteral("请先选择BOM产品！"));
        return false;
    }
    for (const Row& goods : choice.rows)
        WriteBomGoods(m_db, choice.kind, goods, choice.target);
    return true;
}
