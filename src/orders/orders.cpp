/*
 * Implements the customer order operations on xdm (headers) and xdd (lines): numbering, loading,
 * saving, auditing, unauditing, deleting, searching and quick entry. The writes run through
 * inTransaction, where a Refusal or a DbError rolls back and becomes a refused Outcome. Only after
 * a commit does adopt copy the stored key and number into the caller's OrderHeader, and only then
 * are the lines marked written and shown again. writeOrder is the shared save path. It draws a
 * number for a new order and refuses an audited one. It then moves stored lines to a changed
 * number, writes the pending lines, and writes the header with the recomputed total.
 */
#include "orders/orders.h"

#include <stdexcept>

#include "data/numeric.h"
#include "data/session.h"
#include "masterdata/goods_choice.h"

using namespace orders;

namespace {

// Describes the customer order to the shared purchasing helpers: its tables, key and code columns,
// print datasets, layout section and refusal messages.
PurchaseKind makeCustomerOrder() {
    PurchaseKind k;
    k.window = QStringLiteral("xsddForm");
    k.caption = QStringLiteral("客户订单");
    k.header = QStringLiteral("xdm");
    k.lines = QStringLiteral("xdd");
    k.number = QStringLiteral("订单号");
    k.code = QStringLiteral("产品编号");
    k.catalogue = QStringLiteral("cp");
    k.goods = GoodsKind::Products;
    k.catalogueHasColour = true;
    k.numberCaption = QStringLiteral("单号");
    k.linePage = QStringLiteral("订单产品明细");
    k.formatName = QStringLiteral("客户订单");
    k.headerDataset = QStringLiteral("xdmdbt");
    k.lineDataset = QStringLiteral("xdddbt");
    k.layoutSection = QStringLiteral("xsdd");
    k.editApproved = kEditAudited;
    k.deleteQuestion = kDeleteQuestion;
    k.deleteApproved = kDeleteAudited;
    k.addApproved = QStringLiteral("已审核销售订单不能再增加产品！");
    k.removeApproved = QStringLiteral("已审核销售订单不能删除产品！");
    k.numberTaken = QStringLiteral("订单号%1已经有了，请换一个单号！");
    return k;
}

const QString kNumber = QStringLiteral("订单号");

// A refusal inside a transaction: rolls it back and carries the message out.
class Refusal : public std::runtime_error {
public:
    // what() is a fixed text. The user-facing message is kept as a QString and read back through
    // message() once the transaction has rolled back.
    explicit Refusal(const QString& message) : std::runtime_error("refused"), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The header columns the window writes; 状态 and 订单金额 are the operations' own.
const QStringList& headerColumns() {
    // Only these keys are copied from header.values; any other key is ignored.
    static const QStringList columns = {QStringLiteral("订单日期"), QStringLiteral("送货日期"),
                                        QStringLiteral("客户编号"), QStringLiteral("客户名称"),
                                        QStringLiteral("业务员"),   QStringLiteral("付款方式"),
                                        QStringLiteral("物料类别"), QStringLiteral("备注")};
    return columns;
}

QString storedState(Db& db, const QString& number, bool forUpdate) {
    // ORDER BY rid picks one row if several share the number. With forUpdate the dialect's lock
    // clause is appended, so a concurrent save or audit of the same order waits.
    const Row r = db.first(QStringLiteral("SELECT 状态 FROM xdm WHERE 订单号 = :no ORDER BY rid") +
                               (forUpdate ? db.dialect().forUpdate() : QString()),
                           {{QStringLiteral("no"), number}});
    return r.text(QStringLiteral("状态")).trimmed();
}

bool numberTaken(Db& db, const QString& number, const QVariant& key) {
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM xdm WHERE 订单号 = :no");
    // A new header (null key) clashes with any row; a stored one ignores its own rid.
    if (key.isNull())
        return db.scalar(sql, {{QStringLiteral("no"), number}}).toLongLong() > 0;
    return db.scalar(sql + QStringLiteral(" AND rid <> :k"),
                     {{QStringLiteral("no"), number}, {QStringLiteral("k"), key}})
               .toLongLong() > 0;
}

// Writes the header row under number (insert or update); returns its key. A number another
// order has is refused, whether found first or by the unique index.
QVariant writeHeader(Transaction& tx, const OrderHeader& header, const QString& number,
                     const QVariant& amount) {
    Db& db = tx.db();
    const PurchaseKind& kind = CustomerOrder();
    // Checked before writing to give the message early. A unique clash raised by the write itself
    // becomes the same refusal, unless belongsToEnclosing(e) holds, in which case it is rethrown.
    if (numberTaken(db, number, header.key))
        throw Refusal(kind.numberTaken.arg(number));
    ChosenColumns values;
    values.append({kNumber, number});
    for (const QString& c : headerColumns())
        if (header.values.contains(c))
            values.append({c, header.values.value(c)});
    // An invalid amount (StoreOrderHeader passes {}) leaves the stored 订单金额 as it is.
    if (amount.isValid())
        values.append({QStringLiteral("订单金额"), amount});
    try {
        if (header.isNew())
            return InsertChosenColumns(db, kind.header, values, QStringLiteral("rid"));
        UpdateChosenColumns(db, kind.header, values, QStringLiteral("rid"), header.key);
        return header.key;
    } catch (const DbError& e) {
        if (e.isUniqueClash() && !db.belongsToEnclosing(e))
            throw Refusal(kind.numberTaken.arg(number));
        throw;
    }
}

// A stored order's number changed: its stored lines follow it.
void carryNumber(Transaction& tx, const QString& from, const QString& to) {
    // An empty from means the order was never stored, so there are no lines to move.
    if (from.isEmpty() || from == to)
        return;
    tx.db().exec(QStringLiteral("UPDATE xdd SET 订单号 = :to WHERE 订单号 = :from"),
                 {{QStringLiteral("to"), to}, {QStringLiteral("from"), from}});
}

double storedTotal(Db& db, const QString& number) {
    return db
        .scalar(QStringLiteral("SELECT %1 FROM xdd WHERE 订单号 = :no")
                    .arg(db.dialect().roundMoney(QStringLiteral("SUM(金额)"), 4)),
                {{QStringLiteral("no"), number}})
        .toDouble();
}

struct Written {
    QVariant key;
    QString number;
};

// Header and pending lines inside the caller's transaction, as 保存 writes them.
Written writeOrder(Transaction& tx, const OrderHeader& header, OrderLinesModel& lines) {
    Db& db = tx.db();
    QString number = header.number();
    // The numbering lock, when the dialect has one, is held until the transaction ends. A drawn
    // number replaces the one shown; an empty draw keeps the typed number.
    if (header.isNew()) {
        // Another workstation may have stored the number shown meanwhile, or be drawing the same
        // one now.
        const QString lock = db.dialect().lockForNumbering(QStringLiteral("xdm"));
        if (!lock.isEmpty())
            db.exec(lock);
        const QString drawn = NextOrderNumber(db);
        if (!drawn.isEmpty())
            number = drawn;
    } else if (storedState(db, header.storedNumber, true) == kAudited) {
        throw Refusal(kEditAudited);
    }
    if (number.isEmpty())
        throw Refusal(QStringLiteral("请输入单号！"));
    // Checked again after drawing, since the number may have changed.
    if (numberTaken(db, number, header.key))
        throw Refusal(CustomerOrder().numberTaken.arg(number));
    // Stored lines move first, then the pending lines are renumbered, so both sides share the
    // final number before they are written.
    if (!header.isNew())
        carryNumber(tx, header.storedNumber, number);
    lines.renumber(number);
    lines.write(tx);
    // The total is summed after the lines are written, so it includes them.
    const QVariant key = writeHeader(tx, header, number, storedTotal(db, number));
    return {key, number};
}

// Called only after a commit, so a failed save leaves the header showing what was typed.
void adopt(OrderHeader& header, const Written& w) {
    header.key = w.key;
    header.storedNumber = w.number;
    header.setNumber(w.number);
}

// Runs fn in one transaction; a refusal or a database failure writes nothing and says why.
template <typename Fn> Outcome inTransaction(Db& db, Fn fn) {
    try {
        // Only Refusal and DbError are turned into outcomes; any other exception propagates.
        db.transaction([&](Transaction& tx) { fn(tx); });
    } catch (const Refusal& r) {
        return Outcome::refused(r.message());
    } catch (const DbError& e) {
        return Outcome::refused(e.withDiskTrouble(kSaveFailed));
    }
    return Outcome::ok();
}

} // namespace

const PurchaseKind& CustomerOrder() {
    static const PurchaseKind k = makeCustomerOrder();
    return k;
}

namespace orders {

QString NextOrderNumber(Db& db) {
    return purchasing::NextNumber(db, CustomerOrder());
}

OrderHeader NewOrder(Db& db, const QDate& today) {
    OrderHeader h;
    h.numberColumn = kNumber;
    h.setNumber(NextOrderNumber(db));
    h.values.insert(QStringLiteral("订单日期"), today);
    h.values.insert(QStringLiteral("送货日期"), today);
    return h;
}

OrderHeader LoadOrder(Db& db, const QVariant& key) {
    return purchasing::LoadHeader(db, CustomerOrder(), key);
}

QString StoredOrderState(Db& db, const QString& number) {
    return storedState(db, number, false);
}

Outcome StoreOrderHeader(Db& db, OrderHeader& header) {
    const QString number = header.number();
    // An empty number is refused with no message and nothing is written.
    if (number.isEmpty())
        return Outcome::refused({});
    Written w;
    const Outcome out = inTransaction(db, [&](Transaction& tx) {
        // Only the header is written here; 订单金额 is left untouched because no amount is passed.
        if (!header.isNew() && storedState(db, header.storedNumber, true) == kAudited)
            throw Refusal(kEditAudited);
        if (!header.isNew())
            carryNumber(tx, header.storedNumber, number);
        w = {writeHeader(tx, header, number, {}), number};
    });
    if (out.done)
        adopt(header, w);
    return out;
}

Outcome SaveOrder(Db& db, OrderHeader& header, OrderLinesModel& lines) {
    Written w;
    const Outcome out = inTransaction(db, [&](Transaction& tx) { w = writeOrder(tx, header, lines); });
    if (!out.done)
        return out;
    adopt(header, w);
    // The total is read again after the commit, for the window to show.
    header.values.insert(QStringLiteral("订单金额"), storedTotal(db, w.number));
    lines.written();
    // The lines are reread only when the model shows another number or is empty; otherwise the
    // written rows stay as they are.
    if (lines.documentNumber() != w.number || lines.rowCount() == 0)
        lines.showDocument(w.number);
    return Outcome::ok(kSaved);
}

Outcome AuditOrder(Db& db, OrderHeader& header, OrderLinesModel& lines) {
    Written w;
    const Outcome out = inTransaction(db, [&](Transaction& tx) {
        // Auditing first saves any pending edits through writeOrder; the status is set afterwards
        // in the same transaction.
        if (!header.isNew() && storedState(db, header.storedNumber, true) == kAudited)
            throw Refusal(kAlreadyAudited);
        w = writeOrder(tx, header, lines);
        db.exec(QStringLiteral("UPDATE xdm SET 状态 = :s WHERE 订单号 = :no"),
                {{QStringLiteral("s"), kAudited}, {QStringLiteral("no"), w.number}});
    });
    if (!out.done)
        return out;
    adopt(header, w);
    header.values.insert(QStringLiteral("状态"), kAudited);
    header.values.insert(QStringLiteral("订单金额"), storedTotal(db, w.number));
    lines.written();
    lines.showDocument(w.number);
    return Outcome::ok();
}

Outcome UnauditOrder(Db& db, const QString& number, const QString& right) {
    // The right is checked before any database access.
    if (!rightAdmits(right, RightClass::A))
        return Outcome::refused(kNoRight);
    return inTransaction(db, [&](Transaction&) {
        // Only an audited order can be unaudited; its state becomes empty text.
        if (storedState(db, number, true) != kAudited)
            throw Refusal(kNotAudited);
        db.exec(QStringLiteral("UPDATE xdm SET 状态 = '' WHERE 订单号 = :no"),
                {{QStringLiteral("no"), number}});
    });
}

Outcome DeleteOrder(Db& db, const QString& number) {
    return inTransaction(db, [&](Transaction&) {
        // The lines are deleted before the header, both under the lock taken by the state check.
        if (storedState(db, number, true) == kAudited)
            throw Refusal(kDeleteAudited);
        const Params p = {{QStringLiteral("no"), number}};
        db.exec(QStringLiteral("DELETE FROM xdd WHERE 订单号 = :no"), p);
        db.exec(QStringLiteral("DELETE FROM xdm WHERE 订单号 = :no"), p);
    });
}

Outcome DeleteAllOrderLines(Db& db, const QString& number) {
    return inTransaction(db, [&](Transaction&) {
        if (storedState(db, number, true) == kAudited)
            throw Refusal(CustomerOrder().removeApproved);
        db.exec(QStringLiteral("DELETE FROM xdd WHERE 订单号 = :no"), {{QStringLiteral("no"), number}});
    });
}

Statement NewestOrders(const SqlDialect& dialect) {
    // The newest 200 orders, by number, descending.
    return {QStringLiteral("SELECT * FROM xdm ORDER BY 订单号 DESC") + dialect.limit(200), {}};
}

Statement SearchOrders(const SqlDialect& dialect, const QString& text) {
    if (text.isEmpty())
        return NewestOrders(dialect);
    const SqlDialect d = dialect.forPatternsOf(text);
    QStringList tests;
    for (const char* c : {"状态", "订单号", "客户编号", "客户名称", "业务员", "付款方式", "物料类别"})
        tests << d.likeNoCase(SqlDialect::quoteIdentifier(QString::fromUtf8(c)), QStringLiteral("t"));
    // Dates are searched as the text they show (2026-12-13).
    for (const char* c : {"订单日期", "送货日期"})
        tests << d.likeNoCase(
            QStringLiteral("CAST(%1 AS VARCHAR(30))").arg(SqlDialect::quoteIdentifier(QString::fromUtf8(c))),
            QStringLiteral("t"));
    return {QStringLiteral("SELECT * FROM xdm WHERE %1 ORDER BY 订单号 DESC")
                .arg(tests.join(QStringLiteral(" OR "))),
            {{QStringLiteral("t"), SqlDialect::containsPattern(text)}}};
}

// Maps catalogue goods columns to order line columns; for example, the goods' 售价 becomes the
// line's 单价.
ChosenColumns OrderLineValues(const Row& goods) {
    return {{QStringLiteral("产品编号"), goods.value(QStringLiteral("商品编号"))},
            {QStringLiteral("产品名称"), goods.value(QStringLiteral("名称"))},
            {QStringLiteral("规格"), goods.value(QStringLiteral("规格型号"))},
            {QStringLiteral("颜色"), goods.value(QStringLiteral("颜色"))},
            {QStringLiteral("单位"), goods.value(QStringLiteral("单位"))},
            {QStringLiteral("单价"), goods.value(QStringLiteral("售价"))},
            {QStringLiteral("备注"), goods.value(QStringLiteral("备注"))}};
}

Row QuickEntryProduct(Db& db, const QString& code) {
    return purchasing::QuickEntryGoods(db, CustomerOrder(), code);
}

Outcome OrderQuickEntry(Db& db, OrderHeader& header, OrderLinesModel& lines, const QString& code,
                        const QString& quantityText) {
    const QString wanted = code.trimmed();
    if (wanted.isEmpty())
        return Outcome::refused({});
    bool ok = true;
    // An empty quantity parses without a value and counts as 1. So "" adds 1, "3" adds 3, and
    // "abc" is refused with kBadQuantity.
    const std::optional<double> typed = parseNumber(quantityText.trimmed(), &ok);
    if (!ok)
        return Outcome::refused(purchasing::kBadQuantity);
    const double q = typed.value_or(1.0);
    const Row goods = QuickEntryProduct(db, wanted);
    // An unknown code is refused with no message.
    if (!goods.has(QStringLiteral("商品编号")))
        return Outcome::refused({});
    Written w;
    const Outcome out = inTransaction(db, [&](Transaction& tx) {
        // The order is saved first, so its number exists and its pending lines are stored before
        // they are merged.
        w = writeOrder(tx, header, lines);
        const QString goodsCode = goods.text(QStringLiteral("商品编号")).trimmed();
        // The first line of that code takes the quantity; later duplicates stay as they are.
        const Row line = db.first(
            QStringLiteral("SELECT * FROM xdd WHERE TRIM(产品编号) = :code AND 订单号 = :no ORDER BY ID"),
            {{QStringLiteral("code"), goodsCode}, {QStringLiteral("no"), w.number}});
        if (line.has(QStringLiteral("ID"))) {
            // Adds to the stored quantity: 数量 2 plus a typed 3 gives 5. 金额 is recomputed with that
            // line's own 单价 and 折扣.
            const double quantity = line.num(QStringLiteral("数量")) + q;
            db.exec(
                QStringLiteral("UPDATE xdd SET 数量 = :q, 金额 = :a WHERE ID = :id"),
                {{QStringLiteral("q"), quantity},
                 {QStringLiteral("a"), purchasing::LineAmount(quantity, line.value(QStringLiteral("单价")),
                                                              line.value(QStringLiteral("折扣")))},
                 {QStringLiteral("id"), line.value(QStringLiteral("ID"))}});
        } else {
            // A new line takes the goods' values with no discount.
            ChosenColumns values = OrderLineValues(goods);
            values.prepend({kNumber, w.number});
            values.append({QStringLiteral("数量"), q});
            values.append({QStringLiteral("金额"),
                           purchasing::LineAmount(q, goods.value(QStringLiteral("售价")), QVariant())});
            InsertChosenColumns(db, QStringLiteral("xdd"), values, QStringLiteral("ID"));
        }
        // The header total is updated inside the transaction, so xdm and xdd commit together.
        db.exec(QStringLiteral("UPDATE xdm SET 订单金额 = :t WHERE 订单号 = :no"),
                {{QStringLiteral("t"), storedTotal(db, w.number)}, {QStringLiteral("no"), w.number}});
    });
    if (!out.done)
        return out;
    adopt(header, w);
    header.values.insert(QStringLiteral("订单金额"), storedTotal(db, w.number));
    lines.written();
    lines.showDocument(w.number);
    return Outcome::ok();
}

} // namespace orders

namespace orders {

QString CustomerCode(Db& db, const QString& customerName) {
    // When several customers share the name, the code of the one with the lowest psid is returned.
    return db
        .first(QStringLiteral("SELECT 客户编号 FROM cust WHERE 客户名称 = :n ORDER BY psid"),
               {{QStringLiteral("n"), customerName}})
        .text(QStringLiteral("客户编号"));
}

} // namespace orders
