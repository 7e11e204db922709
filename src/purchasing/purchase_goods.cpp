/*
 * Turns goods chosen in the catalogue into purchase lines: PurchaseLineValues maps a catalogue row
 * to line columns, and WritePurchaseLine inserts them into cid or cgind inside a transaction.
 */
#include "purchasing/purchase_goods.h"

ChosenColumns PurchaseLineValues(GoodsKind kind, const Row& goods, const ChooserTarget& target) {
    // Only Materials takes the receipt layout; every other kind gets the purchase layout.
    const bool receipt = kind == GoodsKind::Materials;
    ChosenColumns out;
    auto copy = [&](const char* to, const char* from) {
        out.append({QString::fromUtf8(to), goods.value(QString::fromUtf8(from))});
    };
    // The first column ties the line to the opener's document: 订单号 for receipts, 单据编号 otherwise.
    out.append({receipt ? QStringLiteral("订单号") : QStringLiteral("单据编号"), target.documentNumber});
    copy(receipt ? "产品编号" : "商品编号", "商品编号");
    copy("产品名称", "名称");
    copy("类别", "类别");
    copy("规格", "规格型号");
    copy("单位", "单位");
    copy("单价", "进价");
    copy("折扣", "折扣");
    copy("产地", "产地");
    return out;
}

QVariant WritePurchaseLine(Db& db, GoodsKind kind, const Row& goods, const ChooserTarget& target) {
    const QString table = kind == GoodsKind::Materials ? QStringLiteral("cgind") : QStringLiteral("cid");
    QVariant key;
    db.transaction([&] {
        key = InsertChosenColumns(db, table, PurchaseLineValues(kind, goods, target), QStringLiteral("ID"));
    });
    return key;
}

bool PurchaseGoodsSink::take(const GoodsChoice& choice, ChooserMessages&) {
    // Each row gets its own transaction call, and the returned keys are discarded.
    for (const Row& goods : choice.rows)
        WritePurchaseLine(m_db, choice.kind, goods, choice.target);
    return true;
}
