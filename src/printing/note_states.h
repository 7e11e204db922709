#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <optional>

#include "platform/clock.h"

class Db;

// The life of a stored note after it was saved: its state (shd.状态), what each state means for
// stock and for the customer's debt, and the changes the records page and the batch window make.
//
// A note's effects follow its state, each applied or reversed exactly once:
// - Delivery effects (stock of goods and materials, order and purchase credits; see
//   delivery_effects.h) are applied while the state is 已打印, 已签回, 已收款, 已过账 or 外发单,
//   and not while it is 未打印 or 已作废 (or any unknown text).
// - A note adds (总金额 − 本次收款) to its customer's debt while it exists in any state but
//   已收款 and 已作废. Every change moves the debt by the difference of the two contributions,
//   on the customer (cust.上欠金额) and on the customer's latest note (累计欠款), so the running
//   debt printed on the next note stays right.
namespace notes {

inline const QString kUnprinted = QStringLiteral("未打印");
inline const QString kPrinted = QStringLiteral("已打印");
inline const QString kSigned = QStringLiteral("已签回");
inline const QString kPaid = QStringLiteral("已收款");
inline const QString kPosted = QStringLiteral("已过账");
inline const QString kVoid = QStringLiteral("已作废");
inline const QString kSentOut = QStringLiteral("外发单");

// A stored note's state; empty when no note has that number.
QString StateOf(Db& db, const QString& number);

bool EffectsApplied(const QString& state);
// The colour of a note's row in the lists; invalid (the list's own colour) for an unknown state.
QColor StateColor(const QString& state);
// What a note in that state adds to its customer's debt.
double DebtContribution(const QString& state, double total, double received);

// Moves a customer's debt by delta: cust.上欠金额 and the 累计欠款 of the customer's note with the
// greatest 送货单号 (text order). Null values count as 0. Each figure moves by the change inside
// the statement, rounded to four decimals, never written back from a value read before.
void MoveCustomerDebt(Db& db, const QString& customerName, double delta);

// Inside a transaction that is about to change a stored note: locks the note's customer rows,
// then the note itself, until the transaction ends (on the server; the embedded database has
// locked the whole file already), and returns the note's state as it now stands (nothing when
// no note has that number). Every change of a customer's notes takes the customer first, so two
// workstations never wait on each other in a circle; a change that reads the state without this
// could act on a state another workstation has just left.
std::optional<QString> LockNote(Db& db, const QString& number);

struct StateChangeResult {
    bool found = false; // a note of that number exists
    QString previousState;
    bool effectsApplied = false;  // stock etc. taken out by this change
    bool effectsReversed = false; // put back by this change
    bool receiptBooked = false;   // a row of sk was added (marked paid)
    bool receiptRemoved = false;  // the row booked when it was marked paid was removed
    double debtMoved = 0;         // the change of the customer's debt
};

// Sets a note's state, in one transaction (its own or the caller's), with everything that
// follows from it:
// - delivery effects applied or reversed when the change crosses between the two groups above;
// - 已签回: 签回人员 = userName, 签回时间 = now as "yyyy-MM-dd hh:mm:ss";
// - 已收款 from another state: a receipt is booked in sk (日期 today, the customer, 收款金额 =
//   总金额, 备注 = the note's number) and the note's 累计欠款 becomes 0;
// - leaving 已收款: the receipt booked for the note (sk row of the customer whose 备注 is the
//   number) is removed;
// - the debt moves by the difference of the contributions.
// Rights are not checked here (see RefusalFor). Throws DbError; nothing is written then.
StateChangeResult ChangeNoteState(Db& db, const QString& number, const QString& newState,
                                  const QString& userName, const QDateTime& now = Clock::now());

// The records page's rights for setting a state: an empty text when the right admits it, else
// the refusal to show (title "信息"). right is usertable.权限 ("管理", "财务", …).
QString RefusalFor(const QString& right, const QString& newState);

enum class DeleteOutcome { Deleted, NotUnprinted, Missing };
// Deletes an unprinted note (its lines, then its header) and takes its amount off the customer's
// debt, in one transaction. A note in any other state is refused with NotUnprinted.
DeleteOutcome DeleteNote(Db& db, const QString& number);
inline const QString kNotUnprintedDelete = QStringLiteral("送货单不是未打印状态，不能删除送货单!");

// After the lines of an unprinted note were corrected: 总金额 = the sum of its lines' 金额 rounded
// to two decimals (halves to even), 累计欠款 = 上欠金额 + 总金额 − 本次收款, 大写金额 from the total;
// the customer's debt moves by the change of the note's contribution. Returns the new total.
double RecomputeNoteTotal(Db& db, const QString& number);

} // namespace notes
