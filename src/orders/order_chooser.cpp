/*
 * Builds the queries and models behind the delivery entry's order chooser, and copies ticked order
 * lines into a customer's working list. OrderChooserFilter produces the WHERE and ORDER BY text
 * that ChooserOrdersModel::search passes to showFilter. ChooserOrderLinesModel shows one order's
 * xdd lines, and shownKeys reads them all so every line can be ticked at once. TakeOrderLines
 * first writes the list's pending edits. It then replaces the customer's empty rows with the
 * ticked lines inside one transaction, and finally has the list reread its customer.
 */
#include "orders/order_chooser.h"

#include "delivery/line_arithmetic.h"
#include "delivery/working_list_model.h"
#include "masterdata/suppliers.h"

namespace {

// The default sort column, and one of the searched columns.
const QString kNumber = QStringLiteral("订单号");

// The columns a title click may sort by.
bool isSortable(const QString& field) {
    // The sort field is pasted into the SQL as an identifier, so only names in this list get
    // through; any other value falls back to 订单号.
    static const QStringList kFields = {
        QStringLiteral("订单日期"), QStringLiteral("送货日期"), kNumber,
        QStringLiteral("客户名称"), QStringLiteral("付款方式"), QStringLiteral("业务员"),
        QStringLiteral("状态"),     QStringLiteral("备注")};
    return kFields.contains(field);
}

} // namespace

Statement OrderChooserFilter(const SqlDialect& d, const QString& customer, const QString& text,
                             const QString& sortField, bool descending) {
    // The EXISTS keeps only orders with something left to deliver. COALESCE counts an empty value
    // as 0: 数量 10 with 送货数量 empty leaves 10 and keeps the order, while 10 and 10 leaves 0 and
    // drops it.
    QString where =
        QStringLiteral("WHERE xdm.客户名称 = :kh AND EXISTS (SELECT 1 FROM xdd WHERE xdd.订单号 = "
                       "xdm.订单号 AND COALESCE(xdd.数量, 0) - COALESCE(xdd.送货数量, 0) > 0)");
    Params params = {{QStringLiteral("kh"), customer}};
    if (!text.isEmpty()) {
        // The pattern dialect is derived from the search text itself, and every LIKE test below
        // uses it.
        const SqlDialect like = d.forPatternsOf(text);
        QStringList tests;
        for (const char* c : {"订单号", "付款方式", "业务员", "备注"})
            tests << like.likeNoCase(QStringLiteral("xdm.") +
                                         SqlDialect::quoteIdentifier(QString::fromUtf8(c)),
                                     QStringLiteral("t"));
        // Dates are cast to text so the same contains pattern can match part of a date.
        for (const char* c : {"订单日期", "送货日期"})
            tests << like.likeNoCase(QStringLiteral("CAST(xdm.%1 AS VARCHAR(30))")
                                         .arg(SqlDialect::quoteIdentifier(QString::fromUtf8(c))),
                                     QStringLiteral("t"));
        where += QStringLiteral(" AND (") + tests.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        // One parameter t serves all six tests.
        params.insert(QStringLiteral("t"), SqlDialect::containsPattern(text));
    }
    const QString field = isSortable(sortField) ? sortField : kNumber;
    // Empty values count as the smallest: they come first when ascending and last when descending.
    const QString order = SqlDialect::quoteIdentifier(field) +
                          (descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST"));
    // rid is the tie-breaker, so rows with equal sort values keep a fixed order between reads.
    return {where + QStringLiteral(" ORDER BY ") + order + QStringLiteral(", rid"), params};
}

ChooserOrdersModel::ChooserOrdersModel(Db& db, QObject* parent) : PendingRowsModel(db, parent) {
    setTable(QStringLiteral("xdm"), QStringLiteral("rid"), {},
             {QStringLiteral("rid"), QStringLiteral("订单日期"), QStringLiteral("送货日期"), kNumber,
              QStringLiteral("客户名称"), QStringLiteral("付款方式"), QStringLiteral("业务员"),
              QStringLiteral("状态"), QStringLiteral("备注")});
    setFirstBatch(64);
}

bool ChooserOrdersModel::search(const QString& customer, const QString& text, const QString& sortField,
                                bool descending) {
    return showFilter(OrderChooserFilter(db().dialect(), customer, text, sortField, descending));
}

Qt::ItemFlags ChooserOrdersModel::flags(const QModelIndex& index) const {
    // Removes only the editable flag and keeps the base model's other flags.
    return PendingRowsModel::flags(index) & ~Qt::ItemIsEditable;
}

ChooserOrderLinesModel::ChooserOrderLinesModel(Db& db, QObject* parent) : TickSetModel(db, parent) {
    setTable(QStringLiteral("xdd"), QStringLiteral("ID"), {},
             {QStringLiteral("ID"), QStringLiteral("选择"), QStringLiteral("产品编号"),
              QStringLiteral("产品名称"), QStringLiteral("规格"), QStringLiteral("颜色"),
              QStringLiteral("单位"), QStringLiteral("单价"), QStringLiteral("数量"),
              QStringLiteral("送货数量"), QStringLiteral("剩余数量"), QStringLiteral("备注")});
    setReadWhole(true);
}

void ChooserOrderLinesModel::showOrder(const QString& number) {
    // Stored before the empty check, so order() reports empty after the lines are cleared.
    m_order = number;
    if (number.isEmpty()) {
        clearRows();
        return;
    }
    // Ordering by ID shows the lines in entry order.
    setQuery(QStringLiteral("WHERE 订单号 = :no ORDER BY ID"), {{QStringLiteral("no"), number}});
}

QList<QVariant> ChooserOrderLinesModel::shownKeys() {
    // Fetches everything first, so rowCount covers every line and not just those fetched so far.
    fetchAllRows();
    QList<QVariant> keys;
    for (int r = 0; r < rowCount(); ++r)
        keys << key(r);
    return keys;
}

int TakeOrderLines(Db& db, WorkingListModel& list, const QString& orderNumber,
                   const QList<qint64>& lineKeys) {
    const QString customer = list.customerName();
    // Without a customer nothing is written, not even the pending edits.
    if (customer.isEmpty())
        return 0;
    // The list is shown again from the database afterwards: nothing typed may be lost.
    if (list.isDirty()) {
        // writeBack reports failure as text. It is turned into DbError before the transaction
        // starts, so cust_sp stays untouched.
        const QString error = list.writeBack();
        if (!error.isEmpty())
            throw DbError(error);
    }
    const AmountFormula formula = list.formula();
    int added = 0;
    db.transaction([&] {
        // This delete runs even when no line is ticked. The early return below still commits it,
        // so 确定 with nothing ticked clears the customer's empty rows.
        db.exec(
            QStringLiteral("DELETE FROM cust_sp WHERE 客户名称 = :kh AND 名称 IS NULL AND 规格型号 IS NULL"),
            {{QStringLiteral("kh"), customer}});
        if (lineKeys.isEmpty())
            return;
        // The order number joins the key list's own parameters in the same set.
        Statement keys = KeyList(lineKeys);
        keys.params.insert(QStringLiteral("no"), orderNumber);
        const QList<Row> lines = db.rows(
            QStringLiteral("SELECT * FROM dd WHERE 订单号 = :no AND 数量 > 0 AND ID IN (%1) ORDER BY ID")
                .arg(keys.sql),
            keys.params);
        // An empty value becomes a null Double, so the column gets SQL NULL rather than 0.
        auto number = [](const std::optional<double>& v) {
            return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double));
        };
        for (const Row& line : lines) {
            LineValues values;
            values.quantity = numberOf(line.value(QStringLiteral("数量")));
            values.price = numberOf(line.value(QStringLiteral("售价")));
            values.discount = numberOf(line.value(QStringLiteral("折扣")));
            // Fills amount, tax and area from quantity, price and discount, using the list's line
            // rule.
            ComputeLine(values, formula);
            db.exec(QStringLiteral(
                        "INSERT INTO cust_sp (订单号, 商品编号, 名称, 规格型号, 颜色, 类别, 产地, 单位, 数量,"
                        " 售价, 折扣, 金额, 税额, 面积, 客户名称, psid, 备注)"
                        " VALUES (:dd, :bh, :mc, :xh, :ys, :lb, :cd, :dw, :sl, :sj, :zk, :je, :se, :mj,"
                        " :kh, :ps, :bz)"),
                    {{QStringLiteral("dd"), orderNumber},
                     {QStringLiteral("bh"), line.value(QStringLiteral("产品编号"))},
                     {QStringLiteral("mc"), line.value(QStringLiteral("产品名称"))},
                     {QStringLiteral("xh"), line.value(QStringLiteral("规格"))},
                     {QStringLiteral("ys"), line.value(QStringLiteral("颜色"))},
                     {QStringLiteral("lb"), line.value(QStringLiteral("类别"))},
                     {QStringLiteral("cd"), line.value(QStringLiteral("产地"))},
                     {QStringLiteral("dw"), line.value(QStringLiteral("单位"))},
                     {QStringLiteral("sl"), number(values.quantity)},
                     {QStringLiteral("sj"), number(values.price)},
                     {QStringLiteral("zk"), number(values.discount)},
                     {QStringLiteral("je"), number(values.amount)},
                     {QStringLiteral("se"), number(values.tax)},
                     {QStringLiteral("mj"), number(values.area)},
                     {QStringLiteral("kh"), customer},
                     {QStringLiteral("ps"), list.customerPsid()},
                     {QStringLiteral("bz"), line.value(QStringLiteral("备注"))}});
            ++added;
        }
    });
    // Setting the same customer and psid again rereads the list, so the new rows appear. This is
    // reached only when the transaction did not throw.
    list.setCustomer(customer, list.customerPsid());
    return added;
}
