/*
 * Backs the receipts window over table sk. ReceiptList shows the rows with dates turned into
 * short-date text, and OpenReceipts points it at sk with a customer filter. EntryOf, CheckEntry
 * and PutEntry move one row between the list and the entry boxes. StoredSum and OutstandingOf read
 * their totals straight from the database, not from the model. SaveReceipts writes all pending
 * changes in one transaction, but first refuses any change to a receipt booked from a note and any
 * row naming an unknown customer.
 */
#include "documents/receipts.h"

#include <QDate>
#include <QDateTime>

#include "data/db.h"
#include "data/numeric.h"
#include "data/sql_dialect.h"
#include "platform/short_date.h"

namespace receipts {
namespace {

const QString kTable = QStringLiteral("sk");
const QString kDate = QStringLiteral("日期");
const QString kCustomer = QStringLiteral("客户名称");
const QString kAmount = QStringLiteral("收款金额");
const QString kRemark = QStringLiteral("备注");

// Thrown inside the save transaction so that it rolls back; its text becomes SaveOutcome::refusal.
struct Refused {
    QString text;
};

// A stored date as the database hands it back: a date, a date and time, or ISO text.
QDate dateOf(const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QDateTime:
        return v.toDateTime().date();
    default: {
        const QString text = v.toString().trimmed();
        // ISO text is tried on its first ten characters, so an ISO date followed by a time still
        // gives the date. Other text falls back to the short-date parser, and text that neither
        // accepts gives an invalid date.
        const QDate iso = QDate::fromString(text.left(10), Qt::ISODate);
        if (iso.isValid())
            return iso;
        return ShortDate::parse(text).value_or(QDate());
    }
    }
}

QVariant textOrNull(const QString& text) {
    // An empty text becomes a null string value, so a cleared box stores NULL rather than an empty
    // string.
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

} // namespace

ReceiptList::ReceiptList(Db& db, QObject* parent) : PendingRowsModel(db, parent) {}

QVariant ReceiptList::data(const QModelIndex& index, int role) const {
    const QVariant v = PendingRowsModel::data(index, role);
    // Only the date column's display and edit values are rewritten. A null date, or one that does
    // not parse, passes through unchanged.
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && index.isValid() &&
        index.column() == fieldIndex(kDate) && !v.isNull()) {
        const QDate d = dateOf(v);
        return d.isValid() ? QVariant(ShortDate::text(d)) : v;
    }
    return v;
}

namespace {

// The WHERE clause of the list for a filter (empty: every receipt).
Statement filtered(const SqlDialect& dialect, const QString& filter) {
    if (filter.isEmpty())
        return {};
    // The dialect is adapted to the filter's characters before the case-insensitive LIKE on 客户名称.
    // containsPattern makes the filter match anywhere in the name.
    const SqlDialect d = dialect.forPatternsOf(filter);
    return {QStringLiteral("WHERE ") + d.likeNoCase(QStringLiteral("客户名称"), QStringLiteral("kh")),
            {{QStringLiteral("kh"), SqlDialect::containsPattern(filter)}}};
}

} // namespace

void OpenReceipts(ReceiptList& list, const QString& filter) {
    // The table and its columns are set only when the list is not already on sk; later calls only
    // swap the query.
    if (list.table() != kTable)
        list.setTable(kTable, SqlDialect::rowKeyColumn(), {},
                      {QStringLiteral("日期"), QStringLiteral("客户名称"), QStringLiteral("收款金额"),
                       QStringLiteral("备注")});
    // A receipt of the same day stays under the one booked before it.
    const Statement where = filtered(list.db().dialect(), filter);
    // NULLS LAST puts receipts without a date below every dated one.
    list.setQuery(where.sql + QStringLiteral(" ORDER BY 日期 DESC NULLS LAST, rid DESC"), where.params);
}

qint64 StoredSum(Db& db, const QString& filter) {
    const Statement where = filtered(db.dialect(), filter);
    // Each amount is scaled to ten-thousandths and rounded to an integer before summing, so the
    // total carries no float drift: 12.5 and 0.3 give 125000 + 3000 = 128000. COALESCE turns an
    // empty selection into 0.
    return db
        .scalar(QStringLiteral("SELECT COALESCE(SUM(CAST(ROUND(收款金额 * 10000) AS BIGINT)), 0) FROM sk ") +
                    where.sql,
                where.params)
        .toLongLong();
}

QStringList CustomerNames(Db& db) {
    QStringList names;
    for (const Row& r : db.rows(QStringLiteral("SELECT 客户名称 FROM cust WHERE 客户名称 IS NOT NULL"
                                               " ORDER BY 客户名称")))
        names << r.text(kCustomer);
    // removeDuplicates keeps the first of each name, so the sorted order survives a name that cust
    // holds twice.
    names.removeDuplicates();
    return names;
}

bool CustomerExists(Db& db, const QString& name) {
    // An empty name counts as unknown without a query.
    return !name.isEmpty() && db.scalar(QStringLiteral("SELECT COUNT(*) FROM cust WHERE 客户名称 = :mc"),
                                        {{QStringLiteral("mc"), name}})
                                      .toLongLong() > 0;
}

Outstanding OutstandingOf(Db& db, const QString& customer) {
    const Params p{{QStringLiteral("kh"), customer}};
    // numOrZero turns the NULL sum of a customer with no receipts into 0. Both sums become Money
    // values, so the difference is taken on Money.
    const Money received = Money::fromDouble(
        numOrZero(db.scalar(QStringLiteral("SELECT SUM(收款金额) FROM sk WHERE 客户名称 = :kh"), p)));
    // Notes not printed yet, or voided, were never delivered.
    const Money delivered = Money::fromDouble(
        numOrZero(db.scalar(QStringLiteral("SELECT SUM(总金额) FROM shd WHERE 客户名称 = :kh"
                                           " AND 状态 <> '已作废' AND 状态 <> '未打印'"),
                            p)));
    Outstanding o;
    o.delivered = delivered.toDouble();
    o.received = received.toDouble();
    // Delivered 500 and received 320 give 180; a customer who paid more than was delivered gets a
    // negative figure.
    o.wsk = (delivered - received).toDouble();
    return o;
}

QString GeneralNumber(double value) {
    // A -0 left by rounding shows as 0.
    return QString::number(value == 0 ? 0.0 : value, 'g', 15);
}

bool BookedFromNote(Db& db, const QVariant& key) {
    // A null or invalid key is a row not written yet, which cannot have been booked from a note.
    if (key.isNull() || !key.isValid())
        return false;
    // The join needs the note's number in 备注 and the same customer on both sides. It counts only
    // while that note is in state 已收款, so once the note leaves that state the receipt can be
    // changed here again.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM sk INNER JOIN shd ON shd.送货单号 = sk.备注"
                                    " AND shd.客户名称 = sk.客户名称"
                                    " WHERE sk.rid = :k AND shd.状态 = '已收款'"),
                     {{QStringLiteral("k"), key}})
               .toLongLong() > 0;
}

QString bookedFromNoteText() {
    return QStringLiteral("这笔收款是送货单改为已收款时自动记入的,不能在这里修改或删除。\n"
                          "请在送货单记录中修改该送货单的状态。");
}

EntryProblem CheckEntry(Db& db, const ReceiptEntry& entry) {
    const QString date = entry.date.trimmed();
    // An empty date passes. A non-empty one must parse as a short date, and the message shows
    // today's date in that form as an example.
    if (!date.isEmpty() && !ShortDate::parse(date))
        return {QStringLiteral("rq"), QStringLiteral("日期“%1”不是有效的日期,请重新输入！(例如 %2)")
                                          .arg(date, ShortDate::text(QDate::currentDate()))};
    // The name is trimmed before the lookup, and an empty customer box is refused here.
    if (!CustomerExists(db, entry.customer.trimmed()))
        return {QStringLiteral("khmc"), QStringLiteral("客户名称不存在,请重新输入！")};
    bool ok = false;
    // Only ok is used here; PutEntry parses the amount again when storing it.
    parseNumber(entry.amount, &ok);
    if (!ok)
        return {QStringLiteral("skje"),
                QStringLiteral("金额“%1”不是有效的数字,请重新输入！").arg(entry.amount.trimmed())};
    return {};
}

void PutEntry(ReceiptList& list, int row, const ReceiptEntry& entry) {
    // Only what differs from the row as it shows is set, so a receipt opened and left as it was
    // has nothing pending.
    const ReceiptEntry shown = EntryOf(list, row);
    if (entry.date.trimmed() != shown.date) {
        const std::optional<QDate> date = ShortDate::parse(entry.date);
        // A date that does not parse stores a null date value.
        list.setValue(row, kDate, date ? QVariant(*date) : QVariant(QMetaType(QMetaType::QDate)));
    }
    if (entry.customer.trimmed() != shown.customer)
        list.setValue(row, kCustomer, textOrNull(entry.customer.trimmed()));
    if (entry.amount.trimmed() != shown.amount) {
        const std::optional<double> amount = parseNumber(entry.amount);
        // The amount is rounded to two places before storing, so 12.3456 is stored as 12.35; an
        // amount that does not parse stores an invalid QVariant.
        list.setValue(row, kAmount, amount ? QVariant(RoundTo(*amount, 2)) : QVariant());
    }
    // The remark is compared and stored untrimmed, so spaces typed around it are kept.
    if (entry.remark != shown.remark)
        list.setValue(row, kRemark, textOrNull(entry.remark));
}

ReceiptEntry EntryOf(const ReceiptList& list, int row) {
    ReceiptEntry e;
    // A row outside the list yields an entry with all fields empty.
    if (row < 0 || row >= list.rowCount())
        return e;
    const QDate d = dateOf(list.value(row, kDate));
    e.date = d.isValid() ? ShortDate::text(d) : QString();
    e.customer = list.value(row, kCustomer).toString();
    const QVariant amount = list.value(row, kAmount);
    // GeneralNumber shows 12.50 as 12.5, and PutEntry compares against this same text.
    e.amount = amount.isNull() ? QString() : GeneralNumber(amount.toDouble());
    e.remark = list.value(row, kRemark).toString();
    return e;
}

SaveOutcome SaveReceipts(Db& db, ReceiptList& list, int* follow) {
    SaveOutcome outcome;
    // With nothing pending the outcome is ok, and no transaction is opened.
    if (!list.isDirty())
        return outcome;
    // The pending set is copied before the query is released and before the write, so the checks
    // run on the changes as they stood.
    const PendingChanges changes = list.changes();
    // A long list read in part keeps its statement open, and with it a read lock on the data
    // file that the write cannot grow out of while another workstation writes ("database is
    // locked" at once, without waiting): it lets go first and reads the rest again when needed.
    list.releaseQuery();
    try {
        db.transaction([&](Transaction& tx) {
            // Read inside the transaction: a note marked paid meanwhile counts too.
            QList<QVariant> touched = changes.deleted;
            // Deleted keys and the keys of changed rows are checked. Inserted rows have no stored
            // key, so they cannot have been booked from a note.
            for (const PendingRow& p : changes.changed)
                touched << p.key;
            for (const QVariant& key : std::as_const(touched))
                if (BookedFromNote(db, key))
                    throw Refused{bookedFromNoteText()};
            // Every inserted row gets a customer check; a changed row gets one only when its 客户名称
            // is among the changed values.
            QList<int> named;
            for (const PendingRow& p : changes.inserted)
                named << p.row;
            for (const PendingRow& p : changes.changed)
                if (p.values.contains(kCustomer))
                    named << p.row;
            for (int row : std::as_const(named)) {
                // This is the pending value as the list holds it, looked up without trimming.
                const QString name = list.value(row, kCustomer).toString();
                if (!CustomerExists(db, name))
                    throw Refused{QStringLiteral("客户名称不存在,请重新输入！") +
                                  (name.isEmpty() ? QString() : QStringLiteral("(%1)").arg(name))};
            }
            // The list writes its rows only after both checks pass, inside this same transaction.
            list.write(tx);
        });
    } catch (const Refused& r) {
        // Either failure returns before written, so every change stays pending in the list.
        outcome.refusal = r.text;
        return outcome;
    } catch (const DbError& e) {
        outcome.error = e.message();
        return outcome;
    }
    // written runs only after the transaction returned without a throw; follow is passed through
    // unchanged.
    list.written(follow);
    return outcome;
}

} // namespace receipts
