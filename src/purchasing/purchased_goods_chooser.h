#pragma once

#include <QString>

#include "data/db.h"
#include "data/pending_rows_model.h"
#include "masterdata/tick_set_model.h"

class WorkingListModel;

// The purchased-goods chooser (选择采购商品) of the delivery entry: purchases (cim) that still
// have something to deliver, their lines (cid), and the ticked lines taken into the customer's
// working list with their purchase number as 入库单号. When the note is printed, each such line
// credits 送货数量 and 剩余数量 of the purchase line it came from.

// The purchases listed: those with at least one line whose 数量 − 送货数量 (empty counting 0) is
// above 0; when text (as typed) is not empty, only those whose 供应商名称 or 单据编号 contain it.
// Ordered by sortField (a column of cim; 单据编号 when empty), descending when asked, then by key.
Statement PurchaseChooserFilter(const SqlDialect& dialect, const QString& text, const QString& sortField = {},
                                bool descending = false);

// The chooser's list of purchases (read-only).
class ChooserPurchasesModel : public PendingRowsModel {
    Q_OBJECT
public:
    explicit ChooserPurchasesModel(Db& db, QObject* parent = nullptr);
    // Reissues the list; false when the database refused it (errorText() says why).
    bool search(const QString& text, const QString& sortField = {}, bool descending = false);
    Qt::ItemFlags flags(const QModelIndex& index) const override;
};

// The lines of one purchase, in entry order, with this workstation's ticks. Only the tick
// changes; nothing is written back to cid.
class ChooserLinesModel : public TickSetModel {
    Q_OBJECT
public:
    explicit ChooserLinesModel(Db& db, QObject* parent = nullptr);
    // Shows the lines of this purchase (none for an empty number). Throws DbError.
    void showPurchase(const QString& number);
    QString purchase() const { return m_purchase; }
    // The keys of every line shown: the title click of the tick column ticks them.
    QList<QVariant> shownKeys();

private:
    QString m_purchase;
};

// "确定&T": the ticked lines (cid keys) of this purchase that still have something to deliver
// become lines of the list's customer, in entry order: 入库单号 = the purchase number, 商品编号,
// 名称, 规格型号, 颜色, 类别, 产地, 单位 and 备注 of the purchase line, 数量 = what is left to
// deliver, 售价 = the price last given to this customer for the goods, else the goods' 售价 in
// the catalogue, and 金额 (with tax and area) by the list's line rule; each carries the
// customer's psid. Pending changes of the list are written first and the list is shown again
// afterwards. One transaction; returns the number of lines added; throws DbError (nothing
// added then). A list without a customer takes nothing.
int TakePurchaseLines(Db& db, WorkingListModel& list, const QString& purchaseNumber,
                      const QList<qint64>& lineKeys);
