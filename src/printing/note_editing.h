#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

#include "data/db.h"
#include "data/pending_rows_model.h"
#include "delivery/line_arithmetic.h"

// Correcting a stored note that has not been printed yet: its header and its lines, loaded from
// shd/shdsp, edited in memory and written back together in one transaction.

namespace editing {

inline const QString kNotUnprintedUnlock = QStringLiteral("送货单记录不是未打印状态，不能修改资料!");
inline const QString kNotUnprintedLines = QStringLiteral("送货单不是未打印状态，不能再修改!");
inline const QString kNotUnprintedDelete = QStringLiteral("送货单记录不是未打印状态，不能删除资料!");
inline const QString kAskDeleteLine = QStringLiteral("您真的要删除这个记录吗?");
inline const QString kSaveFailed = QStringLiteral("数据保存不成功！");
inline const QString kSaved = QStringLiteral("资料已保存！");
inline const QString kAskSaveChanges = QStringLiteral("您修改了这笔记录,要保存吗?");
inline const QString kEmptyNumber = QStringLiteral("送货单号不能为空，请输入送货单号！");
// %1: the number typed.
inline const QString kNumberTaken = QStringLiteral("送货单号“%1”已被其它送货单使用，请输入其它单号！");
inline const QString kNoteMissing = QStringLiteral("找不到这张送货单，可能已被删除。");
// %1: the box's label.
inline const QString kNotANumber = QStringLiteral("“%1”必须是数字，请重新输入。");
// A box holds more characters than its column keeps: column, limit, characters typed.
inline const QString kTooLong = QStringLiteral("“%1”不能超过%2个字符（现有%3个），请改短一些。");

// The header columns the editor writes as typed text.
const QStringList& headerTextColumns();

// A stored note as the editor shows it.
struct StoredNote {
    bool found = false;
    qint64 psid = 0;
    QString number;
    QString state;
    QString customer;
    QDate date;                   // 日期2
    QHash<QString, QString> text; // 日期 and every column of headerTextColumns()
    QVariant previousDebt;        // 上欠金额 (null when empty)
    double total = 0;             // 总金额
    QVariant received;            // 本次收款 (null when empty)
    double debtAfter = 0;         // 累计欠款
    QString capitals;             // 大写金额
};
StoredNote LoadNote(Db& db, const QString& number);

// The contact columns of a customer that a change of the note's customer copies into the note.
struct CustomerContact {
    QString code;    // 客户编号
    QString address; // 送货地址
    QString phone;   // 联系电话
    QString mobile;  // 手机
    QString contact; // 联系人
};
// Nothing when no customer has that name: the note keeps its own contact columns then.
std::optional<CustomerContact> CustomerContactOf(Db& db, const QString& name);

// The names every customer drop-down offers.
QStringList CustomerNames(Db& db);

// 日期 as the note stores it: "2026年03月05日".
QString LongDateText(const QDate& date);
// The short date text shown beside it.
QString ShortDateText(const QDate& date);

// The lines of one note in memory, shown by the editor's grid (one column per column of shdsp
// but spid, its header text the column's name). A typed number recomputes the line with
// ComputeLine in the amount formula in force; 税率 and 含税单价 only recompute it (售价 is never
// derived here). Empty number cells are null, not 0. The pending changes are written by
// SaveEditedNote or SaveNoteLines.
class NoteLinesModel : public PendingRowsModel {
    Q_OBJECT
public:
    NoteLinesModel(Db& db, QObject* parent = nullptr);

    void setFormula(AmountFormula formula) { m_formula = formula; }
    AmountFormula formula() const { return m_formula; }
    // The note's lines, in spid order. Drops every pending change. Throws DbError.
    void load(const QString& number);
    void clear() { clearRows(); }

    int fieldColumn(const QString& field) const { return fieldIndex(field); }
    // Sets a value without recomputing the line.
    void setValue(int row, const QString& field, const QVariant& value) { put(row, field, value); }
    // Runs ComputeLine on a line.
    void computeLine(int row);
    LineValues lineValues(int row) const;

    // Appends a line of the note and returns its row.
    int appendLine(const QString& number, const QString& customer);
    // Takes a line out; a stored line is deleted with the next write.
    void removeLine(int row) { deleteRow(row); }
    // Writes the note's number into a line (Enter in the grid).
    void stampNumber(int row, const QString& number);

    // The sum of 金额, in four-decimal fixed point.
    double total() const;

protected:
    void cellEdited(int row, const QString& field, const QVariant& stored) override;
    bool isNumberField(int column) const override;

private:
    QList<bool> m_numeric;
    AmountFormula m_formula = AmountFormula::Standard;
};

// Adds goods rows (of the product chooser's table) as new lines of the note, without quantity,
// each computed. Returns the first new row, or -1 when there was none.
int AddGoodsLines(NoteLinesModel& lines, const QList<Row>& goods, const QString& number,
                  const QString& customer);
// Writes a chosen product into a line (a new one when row is -1): 商品编号, 名称, 类别, 规格型号,
// 单位, 售价 and 产地; the line is recomputed. Returns the line's row.
int WriteGoodsIntoLine(NoteLinesModel& lines, int row, const Row& goods, const QString& number,
                       const QString& customer);
// Whether a line of the note has this goods code.
bool HasGoods(const NoteLinesModel& lines, const QString& code);

// What the header boxes hold when the editor saves.
struct HeaderInput {
    QString number;               // shdno
    QString customer;             // custname
    QDate date;                   // 日期2, from the picker
    QHash<QString, QString> text; // 日期 (kpdate) and the columns of headerTextColumns()
    QString previousDebt;         // sqje
    QString received;             // bcsk
};

struct EditResult {
    enum class Outcome {
        Saved,
        Missing,
        NotUnprinted,
        EmptyNumber,
        NumberTaken,
        NotANumber,
        TooLong,
        Failed
    };
    Outcome outcome = Outcome::Failed;
    QString message;      // the text to show (caption "信息") when not saved
    QString number;       // the note's number as stored now
    double total = 0;     // 总金额
    QString capitals;     // 大写金额
    double debtAfter = 0; // 累计欠款
    bool ok() const { return outcome == Outcome::Saved; }
};

// "保存 &S": in one transaction, the lines' pending changes are written under the note's (possibly new)
// number, 总金额 = the sum of 金额 rounded to two decimals (halves to even), 大写金额 from the unrounded sum,
// 累计欠款 = 上欠金额 + 总金额 − 本次收款, the header written, and the customer's debt moved by the change of
// the note's contribution — from the old customer to the new one when the customer changed. The customer's
// debt is never overwritten with the note's 累计欠款, so notes saved after this one keep their part. A
// failure anywhere leaves everything as it was. loadedNumber is the number the note was opened with.
EditResult SaveEditedNote(Db& db, const QString& loadedNumber, const HeaderInput& header,
                          const PendingChanges& lines);

// The refusal (kTooLong) for the first text of a new or changed line longer than its column in
// shdsp keeps; empty when every text fits. The line writers check it before writing, so that
// both databases refuse the same text the same way.
QString LineTextRefusal(const PendingChanges& lines);

// Deleting a line writes the lines at once: the lines under the stored number, and the stored
// header's 总金额, 大写金额 and 累计欠款 with the debt brought along, in one transaction, so a
// stored note never disagrees with its own lines. The header boxes are not saved by it.
EditResult SaveNoteLines(Db& db, const QString& number, const PendingChanges& lines);

} // namespace editing
