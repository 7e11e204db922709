#pragma once

#include <QString>
#include <QStringList>

#include "data/pending_rows_model.h"

class Db;

// Money received from customers (table sk), as the receipts window lists, edits and saves it.
// Receipts booked here are a record only: they move neither cust.上欠金额 nor any note. A
// receipt booked by marking a note paid (备注 = the note's number) belongs to that note and
// changes only with the note's state.
namespace receipts {

// The receipts list: sk keyed by rid, newest first. Dates show as short-date text (2026/3/5)
// whatever the database hands back.
class ReceiptList : public PendingRowsModel {
    Q_OBJECT
public:
    explicit ReceiptList(Db& db, QObject* parent = nullptr);
    using PendingRowsModel::db;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

// Shows every receipt, or those whose customer contains filter (letter case ignored), newest
// first. Pending changes are dropped. Throws DbError.
void OpenReceipts(ReceiptList& list, const QString& filter);
// The total of 收款金额 of the stored receipts that list shows for filter, in ten-thousandths:
// the footer without reading every row.
qint64 StoredSum(Db& db, const QString& filter);

// The names offered in the customer boxes: every customer, in name order.
QStringList CustomerNames(Db& db);
bool CustomerExists(Db& db, const QString& name);

// What one customer (the exact name) still owes by the receipts window's reckoning: the total
// of its notes that were printed and not voided, less every receipt booked for it.
struct Outstanding {
    double delivered = 0;
    double received = 0;
    double wsk = 0; // delivered − received
};
Outstanding OutstandingOf(Db& db, const QString& customer);
// A figure in general number format: up to 15 significant digits, no thousands separators.
QString GeneralNumber(double value);

// Whether a stored receipt was booked by marking a note paid: its 备注 is the number of a note
// of the same customer that is now 已收款. A row not written yet never is.
bool BookedFromNote(Db& db, const QVariant& key);
// The message a change of such a receipt gets.
QString bookedFromNoteText();

// What the entry panel holds, as typed.
struct ReceiptEntry {
    QString date;
    QString customer;
    QString amount;
    QString remark;
};
// A box the entry panel refuses: its object name (rq, khmc, skje) and the message naming it.
struct EntryProblem {
    QString box;
    QString text;
    bool ok() const { return box.isEmpty(); }
};
// Checks the boxes in the order they are filled: a date that is not a date, an unknown
// customer, an amount that is not a number. Empty date and amount are allowed (stored empty).
EntryProblem CheckEntry(Db& db, const ReceiptEntry& entry);
// Writes a checked entry into a row of the list (a pending change): the date as a date, the
// amount rounded to cents.
void PutEntry(ReceiptList& list, int row, const ReceiptEntry& entry);
// The entry a row of the list holds, as the boxes show it.
ReceiptEntry EntryOf(const ReceiptList& list, int row);

// Why a save was refused (nothing written, every change pending) or failed.
struct SaveOutcome {
    QString refusal; // shown as a warning
    QString error;   // the engine's text, shown with "数据保存不成功！"
    bool ok() const { return refusal.isEmpty() && error.isEmpty(); }
};
// Writes every pending change of the list in one transaction. Refused, nothing written, when a
// new or changed row names a customer that does not exist, or a change or deletion touches a
// receipt booked from a note. follow as for PendingRowsModel::written.
SaveOutcome SaveReceipts(Db& db, ReceiptList& list, int* follow = nullptr);

} // namespace receipts
