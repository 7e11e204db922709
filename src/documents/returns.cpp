/*
 * Keeps returns, with headers in thm and lines in thd. It draws their numbers from the djno
 * counter, saves header and lines together, audits them into stock through the ledger, and deletes
 * and copies them. It also builds the list, statement and print queries. ReturnLinesModel holds
 * one return's lines as pending rows stamped with its number, and recomputes 金额 when quantity,
 * price or discount change. SaveReturn and AuditReturn check the header first, then write through
 * writeReturn inside one transaction, and update the caller's header only after it succeeds.
 */
#include "documents/returns.h"
#include "data/ledger.h"

#include <algorithm>

#include "data/numeric.h"
#include "data/schema.h"
#include "platform/short_date.h"

namespace returns {

namespace {

const QString kNumber = QStringLiteral("单据编号");
const QString kQuantity = QStringLiteral("数量");
const QString kPrice = QStringLiteral("售价");
const QString kDiscount = QStringLiteral("折扣");
const QString kAmount = QStringLiteral("金额");

// The columns of a line a copy or a pick carries over (all but the key and the number).
const QString kLineColumns =
    QStringLiteral("商品编号, 名称, 规格型号, 类别, 产地, 单位, 数量, 售价, 折扣, 金额, "
                   "备注, 送货单号, 货号");

// A refusal inside a transaction: the transaction rolls back and the user is told why.
struct Refusal {
    QString message;
    // The box to point the user at; it is empty when the refusal concerns the whole return.
    QString box;
};

QString prefixOf(const QDate& today) {
    // TH followed by the six digits of the year and month, the same for every day of a month.
    return QStringLiteral("TH") + today.toString(QStringLiteral("yyyyMM"));
}

// The sequence of a number of this month's series, or none for a number of another shape.
std::optional<qint64> sequenceOf(const QString& number, const QString& prefix) {
    if (!number.startsWith(prefix))
        return std::nullopt;
    const QString digits = number.mid(prefix.size());
    // Four to twelve digits are accepted, so the prefix followed by 0012 gives 12. Three digits,
    // or digits mixed with letters, give none.
    if (digits.size() < 4 || digits.size() > 12)
        return std::nullopt;
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    return ok && n >= 0 ? std::optional<qint64>(n) : std::nullopt;
}

bool returnExists(Db& db, const QString& number) {
    // Existence is read from whether scalar hands back a valid value; limit(1) stops at the first
    // match.
    return db
        .scalar(QStringLiteral("SELECT 单据编号 FROM thm WHERE 单据编号 = :n") + db.dialect().limit(1),
                {{QStringLiteral("n"), number}})
        .isValid();
}

bool customerKnown(Db& db, const QString& name) {
    return db
        .scalar(QStringLiteral("SELECT 客户名称 FROM cust WHERE 客户名称 = :c") + db.dialect().limit(1),
                {{QStringLiteral("c"), name}})
        .isValid();
}

// The header's boxes checked before anything is written; an empty refusal when they are sound.
Refusal checkHeader(Db& db, const ReturnHeader& h, QDate* date) {
    // The date is checked before the customer, so a header with both wrong names the date box;
    // *date is set only when the date parses.
    const std::optional<QDate> d = ShortDate::parse(h.date);
    if (!d)
        return {QStringLiteral("日期不是有效的日期！"), QStringLiteral("日期")};
    *date = *d;
    if (h.customer.trimmed().isEmpty())
        return {QStringLiteral("请选择客户！"), QStringLiteral("客户")};
    // The emptiness check trims the name, but the lookup uses the name exactly as typed.
    if (!customerKnown(db, h.customer))
        return {QStringLiteral("客户资料中没有这个客户：%1").arg(h.customer), QStringLiteral("客户")};
    return {};
}

QString stateOf(Db& db, const QString& number) {
    return db
        .first(QStringLiteral("SELECT 状态 FROM thm WHERE 单据编号 = :n") + db.dialect().forUpdate(),
               {{QStringLiteral("n"), number}})
        .text(QStringLiteral("状态"));
}

// Writes the header and the pending lines inside the caller's transaction. A header written for
// the first time under a number that is taken draws a fresh one and carries it to its lines.
void writeReturn(Transaction& tx, ReturnHeader& h, const QDate& date, ReturnLinesModel& lines,
                 const QDate& today) {
    Db& db = tx.db();
    if (!h.stored) {
        // Another workstation may be storing a return under the same number now.
        const QString lock = db.dialect().lockForNumbering(QStringLiteral("thm"));
        if (!lock.isEmpty())
            db.exec(lock);
    }
    if (!h.stored && returnExists(db, h.number)) {
        // The new number is drawn inside this same transaction, and the pending lines follow it.
        h.number = DrawReturnNumber(tx, today);
        lines.renumber(h.number);
    }
    // Only a stored return is checked, and its state is read again here, so an audit made
    // meanwhile refuses this save.
    if (h.stored && stateOf(db, h.number) == kAudited)
        throw Refusal{QStringLiteral("此退货单已审核,如数量有修改请重新开新退货单!"), QString()};
    // The texts are checked against thm's columns before the header is written.
    schema::checkTexts(QStringLiteral("thm"), {{QStringLiteral("客户名称"), h.customer},
                                               {QStringLiteral("仓库名称"), h.warehouse},
                                               {QStringLiteral("工号"), h.operatorName}});
    const Params p{{QStringLiteral("n"), h.number},
                   {QStringLiteral("d"), date},
                   {QStringLiteral("c"), h.customer},
                   {QStringLiteral("w"), h.warehouse},
                   {QStringLiteral("u"), h.operatorName}};
    // A new header starts with an empty state, so it is never audited.
    if (h.stored)
        db.exec(QStringLiteral("UPDATE thm SET 日期 = :d, 客户名称 = :c, 仓库名称 = :w, 工号 = :u"
                               " WHERE 单据编号 = :n"),
                p);
    else
        db.exec(QStringLiteral("INSERT INTO thm (单据编号, 日期, 客户名称, 仓库名称, 工号, 状态)"
                               " VALUES (:n, :d, :c, :w, :u, '')"),
                p);
    // Lines opened or primed under another number take the header's number before they are
    // written.
    if (lines.number() != h.number)
        lines.renumber(h.number);
    lines.write(tx);
}

// Every stored line of a return moves stock by sign × its quantity in the table its code
// belongs to. Codes found in no table are returned; when allOrNothing, nothing is moved then.
QStringList moveStock(Transaction& tx, const QString& number, double sign, bool allOrNothing) {
    Db& db = tx.db();
    const QList<Row> rows = db.rows(
        QStringLiteral("SELECT 商品编号, 数量, 送货单号 FROM thd WHERE 单据编号 = :n ORDER BY 商品编号, ID"),
        {{QStringLiteral("n"), number}});
    struct Move {
        QString table, code;
        double quantity;
    };
    QList<Move> moves;
    QStringList missing;
    for (const Row& r : rows) {
        const QString code = r.text(QStringLiteral("商品编号"));
        const double q = r.num(kQuantity);
        // A line with neither a code nor a quantity is skipped; a code with quantity 0 is still
        // looked up.
        if (code.trimmed().isEmpty() && q == 0)
            continue; // an empty line moves nothing
        // A line that carries a 送货单号 moves stock in cp, and a line without one moves stock in sp.
        const QString table = r.text(QStringLiteral("送货单号")).trimmed().isEmpty() ? QStringLiteral("sp")
                                                                                     : QStringLiteral("cp");
        const bool found = db.scalar(QStringLiteral("SELECT 商品编号 FROM ") + table +
                                         QStringLiteral(" WHERE 商品编号 = :c") + db.dialect().limit(1),
                                     {{QStringLiteral("c"), code}})
                               .isValid();
        if (!found) {
            // Each missing code is listed once, and an empty code is shown as (空).
            const QString shown = code.isEmpty() ? QStringLiteral("(空)") : code;
            if (!missing.contains(shown))
                missing << shown;
            continue;
        }
        // Moves are only gathered here and booked after every line has been checked; this is what
        // lets allOrNothing move nothing at all.
        moves.append({table, code, sign * q});
    }
    if (!missing.isEmpty() && allOrNothing)
        return missing;
    for (const Move& m : std::as_const(moves))
        ledger::move(tx, *ledger::figureOfTable(m.table), m.code, m.quantity, ledger::source::returns,
                     number);
    return missing;
}

Outcome failed(const DbError& e) {
    // Save and audit failures go through withDiskTrouble on kSaveFailed; DeleteReturn reports the
    // bare message instead.
    return {Outcome::Kind::Failed, e.withDiskTrouble(kSaveFailed), QString()};
}

Outcome refused(const Refusal& r) {
    return {Outcome::Kind::Refused, r.message, r.box};
}

} // namespace

double LineAmount(const QVariant& quantity, const QVariant& price, const QVariant& discount) {
    // The amount is computed in long double and rounded to cents. Quantity 3, price 12.5 and
    // discount 80 give 3 × 12.5 × 80 / 100 = 30; with no discount they give 37.5. A discount of 0
    // gives 0.
    const long double q = numOrZero(quantity);
    const long double p = numOrZero(price);
    const bool hasDiscount = discount.isValid() && !discount.isNull();
    return RoundTo(hasDiscount ? p * q * numOrZero(discount) / 100 : p * q, 2);
}

QString DrawReturnNumber(Transaction& tx, const QDate& today) {
    Db& db = tx.db();
    const QString id = db.dialect().rowId();
    // The djno row with the lowest row id is the counter, read with forUpdate so that two draws
    // cannot both take it.
    const Row counter = db.first(QStringLiteral("SELECT ") + id +
                                 QStringLiteral(", 退货单号, 退货单日期 FROM djno ORDER BY ") + id +
                                 db.dialect().limit(1) + db.dialect().forUpdate());
    const QString ym = today.toString(QStringLiteral("yyyyMM"));
    const QString prefix = prefixOf(today);
    qint64 n = 1;
    // The stored counter holds only within its month; a counter from another month restarts the
    // series at 1.
    if (counter.text(QStringLiteral("退货单日期")).trimmed() == ym) {
        // A counter of 7 gives 8; a negative counter counts as 0 and gives 1.
        n = std::max<qint64>(0, counter.integer(QStringLiteral("退货单号"))) + 1;
        // The highest number of the returns dated today leads the counter.
        std::optional<qint64> highest;
        for (const Row& r : db.rows(QStringLiteral("SELECT 单据编号 FROM thm WHERE 日期 = :d"),
                                    {{QStringLiteral("d"), today}})) {
            const std::optional<qint64> s = sequenceOf(r.text(kNumber), prefix);
            if (s && (!highest || *s > *highest))
                highest = s;
        }
        // When any return dated today has a number of this month's shape, its highest sequence
        // plus one replaces the counter's value, even when that is lower.
        if (highest)
            n = *highest + 1;
    }
    // A number some return holds already (dated another day) is passed over.
    while (returnExists(db, prefix + Pad(n)))
        ++n;
    // has(id) is false when djno has no row. A first counter row is then inserted, holding n for
    // returns and fixed starting values for the other series.
    if (counter.has(id))
        db.exec(
            QStringLiteral("UPDATE djno SET 退货单号 = :n, 退货单日期 = :k WHERE ") + id +
                QStringLiteral(" = :id"),
            {{QStringLiteral("n"), n}, {QStringLiteral("k"), ym}, {QStringLiteral("id"), counter.value(id)}});
    else
        db.exec(QStringLiteral(
                    "INSERT INTO djno (送货单号, 送货单日期, 退货单号, 退货单日期, 订单单号, 订单日期, "
                    "进仓单号, 采购单号) VALUES (1, '', :n, :k, 0, '', 0, 0)"),
                {{QStringLiteral("n"), n}, {QStringLiteral("k"), ym}});
    // The drawn number is one that no thm row held when it was checked.
    return prefix + Pad(n);
}

QString DrawReturnNumber(Db& db, const QDate& today) {
    QString number;
    // Opens a transaction of its own; inside an existing transaction the Transaction overload is
    // the one to use.
    db.transaction([&](Transaction& tx) { number = DrawReturnNumber(tx, today); });
    return number;
}

// ---------------------------------------------------------------- lines

ReturnLinesModel::ReturnLinesModel(Db& db, QObject* parent) : PendingRowsModel(db, parent) {
    setTable(QStringLiteral("thd"), QStringLiteral("ID"));
    setReadWhole(true);
}

void ReturnLinesModel::open(const QString& number) {
    // Kept so that primeRow stamps new rows with it and renumber can compare against it.
    m_number = number;
    setQuery(QStringLiteral("WHERE 单据编号 = :n ORDER BY ID"), {{QStringLiteral("n"), number}});
}

void ReturnLinesModel::renumber(const QString& number) {
    m_number = number;
    // Only rows holding another number are touched, so renumbering to the current number leaves
    // nothing pending.
    for (int row = 0; row < rowCount(); ++row)
        if (value(row, kNumber).toString() != number)
            put(row, kNumber, number);
}

void ReturnLinesModel::primeRow(int row) {
    // Each new row is stamped with the return's current number.
    put(row, kNumber, m_number);
}

void ReturnLinesModel::cellEdited(int row, const QString& field, const QVariant&) {
    // An edit of quantity, price or discount recomputes 金额 from the row's current values. An edit
    // of 金额 itself stays as typed.
    if (field == kQuantity || field == kPrice || field == kDiscount)
        put(row, kAmount, LineAmount(value(row, kQuantity), value(row, kPrice), value(row, kDiscount)));
}

// ---------------------------------------------------------------- header operations

ReturnHeader NewReturn(Db& db, const QString& user, const QDate& today) {
    ReturnHeader h;
    // The draw commits the counter at once, so a new return that is never saved still uses up its
    // number.
    h.number = DrawReturnNumber(db, today);
    h.operatorName = user;
    h.date = ShortDate::text(today);
    return h;
}

std::optional<ReturnHeader> LoadReturn(Db& db, const QString& number) {
    const Row r = db.first(
        QStringLiteral("SELECT 单据编号, 日期, 客户名称, 仓库名称, 工号, 状态 FROM thm WHERE 单据编号 = :n"),
        {{QStringLiteral("n"), number}});
    // An unknown number yields nullopt.
    if (!r.has(kNumber))
        return std::nullopt;
    ReturnHeader h;
    h.number = r.text(kNumber);
    const QVariant d = r.value(QStringLiteral("日期"));
    h.date = d.isNull() ? QString() : ShortDate::text(d.toDate());
    h.customer = r.text(QStringLiteral("客户名称"));
    h.warehouse = r.text(QStringLiteral("仓库名称"));
    h.operatorName = r.text(QStringLiteral("工号"));
    h.state = r.text(QStringLiteral("状态"));
    h.stored = true;
    return h;
}

Outcome SaveReturn(Db& db, ReturnHeader& header, ReturnLinesModel& lines, const QDate& today) {
    QDate date;
    try {
        // The header is checked outside the transaction; date is filled only by this check.
        if (const Refusal r = checkHeader(db, header, &date); !r.message.isEmpty())
            return refused(r);
        // The work is done on a copy that is reset from the caller's header at the start of the
        // transaction body. The caller's header changes only after the transaction returns.
        ReturnHeader h = header;
        db.transaction([&](Transaction& tx) {
            h = header;
            writeReturn(tx, h, date, lines, today);
        });
        header = h;
        header.stored = true;
        // Pending lines are marked written only after the transaction returned without a throw.
        lines.written();
        return {};
    } catch (const Refusal& r) {
        return refused(r);
    } catch (const DbError& e) {
        return failed(e);
    }
}

Outcome AuditReturn(Db& db, ReturnHeader& header, ReturnLinesModel& lines, const QDate& today) {
    // An audited header is refused before any database work.
    if (header.audited())
        return {Outcome::Kind::Refused, QStringLiteral("此退货单已审核,如数量有修改请重新开新退货单!"),
                QString()};
    QDate date;
    try {
        if (const Refusal r = checkHeader(db, header, &date); !r.message.isEmpty())
            return refused(r);
        ReturnHeader h = header;
        db.transaction([&](Transaction& tx) {
            h = header;
            writeReturn(tx, h, date, lines, today);
            // The state is read again after writing, which also covers a return that was new in
            // this call.
            if (stateOf(db, h.number) == kAudited)
                throw Refusal{QStringLiteral("此退货单已审核,如数量有修改请重新开新退货单!"), QString()};
            // With allOrNothing, any unknown code refuses the whole audit and rolls back the
            // header and lines written above.
            const QStringList missing = moveStock(tx, h.number, +1, true);
            if (!missing.isEmpty())
                throw Refusal{QStringLiteral("以下编号在商品资料和原材料中都找不到，退货单未审核：%1")
                                  .arg(missing.join(QStringLiteral("、"))),
                              QString()};
            // The state changes only after the stock has moved, in the same transaction.
            db.exec(QStringLiteral("UPDATE thm SET 状态 = :s WHERE 单据编号 = :n"),
                    {{QStringLiteral("s"), kAudited}, {QStringLiteral("n"), h.number}});
        });
        header = h;
        header.stored = true;
        header.state = kAudited;
        lines.written();
        return {Outcome::Kind::Done, QStringLiteral("退货产品数量已经更新到库存!"), QString()};
    } catch (const Refusal& r) {
        return refused(r);
    } catch (const DbError& e) {
        return failed(e);
    }
}

Outcome DeleteReturn(Db& db, const QString& number, const QString& right) {
    try {
        db.transaction([&](Transaction& tx) {
            // The state is read under the same forUpdate as a save, before anything is deleted.
            const QString state = stateOf(db, number);
            if (state == kAudited) {
                // Only the right 管理 may delete an audited return.
                if (right != QStringLiteral("管理"))
                    throw Refusal{QStringLiteral("退货单已审核，要管理员才可以删除！"), QString()};
                // The quantities the audit booked leave the stock again (a code deleted since has
                // no stock to take them from).
                moveStock(tx, number, -1, false);
            }
            // Lines go before the header. An unknown number deletes nothing and still reports
            // success.
            db.exec(QStringLiteral("DELETE FROM thd WHERE 单据编号 = :n"), {{QStringLiteral("n"), number}});
            db.exec(QStringLiteral("DELETE FROM thm WHERE 单据编号 = :n"), {{QStringLiteral("n"), number}});
        });
        return {};
    } catch (const Refusal& r) {
        return refused(r);
    } catch (const DbError& e) {
        // Unlike save and audit, a failed delete reports the engine's message alone.
        return {Outcome::Kind::Failed, e.message(), QString()};
    }
}

ReturnHeader CopyReturn(Db& db, const QString& sourceNumber, const QString& user, const QDate& today) {
    ReturnHeader h;
    db.transaction([&](Transaction& tx) {
        // The header is reset at the start of the transaction body. An unknown source gives a
        // return dated today with an empty customer and warehouse and no lines.
        h = ReturnHeader();
        const std::optional<ReturnHeader> source = LoadReturn(db, sourceNumber);
        h.number = DrawReturnNumber(tx, today);
        h.operatorName = user;
        h.date = ShortDate::text(today);
        if (source) {
            h.customer = source->customer;
            h.warehouse = source->warehouse;
        }
        db.exec(QStringLiteral("INSERT INTO thm (单据编号, 日期, 客户名称, 仓库名称, 工号, 状态)"
                               " VALUES (:n, :d, :c, :w, :u, '')"),
                {{QStringLiteral("n"), h.number},
                 {QStringLiteral("d"), today},
                 {QStringLiteral("c"), h.customer},
                 {QStringLiteral("w"), h.warehouse},
                 {QStringLiteral("u"), user}});
        // ID is not in the column list, so the copied lines get new keys from the table and keep
        // amounts, 送货单号 and 货号 as they were.
        db.exec(QStringLiteral("INSERT INTO thd (单据编号, ") + kLineColumns +
                    QStringLiteral(") SELECT :n, ") + kLineColumns +
                    QStringLiteral(" FROM thd WHERE 单据编号 = :s ORDER BY ID"),
                {{QStringLiteral("n"), h.number}, {QStringLiteral("s"), sourceNumber}});
        h.stored = true;
    });
    return h;
}

Statement ReturnList(const SqlDialect& dialect) {
    // dialect.day shows only the day, while the ordering uses the full stored value.
    return {QStringLiteral("SELECT %1 AS 日期, 单据编号, 客户名称, 仓库名称, 工号, 状态 FROM thm"
                           " ORDER BY thm.日期 DESC, 单据编号 DESC")
                .arg(dialect.day(QStringLiteral("thm.日期"))),
            {}};
}

Statement ReturnLinesList(const QString& number) {
    return {
        QStringLiteral(
            "SELECT ID, 商品编号, 名称, 规格型号, 类别, 产地, 单位, 数量, 售价, 折扣, 金额, 备注, 送货单号"
            " FROM thd WHERE 单据编号 = :n ORDER BY ID"),
        {{QStringLiteral("n"), number}}};
}

// ---------------------------------------------------------------- lines from delivery notes

QStringList DeliveredStates() {
    // The note states whose lines may be returned; the same list filters both the note chooser and
    // the copy of lines.
    return {QStringLiteral("已打印"), QStringLiteral("已签回"), QStringLiteral("已收款"),
            QStringLiteral("已过账"), QStringLiteral("外发单")};
}

namespace {

QString statesList(Params& params) {
    QStringList names;
    const QStringList states = DeliveredStates();
    for (int i = 0; i < states.size(); ++i) {
        // Each state gets its own placeholder, st0, st1 and so on, added to params in place, so
        // the states are bound and never pasted into the SQL.
        names << QStringLiteral(":st%1").arg(i);
        params.insert(QStringLiteral("st%1").arg(i), states.at(i));
    }
    return QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace

Statement DeliveredNotes(const QString& customer) {
    Statement s;
    s.params.insert(QStringLiteral("c"), customer);
    s.sql = QStringLiteral("SELECT 日期, 送货单号, 客户名称, 送货地址, 联系电话, 备注, 状态 FROM shd"
                           " WHERE 客户名称 = :c AND 状态 IN ") +
            statesList(s.params) + QStringLiteral(" ORDER BY 送货单号 DESC");
    return s;
}

Statement NoteLines(const QString& noteNumber) {
    return {QStringLiteral("SELECT spid, 商品编号, 名称, 规格型号, 单位, 数量, 售价, 金额, 备注 FROM shdsp"
                           " WHERE 送货单号 = :n ORDER BY id, spid"),
            {{QStringLiteral("n"), noteNumber}}};
}

int AddDeliveredLines(Db& db, const QString& returnNumber, const QString& noteNumber,
                      const QList<qint64>& lineKeys) {
    // An empty selection returns 0 without opening a transaction.
    if (lineKeys.isEmpty())
        return 0;
    int added = 0;
    db.transaction([&](Transaction&) {
        // Reset at the start of the transaction body, so a rerun of the body does not count twice.
        added = 0;
        Params p{{QStringLiteral("dno"), returnNumber}, {QStringLiteral("shno"), noteNumber}};
        QStringList keys;
        for (int i = 0; i < lineKeys.size(); ++i) {
            keys << QStringLiteral(":k%1").arg(i);
            p.insert(QStringLiteral("k%1").arg(i), lineKeys.at(i));
        }
        const QString states = statesList(p);
        // The note's lines have longer texts than a return line takes (名称 100, 单位 50): such a
        // line is refused with its column named, on the file as on the server.
        const QString picked = QStringLiteral(" FROM shdsp d WHERE d.送货单号 = :shno AND d.spid IN (") +
                               keys.join(QStringLiteral(", ")) + QLatin1Char(')');
        // Every picked line is checked before anything is inserted, so one overlong text refuses
        // the whole pick.
        for (const Row& r :
             db.rows(QStringLiteral("SELECT d.商品编号, d.货号, d.名称, d.规格型号, d.类别, d.产地,"
                                    " d.单位, d.备注") +
                         picked,
                     p)) {
            QVariantMap texts;
            for (const char* c : {"商品编号", "货号", "名称", "规格型号", "类别", "产地", "单位", "备注"})
                texts.insert(QString::fromUtf8(c), r.text(QString::fromUtf8(c)));
            schema::checkTexts(QStringLiteral("thd"), texts);
        }
        // The insert repeats the state filter through the join, so lines of a note outside the
        // delivered states are neither copied nor counted; added takes exec's result.
        added = db.exec(
            QStringLiteral(
                "INSERT INTO thd (商品编号, 货号, 名称, 规格型号, 类别, 产地, 单位, 售价, 数量, 折扣, 金额, "
                "备注, 单据编号, 送货单号)"
                " SELECT d.商品编号, d.货号, d.名称, d.规格型号, d.类别, d.产地, d.单位, d.售价, d.数量, "
                "d.折扣, d.金额, d.备注, :dno, d.送货单号"
                " FROM shdsp d INNER JOIN shd h ON h.送货单号 = d.送货单号"
                " WHERE d.送货单号 = :shno AND h.状态 IN ") +
                states + QStringLiteral(" AND d.spid IN (") + keys.join(QStringLiteral(", ")) +
                QStringLiteral(") ORDER BY d.id, d.spid"),
            p);
    });
    return added;
}

// ---------------------------------------------------------------- the return statement

bool ParseStatementDates(const StatementFilter& f, std::optional<QDate>* from, std::optional<QDate>* to,
                         QString* badBox) {
    *from = std::nullopt;
    *to = std::nullopt;
    // An empty box leaves its bound unset. The first box that does not parse stops the check and
    // is named in badBox.
    if (!f.dateFrom.trimmed().isEmpty()) {
        *from = ShortDate::parse(f.dateFrom);
        if (!*from) {
            *badBox = QStringLiteral("日期 从：");
            return false;
        }
    }
    if (!f.dateTo.trimmed().isEmpty()) {
        *to = ShortDate::parse(f.dateTo);
        if (!*to) {
            *badBox = QStringLiteral("到：");
            return false;
        }
    }
    return true;
}

Statement ReturnStatement(const SqlDialect& dialect, const StatementFilter& f) {
    Statement s;
    // The day alone: the list, its exports and the printout show dates, not times.
    s.sql = QStringLiteral("SELECT ") + dialect.day(QStringLiteral("thm.日期")) +
            QStringLiteral(
                " AS 日期, thm.单据编号, thm.客户名称, thm.仓库名称, thm.工号,"
                " thd.商品编号, thd.货号, thd.名称, thd.规格型号, thd.单位, thd.数量, thd.售价, thd.折扣,"
                " thd.金额, thd.类别, thd.产地, thd.备注"
                " FROM thm INNER JOIN thd ON thm.单据编号 = thd.单据编号 WHERE (1=1)");
    std::optional<QDate> from, to;
    QString bad;
    // The result is ignored here: a date that does not parse simply drops that bound.
    ParseStatementDates(f, &from, &to, &bad);
    if (from) {
        s.sql += QStringLiteral(" AND thm.日期 >= :fd");
        s.params.insert(QStringLiteral("fd"), *from);
    }
    if (to) {
        // The day after as an open end, so a time of day on the last day still counts.
        s.sql += QStringLiteral(" AND thm.日期 < :td");
        // A last day D becomes the bound < D + 1 day.
        s.params.insert(QStringLiteral("td"), to->addDays(1));
    }
    // The whole name, ignoring letter case; a typed % or _ is a character like any other.
    if (!f.customer.isEmpty()) {
        s.sql +=
            QStringLiteral(" AND ") + dialect.forPatternsOf(f.customer)
                                          .likeNoCase(QStringLiteral("thm.客户名称"), QStringLiteral("kh"));
        // The pattern is bound as a parameter, not pasted into the SQL.
        s.params.insert(QStringLiteral("kh"), SqlDialect::likePattern(f.customer));
    }
    if (!f.product.isEmpty()) {
        s.sql += QStringLiteral(" AND ") + dialect.forPatternsOf(f.product).likeNoCase(
                                               QStringLiteral("thd.名称"), QStringLiteral("hp"));
        s.params.insert(QStringLiteral("hp"), SqlDialect::likePattern(f.product));
    }
    // Rows are ordered by date, number and customer, then by thd.ID, which keeps each return's
    // lines in the order they were entered.
    s.sql += QStringLiteral(" ORDER BY thm.日期, thm.单据编号, thm.客户名称, thd.ID");
    return s;
}

QHash<QString, qint64> StatementSums(Db& db, const Statement& statement) {
    // The statement becomes a subquery. Quantities and amounts are summed in ten-thousandths, so
    // 1.5 and 2.25 give 15000 + 22500 = 37500. An empty statement gives 0.
    const Row r =
        db.first(QStringLiteral("SELECT COALESCE(SUM(CAST(ROUND(数量 * 10000) AS BIGINT)), 0) AS q,"
                                " COALESCE(SUM(CAST(ROUND(金额 * 10000) AS BIGINT)), 0) AS a FROM (") +
                     statement.sql + QStringLiteral(") AS listed"),
                 statement.params);
    return {{kQuantity, r.value(QStringLiteral("q")).toLongLong()},
            {kAmount, r.value(QStringLiteral("a")).toLongLong()}};
}

namespace {

QStringList distinctTexts(Db& db, const QString& sql, const QString& column) {
    QStringList out;
    // Uniqueness comes from DISTINCT in each caller's query, not from this loop.
    for (const Row& r : db.rows(sql))
        out << r.text(column);
    return out;
}

} // namespace

QStringList ReturnCustomers(Db& db) {
    return distinctTexts(
        db,
        QStringLiteral("SELECT DISTINCT 客户名称 FROM thm WHERE 客户名称 IS NOT NULL AND 客户名称 <> ''"
                       " ORDER BY 客户名称"),
        QStringLiteral("客户名称"));
}

QStringList ReturnedProducts(Db& db) {
    return distinctTexts(
        db,
        QStringLiteral("SELECT DISTINCT 名称 FROM thd WHERE 名称 IS NOT NULL AND 名称 <> '' ORDER BY 名称"),
        QStringLiteral("名称"));
}

// ---------------------------------------------------------------- printing

ReturnPrintData ReturnForPrinting(Db& db, const QString& number) {
    ReturnPrintData d;
    const Params p{{QStringLiteral("n"), number}};
    // Header rows come as a list, which is empty for an unknown number.
    d.header = db.rows(
        QStringLiteral("SELECT 单据编号, 日期, 客户名称, 仓库名称, 工号, 状态 FROM thm WHERE 单据编号 = :n"),
        p);
    // SELECT * hands the printout every thd column, with lines in ID order.
    d.lines = db.rows(QStringLiteral("SELECT * FROM thd WHERE 单据编号 = :n ORDER BY ID"), p);
    return d;
}

} // namespace returns
