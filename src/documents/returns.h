#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <optional>

#include "data/db.h"
#include "data/pending_rows_model.h"

// Returns (退货单): a header in thm and its lines in thd. The returns window edits one return at a
// time through these operations; each runs in one transaction and leaves nothing behind when it
// fails.
namespace returns {

inline const QString kAudited = QStringLiteral("已审核");

// 金额 of a line: 售价 × 数量 × 折扣 ÷ 100 when 折扣 is given, else 售价 × 数量 (a missing
// quantity or price counts as 0), in whole cents.
double LineAmount(const QVariant& quantity, const QVariant& price, const QVariant& discount);

// Draws the next return number, "TH" + yyyymm + a sequence of four digits (five and more past
// 9999). The counter djno.退货单号 restarts at 1 in a new month; within a month the number follows
// the highest one of the returns dated today, and never one that is stored already. Runs inside
// the caller's transaction (the counter row stays locked until it ends).
QString DrawReturnNumber(Transaction& tx, const QDate& today);
// The same in a transaction of its own (a return that is added: its number is drawn at once).
QString DrawReturnNumber(Db& db, const QDate& today);

// The lines of one return as the window edits them. A new line belongs to the return shown; a
// change of 数量, 售价 or 折扣 recomputes 金额.
class ReturnLinesModel : public PendingRowsModel {
    Q_OBJECT
public:
    explicit ReturnLinesModel(Db& db, QObject* parent = nullptr);
    // Shows the lines of a return (none for an empty number), in entry order.
    void open(const QString& number);
    QString number() const { return m_number; }
    // Gives every line, stored or not, another return number (pending until written).
    void renumber(const QString& number);

protected:
    void primeRow(int row) override;
    void cellEdited(int row, const QString& field, const QVariant& stored) override;

private:
    QString m_number;
};

// The header of the return being edited, as its boxes hold it.
struct ReturnHeader {
    QString number;
    QString date; // as typed ("2026/12/13", "2026-12-13", "2026年12月13日")
    QString customer;
    QString warehouse;
    QString operatorName;
    QString state;       // "" while editable, "已审核" once audited
    bool stored = false; // the header is in thm
    bool audited() const { return state == kAudited; }
};

// A new return: its number drawn at once, the user as operator, today's date.
ReturnHeader NewReturn(Db& db, const QString& user, const QDate& today);
// A stored return's header; no value when there is none.
std::optional<ReturnHeader> LoadReturn(Db& db, const QString& number);

// What an operation ended in. box names the box a refusal is about (the window puts the focus
// back there); message is what the user is told.
struct Outcome {
    enum class Kind { Done, Refused, Failed };
    Kind kind = Kind::Done;
    QString message;
    QString box; // "日期", "客户" or empty
    bool ok() const { return kind == Kind::Done; }
};

inline const QString kSaveFailed = QStringLiteral("数据保存不成功！");

// "保存 &S": the header and its lines, or nothing. A header written for the first time whose
// number another return took meanwhile gets a fresh number, and its lines with it. Refuses a date
// that is not a date, an unknown customer and a change to an audited return. On failure every
// change stays pending and the message is kSaveFailed.
Outcome SaveReturn(Db& db, ReturnHeader& header, ReturnLinesModel& lines, const QDate& today);

// "审核&U": in one transaction the pending header and lines are written, then each stored line
// adds its quantity to the stock of the table its code belongs to — a line picked from a
// delivery note (it has 送货单号) to the goods (cp), any other line (a raw material) to sp — and
// the return becomes "已审核". A code found in neither refuses the whole audit, naming it.
Outcome AuditReturn(Db& db, ReturnHeader& header, ReturnLinesModel& lines, const QDate& today);

// "删除 &D": lines and header together. An audited return may be deleted by a "管理" user only,
// and its stock is then taken back out.
Outcome DeleteReturn(Db& db, const QString& number, const QString& right);

// "复制 &C": a new return with a fresh number, today's date, the user as operator, the source's
// warehouse and customer and a copy of every stored line. Returns the new header.
ReturnHeader CopyReturn(Db& db, const QString& sourceNumber, const QString& user, const QDate& today);

// The list of returns of the tab 退货浏览, newest first, and the lines of one return.
Statement ReturnList(const SqlDialect& dialect);
Statement ReturnLinesList(const QString& number);

// --- lines picked from delivery notes (the chooser 选择退货产品)

// The states of notes whose goods left: only their lines may come back.
QStringList DeliveredStates();
// The customer's notes whose goods left, newest number first.
Statement DeliveredNotes(const QString& customer);
// The lines of one note, in entry order.
Statement NoteLines(const QString& noteNumber);
// Copies the chosen lines (by spid) of a note that left into the return, with their full quantity
// and amount and the note's number. Returns how many lines were added.
int AddDeliveredLines(Db& db, const QString& returnNumber, const QString& noteNumber,
                      const QList<qint64>& lineKeys);

// --- the return statement (退货对账单)

struct StatementFilter {
    QString dateFrom, dateTo; // as typed; one filled limits that side only
    QString customer;         // as typed or chosen: the whole name, letter case aside, literally
    QString product;
};
// The filter's dates; a box that is filled but holds no date gives its caption in *badBox.
bool ParseStatementDates(const StatementFilter& f, std::optional<QDate>* from, std::optional<QDate>* to,
                         QString* badBox);
Statement ReturnStatement(const SqlDialect& dialect, const StatementFilter& f);
// The statement's totals of 数量 and 金额 over every row, in ten-thousandths, by one aggregate
// statement (the grid reads its rows as it scrolls).
QHash<QString, qint64> StatementSums(Db& db, const Statement& statement);
// The drop-downs of the statement: the customers of the returns, the names of their goods.
QStringList ReturnCustomers(Db& db);
QStringList ReturnedProducts(Db& db);

// --- printing

// The datasets of the format "退货单": thmdbt the header, thddbt its lines.
struct ReturnPrintData {
    QList<Row> header;
    QList<Row> lines;
};
ReturnPrintData ReturnForPrinting(Db& db, const QString& number);

} // namespace returns
