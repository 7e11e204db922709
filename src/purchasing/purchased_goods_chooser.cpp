/*
 * Backs the chooser of purchased goods. PurchaseChooserFilter builds the WHERE and ORDER BY that
 * ChooserPurchasesModel shows, and ChooserLinesModel shows the lines of the purchase picked there
 * with this workstation's ticks. TakePurchaseLines copies the chosen lines into the customer's
 * working list. A caller searches, calls showPurchase with the picked number, then passes the
 * ticked keys to TakePurchaseLines, which alone writes to the database, inside one transaction.
 */
#include "purchasing/purchased_goods_chooser.h"

#include "delivery/line_arithmetic.h"
#include "delivery/product_picking.h"
#include "delivery/working_list_model.h"
#include "masterdata/suppliers.h"

namespace {

const QString kNumber = QStringLiteral("单据编号");

// The columns a title click may sort by.
bool isSortable(const QString& field) {
    static const QStringList kFields = {QStringLiteral("订单日期"),   kNumber,
                                        QStringLiteral("供应商名称"), QStringLiteral("付款方式"),
                                        QStringLiteral("采购员"),     QStringLiteral("状态")};
    return kFields.contains(field);
}

} // namespace

Statement PurchaseChooserFilter(const SqlDialect& d, const QString& text, const QString& sortField,
                                bool descending) {
    // A purchase is listed while any of its lines has 数量 above 送货数量, with nulls read as 0. For
    // example, 数量 10 with 送货数量 10 drops out, while 10 with null stays.
    QString where = QStringLiteral("WHERE EXISTS (SELECT 1 FROM cid WHERE cid.单据编号 = cim.单据编号"
                                   " AND COALESCE(cid.数量, 0) - COALESCE(cid.送货数量, 0) > 0)");
    Params params;
    if (!text.isEmpty()) {
        // One pattern dialect serves both conditions and the same contains pattern is bound twice,
        // so the text may match either the supplier or the number.
        const SqlDialect like = d.forPatternsOf(text);
        where += QStringLiteral(" AND ((") +
                 like.likeNoCase(QStringLiteral("cim.供应商名称"), QStringLiteral("mc")) +
                 QStringLiteral(") OR (") +
                 like.likeNoCase(QStringLiteral("cim.单据编号"), QStringLiteral("bh")) + QStringLiteral("))");
        params.insert(QStringLiteral("mc"), SqlDialect::containsPattern(text));
        params.insert(QStringLiteral("bh"), SqlDialect::containsPattern(text));
    }
    const QString field = isSortable(sortField) ? sortField : kNumber;
    // Descending puts nulls last and ascending puts them first, and rid then breaks ties so equal
    // values keep one fixed order.
    const QString order = SqlDialect::quoteIdentifier(field) +
                          (descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST"));
    return {where + QStringLiteral(" ORDER BY ") + order + QStringLiteral(", rid"), params};
}

ChooserPurchasesModel::ChooserPurchasesModel(Db& db, QObject* parent) : PendingRowsModel(db, parent) {
    setTable(QStringLiteral("cim"), QStringLiteral("rid"), {},
             {QStringLiteral("rid"), QStringLiteral("订单日期"), kNumber, QStringLiteral("供应商名称"),
              QStringLiteral("付款方式"), QStringLiteral("采购员"), QStringLiteral("状态")});
    // A search runs at every keystroke over many purchases: a screenful or two first.
    setFirstBatch(64);
}

bool ChooserPurchasesModel::search(const QString& text, const QString& sortField, bool descending) {
    return showFilter(PurchaseChooserFilter(db().dialect(), text, sortField, descending));
}

Qt::ItemFlags ChooserPurchasesModel::flags(const QModelIndex& index) const {
    // Editing is masked out of every cell's flags, whatever the base model allows.
    return PendingRowsModel::flags(index) & ~Qt::ItemIsEditable;
}

ChooserLinesModel::ChooserLinesModel(Db& db, QObject* parent) : TickSetModel(db, parent) {
    setTable(QStringLiteral("cid"), QStringLiteral("ID"), {},
             {QStringLiteral("ID"), QStringLiteral("选择"), QStringLiteral("商品编号"),
              QStringLiteral("产品名称"), QStringLiteral("规格"), QStringLiteral("颜色"),
              QStringLiteral("类别"), QStringLiteral("产地"), QStringLiteral("单位"), QStringLiteral("数量"),
              QStringLiteral("送货数量"), QStringLiteral("剩余数量"), QStringLiteral("备注")});
    setReadWhole(true);
}

void ChooserLinesModel::showPurchase(const QString& number) {
    m_purchase = number;
    // An empty number clears the rows but is still stored, so purchase() then returns empty.
    if (number.isEmpty()) {
        clearRows();
        return;
    }
    setQuery(QStringLiteral("WHERE 单据编号 = :no ORDER BY ID"), {{QStringLiteral("no"), number}});
}

QList<QVariant> ChooserLinesModel::shownKeys() {
    // All rows are fetched first, so the keys also cover rows the view had not fetched yet.
    fetchAllRows();
    QList<QVariant> keys;
    for (int r = 0; r < rowCount(); ++r)
        keys << key(r);
    return keys;
}

int TakePurchaseLines(Db& db, WorkingListModel& list, const QString& purchaseNumber,
                      const QList<qint64>& lineKeys) {
    const QString customer = list.customerName();
    // A list without a customer, or a call without keys, adds nothing and returns 0.
    if (customer.isEmpty() || lineKeys.isEmpty())
        return 0;
    // The list is shown again from the database afterwards: nothing typed may be lost.
    if (list.isDirty()) {
        const QString error = list.writeBack();
        // A failed write-back is raised as DbError before any line is added.
        if (!error.isEmpty())
            throw DbError(error);
    }
    const AmountFormula formula = list.formula();
    int added = 0;
    db.transaction([&] {
        // KeyList turns the keys into the IN list and its parameters, and :no is added to the same
        // parameter set.
        Statement keys = KeyList(lineKeys);
        keys.params.insert(QStringLiteral("no"), purchaseNumber);
        // Only the rk lines of this 订单号 with 数量 above 0 and one of the given IDs are taken, in ID
        // order; a key that belongs to another document matches nothing.
        const QList<Row> lines = db.rows(
            QStringLiteral("SELECT * FROM rk WHERE 订单号 = :no AND 数量 > 0 AND ID IN (%1) ORDER BY ID")
                .arg(keys.sql),
            keys.params);
        for (const Row& line : lines) {
            const QString code = line.text(QStringLiteral("产品编号"));
            // price starts as a null double and stays null when the line has no 产品编号 or
            // chooserRows finds no goods for it.
            QVariant price(QMetaType(QMetaType::Double));
            if (!code.isEmpty()) {
                const QList<Row> goods =
                    chooserRows(db, ChooserCaller::Window, customer, QStringLiteral("cp.商品编号 = :bh"),
                                {{QStringLiteral("bh"), code}}, 1);
                if (!goods.isEmpty())
                    price = goods.first().value(QStringLiteral("售价"));
            }
            LineValues values;
            values.quantity = numberOf(line.value(QStringLiteral("数量")));
            values.price = numberOf(price);
            // ComputeLine fills amount, tax and area from the quantity and price by the list's
            // formula; a value it leaves empty is written below as a null double.
            ComputeLine(values, formula);
            auto number = [](const std::optional<double>& v) {
                return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double));
            };
            db.exec(
                QStringLiteral(
                    "INSERT INTO cust_sp (入库单号, 商品编号, 名称, 规格型号, 颜色, 类别, 产地, 单位, 数量,"
                    " 售价, 金额, 税额, 面积, 客户名称, psid, 备注)"
                    " VALUES (:rk, :bh, :mc, :xh, :ys, :lb, :cd, :dw, :sl, :sj, :je, :se, :mj, :kh, :ps, "
                    ":bz)"),
                {{QStringLiteral("rk"), purchaseNumber},
                 {QStringLiteral("bh"), line.value(QStringLiteral("产品编号"))},
                 {QStringLiteral("mc"), line.value(QStringLiteral("名称"))},
                 {QStringLiteral("xh"), line.value(QStringLiteral("规格型号"))},
                 {QStringLiteral("ys"), line.value(QStringLiteral("颜色"))},
                 {QStringLiteral("lb"), line.value(QStringLiteral("类别"))},
                 {QStringLiteral("cd"), line.value(QStringLiteral("产地"))},
                 {QStringLiteral("dw"), line.value(QStringLiteral("单位"))},
                 {QStringLiteral("sl"), line.value(QStringLiteral("数量"))},
                 {QStringLiteral("sj"), price},
                 {QStringLiteral("je"), number(values.amount)},
                 {QStringLiteral("se"), number(values.tax)},
                 {QStringLiteral("mj"), number(values.area)},
                 {QStringLiteral("kh"), customer},
                 {QStringLiteral("ps"), list.customerPsid()},
                 {QStringLiteral("bz"), line.value(QStringLiteral("备注"))}});
            ++added;
        }
    });
    // Reached only when the transaction did not throw; setting the same customer and psid again
    // shows the list anew with the added lines.
    list.setCustomer(customer, list.customerPsid());
    return added;
}
