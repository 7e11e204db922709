/*
 * Loads a stored delivery note's header and lines, keeps line edits in memory while the note is
 * edited, and writes header and lines back in one transaction. NoteLinesModel holds the grid:
 * edits stay pending, computeLine fills tax, amount and area from the formula, and AddGoodsLines
 * or WriteGoodsIntoLine copy a chosen product into a line. SaveEditedNote checks the amounts, text
 * lengths, the note's state and a changed number, then writes the lines, recomputes total,
 * capitals and 累计欠款, and moves the customer's debt by the difference. SaveNoteLines reuses it with
 * the header as stored.
 */
#include "printing/note_editing.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

#include "data/numeric.h"
#include "data/schema.h"
#include "delivery/amount_in_capitals.h"
#include "printing/note_states.h"

namespace editing {
namespace {

// The line columns that hold numbers (the others are text).
const QStringList kNumberFields = {
    QStringLiteral("id"),       QStringLiteral("数量"), QStringLiteral("售价"),     QStringLiteral("折扣"),
    QStringLiteral("金额"),     QStringLiteral("散数"), QStringLiteral("散数单价"), QStringLiteral("税率"),
    QStringLiteral("含税单价"), QStringLiteral("税额"), QStringLiteral("单位数量"), QStringLiteral("其它3"),
    QStringLiteral("长"),       QStringLiteral("宽"),   QStringLiteral("高"),       QStringLiteral("面积"),
};

// A typed null keeps a cleared number cell a Double, unlike an empty QVariant.
QVariant nullNumber() {
    return QVariant(QMetaType(QMetaType::Double));
}

// The goods columns a chosen product gives a new line, when the chooser's table has them.
const QStringList kGoodsColumns = {
    QStringLiteral("商品编号"), QStringLiteral("名称"),  QStringLiteral("类别"),
    QStringLiteral("规格型号"), QStringLiteral("单位"),  QStringLiteral("售价"),
    QStringLiteral("备注"),     QStringLiteral("产地"),  QStringLiteral("颜色"),
    QStringLiteral("其它1"),    QStringLiteral("其它2"), QStringLiteral("其它3"),
    QStringLiteral("货号"),     QStringLiteral("长"),    QStringLiteral("宽"),
    QStringLiteral("高"),       QStringLiteral("面积"),  QStringLiteral("单位数量"),
};
// What a double click on a product overwrites in a line.
const QStringList kOverwrittenColumns = {
    QStringLiteral("商品编号"), QStringLiteral("名称"), QStringLiteral("类别"), QStringLiteral("规格型号"),
    QStringLiteral("单位"),     QStringLiteral("售价"), QStringLiteral("产地")};

void writeLines(Transaction& tx, const QString& oldNumber, const QString& number, const QString& customer,
                const PendingChanges& change) {
    Db& db = tx.db();
    // Deletion is limited to lines still under the loaded number, so a spid of another note is
    // never removed.
    for (const QVariant& spid : change.deleted)
        db.exec(QStringLiteral("DELETE FROM shdsp WHERE spid = :id AND 送货单号 = :no"),
                {{QStringLiteral("id"), spid}, {QStringLiteral("no"), oldNumber}});
    const auto write = [&](const PendingRow& line, bool isNew) {
        QVariantMap values = line.values;
        // spid is never written: new lines get it from the table, and changed lines use it only to
        // find their row.
        values.remove(QStringLiteral("spid"));
        // Every line carries the note's number and customer.
        values.insert(QStringLiteral("送货单号"), number);
        values.insert(QStringLiteral("客户名称"), customer);
        Params p;
        QStringList names, marks, sets;
        int i = 0;
        for (auto it = values.cbegin(); it != values.cend(); ++it, ++i) {
            // Column names come from the table itself, never from typed text.
            const QString mark = QStringLiteral("p%1").arg(i);
            const QString name = SqlDialect::quoteIdentifier(it.key());
            names << name;
            marks << QLatin1Char(':') + mark;
            sets << name + QStringLiteral(" = :") + mark;
            p.insert(mark, it.value());
        }
        if (isNew) {
            db.exec(QStringLiteral("INSERT INTO shdsp (%1) VALUES (%2)")
                        .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                    p);
        } else {
            // A changed line is found by the key it was loaded with.
            p.insert(QStringLiteral("spid"), line.key);
            db.exec(
                QStringLiteral("UPDATE shdsp SET %1 WHERE spid = :spid").arg(sets.join(QStringLiteral(", "))),
                p);
        }
    };
    // In grid order, as the lines are numbered by spid.
    QList<std::pair<const PendingRow*, bool>> lines;
    for (const PendingRow& line : change.changed)
        lines.append({&line, false});
    for (const PendingRow& line : change.inserted)
        lines.append({&line, true});
    // A changed line at grid row 4 and a new one at row 2 are written new first, then changed.
    std::sort(lines.begin(), lines.end(),
              [](const auto& a, const auto& b) { return a.first->row < b.first->row; });
    for (const auto& [line, isNew] : std::as_const(lines))
        write(*line, isNew);
    // Lines the editor did not change follow the note too.
    db.exec(QStringLiteral("UPDATE shdsp SET 送货单号 = :no, 客户名称 = :c WHERE 送货单号 = :old"),
            {{QStringLiteral("no"), number},
             {QStringLiteral("c"), customer},
             {QStringLiteral("old"), oldNumber}});
}

QString tooLongIn(const QString& table, const QString& column, const QVariant& value) {
    // A limit of 0 or less means the column has no checked length; null values are never refused.
    const int limit = schema::textColumnLength(table, column);
    if (limit <= 0 || value.isNull())
        return {};
    const QString text = value.toString();
    const qsizetype count = schema::characterCount(text);
    // A 23-character text in a column of 20 gives kTooLong filled with the column, 20 and 23.
    return count > limit ? kTooLong.arg(column).arg(limit).arg(count) : QString();
}

// The first text of the header longer than its column keeps, as the refusal to show; empty when
// every text fits. Checked before writing, so both databases refuse the same text the same way.
QString tooLongText(const QString& number, const HeaderInput& header) {
    QList<std::pair<QString, QString>> texts = {
        {QStringLiteral("送货单号"), number},
        {QStringLiteral("客户名称"), header.customer},
        {QStringLiteral("日期"), header.text.value(QStringLiteral("日期"))}};
    // 送货单号, 客户名称 and 日期 are checked first, then the twelve header columns; only the first refusal
    // is returned.
    for (const QString& c : headerTextColumns())
        texts.append({c, header.text.value(c)});
    for (const auto& [column, text] : std::as_const(texts)) {
        const QString refusal = tooLongIn(QStringLiteral("shd"), column, text);
        if (!refusal.isEmpty())
            return refusal;
    }
    return {};
}

void moveDebt(Db& db, const QString& customer, double delta) {
    // Moves smaller than 0.00005 are not written, so a difference of 0.00003 leaves the debt
    // alone.
    if (std::abs(delta) >= 0.00005)
        notes::MoveCustomerDebt(db, customer, delta);
}

} // namespace

// The same list is loaded, length-checked and written, so a column added here takes part in all
// three.
const QStringList& headerTextColumns() {
    static const QStringList columns = {
        QStringLiteral("客户编号"), QStringLiteral("送货地址"), QStringLiteral("联系电话"),
        QStringLiteral("手机"),     QStringLiteral("联系人"),   QStringLiteral("订单号码"),
        QStringLiteral("备注"),     QStringLiteral("送货车牌"), QStringLiteral("开票方式"),
        QStringLiteral("发货方式"), QStringLiteral("收款方式"), QStringLiteral("业务员"),
    };
    return columns;
}

StoredNote LoadNote(Db& db, const QString& number) {
    StoredNote n;
    const Row r =
        db.first(QStringLiteral("SELECT * FROM shd WHERE 送货单号 = :no"), {{QStringLiteral("no"), number}});
    // A row without psid means no note has that number, and found stays false.
    if (!r.has(QStringLiteral("psid")))
        return n;
    n.found = true;
    n.psid = r.integer(QStringLiteral("psid"));
    n.number = r.text(QStringLiteral("送货单号"));
    n.state = r.text(QStringLiteral("状态"));
    n.customer = r.text(QStringLiteral("客户名称"));
    // The date comes from 日期2 as a date, while 日期 is kept as its stored text.
    n.date = r.value(QStringLiteral("日期2")).toDate();
    n.text.insert(QStringLiteral("日期"), r.text(QStringLiteral("日期")));
    for (const QString& c : headerTextColumns())
        n.text.insert(c, r.text(c));
    // Blank amounts stay null so a blank previous debt or payment stays apart from 0.
    n.previousDebt =
        r.isNull(QStringLiteral("上欠金额")) ? QVariant() : QVariant(r.num(QStringLiteral("上欠金额")));
    n.total = r.num(QStringLiteral("总金额"));
    n.received =
        r.isNull(QStringLiteral("本次收款")) ? QVariant() : QVariant(r.num(QStringLiteral("本次收款")));
    n.debtAfter = r.num(QStringLiteral("累计欠款"));
    n.capitals = r.text(QStringLiteral("大写金额"));
    return n;
}

std::optional<CustomerContact> CustomerContactOf(Db& db, const QString& name) {
    // Among customers of the same name the lowest psid wins.
    const Row r = db.first(QStringLiteral("SELECT * FROM cust WHERE 客户名称 = :c ORDER BY psid") +
                               db.dialect().limit(1),
                           {{QStringLiteral("c"), name}});
    if (!r.has(QStringLiteral("psid")))
        return std::nullopt;
    return CustomerContact{r.text(QStringLiteral("客户编号")), r.text(QStringLiteral("送货地址")),
                           r.text(QStringLiteral("联系电话")), r.text(QStringLiteral("手机")),
                           r.text(QStringLiteral("联系人"))};
}

QStringList CustomerNames(Db& db) {
    QStringList names;
    for (const Row& r : db.rows(QStringLiteral(
             "SELECT DISTINCT 客户名称 FROM cust WHERE 客户名称 IS NOT NULL ORDER BY 客户名称")))
        names << r.text(QStringLiteral("客户名称"));
    return names;
}

QString LongDateText(const QDate& date) {
    return date.toString(QStringLiteral("yyyy年MM月dd日"));
}

QString ShortDateText(const QDate& date) {
    // The short date follows the current locale, unlike the fixed pattern above.
    return QLocale().toString(date, QLocale::ShortFormat);
}

// ---------------------------------------------------------------- lines in memory

NoteLinesModel::NoteLinesModel(Db& db, QObject* parent) : PendingRowsModel(db, parent) {
    // spid is left out of the grid's columns and serves only as the key of pending rows.
    QStringList columns = db.columns(QStringLiteral("shdsp"));
    columns.removeAll(QStringLiteral("spid"));
    setTable(QStringLiteral("shdsp"), QStringLiteral("spid"), {}, columns);
    setReadWhole(true);
    // m_numeric holds one flag per column, index for index, set for the columns in kNumberFields.
    for (const QString& c : columns)
        m_numeric << kNumberFields.contains(c);
}

void NoteLinesModel::load(const QString& number) {
    setQuery(QStringLiteral("WHERE 送货单号 = :no ORDER BY spid"), {{QStringLiteral("no"), number}});
}

bool NoteLinesModel::isNumberField(int column) const {
    return column >= 0 && column < m_numeric.size() && m_numeric[column];
}

void NoteLinesModel::cellEdited(int row, const QString& field, const QVariant& stored) {
    // Tax rate and tax-inclusive price only recompute the line here: the price stays as typed.
    // A line without a tax rate has no tax either.
    const LineTrigger trigger = triggerOf(field);
    // Clearing the tax rate also clears the tax before the line is recomputed.
    if (trigger == LineTrigger::TaxRate && stored.isNull())
        put(row, LineFields::tax, nullNumber());
    if (trigger != LineTrigger::None)
        computeLine(row);
}

LineValues NoteLinesModel::lineValues(int row) const {
    return ReadLine([&](const QString& f) { return value(row, f); });
}

void NoteLinesModel::computeLine(int row) {
    // Nothing is computed when no formula is set or the row does not exist.
    if (formula() == AmountFormula::None || row < 0 || row >= rowCount())
        return;
    using namespace LineFields;
    LineValues l = lineValues(row);
    ComputeLine(l, formula());
    // Absent results are written as typed nulls, clearing any old value.
    auto num = [](const std::optional<double>& v) { return v ? QVariant(*v) : nullNumber(); };
    put(row, tax, num(l.tax));
    put(row, amount, num(l.amount));
    put(row, area, num(l.area));
}

int NoteLinesModel::appendLine(const QString& number, const QString& customer) {
    const int row = appendRow();
    put(row, QStringLiteral("送货单号"), number);
    put(row, QStringLiteral("客户名称"), customer);
    return row;
}

void NoteLinesModel::stampNumber(int row, const QString& number) {
    put(row, QStringLiteral("送货单号"), number);
}

double NoteLinesModel::total() const {
    // Amounts are summed as Money rather than as doubles; null amounts count as 0.
    Money sum;
    for (int r = 0; r < rowCount(); ++r)
        sum += Money::fromDouble(numOrZero(value(r, LineFields::amount)));
    return sum.toDouble();
}

// ---------------------------------------------------------------- goods from the chooser

int AddGoodsLines(NoteLinesModel& lines, const QList<Row>& goods, const QString& number,
                  const QString& customer) {
    int first = -1;
    for (const Row& g : goods) {
        const int row = lines.appendLine(number, customer);
        // first stays -1 when goods is empty and otherwise is the row of the first new line.
        if (first < 0)
            first = row;
        for (const QString& c : kGoodsColumns)
            if (g.has(c) && !g.isNull(c))
                lines.setValue(row, c, g.value(c));
        lines.computeLine(row);
    }
    return first;
}

int WriteGoodsIntoLine(NoteLinesModel& lines, int row, const Row& goods, const QString& number,
                       const QString& customer) {
    // A row outside the grid, such as -1, means a new line is appended.
    if (row < 0 || row >= lines.rowCount())
        row = lines.appendLine(number, customer);
    for (const QString& c : kOverwrittenColumns)
        lines.setValue(row, c, goods.has(c) ? goods.value(c) : QVariant());
    lines.stampNumber(row, number);
    lines.computeLine(row);
    return row;
}

bool HasGoods(const NoteLinesModel& lines, const QString& code) {
    // Plain text comparison of 商品编号 over every row of the grid.
    for (int r = 0; r < lines.rowCount(); ++r)
        if (lines.value(r, QStringLiteral("商品编号")).toString() == code)
            return true;
    return false;
}

// ---------------------------------------------------------------- saving

EditResult SaveEditedNote(Db& db, const QString& loadedNumber, const HeaderInput& header,
                          const PendingChanges& lines) {
    EditResult r;
    bool okPrev = true, okRec = true;
    // A text that is not a number sets its flag false; both flags are checked before anything
    // else.
    const std::optional<double> previous = parseNumber(header.previousDebt, &okPrev);
    const std::optional<double> received = parseNumber(header.received, &okRec);
    if (!okPrev || !okRec) {
        r.outcome = EditResult::Outcome::NotANumber;
        // The message names 本次收款 only when the previous debt parsed; when both fail it names 上欠金额.
        r.message = kNotANumber.arg(okPrev ? QStringLiteral("本次收款") : QStringLiteral("上欠金额"));
        return r;
    }
    const QString number = header.number.trimmed();
    if (number.isEmpty()) {
        r.outcome = EditResult::Outcome::EmptyNumber;
        r.message = kEmptyNumber;
        return r;
    }
    // Header texts are checked before line texts, and only the first refusal is shown.
    r.message = tooLongText(number, header);
    if (r.message.isEmpty())
        r.message = LineTextRefusal(lines);
    if (!r.message.isEmpty()) {
        r.outcome = EditResult::Outcome::TooLong;
        return r;
    }
    try {
        db.transaction([&](Transaction& tx) {
            // The lock comes before the read, so the state and number checks see the committed row
            // and it cannot change until the commit.
            notes::LockNote(db, loadedNumber);
            const StoredNote stored = LoadNote(db, loadedNumber);
            if (!stored.found) {
                r.outcome = EditResult::Outcome::Missing;
                r.message = kNoteMissing;
                // Returning from the body writes nothing; r carries the reason to the caller.
                return;
            }
            // Read inside the transaction: another workstation may have printed it meanwhile.
            if (stored.state != notes::kUnprinted) {
                r.outcome = EditResult::Outcome::NotUnprinted;
                r.message = kNotUnprintedUnlock;
                return;
            }
            if (number != stored.number) {
                // Any other note holding the new number refuses the rename.
                const QVariant other =
                    db.scalar(QStringLiteral("SELECT psid FROM shd WHERE 送货单号 = :no AND psid <> :id"),
                              {{QStringLiteral("no"), number}, {QStringLiteral("id"), stored.psid}});
                if (other.isValid()) {
                    r.outcome = EditResult::Outcome::NumberTaken;
                    r.message = kNumberTaken.arg(number);
                    return;
                }
            }

            // Lines are written under the new number before the sum, so the total below includes
            // lines the editor did not change.
            writeLines(tx, stored.number, number, header.customer, lines);

            Money sum;
            for (const Row& line : db.rows(QStringLiteral("SELECT 金额 FROM shdsp WHERE 送货单号 = :no"),
                                           {{QStringLiteral("no"), number}}))
                sum += Money::fromDouble(line.num(QStringLiteral("金额")));
            const double total = RoundTo(sum.toDouble(), 2);
            const QString capitals = SignedAmountInCapitals(sum.toDouble());
            // Lines of 30.5 and 19.5, previous debt 100 and 20 received give total 50 and 累计欠款 100
            // + 50 − 20 = 130; a blank debt or payment counts as 0. The capitals use the unrounded
            // sum.
            const double after =
                RoundTo(static_cast<long double>(previous.value_or(0)) + total - received.value_or(0), 4);

            Params p{{QStringLiteral("id"), stored.psid},
                     {QStringLiteral("no"), number},
                     {QStringLiteral("c"), header.customer},
                     {QStringLiteral("d2"),
                      header.date.isValid() ? QVariant(header.date) : QVariant(QMetaType(QMetaType::QDate))},
                     {QStringLiteral("d"), header.text.value(QStringLiteral("日期"))},
                     {QStringLiteral("prev"),
                      previous ? QVariant(*previous) : QVariant(QMetaType(QMetaType::Double))},
                     {QStringLiteral("rec"),
                      received ? QVariant(*received) : QVariant(QMetaType(QMetaType::Double))},
                     {QStringLiteral("total"), total},
                     {QStringLiteral("after"), after},
                     {QStringLiteral("caps"), capitals}};
            QString sets =
                QStringLiteral("送货单号 = :no, 客户名称 = :c, 日期2 = :d2, 日期 = :d, 上欠金额 = :prev,"
                               " 本次收款 = :rec, 总金额 = :total, 累计欠款 = :after, 大写金额 = :caps");
            int i = 0;
            // Header text columns are bound as h0, h1, … so they do not clash with the named
            // parameters above.
            for (const QString& col : headerTextColumns()) {
                const QString mark = QStringLiteral("h%1").arg(i++);
                sets +=
                    QStringLiteral(", ") + SqlDialect::quoteIdentifier(col) + QStringLiteral(" = :") + mark;
                p.insert(mark, header.text.value(col));
            }
            db.exec(QStringLiteral("UPDATE shd SET ") + sets + QStringLiteral(" WHERE psid = :id"), p);

            // The debt follows the change of what the note adds to it, customer by customer.
            const double before =
                notes::DebtContribution(stored.state, stored.total, numOrZero(stored.received));
            const double now = notes::DebtContribution(stored.state, total, received.value_or(0));
            if (stored.customer == header.customer) {
                moveDebt(db, header.customer, now - before);
            } else {
                // A change of customer takes the old contribution off the old customer and puts
                // the whole new one on the new customer.
                moveDebt(db, stored.customer, -before);
                moveDebt(db, header.customer, now);
            }
            // When this note is its customer's latest, the move above landed on its own
            // 累计欠款; the note keeps the figure the editor computed.
            db.exec(QStringLiteral("UPDATE shd SET 累计欠款 = :after WHERE psid = :id"),
                    {{QStringLiteral("after"), after}, {QStringLiteral("id"), stored.psid}});

            r.outcome = EditResult::Outcome::Saved;
            r.number = number;
            r.total = total;
            r.capitals = capitals;
            r.debtAfter = after;
        });
    } catch (const DbError& e) {
        // A failure inside a caller's transaction is rethrown for that caller to handle.
        if (db.belongsToEnclosing(e))
            throw;
        // r is reset because the body may already have set Saved before the commit failed.
        r = EditResult();
        if (e.isUniqueClash()) {
            // Another workstation stored the number between the check and the write.
            r.outcome = EditResult::Outcome::NumberTaken;
            r.message = kNumberTaken.arg(number);
        } else {
            r.outcome = EditResult::Outcome::Failed;
            r.message = kSaveFailed + QLatin1Char('\n') + e.message();
        }
    }
    return r;
}

QString LineTextRefusal(const PendingChanges& lines) {
    // Inserted lines are checked before changed ones; deleted lines are not checked.
    for (const QList<PendingRow>* rows : {&lines.inserted, &lines.changed})
        for (const PendingRow& line : *rows)
            for (auto it = line.values.cbegin(); it != line.values.cend(); ++it) {
                const QString refusal = tooLongIn(QStringLiteral("shdsp"), it.key(), it.value());
                if (!refusal.isEmpty())
                    return refusal;
            }
    return {};
}

EditResult SaveNoteLines(Db& db, const QString& number, const PendingChanges& lines) {
    // This read only fills the header; SaveEditedNote locks and reads the note again inside its
    // transaction.
    const StoredNote stored = LoadNote(db, number);
    if (!stored.found) {
        EditResult r;
        r.outcome = EditResult::Outcome::Missing;
        r.message = kNoteMissing;
        return r;
    }
    // The header as stored: only the lines and what follows from them change.
    HeaderInput h;
    h.number = stored.number;
    h.customer = stored.customer;
    h.date = stored.date;
    h.text = stored.text;
    // Stored amounts are turned back into text for SaveEditedNote to parse; null amounts go as
    // empty text.
    h.previousDebt =
        stored.previousDebt.isNull() ? QString() : shortestGeneral(stored.previousDebt.toDouble());
    h.received = stored.received.isNull() ? QString() : shortestGeneral(stored.received.toDouble());
    // The same number is passed as loaded and as new, so the note keeps its number.
    return SaveEditedNote(db, number, h, lines);
}

} // namespace editing
