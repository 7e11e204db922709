/*
 * Keeps the lines of a stored note editable in memory and provides the database steps the records
 * page runs on them. NoteLineTable is a LineTableModel over shdsp; setNote must come before rows
 * are added, since primeRow and writeGoods stamp rows with the number and customer it stored. Both
 * a typed product code and a chosen product pass through writeGoods, which copies kGoodsColumns
 * and recomputes the line. CopyNoteToWorkingList and SaveCorrectedLines each run in one
 * transaction, the second locking the note before writing and marking the model written only after
 * the commit.
 */
#include "printing/records_lines.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QStringList>

#include "data/db.h"
#include "delivery/product_picking.h"
#include "printing/note_states.h"

namespace records {

namespace {

// What a product gives a line, whether chosen or named by a typed code.
const QStringList kGoodsColumns = {QStringLiteral("商品编号"), QStringLiteral("名称"), QStringLiteral("类别"),
                                   QStringLiteral("规格型号"), QStringLiteral("单位"), QStringLiteral("售价"),
                                   QStringLiteral("产地")};

} // namespace

NoteLineTable::NoteLineTable(Db& db, QObject* parent)
    : LineTableModel(db, QStringLiteral("shdsp"), QStringLiteral("spid"), parent) {
    // The lines of one note, whose total sums all of them.
    setReadWhole(true);
}

void NoteLineTable::setNote(const QString& number, const QString& customer) {
    m_number = number;
    m_customer = customer;
    // Number and customer are stored before the filter runs so rows primed afterwards carry this
    // note; the number goes in as a bound parameter and lines arrive in spid order.
    showFilter({QStringLiteral("WHERE 送货单号 = :n ORDER BY spid"), {{QStringLiteral("n"), number}}});
}

void NoteLineTable::primeRow(int row) {
    put(row, QStringLiteral("送货单号"), m_number);
    put(row, QStringLiteral("客户名称"), m_customer);
}

// Edits of any other field, and a code that is empty or only blanks, go to the base handling
// unchanged.
void NoteLineTable::cellEdited(int row, const QString& field, const QVariant& stored) {
    if (field != QStringLiteral("商品编号") || stored.toString().trimmed().isEmpty()) {
        LineTableModel::cellEdited(row, field, stored);
        return;
    }
    // A typed code of a known product brings the product, as choosing it would.
    std::optional<Row> goods;
    // A failed lookup is treated like an unknown code: when no product comes back, this handler
    // writes nothing and does not call the base handler either.
    try {
        goods = GoodsForLine(db(), stored.toString().trimmed(), m_customer);
    } catch (const DbError&) {
        goods.reset();
    }
    if (goods) {
        writeGoods(row, *goods);
        // writeGoods has just overwritten 商品编号 with the product's own value, so the stored value
        // is put back and the line keeps the code as it was entered.
        put(row, QStringLiteral("商品编号"), stored);
    }
}

int NoteLineTable::appendLine() {
    return appendRow();
}

void NoteLineTable::writeGoods(int row, const Row& goods) {
    // A column the product row lacks is written as a null QVariant, clearing what the line held; a
    // chooser row without 产地, for example, empties the line's 产地.
    for (const QString& c : kGoodsColumns)
        put(row, c, goods.has(c) ? goods.value(c) : QVariant());
    put(row, QStringLiteral("送货单号"), m_number);
    // The customer is filled only when the line has none, so a customer already on the line stays.
    if (value(row, QStringLiteral("客户名称")).toString().isEmpty())
        put(row, QStringLiteral("客户名称"), m_customer);
    recompute(row, LineTrigger::Compute);
}

// Returns the first appended row and stops at the first failed append; with three products and a
// failure on the second, one row is filled and its index returned. An empty list returns -1.
int NoteLineTable::addGoods(const QList<Row>& goods) {
    int first = -1;
    for (const Row& g : goods) {
        const int row = appendLine();
        if (row < 0)
            break;
        if (first < 0)
            first = row;
        writeGoods(row, g);
    }
    return first;
}

// Linear scan with an exact string comparison, without trimming.
bool NoteLineTable::hasGoods(const QString& code) const {
    for (int r = 0; r < rowCount(); ++r)
        if (value(r, QStringLiteral("商品编号")).toString() == code)
            return true;
    return false;
}

std::optional<Row> GoodsForLine(Db& db, const QString& code, const QString& customer) {
    // When several products share the code, the one with the lowest 编号 is taken, cut to one row by
    // the dialect's limit clause.
    const Row goods =
        db.first(QStringLiteral("SELECT * FROM cp WHERE 商品编号 = :c ORDER BY 编号") + db.dialect().limit(1),
                 {{QStringLiteral("c"), code}});
    // An empty result has no 商品编号 field, which is how an unknown code is detected.
    if (!goods.has(QStringLiteral("商品编号")))
        return std::nullopt;
    return Row(AtCustomerPrice(db, goods.record(), customer));
}

// Built once on first call and shared; this order fixes the column order of both the INSERT list
// and the SELECT list below.
const QStringList& CopiedLineColumns() {
    static const QStringList columns = {
        QStringLiteral("商品编号"), QStringLiteral("名称"),     QStringLiteral("规格型号"),
        QStringLiteral("产地"),     QStringLiteral("单位"),     QStringLiteral("数量"),
        QStringLiteral("售价"),     QStringLiteral("金额"),     QStringLiteral("备注"),
        QStringLiteral("类别"),     QStringLiteral("折扣"),     QStringLiteral("条码"),
        QStringLiteral("散数"),     QStringLiteral("散数单价"), QStringLiteral("其它1"),
        QStringLiteral("其它2"),    QStringLiteral("其它3"),    QStringLiteral("税率"),
        QStringLiteral("含税单价"), QStringLiteral("税额"),     QStringLiteral("单位数量"),
        QStringLiteral("散数单位"), QStringLiteral("订单号码")};
    return columns;
}

int CopyNoteToWorkingList(Db& db, const QString& number, const QString& customerName, qint64 customerPsid) {
    QStringList cols;
    // Each column name is quoted through the dialect so the Chinese identifiers can appear in the
    // statement.
    for (const QString& c : CopiedLineColumns())
        cols << SqlDialect::quoteIdentifier(c);
    const QString list = cols.join(QStringLiteral(", "));
    int copied = 0;
    // Delete and insert share one transaction, so a failed insert leaves the old working list in
    // place. A note with 4 lines copied over a customer's 10 working rows removes the 10, inserts
    // 4 and returns db.exec's count, 4.
    db.transaction([&] {
        db.exec(QStringLiteral("DELETE FROM cust_sp WHERE 客户名称 = :c"),
                {{QStringLiteral("c"), customerName}});
        copied = db.exec(QStringLiteral("INSERT INTO cust_sp (") + list +
                             QStringLiteral(", 客户名称, psid) SELECT ") + list +
                             QStringLiteral(", :c, :p FROM shdsp WHERE 送货单号 = :n ORDER BY spid"),
                         {{QStringLiteral("c"), customerName},
                          {QStringLiteral("p"), customerPsid},
                          {QStringLiteral("n"), number}});
    });
    return copied;
}

QString SaveCorrectedLines(Db& db, NoteLineTable& lines, const QString& number) {
    try {
        db.transaction([&](Transaction& tx) {
            // The note is held before its lines change, so a print on another workstation waits.
            notes::LockNote(db, number);
            // The lines are written through tx before the total is recomputed, so the recompute
            // reads the corrected lines.
            lines.write(tx);
            notes::RecomputeNoteTotal(db, number);
        });
    } catch (const DbError& e) {
        // Rolled back: every correction stays pending for a second try.
        return e.message().isEmpty() ? QStringLiteral("数据保存不成功！") : e.message();
    }
    // The model is marked written only after the transaction committed; an empty string tells the
    // caller the save succeeded.
    lines.written();
    return {};
}

} // namespace records
