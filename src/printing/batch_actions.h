#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "data/db.h"
#include "platform/clock.h"
#include "platform/report/prepared_report.h"

class SettingsRecord;
namespace Printing {
struct Outcome;
}

// The batch window "批量处理": one action over many stored delivery notes at once. The notes
// an action works on are the ones the window lists and the operator ticked there; the ticks
// belong to the window, never to the shared column shd.选择, so another workstation's ticks
// (or ticks an earlier session left in the table) never take part.
namespace batch {

// The items of the radio group, in their order (index = the item's index).
enum class Action { Unprinted = 0, Printed, Signed, Paid, Void, SentOut, Print, Delete };
QStringList ActionCaptions();

// The refusal for a user of that right (usertable.权限), or an empty text when it may.
QString RefusalFor(const QString& right, Action action);

// The list: with an empty search text every note, newest number first; otherwise the notes
// whose state, date, customer, number, payment or dispatch method contains the text, in
// ascending number order.
QList<Row> ListNotes(Db& db, const QString& search);

// The numbers of the notes that "全选" ticks: those whose twelve searchable columns (date,
// number, customer, state, signed-back by, plate, address, telephone, issuer, salesman, entered
// by, remark) contain the text. With an empty text, every note with one of them filled.
QSet<QString> NotesMatchingAll(Db& db, const QString& text);

struct PrintJob {
    QString number;
    QString jobName; // "送货单 <number>"
    report::PreparedReport pages;
};

struct Request {
    Action action = Action::Unprinted;
    QStringList numbers; // the ticked notes; order does not matter
    QString right;       // the logged-in user's 权限
    QString userName;    // the logged-in user, for 签回人员 and the issuer on printouts
    QDateTime now = Clock::now();
};

struct Outcome {
    QString refusal;      // shown as a warning titled "信息"; nothing was changed
    int changed = 0;      // notes whose state changed, or that were deleted
    int skipped = 0;      // ticked notes the action left alone (deletion of printed notes)
    QList<PrintJob> jobs; // batch printing: the pages, in ascending number order
};

// Carries out one action on the ticked notes, in one transaction: all of them change or none.
// Notes are taken in ascending number order. State changes go through notes::ChangeNoteState
// (stock, receipts and debt follow the state), deletion through notes::DeleteNote (only notes
// still 未打印). Batch printing turns unprinted notes into printed ones and lays out every note
// with the default format; the caller sends the pages to the printer after the commit.
// Throws DbError when the database refuses; nothing has changed then.
Outcome Run(Db& db, const SettingsRecord& seller, const Request& request);

// One message for a whole batch of prints: how many went out and where.
QString PrintSummary(const QList<Printing::Outcome>& outcomes, bool* failed = nullptr);

// The list the window shows: the rows of shd as listed, plus a tick column (选择) whose state is
// held here and not in the table. Other columns show the stored values and are read-only.
class NoteListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit NoteListModel(QObject* parent = nullptr);

    // Replaces the rows. Ticks of notes no longer listed are dropped.
    void setRows(const QList<Row>& rows, const QStringList& fields);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QString numberAt(int row) const;
    QString stateAt(int row) const;
    QVariant valueAt(int row, const QString& field) const;
    int rowOfNumber(const QString& number) const;

    bool isTicked(const QString& number) const { return m_ticks.contains(number); }
    void setTicked(const QString& number, bool ticked);
    // Ticks every listed note among these numbers.
    void tickListed(const QSet<QString>& numbers);
    void clearTicks();
    // The ticked notes, in list order.
    QStringList tickedNumbers() const;

Q_SIGNALS:
    void ticksChanged();

private:
    void emitTickColumnChanged();

    QStringList m_fields;
    QList<Row> m_rows;
    QSet<QString> m_ticks;
    int m_tickColumn = -1;
    int m_numberColumn = -1;
};

inline const QString kTickField = QStringLiteral("选择");

} // namespace batch
