#pragma once

#include <QDate>
#include <QString>

#include "data/db.h"
#include "purchasing/purchase_documents.h"

// Customer orders: a header in xdm numbered "000001", "000002", … and its lines in xdd, taken
// before the goods are delivered. An order has the shape of a purchase document (header, lines
// keyed by 订单号, the same numbering and line rule), so it is held in the same header and line
// model; what differs is its header columns, its goods (the products, at their 售价) and its
// audit, which only locks the order and books nothing.

// The order as a document kind: xdm/xdd, number 订单号, goods code 产品编号, goods from cp.
const PurchaseKind& CustomerOrder();

namespace orders {

using OrderHeader = purchasing::PurchaseHeader;
using OrderLinesModel = purchasing::PurchaseLinesModel;
using purchasing::Outcome;

inline const QString kAudited = QStringLiteral("已审核");
inline const QString kSaved = QStringLiteral("资料已保存");
inline const QString kSaveFailed = QStringLiteral("数据保存不成功！");
inline const QString kEditAudited = QStringLiteral("销售订单已审核，不能再修改。");
inline const QString kDeleteAudited = QStringLiteral("销售订单已审核，不可以删除，请联系管理员！");
inline const QString kDeleteQuestion = QStringLiteral("您确定要删除这笔销售订单吗?");
inline const QString kRemoveAllQuestion = QStringLiteral("是否确定要删除全部订单产品?");
inline const QString kAlreadyAudited = QStringLiteral("销售订单已审核！");
inline const QString kNotAudited = QStringLiteral("销售订单未审核！");
inline const QString kNoRight = QStringLiteral("您没有权限使用此功能！");
inline const QString kNoNumber = QStringLiteral("订单号不能为空，请先按增加按钮！");
inline const QString kNoCustomer = QStringLiteral("客户名称不能为空！");
inline const QString kImported = QStringLiteral("客户订单产品已导入！");

// The next order number: one above the highest stored number made only of digits (a number
// typed by hand in another shape is passed over), six digits with leading zeros; "000001" first.
QString NextOrderNumber(Db& db);

// A fresh order: the next number, 订单日期 and 送货日期 today.
OrderHeader NewOrder(Db& db, const QDate& today);
// The stored order with that key (isNew() when there is none).
OrderHeader LoadOrder(Db& db, const QVariant& key);
// The stored 状态 of the order of that number.
QString StoredOrderState(Db& db, const QString& number);

// Entering the line grid: the header alone is stored (insert or update), its number checked
// against the other orders; a stored order whose number changed carries it to its lines. An
// audited order is refused. Nothing (not done, no message) when the number is empty.
Outcome StoreOrderHeader(Db& db, OrderHeader& header);

// 保存&S in one transaction: a new order draws its number again (another workstation may have
// taken the one shown) and gives it to its lines; the number must be free; the pending lines are
// written, 订单金额 becomes the sum of the stored line amounts and the header is written. Any
// failure writes nothing ("数据保存不成功！", or why the number is refused); an audited order is
// refused. On success the lines are read again.
Outcome SaveOrder(Db& db, OrderHeader& header, OrderLinesModel& lines);

// 审核, written at once in one transaction with whatever is pending: the stored state is read
// again (an order audited meanwhile is refused); 状态 becomes "已审核". No right is needed.
Outcome AuditOrder(Db& db, OrderHeader& header, OrderLinesModel& lines);
// 取消审核 in one transaction: only the right "管理" ("您没有权限使用此功能！" otherwise); 状态
// becomes empty.
Outcome UnauditOrder(Db& db, const QString& number, const QString& right);

// 删除&D in one transaction: lines and header together; an audited order is refused.
Outcome DeleteOrder(Db& db, const QString& number);
// 全部删除&L: every stored line of the order (refused when audited).
Outcome DeleteAllOrderLines(Db& db, const QString& number);

// The order list: the 200 highest numbers, or every order one of whose 状态, 订单号, dates,
// 客户编号, 客户名称, 业务员, 付款方式 or 物料类别 contains the text; by 订单号, highest first.
Statement NewestOrders(const SqlDialect& dialect);
Statement SearchOrders(const SqlDialect& dialect, const QString& text);

// What an order line takes from a chosen product: 产品编号, 产品名称, 规格, 颜色, 单位, 单价 (the
// product's 售价) and 备注.
ChosenColumns OrderLineValues(const Row& goods);

// The product a quick-entry code names in cp: an exact 商品编号 wins, else the lowest 商品编号
// among those whose 商品编号, 名称, 拼音码 or 五笔码 contains the code. Empty Row when none.
Row QuickEntryProduct(Db& db, const QString& code);
// The quick entry in one transaction with the pending header and lines: q (the quantity text, 1
// when empty) is added to the first line of the order with the product's code and its amount
// recomputed by the line rule; or a new line with q at the product's 售价. A quantity that is
// not a number changes nothing (purchasing::kBadQuantity). Not done, without a message, when no
// product matches.
Outcome OrderQuickEntry(Db& db, OrderHeader& header, OrderLinesModel& lines, const QString& code,
                        const QString& quantityText);

} // namespace orders

namespace orders {
// The 客户编号 of the customer of that name (empty when none has one).
QString CustomerCode(Db& db, const QString& customerName);
} // namespace orders
