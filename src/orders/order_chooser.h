#pragma once

#include <QString>

#include "data/db.h"
#include "data/pending_rows_model.h"
#include "masterdata/tick_set_model.h"

class WorkingListModel;

// The order chooser (选择销售订单商品) of the delivery entry: the current customer's orders that
// still have something to deliver, their lines (xdd), and the ticked lines taken into the
// customer's working list with their order number. When the note is printed for the first time,
// each such line credits 送货数量 and 剩余数量 of the order line it came from.

// The orders listed: those of this customer (xdm.客户名称) with at least one line whose 数量 −
// 送货数量 (empty counting 0) is above 0; when text is not empty, only those whose 订单号,
// 订单日期, 送货日期, 付款方式, 业务员 or 备注 contain it. Ordered by sortField (a listed column
// of xdm; 订单号 when empty), descending when asked, then by key.
Statement OrderChooserFilter(const SqlDialect& dialect, const QString& customer, const QString& text,
                             const QString& sortField = {}, bool descending = false);

// The chooser's list of orders (read-only).
class ChooserOrdersModel : public PendingRowsModel {
    Q_OBJECT
public:
    explicit ChooserOrdersModel(Db& db, QObject* parent = nullptr);
    // Reissues the list; false when the database refused it (errorText() says why).
    bool search(const QString& customer, const QString& text, const QString& sortField = {},
                bool descending = false);
    Qt::ItemFlags flags(const QModelIndex& index) const override;
};

// The lines of one order in entry order, with this window's ticks (never written to xdd.选择).
class ChooserOrderLinesModel : public TickSetModel {
    Q_OBJECT
public:
    explicit ChooserOrderLinesModel(Db& db, QObject* parent = nullptr);
    // Shows the lines of this order (none for an empty number). Throws DbError.
    void showOrder(const QString& number);
    QString order() const { return m_order; }
    // The keys of every line shown: the title click of the tick column ticks them.
    QList<QVariant> shownKeys();

private:
    QString m_order;
};

// "确定" in one transaction: the working list's empty rows (no 名称 and no 规格型号) of its
// customer are removed (another customer's stay); then each ticked line (xdd keys) of this order
// that still has something to deliver becomes a line of the list's customer, in entry order,
// read from the view dd: 订单号, 商品编号 = 产品编号, 名称, 规格型号, 颜色, 类别, 产地, 单位,
// 备注, 数量 = what is left to deliver, 售价 = the order's 单价, 折扣 = the order line's 折扣, and
// 金额 (with tax and area) by the list's line rule; each carries the customer's psid. Pending
// changes of the list are written first and the list is shown again afterwards. Returns the
// number of lines added; throws DbError (nothing changed then). A list without a customer takes
// nothing.
int TakeOrderLines(Db& db, WorkingListModel& list, const QString& orderNumber, const QList<qint64>& lineKeys);
