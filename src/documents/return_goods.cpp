/*
 * Turns a goods row chosen in the materials window into a return line in thd. ReturnLineValues
 * copies the return's number and eight goods columns, and WriteReturnLine inserts them in a
 * transaction of its own. ReturnGoodsSink applies both only to GoodsKind::Materials.
 */
#include "documents/return_goods.h"

ChosenColumns ReturnLineValues(const Row& goods, const ChooserTarget& target) {
    ChosenColumns out;
    out.append({QStringLiteral("单据编号"), target.documentNumber});
    for (const char* c : {"商品编号", "名称", "类别", "规格型号", "单位", "售价", "折扣", "产地"})
        out.append({QString::fromUtf8(c), goods.value(QString::fromUtf8(c))});
    return out;
}

QVariant WriteReturnLine(Db& db, const Row& goods, const ChooserTarget& target) {
    QVariant key;
    db.transaction([&] {
        key = InsertChosenColumns(db, QStringLiteral("thd"), ReturnLineValues(goods, target),
                                  QStringLiteral("ID"));
    });
    return key;
}

ChosenColumns ReturnGoodsSink::map(GoodsKind kind, const Row& goods, const ChooserTarget& target) const {
    return serves(kind) ? ReturnLineValues(goods, target) : ChosenColumns();
}

bool ReturnGoodsSink::take(const GoodsChoice& choice, ChooserMessages&) {
    if (!serves(choice.kind))
        return false;
    // Each chosen row is inserted in its own transaction, so a DbError on a later row leaves the
    // earlier lines written.
    for (const Row& goods : choice.rows)
        WriteReturnLine(m_db, goods, choice.target);
    return true;
}
