/*
 * Works out the quantity each stored note line moves and applies the note's delivery effects to
 * goods stock, material stock, customer orders and purchase receipts. LineQuantity turns a line's
 * 数量, 散数 and 单位数量 into one figure; ApplyDeliveryEffects reads the note's lines, moves goods stock
 * at once through ledger::move, and collects material, order and receipt moves to write
 * afterwards, sorted by key. The sign of EffectDirection turns every move into its reverse, so
 * reversing moves the same amounts back as long as the lines and bills of materials have not
 * changed.
 */
#include "printing/delivery_effects.h"

#include <algorithm>
#include <tuple>

#include "data/db.h"
#include "data/ledger.h"
#include "data/numeric.h"

namespace {

// Null, invalid and values that do not convert to a number all count as absent, so an empty text
// cell is never read as 0.
std::optional<double> present(const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

} // namespace

std::optional<double> LineQuantity(const QVariant& quantity, const QVariant& loose,
                                   const QVariant& unitQuantity) {
    const std::optional<double> q = present(quantity);
    const std::optional<double> l = present(loose);
    std::optional<double> u = present(unitQuantity);
    // A unit quantity of 0 cannot divide the loose pieces: treated as missing.
    if (u && *u == 0)
        u.reset();
    // Only a line missing both 数量 and 散数 gives no value; loose pieces without a usable unit
    // quantity still give 0 or just 数量.
    if (!q && !l)
        return std::nullopt;
    // 数量 3, 散数 5 and 单位数量 2 give 5 ÷ 2 = 2.5 and return 5.5; with 单位数量 0 or missing the result is
    // 3, and with 数量 missing as well it is 0.
    const double fromLoose = (l && u) ? RoundTo(static_cast<long double>(*l) / *u, 2) : 0.0;
    if (q)
        return (l && u) ? RoundTo(static_cast<long double>(*q) + fromLoose, 4) : *q;
    return fromLoose;
}

void ApplyDeliveryEffects(Db& db, const QString& noteNumber, EffectDirection direction) {
    // Apply is +1 and Reverse −1, so each move below is the same amount with its sign flipped.
    const double sign = static_cast<int>(direction);
    // Every figure moves by an increment inside its statement. The rows are changed table by
    // table, each in the order of its code, so two workstations delivering the same goods take
    // their locks in the same order and never wait on each other in a circle.
    struct Step {
        QString key, second;
        double moved;
    };
    // Orders by key, then by the second part; stable_sort keeps line order among exact ties.
    const auto byKey = [](const Step& a, const Step& b) {
        return std::tie(a.key, a.second) < std::tie(b.key, b.second);
    };
    db.transaction([&](Transaction& tx) {
        QList<Step> materials, orders, receipts;
        // Lines come ordered by 商品编号, so the goods-stock moves inside the loop already follow code
        // order.
        const QList<Row> lines =
            db.rows(QStringLiteral("SELECT 商品编号, 数量, 散数, 单位数量, 订单号, 入库单号 FROM shdsp"
                                   " WHERE 送货单号 = :no ORDER BY 商品编号, spid"),
                    {{QStringLiteral("no"), noteNumber}});
        for (const Row& line : lines) {
            const std::optional<double> q =
                LineQuantity(line.value(QStringLiteral("数量")), line.value(QStringLiteral("散数")),
                             line.value(QStringLiteral("单位数量")));
            if (!q)
                continue;
            // Stock leaves on apply, hence the −moved passed to each stock move.
            const double moved = sign * *q;
            const QString code = line.text(QStringLiteral("商品编号"));
            ledger::move(tx, ledger::Figure::GoodsStock, code, -moved, ledger::source::note, noteNumber);
            // Each component of the product's bill of materials adds one material move: delivering
            // 2 of a product that uses 0.5 of a material takes 1 from that material's stock.
            const QList<Row> bom =
                db.rows(QStringLiteral("SELECT d.原料编号, d.数量 FROM pfd d JOIN pfm m ON m.idn = d.idn"
                                       " WHERE m.编号 = :code ORDER BY d.编号"),
                        {{QStringLiteral("code"), code}});
            for (const Row& m : bom)
                materials.append(
                    {m.text(QStringLiteral("原料编号")), QString(), moved * m.num(QStringLiteral("数量"))});
            const QString order = line.text(QStringLiteral("订单号"));
            // Lines without an order number or receipt number credit nothing in that table.
            if (!order.isEmpty())
                orders.append({order, code, moved});
            const QString receipt = line.text(QStringLiteral("入库单号"));
            if (!receipt.isEmpty())
                receipts.append({receipt, code, moved});
        }
        // The collected moves are written only after every line is read, each table in sorted key
        // order.
        std::stable_sort(materials.begin(), materials.end(), byKey);
        std::stable_sort(orders.begin(), orders.end(), byKey);
        std::stable_sort(receipts.begin(), receipts.end(), byKey);
        for (const Step& m : std::as_const(materials))
            ledger::move(tx, ledger::Figure::MaterialStock, m.key, -m.moved, ledger::source::bom, noteNumber);
        // 送货数量 grows by the moved amount, or shrinks on reverse, and 剩余数量 is recomputed from 数量 in
        // the same statement; null 数量 or 送货数量 count as 0.
        for (const Step& o : std::as_const(orders))
            db.exec(QStringLiteral("UPDATE xdd SET 送货数量 = COALESCE(送货数量, 0) + :q,"
                                   " 剩余数量 = COALESCE(数量, 0) - (COALESCE(送货数量, 0) + :q)"
                                   " WHERE 产品编号 = :code AND 订单号 = :order"),
                    {{QStringLiteral("q"), o.moved},
                     {QStringLiteral("code"), o.second},
                     {QStringLiteral("order"), o.key}});
        // Receipt lines get the same credit, matched by 单据编号 and 商品编号.
        for (const Step& r : std::as_const(receipts))
            db.exec(QStringLiteral("UPDATE cid SET 送货数量 = COALESCE(送货数量, 0) + :q,"
                                   " 剩余数量 = COALESCE(数量, 0) - (COALESCE(送货数量, 0) + :q)"
                                   " WHERE 商品编号 = :code AND 单据编号 = :receipt"),
                    {{QStringLiteral("q"), r.moved},
                     {QStringLiteral("code"), r.second},
                     {QStringLiteral("receipt"), r.key}});
    });
}
