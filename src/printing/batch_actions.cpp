/*
 * Carries out the batch window's actions on stored delivery notes and holds the window's list with
 * its own ticks. Run is the entry point: it checks the user's right with RefusalFor, reduces the
 * ticked numbers to a sorted list without repeats, then lays out pages in printNotes, deletes, or
 * moves every note to the state targetState gives, each inside one db.transaction. PrintSummary
 * turns the printer outcomes of those pages into one message after the commit. NoteListModel keeps
 * the listed rows and a set of ticked numbers; setRows has to come before any tick call, because
 * ticks are only accepted for numbers it lists.
 */
#include "printing/batch_actions.h"

#include "printing/records_search.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <memory>

#include "data/settings_record.h"
#include "platform/printing.h"
#include "platform/report/report_engine.h"
#include "printing/note_printing.h"
#include "printing/note_states.h"
#include "printing/records_search.h"
#include "printing/report_formats.h"

namespace batch {

namespace {

// kNumber names the note-number column in every row lookup of this file; kState is the state
// column read by stateAt.
const QString kNumber = QStringLiteral("送货单号");
const QString kState = QStringLiteral("状态");

// The state an action sets; empty for printing and deletion.
QString targetState(Action action) {
    // Print and Delete change no state through this function; Run handles both before it asks for
    // a target state, so the empty result is never written.
    switch (action) {
    case Action::Unprinted:
        return notes::kUnprinted;
    case Action::Printed:
        return notes::kPrinted;
    case Action::Signed:
        return notes::kSigned;
    case Action::Paid:
        return notes::kPaid;
    case Action::Void:
        return notes::kVoid;
    case Action::SentOut:
        return notes::kSentOut;
    case Action::Print:
    case Action::Delete:
        break;
    }
    return {};
}

// The ticked numbers once each, ascending (the text order of 送货单号).
QStringList ascending(const QStringList& numbers) {
    // Empty numbers and repeats are dropped, then plain QString comparison orders them by UTF-16
    // code units, not by numeric value: {"B2", "", "A10", "A9", "B2"} becomes {"A10", "A9", "B2"}.
    QStringList sorted = numbers;
    sorted.removeAll(QString());
    sorted.removeDuplicates();
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Lays out the ticked notes with the default format. Unprinted notes become printed first.
Outcome printNotes(Db& db, const SettingsRecord& seller, const Request& request, const QStringList& numbers) {
    Outcome out;
    // The format name comes from the seller's settings record; an empty name skips the lookup and
    // is refused like an unknown one.
    const QString formatName = seller.text(QStringLiteral("默认格式")).trimmed();
    const std::optional<QByteArray> bytes =
        formatName.isEmpty() ? std::nullopt : formats::TemplateOf(db, formatName);
    // No value means no format of that name exists; the refusal then shows the name, which is
    // empty when none was set.
    if (!bytes) {
        out.refusal = QStringLiteral("默认打印格式“%1”不存在，请先在“报表格式”中选定格式并设为默认打印。")
                          .arg(formatName);
        return out;
    }
    if (bytes->isEmpty())
        return out; // a format without a template prints nothing and changes nothing
    {
        // The template is parsed once before the transaction, so an unreadable format is refused
        // before any note is locked or changed; this probe is then thrown away.
        report::Report probe;
        QString error;
        if (!probe.loadFromBytes(*bytes, &error)) {
            out.refusal = QStringLiteral("报表格式“%1”无法读取：%2").arg(formatName, error);
            return out;
        }
    }
    db.transaction([&] {
        // A run the server gave up on is run again: nothing of it may be counted twice.
        out.changed = 0;
        out.jobs.clear();
        for (const QString& number : numbers) {
            // LockNote holds the note's row for the rest of the transaction and returns its
            // current state, so the unprinted check below sees what other workstations committed.
            const std::optional<QString> state = notes::LockNote(db, number);
            if (!state)
                continue; // deleted meanwhile at another workstation
            if (*state == notes::kUnprinted) {
                // Only unprinted notes change and are counted; notes in other states are laid out
                // as they are. Ticking three notes of which one is unprinted gives changed = 1 and
                // up to three jobs.
                notes::ChangeNoteState(db, number, notes::kPrinted, request.userName, request.now);
                ++out.changed;
            }
            // A fresh template per note, so no object keeps what the previous note put there.
            report::Report r;
            formats::RegisterLtu(r);
            r.loadFromBytes(*bytes);
            FillOptions options;
            options.formatName = formatName;
            options.path = PrintPath::RecordsPrint;
            options.userName = request.userName;
            report::PreparedReport pages;
            // A note PrepareStoredNote cannot lay out gets no job, but a state change already made
            // for it above stays in the transaction.
            if (!PrepareStoredNote(db, seller, r, number, options, &pages))
                continue;
            PrintJob job;
            job.number = number;
            job.jobName = QStringLiteral("送货单 ") + number;
            job.pages = std::move(pages);
            job.pages.title = job.jobName;
            // Jobs follow the ascending order of numbers.
            out.jobs.append(std::move(job));
        }
    });
    // Pages are only returned here; nothing reaches a printer inside the transaction.
    return out;
}

} // namespace

// Item i of this list is the caption of the Action whose value is i, so the order has to match the
// enum.
QStringList ActionCaptions() {
    return {QStringLiteral("未打印"),   QStringLiteral("已打印"), QStringLiteral("已签回"),
            QStringLiteral("已收款"),   QStringLiteral("已作废"), QStringLiteral("外发单"),
            QStringLiteral("批量打印"), QStringLiteral("删除")};
}

// Only the right text decides: 管理 may do everything, 财务 may also mark notes paid, and Signed,
// SentOut, Print and Delete are refused to no right here.
QString RefusalFor(const QString& right, Action action) {
    const QString admin = QStringLiteral("管理");
    switch (action) {
    case Action::Unprinted:
        return right == admin ? QString() : QStringLiteral("管理权限用户才能将送货单改为未打印状态,!");
    case Action::Printed:
        return right == admin ? QString() : QStringLiteral("管理权限用户才能将送货单改为已打印状态,!");
    case Action::Paid:
        return right == admin || right == QStringLiteral("财务")
                   ? QString()
                   : QStringLiteral("管理、财务权限用户才能将送货单改为已收款状态,!");
    case Action::Void:
        return right == admin ? QString() : QStringLiteral("管理权限用户才能将送货单改为已作废状态,!");
    case Action::Signed:
    case Action::SentOut:
    case Action::Print:
    case Action::Delete:
        break;
    }
    return {};
}

QList<Row> ListNotes(Db& db, const QString& search) {
    // With no search text the whole table is listed, highest number first.
    if (search.isEmpty())
        return db.rows(QStringLiteral("SELECT * FROM shd ORDER BY 送货单号 DESC"));
    const SqlDialect d = db.dialect();
    // The search text is bound as parameter p inside a contains pattern, never pasted into the
    // SQL; anyLikeNoCase joins case-insensitive LIKE tests over the six columns.
    const QString sql =
        QStringLiteral("SELECT * FROM shd WHERE ") +
        d.anyLikeNoCase({QStringLiteral("状态"), QStringLiteral("日期"), QStringLiteral("客户名称"),
                         QStringLiteral("送货单号"), QStringLiteral("收款方式"), QStringLiteral("发货方式")},
                        QStringLiteral("p")) +
        QStringLiteral(" ORDER BY 送货单号");
    return db.rows(sql, {{QStringLiteral("p"), SqlDialect::containsPattern(search)}});
}

QSet<QString> NotesMatchingAll(Db& db, const QString& text) {
    // The same twelve columns the records page searches.
    const QList<Row> rows =
        db.rows(QStringLiteral("SELECT 送货单号 FROM shd WHERE ") +
                    db.dialect().anyLikeNoCase(records::SearchedColumns(), QStringLiteral("p")),
                {{QStringLiteral("p"), SqlDialect::containsPattern(text)}});
    QSet<QString> numbers;
    // Returned as a set, so a number appears once even if several rows carry it.
    for (const Row& r : rows)
        numbers.insert(r.text(kNumber));
    return numbers;
}

Outcome Run(Db& db, const SettingsRecord& seller, const Request& request) {
    Outcome out;
    // The right check comes first: a refused request touches nothing, not even the list of
    // numbers.
    out.refusal = RefusalFor(request.right, request.action);
    if (!out.refusal.isEmpty())
        return out;
    const QStringList numbers = ascending(request.numbers);
    // No usable number leaves an Outcome with zero counts and no refusal.
    if (numbers.isEmpty())
        return out;

    if (request.action == Action::Print)
        return printNotes(db, seller, request, numbers);

    if (request.action == Action::Delete) {
        db.transaction([&] {
            // Both counters are reset inside the transaction body so a rerun does not count
            // deletions twice.
            out.changed = out.skipped = 0;
            for (const QString& number : numbers) {
                // NotUnprinted counts as skipped; Missing, a note deleted meanwhile, counts as
                // neither.
                switch (notes::DeleteNote(db, number)) {
                case notes::DeleteOutcome::Deleted:
                    ++out.changed;
                    break;
                case notes::DeleteOutcome::NotUnprinted:
                    ++out.skipped;
                    break;
                case notes::DeleteOutcome::Missing:
                    break;
                }
            }
        });
        return out;
    }

    const QString state = targetState(request.action);
    db.transaction([&] {
        out.changed = 0;
        for (const QString& number : numbers) {
            const notes::StateChangeResult r =
                notes::ChangeNoteState(db, number, state, request.userName, request.now);
            // A note already in the target state, or gone, is not counted: marking three notes
            // paid when one already was gives changed = 2.
            if (r.found && r.previousState != state)
                ++out.changed;
        }
    });
    return out;
}

QString PrintSummary(const QList<Printing::Outcome>& outcomes, bool* failed) {
    int printed = 0, toPdf = 0;
    QString firstFailure, pdfFolder, printerMessage;
    for (const Printing::Outcome& o : outcomes) {
        if (!o.ok) {
            if (firstFailure.isEmpty())
                firstFailure = o.message;
            continue;
        }
        ++printed;
        if (o.toPdf) {
            ++toPdf;
            // Only the folder of the last PDF written is kept for the message.
            pdfFolder = QDir::toNativeSeparators(QFileInfo(o.pdfPath).absolutePath());
        } else {
            // Likewise only the last printer's message is kept.
            printerMessage = o.message;
        }
    }
    // notPrinted counts the failed outcomes; failed is written only when the caller passes a
    // pointer.
    const int notPrinted = int(outcomes.size()) - printed;
    if (failed)
        *failed = notPrinted > 0;
    QStringList lines;
    if (toPdf > 0)
        lines << QStringLiteral("本机没有安装打印机，已将 %1 张送货单打印到文件夹：\n%2")
                     .arg(toPdf)
                     .arg(pdfFolder);
    // Five outcomes, two to PDF, two to a printer and one failed, give printed 4, toPdf 2 and
    // notPrinted 1: the PDF line with its folder, a printed line with 2 and the last printer
    // message, and a failure line with 1 and the first failure's message; failed becomes true.
    if (printed > toPdf)
        lines << QStringLiteral("已打印 %1 张送货单。%2").arg(printed - toPdf).arg(printerMessage);
    if (notPrinted > 0)
        lines << QStringLiteral("有 %1 张送货单没有打印出来：\n%2").arg(notPrinted).arg(firstFailure);
    // An empty outcome list gives only this line.
    if (lines.isEmpty())
        lines << QStringLiteral("没有打印任何送货单。");
    return lines.join(QLatin1Char('\n'));
}

// --- the list model

NoteListModel::NoteListModel(QObject* parent) : QAbstractTableModel(parent) {}

void NoteListModel::setRows(const QList<Row>& rows, const QStringList& fields) {
    // The model is reset rather than updated row by row, because rows and columns may both change.
    beginResetModel();
    m_rows = rows;
    m_fields = fields;
    // Either column is -1 when fields lack it; without a 选择 column no cell is checkable, though
    // ticks still work by number.
    m_tickColumn = int(m_fields.indexOf(kTickField));
    m_numberColumn = int(m_fields.indexOf(kNumber));
    QSet<QString> listed;
    for (const Row& r : m_rows)
        listed.insert(r.text(kNumber));
    // Ticks survive a reload for notes still listed and are dropped for the rest.
    m_ticks.intersect(listed);
    endResetModel();
    // ticksChanged is emitted even when no tick was dropped.
    Q_EMIT ticksChanged();
}

int NoteListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int NoteListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant NoteListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_fields.size())
        return {};
    // The tick column ignores the stored value of the row and shows whether the number is in
    // m_ticks, as a check state or as a bool for editing.
    if (index.column() == m_tickColumn) {
        const bool ticked = m_ticks.contains(numberAt(index.row()));
        if (role == Qt::CheckStateRole)
            return ticked ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::EditRole)
            return ticked;
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_rows.at(index.row()).value(m_fields.at(index.column()));
    return {};
}

bool NoteListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the tick column accepts changes; other columns, and any role but check state or edit,
    // are refused.
    if (!index.isValid() || index.column() != m_tickColumn || index.row() >= m_rows.size())
        return false;
    bool ticked = false;
    if (role == Qt::CheckStateRole)
        ticked = value.toInt() == Qt::Checked;
    else if (role == Qt::EditRole)
        ticked = value.toBool();
    else
        return false;
    setTicked(numberAt(index.row()), ticked);
    return true;
}

Qt::ItemFlags NoteListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No cell gets ItemIsEditable, so stored values can only be shown.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == m_tickColumn)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant NoteListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Horizontal headers are the field names themselves.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_fields.size())
        return m_fields.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QString NoteListModel::numberAt(int row) const {
    // Rows out of range give an empty value instead of failing.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).text(kNumber) : QString();
}

QString NoteListModel::stateAt(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).text(kState) : QString();
}

QVariant NoteListModel::valueAt(int row, const QString& field) const {
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).value(field) : QVariant();
}

int NoteListModel::rowOfNumber(const QString& number) const {
    // Linear scan over the listed rows; -1 when the number is not listed.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).text(kNumber) == number)
            return i;
    return -1;
}

void NoteListModel::setTicked(const QString& number, bool ticked) {
    // Empty or unlisted numbers are never ticked, and a call that changes nothing emits no signal.
    if (number.isEmpty() || rowOfNumber(number) < 0 || m_ticks.contains(number) == ticked)
        return;
    if (ticked)
        m_ticks.insert(number);
    else
        m_ticks.remove(number);
    const int row = rowOfNumber(number);
    if (m_tickColumn >= 0) {
        const QModelIndex i = index(row, m_tickColumn);
        // Only the one tick cell is reported changed.
        Q_EMIT dataChanged(i, i, {Qt::CheckStateRole, Qt::EditRole});
    }
    Q_EMIT ticksChanged();
}

void NoteListModel::tickListed(const QSet<QString>& numbers) {
    // Numbers in the set that are not listed are ignored, so ticks stay a subset of the listed
    // numbers.
    for (const Row& r : std::as_const(m_rows)) {
        const QString n = r.text(kNumber);
        if (numbers.contains(n))
            m_ticks.insert(n);
    }
    // The whole column and ticksChanged are signalled even when no tick was added.
    emitTickColumnChanged();
}

void NoteListModel::clearTicks() {
    // Nothing to clear means no signal.
    if (m_ticks.isEmpty())
        return;
    m_ticks.clear();
    emitTickColumnChanged();
}

QStringList NoteListModel::tickedNumbers() const {
    QStringList out;
    // The order follows m_rows, not the order in which ticks were set.
    for (const Row& r : m_rows) {
        const QString n = r.text(kNumber);
        if (m_ticks.contains(n))
            out << n;
    }
    return out;
}

void NoteListModel::emitTickColumnChanged() {
    // With no tick column or no rows only ticksChanged is emitted.
    if (m_tickColumn >= 0 && !m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, m_tickColumn), index(int(m_rows.size()) - 1, m_tickColumn),
                           {Qt::CheckStateRole, Qt::EditRole});
    Q_EMIT ticksChanged();
}

} // namespace batch
