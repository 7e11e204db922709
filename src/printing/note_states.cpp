/*
 * Carries out a stored note's state changes and what follows from them in the database.
 * ChangeNoteState, DeleteNote and RecomputeNoteTotal each run inside db.transaction. Each first
 * calls LockNote, which takes the customer's rows and then the note's row, and then re-reads the
 * note. Every change of a note's debt contribution goes through MoveCustomerDebt, which adjusts
 * cust.上欠金额 and the 累计欠款 of the customer's latest note inside the SQL statement. EffectsApplied
 * and DebtContribution judge the state text alone, so a change's consequences come from comparing
 * the old and new state under these two rules.
 */
#include "printing/note_states.h"

#include <QHash>

#include "data/db.h"
#include "data/ledger.h"
#include "data/numeric.h"
#include "delivery/amount_in_capitals.h"
#include "printing/delivery_effects.h"

namespace notes {

namespace {

// Refusal texts returned by RefusalFor, one for each state whose setting needs a right.
const QString kRefusalUnprinted = QStringLiteral("管理权限才能将送货单改为未打印状态,!");
const QString kRefusalPrinted = QStringLiteral("管理权限才能将送货单改为已打印状态,!");
const QString kRefusalPaid = QStringLiteral("管理或财务权限才能将送货单改为已收款状态,!");
const QString kRefusalVoid = QStringLiteral("管理权限才能将送货单改为已作废状态,!");

// Binds the :no placeholder used by the queries that pick a note by 送货单号.
Params byNumber(const QString& number) {
    return {{QStringLiteral("no"), number}};
}

// Locks the rows of a customer (on the server) in key order, before the customer's notes.
void lockCustomer(Db& db, const QString& customerName) {
    // An empty clause means the dialect has no row lock, and the select is skipped entirely.
    // Ordering by psid makes two transactions that take the same customer's rows take them in the
    // same order.
    const QString forUpdate = db.dialect().forUpdate();
    if (!forUpdate.isEmpty())
        db.exec(QStringLiteral("SELECT psid FROM cust WHERE 客户名称 = :c ORDER BY psid") + forUpdate,
                {{QStringLiteral("c"), customerName}});
}

} // namespace

// This read takes no lock, so code that decides a change from the state uses LockNote instead.
QString StateOf(Db& db, const QString& number) {
    return db.scalar(QStringLiteral("SELECT 状态 FROM shd WHERE 送货单号 = :no"), byNumber(number))
        .toString();
}

// ChangeNoteState compares this for the old and the new state. Only a change from false to true,
// or from true to false, touches stock, so 已打印 to 已收款 applies nothing a second time.
bool EffectsApplied(const QString& state) {
    return state == kPrinted || state == kSigned || state == kPaid || state == kPosted || state == kSentOut;
}

// Built once on the first call and shared by every later call.
QColor StateColor(const QString& state) {
    static const QHash<QString, QColor> colours = {
        {kUnprinted, QColor(0xFD, 0xD0, 0xD9)}, {kPrinted, QColor(0xA6, 0xCA, 0xF0)},
        {kSigned, QColor(0xD2, 0x82, 0xD2)},    {kPaid, QColor(0xFB, 0xD9, 0x51)},
        {kPosted, QColor(0xC0, 0xDC, 0xC0)},    {kVoid, QColor(0x80, 0x80, 0x80)},
        {kSentOut, QColor(0x4B, 0x98, 0x98)}};
    return colours.value(state);
}

// Example: total 100 and received 30 give 70 for 已打印, and the same note gives 0 once it is 已收款 or
// 已作废. Any other text, unknown ones included, takes the 70 branch. A received amount above the
// total gives a negative contribution.
double DebtContribution(const QString& state, double total, double received) {
    if (state == kPaid || state == kVoid)
        return 0;
    return total - received;
}

void MoveCustomerDebt(Db& db, const QString& customerName, double delta) {
    // A zero move writes nothing, not even a ledger entry. This happens whenever a change keeps
    // the contribution, e.g. 未打印 to 已打印.
    if (delta == 0)
        return;
    // Added and rounded by the database, so that two workstations moving one debt at once both
    // count, and sums of money never collect binary leftovers.
    const SqlDialect d = db.dialect();
    db.transaction([&](Transaction& tx) {
        const Params byName{{QStringLiteral("c"), customerName}};
        // The customer's rows are locked before the snapshot and the update, in the same
        // customer-first order LockNote keeps.
        lockCustomer(db, customerName);
        // Taken before the UPDATE and recorded right after it under the noteState source, so the
        // entry is made around this one change.
        ledger::Snapshot debt(tx, ledger::Figure::Debt, customerName);
        db.exec(QStringLiteral("UPDATE cust SET 上欠金额 = ") +
                    d.roundMoney(QStringLiteral("COALESCE(上欠金额, 0) + :d"), 4) +
                    QStringLiteral(" WHERE 客户名称 = :c"),
                {{QStringLiteral("d"), delta}, {QStringLiteral("c"), customerName}});
        debt.record(tx, ledger::source::noteState);
        // The latest note is the greatest 送货单号 compared as text, e.g. "9" sorts above "10". When
        // the customer has no notes left, as after DeleteNote removes the last one, the scalar is
        // invalid and only cust moves.
        const QVariant latest =
            db.scalar(QStringLiteral("SELECT 送货单号 FROM shd WHERE 客户名称 = :c ORDER BY 送货单号 DESC") +
                          d.limit(1),
                      byName);
        if (latest.isValid())
            db.exec(QStringLiteral("UPDATE shd SET 累计欠款 = ") +
                        d.roundMoney(QStringLiteral("COALESCE(累计欠款, 0) + :d"), 4) +
                        QStringLiteral(" WHERE 送货单号 = :no"),
                    {{QStringLiteral("d"), delta}, {QStringLiteral("no"), latest}});
    });
}

std::optional<QString> LockNote(Db& db, const QString& number) {
    const QString forUpdate = db.dialect().forUpdate();
    const QString sql = QStringLiteral("SELECT 状态, 客户名称 FROM shd WHERE 送货单号 = :no");
    QList<Row> found = db.rows(sql, byNumber(number));
    // Runs only on dialects with a locking clause. Each round locks the customer from the last
    // read, then re-reads the note with the lock clause. If the customer name has changed
    // meanwhile, the next round locks the new customer. At most four rounds run (attempt 0 to 3),
    // after which the latest read is used as it stands.
    for (int attempt = 0; !forUpdate.isEmpty() && !found.isEmpty(); ++attempt) {
        const QString customer = found.first().text(QStringLiteral("客户名称"));
        lockCustomer(db, customer);
        found = db.rows(sql + forUpdate, byNumber(number));
        // The note may have moved to another customer before it was locked: that one next.
        if (found.isEmpty() || found.first().text(QStringLiteral("客户名称")) == customer || attempt == 3)
            break;
    }
    // The last read found no row, whether the note never existed or vanished between reads, so the
    // result is nullopt.
    if (found.isEmpty())
        return std::nullopt;
    return found.first().text(QStringLiteral("状态"));
}

StateChangeResult ChangeNoteState(Db& db, const QString& number, const QString& newState,
                                  const QString& userName, const QDateTime& now) {
    StateChangeResult r;
    db.transaction([&] {
        r = StateChangeResult(); // a run the server gave up on leaves nothing behind
        // The returned state is ignored: the call is made for its locks, and the note is re-read
        // below with the amounts this change needs.
        LockNote(db, number);
        const QList<Row> rows =
            db.rows(QStringLiteral("SELECT 状态, 客户名称, 总金额, 本次收款 FROM shd WHERE 送货单号 = :no"),
                    byNumber(number));
        // A missing note leaves found false and writes nothing.
        if (rows.isEmpty())
            return;
        r.found = true;
        const Row& note = rows.first();
        const QString old = note.text(QStringLiteral("状态"));
        r.previousState = old;
        const QString customer = note.text(QStringLiteral("客户名称"));
        const double total = note.num(QStringLiteral("总金额"));
        const double received = note.num(QStringLiteral("本次收款"));

        // Stock and the other delivery effects follow the state.
        const bool wasApplied = EffectsApplied(old);
        const bool nowApplied = EffectsApplied(newState);
        // Effects run only when the change crosses between the applied and unapplied groups. For
        // example, 已打印 to 已签回 stays applied and touches nothing, 已作废 to 已打印 applies, and 已收款 to
        // 未打印 reverses.
        if (!wasApplied && nowApplied) {
            ApplyDeliveryEffects(db, number, EffectDirection::Apply);
            r.effectsApplied = true;
        } else if (wasApplied && !nowApplied) {
            ApplyDeliveryEffects(db, number, EffectDirection::Reverse);
            r.effectsReversed = true;
        }

        // The receipt of a paid note: booked when it becomes paid, removed when it stops being so.
        if (newState == kPaid && old != kPaid) {
            db.exec(
                QStringLiteral("INSERT INTO sk (日期, 客户名称, 收款金额, 备注) VALUES (:d, :c, :t, :no)"),
                {{QStringLiteral("d"), now.date()},
                 {QStringLiteral("c"), customer},
                 {QStringLiteral("t"), total},
                 {QStringLiteral("no"), number}});
            r.receiptBooked = true;
        } else if (old == kPaid && newState != kPaid) {
            // The receipt table has no key of its own: the row is found by its hidden row key.
            const QString rowKey = db.dialect().rowId();
            const Params receipt{{QStringLiteral("c"), customer}, {QStringLiteral("no"), number}};
            const QList<Row> booked =
                db.rows(QStringLiteral("SELECT ") + rowKey +
                            QStringLiteral(" AS k FROM sk WHERE 客户名称 = :c AND 备注 = :no") +
                            db.dialect().limit(1),
                        receipt);
            // When no matching receipt row exists, the state still changes and receiptRemoved
            // stays false.
            if (!booked.isEmpty()) {
                db.exec(QStringLiteral("DELETE FROM sk WHERE ") + rowKey + QStringLiteral(" = :k"),
                        {{QStringLiteral("k"), booked.first().value(QStringLiteral("k"))}});
                r.receiptRemoved = true;
            }
        }

        db.exec(QStringLiteral("UPDATE shd SET 状态 = :s WHERE 送货单号 = :no"),
                {{QStringLiteral("s"), newState}, {QStringLiteral("no"), number}});
        if (newState == kSigned)
            db.exec(QStringLiteral("UPDATE shd SET 签回人员 = :u, 签回时间 = :t WHERE 送货单号 = :no"),
                    {{QStringLiteral("u"), userName},
                     {QStringLiteral("t"), now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))},
                     {QStringLiteral("no"), number}});

        // Example: total 100, received 30, 已打印 to 已收款 gives 0 − 70 = −70, and 已作废 back to 未打印
        // gives +70. The difference is taken in long double and rounded to four decimals before it
        // is stored and passed on.
        r.debtMoved = RoundTo(static_cast<long double>(DebtContribution(newState, total, received)) -
                                  DebtContribution(old, total, received),
                              4);
        MoveCustomerDebt(db, customer, r.debtMoved);
        // A paid note owes nothing any more.
        if (newState == kPaid && old != kPaid)
            db.exec(QStringLiteral("UPDATE shd SET 累计欠款 = 0 WHERE 送货单号 = :no"), byNumber(number));
    });
    return r;
}

QString RefusalFor(const QString& right, const QString& newState) {
    // Only the exact texts 管理 and 财务 grant anything. A state not tested below (已签回, 已过账, 外发单 or
    // unknown text) is never refused.
    const bool admin = right == QStringLiteral("管理");
    if (newState == kUnprinted)
        return admin ? QString() : kRefusalUnprinted;
    if (newState == kPrinted)
        return admin ? QString() : kRefusalPrinted;
    if (newState == kPaid)
        return admin || right == QStringLiteral("财务") ? QString() : kRefusalPaid;
    if (newState == kVoid)
        return admin ? QString() : kRefusalVoid;
    return {};
}

DeleteOutcome DeleteNote(Db& db, const QString& number) {
    DeleteOutcome outcome = DeleteOutcome::Missing;
    db.transaction([&] {
        // Reset on each run of the lambda, so a rerun of the transaction starts again from
        // Missing.
        outcome = DeleteOutcome::Missing;
        LockNote(db, number);
        const QList<Row> rows =
            db.rows(QStringLiteral("SELECT 状态, 客户名称, 总金额, 本次收款 FROM shd WHERE 送货单号 = :no"),
                    byNumber(number));
        if (rows.isEmpty())
            return;
        const Row& note = rows.first();
        const QString state = note.text(QStringLiteral("状态"));
        // Any state other than 未打印 returns before anything is written, so its effects, its receipt
        // and its debt stay as they are.
        if (state != kUnprinted) {
            outcome = DeleteOutcome::NotUnprinted;
            return;
        }
        // The lines go before the header, and both go before the debt move, so MoveCustomerDebt's
        // latest-note lookup no longer finds this note.
        db.exec(QStringLiteral("DELETE FROM shdsp WHERE 送货单号 = :no"), byNumber(number));
        db.exec(QStringLiteral("DELETE FROM shd WHERE 送货单号 = :no"), byNumber(number));
        // An unprinted note contributes total − received, so e.g. total 100 and received 30 take
        // 70 off the debt.
        MoveCustomerDebt(db, note.text(QStringLiteral("客户名称")),
                         -DebtContribution(state, note.num(QStringLiteral("总金额")),
                                           note.num(QStringLiteral("本次收款"))));
        outcome = DeleteOutcome::Deleted;
    });
    return outcome;
}

double RecomputeNoteTotal(Db& db, const QString& number) {
    double total = 0;
    db.transaction([&] {
        LockNote(db, number);
        const QList<Row> rows = db.rows(
            QStringLiteral("SELECT 状态, 客户名称, 总金额, 本次收款, 上欠金额 FROM shd WHERE 送货单号 = :no"),
            byNumber(number));
        if (rows.isEmpty())
            return;
        const Row& note = rows.first();
        // The lines' 金额 are added up as Money, converted back once, and rounded to two decimals
        // for the stored total.
        Money sum;
        for (const Row& line :
             db.rows(QStringLiteral("SELECT 金额 FROM shdsp WHERE 送货单号 = :no"), byNumber(number)))
            sum += Money::fromDouble(line.num(QStringLiteral("金额")));
        total = RoundTo(static_cast<long double>(sum.toDouble()), 2);
        const QString state = note.text(QStringLiteral("状态"));
        const double received = note.num(QStringLiteral("本次收款"));
        // Both contributions use the stored state and received amount, so only the total differs.
        // Example: old total 100, new total 120, received 30 move the debt by 90 − 70 = 20. A 已收款
        // or 已作废 note moves it by 0.
        const double delta = DebtContribution(state, total, received) -
                             DebtContribution(state, note.num(QStringLiteral("总金额")), received);
        MoveCustomerDebt(db, note.text(QStringLiteral("客户名称")), delta);
        // Example: 上欠金额 50, new total 120 and received 30 give 140. The UPDATE below runs after
        // MoveCustomerDebt, so when this note is the customer's latest its 累计欠款 ends as this
        // value.
        const double after =
            RoundTo(static_cast<long double>(note.num(QStringLiteral("上欠金额"))) + total - received, 4);
        db.exec(
            QStringLiteral("UPDATE shd SET 总金额 = :t, 累计欠款 = :a, 大写金额 = :c WHERE 送货单号 = :no"),
            {{QStringLiteral("t"), total},
             {QStringLiteral("a"), after},
             {QStringLiteral("c"), SignedAmountInCapitals(sum.toDouble())},
             {QStringLiteral("no"), number}});
    });
    // Stays 0 when no note has that number.
    return total;
}

} // namespace notes
