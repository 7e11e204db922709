#pragma once

#include <QString>
#include <QVariant>
#include <optional>

class Db;

// What a delivered note does to the rest of the firm's books: goods leave stock, the materials
// in them leave the material stock through the bill of materials, and the customer-order lines
// and goods-purchase lines the note's lines were taken from are credited with what was sent.
// These effects are one set: they are applied together when a note is first printed, whichever
// way it is printed, and reversed together when a note goes back (void, unprinted).

// The quantity a line moves: 数量 plus the loose pieces (散数 ÷ 单位数量, to two decimals, a half
// going to the even neighbour). A line with neither quantity nor loose pieces moves nothing
// (no value); loose pieces without a usable 单位数量 (missing or zero) count as none.
std::optional<double> LineQuantity(const QVariant& quantity, const QVariant& loose,
                                   const QVariant& unitQuantity);

enum class EffectDirection { Apply = 1, Reverse = -1 };

// Applies (or reverses) the effects of the stored note's lines (shdsp, in spid order): for each
// line with a quantity q,
//   cp.库存 of the line's 商品编号 −= q;
//   sp.库存 of each material of the product's bill of materials −= q × the material's 数量;
//   xdd lines with 产品编号 = 商品编号 and 订单号 = the line's 订单号: 送货数量 += q, 剩余数量 = 数量 −
//   送货数量; cid lines with 商品编号 = 商品编号 and 单据编号 = the line's 入库单号: likewise.
// Null stored values count as 0. Runs inside one transaction of its own or of the caller's.
void ApplyDeliveryEffects(Db& db, const QString& noteNumber,
                          EffectDirection direction = EffectDirection::Apply);
