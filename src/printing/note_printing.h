#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "delivery/save_note.h"
#include "platform/clock.h"

class Db;
class SettingsRecord;
namespace report {
class Report;
struct PreparedReport;
} // namespace report

// Printing a delivery note: the objects of a format filled from the seller's settings and the
// note, the datasets the formats read, and the commit of a printed new note.

// Which way a note is being printed; the labels of 网址, 邮箱 and QQ differ by path.
enum class PrintPath {
    EntryPrint,   // printing a new note from the entry page: "网址:"
    RecordsPrint, // printing a stored note: "网址："
    Preview,      // previewing, either kind: "网址: "
};

// The note-specific values of the printed objects.
struct NoteFigures {
    QString dateText;     // yyyy年mm月dd日
    QString number;       // as stored
    double total = 0;     // 总金额
    QString customerName; // whose note it is (price blanking follows this customer)
    // Empty objects when a value is missing (an empty box, a null column).
    std::optional<double> previousDebt, delivered, received, debtAfter;
};

struct FillOptions {
    QString formatName;
    PrintPath path = PrintPath::EntryPrint;
    bool blankPrices = false; // the note's customer does not want prices printed
    QString userName;         // the user logged in
};

// Fills every object of the loaded template that the program knows by name, in a fixed order:
// the logo's visibility, issuer, deliverer, footnote, decimals of memo22, blanked prices (with
// them 本次发货, the note's total), the
// date pieces, the seller's details, the logo, the labelled contacts, then the note's date,
// number, total, barcode and debts. Objects the template lacks are skipped.
void FillNoteObjects(report::Report& report, const SettingsRecord& seller, const FillOptions& options,
                     const NoteFigures& note);

// "￥" followed by the amount with two decimals; empty without an amount.
QString MoneyLabel(std::optional<double> amount);

// True when the customer of that name wants neither prices nor amounts printed (是否打印单价).
bool BlankPricesFor(Db& db, const QString& customerName);

// The two datasets of a stored note: xhbdbst = its shd row, sdbst = its shdsp lines in spid order.
// False when no note has that number.
bool BindStoredNote(Db& db, const QString& number, report::Report& report, NoteFigures* figures = nullptr);
// The two datasets of the entry page: xhbdbst = the customer's row, sdbst = the customer's
// working lines in id order (only those with a quantity when onlyWithQuantity).
void BindWorkingList(Db& db, qint64 customerPsid, const QString& customerName, bool onlyWithQuantity,
                     report::Report& report);

// The figures of a note being entered: its date and boxes as the entry page holds them and the
// total of its lines. Returns the label of an amount box that is not a number (that figure is
// then missing), else an empty text.
QString EntryFigures(const NoteInput& input, double total, NoteFigures* figures);

// Lays out a stored note on a loaded format: the note's datasets bound, the objects filled (prices
// blanked as the note's own customer wants) and the pages prepared. False when no note has that
// number.
bool PrepareStoredNote(Db& db, const SettingsRecord& seller, report::Report& report, const QString& number,
                       FillOptions options, report::PreparedReport* pages);

// Commits a note printed from the entry page, in one transaction: the note is saved as
// "已打印" (products appended, header and lines written, prices remembered, counter advanced,
// debt carried) and its delivery effects are applied. On any failure nothing of it is written.
// layOut runs inside the same transaction once the note is stored, with its number, so the pages
// are laid out from the stored note (its debts as the save computed them, never the boxes on
// screen); a DbError it throws rolls the note back like any other failure.
using StoredNoteLayout = std::function<void(const QString& storedNumber)>;
SaveResult PrintNewNote(Db& db, NoteInput input, const SaveSettings& settings,
                        const StoredNoteLayout& layOut = {}, const QDateTime& now = Clock::now());

// The note stored last; empty when there is none. What the settings' preview shows when no note
// has been chosen on the records page.
QString NewestNoteNumber(Db& db);

// The records page's print: a stored note still "未打印" becomes "已打印" and its delivery
// effects are applied, in one transaction. True when the note changed; a note in any other
// state is left alone.
bool MarkNotePrinted(Db& db, const QString& number);
