/*
 * Stores, approves and deletes purchase documents of two kinds: goods purchases booked into cp and
 * material receipts booked into sp. Each kind is described as PurchaseKind data (table and column
 * names plus its messages), so one set of operations serves both. A save runs in one transaction:
 * draw or check the number, carry it to the stored lines, write the pending lines of
 * PurchaseLinesModel, then write the header with a total summed from the stored lines. Approval
 * adds each line's quantity to the catalogue's stock and the ledger, and reversal takes it back
 * out. Refusals are thrown as Refusal inside the transaction, caught by the public operation, and
 * returned as an Outcome; only after success does the header adopt the stored key and number.
 */
#include "purchasing/purchase_documents.h"
#include "data/ledger.h"

#include <QSet>
#include <stdexcept>

#include "data/numeric.h"
#include "data/session.h"
#include "masterdata/goods_choice.h"
#include "masterdata/pinyin.h"

using namespace purchasing;

namespace {

PurchaseKind makeGoodsPurchase() {
    PurchaseKind k;
    k.window = QStringLiteral("cpinForm");
    k.caption = QStringLiteral("采购商品");
    k.header = QStringLiteral("cim");
    k.lines = QStringLiteral("cid");
    k.number = QStringLiteral("单据编号");
    k.code = QStringLiteral("商品编号");
    k.catalogue = QStringLiteral("cp");
    k.goods = GoodsKind::Products;
    k.catalogueHasColour = true;
    k.numberCaption = QStringLiteral("采购单号");
    k.linePage = QStringLiteral("产品入库明细");
    k.formatName = QStringLiteral("产品入库单");
    k.headerDataset = QStringLiteral("cpimdbt");
    k.lineDataset = QStringLiteral("cpiddbt");
    k.layoutSection = QStringLiteral("cgin");
    k.supplierMode = QStringLiteral("pin");
    k.editApproved = QStringLiteral("产品入库单已审核，不能再修改。");
    k.deleteQuestion = QStringLiteral("您确定要删除这笔入库单记录吗?");
    k.deleteApproved = QStringLiteral("入库单记录已审核，不可以删除，请联系管理员！");
    k.addApproved = QStringLiteral("已审核入库单不能再增加产品！");
    k.removeApproved = QStringLiteral("已审核入库单不能删除产品！");
    k.numberTaken = QStringLiteral("采购单号%1已经有了，请换一个单号！");
    return k;
}

PurchaseKind makeMaterialReceipt() {
    PurchaseKind k;
    k.window = QStringLiteral("cginForm");
    k.caption = QStringLiteral("材料入库");
    k.header = QStringLiteral("cginm");
    k.lines = QStringLiteral("cgind");
    k.number = QStringLiteral("订单号");
    k.code = QStringLiteral("产品编号");
    k.catalogue = QStringLiteral("sp");
    k.goods = GoodsKind::Materials;
    k.catalogueHasColour = false;
    k.numberCaption = QStringLiteral("单号");
    k.linePage = QStringLiteral("材料入库明细");
    k.formatName = QStringLiteral("入库单");
    k.headerDataset = QStringLiteral("cinmdbt");
    k.lineDataset = QStringLiteral("cinddbt");
    // Each window keeps its own line grid layout: the two grids have different columns.
    k.layoutSection = QStringLiteral("cgin_cl");
    k.supplierMode = QStringLiteral("cin");
    k.editApproved = QStringLiteral("材料入库单已审核，不能再修改。");
    k.deleteQuestion = QStringLiteral("您确定要删除这笔进货记录吗?");
    k.deleteApproved = QStringLiteral("进货记录已审核，不可以删除，请联系管理员！");
    k.addApproved = QStringLiteral("已审核进货单不能再增加产品！");
    k.removeApproved = QStringLiteral("已审核进货单不能删除产品！");
    k.numberTaken = QStringLiteral("单号%1已经有了，请换一个单号！");
    return k;
}

// A refusal inside a transaction: rolls it back and carries the message out.
class Refusal : public std::runtime_error {
public:
    // what() is always the fixed text "refused"; the message for the user is kept separately as a
    // QString.
    explicit Refusal(const QString& message) : std::runtime_error("refused"), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

bool allDigits(const QString& s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A value that is null, invalid, or only whitespace counts as blank. LineAmount uses this to treat
// a missing discount as no discount.
bool isBlank(const QVariant& v) {
    return v.isNull() || !v.isValid() || v.toString().trimmed().isEmpty();
}

// The header columns a window writes; 状态 and 订单金额 are the operations' own.
const QStringList& headerColumns() {
    static const QStringList columns = {QStringLiteral("订单日期"),   QStringLiteral("到货日期"),
                                        QStringLiteral("供应商编号"), QStringLiteral("供应商名称"),
                                        QStringLiteral("付款方式"),   QStringLiteral("采购员"),
                                        QStringLiteral("物料类别"),   QStringLiteral("备注")};
    return columns;
}

// Reads the first row by rid with this number. With forUpdate, the dialect's locking clause is
// appended, so the row stays locked until the caller's transaction ends and a concurrent approval
// or edit waits. The state is trimmed before it is compared with kApproved.
QString storedState(Db& db, const PurchaseKind& kind, const QString& number, bool forUpdate) {
    const Row r = db.first(
        QStringLiteral("SELECT 状态 FROM %1 WHERE %2 = :no ORDER BY rid")
                .arg(SqlDialect::quoteIdentifier(kind.header), SqlDialect::quoteIdentifier(kind.number)) +
            (forUpdate ? db.dialect().forUpdate() : QString()),
        {{QStringLiteral("no"), number}});
    return r.text(QStringLiteral("状态")).trimmed();
}

// A null key means a new document, so any row with the number counts. Otherwise the document's own
// row (rid = key) is excluded, so re-saving under an unchanged number is not a clash.
bool numberTaken(Db& db, const PurchaseKind& kind, const QString& number, const QVariant& key) {
    const QString sql =
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :no")
            .arg(SqlDialect::quoteIdentifier(kind.header), SqlDialect::quoteIdentifier(kind.number));
    if (key.isNull())
        return db.scalar(sql, {{QStringLiteral("no"), number}}).toLongLong() > 0;
    return db.scalar(sql + QStringLiteral(" AND rid <> :k"),
                     {{QStringLiteral("no"), number}, {QStringLiteral("k"), key}})
               .toLongLong() > 0;
}

// Writes the header row (insert or update) under number; returns its key. Refuses a number
// another document has; a unique clash of the database says the same.
QVariant writeHeader(Transaction& tx, const PurchaseKind& kind, const PurchaseHeader& header,
                     const QString& number, const QVariant& amount) {
    // Only the listed header columns present in header.values are written, along with the number
    // and, when valid, 订单金额. StoreHeader passes an invalid amount, which leaves the stored total
    // as it is.
    Db& db = tx.db();
    if (numberTaken(db, kind, number, header.key))
        throw Refusal(kind.numberTaken.arg(number));
    ChosenColumns values;
    values.append({kind.number, number});
    for (const QString& c : headerColumns())
        if (header.values.contains(c))
            values.append({c, header.values.value(c)});
    if (amount.isValid())
        values.append({QStringLiteral("订单金额"), amount});
    try {
        if (header.isNew())
            return InsertChosenColumns(db, kind.header, values, QStringLiteral("rid"));
        UpdateChosenColumns(db, kind.header, values, QStringLiteral("rid"), header.key);
        return header.key;
    } catch (const DbError& e) {
        // A unique-key clash that belongsToEnclosing does not claim becomes the same number-taken
        // refusal. Every other database error is rethrown.
        if (e.isUniqueClash() && !db.belongsToEnclosing(e))
            throw Refusal(kind.numberTaken.arg(number));
        throw;
    }
}

// The stored document's number changed: its stored lines follow it.
void carryNumber(Transaction& tx, const PurchaseKind& kind, const QString& from, const QString& to) {
    // Nothing to do for a document that was never stored (empty from) or whose number is
    // unchanged. This must run before the pending lines are written, so that stored and pending
    // lines end up under one number.
    if (from.isEmpty() || from == to)
        return;
    tx.db().exec(QStringLiteral("UPDATE %1 SET %2 = :to WHERE %2 = :from")
                     .arg(SqlDialect::quoteIdentifier(kind.lines), SqlDialect::quoteIdentifier(kind.number)),
                 {{QStringLiteral("to"), to}, {QStringLiteral("from"), from}});
}

// SUM(金额) rounded to 4 places by the dialect. A document without lines sums to NULL, which
// converts to 0.
double storedTotal(Db& db, const PurchaseKind& kind, const QString& number) {
    return db
        .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :no")
                    .arg(db.dialect().roundMoney(QStringLiteral("SUM(金额)"), 4),
                         SqlDialect::quoteIdentifier(kind.lines), SqlDialect::quoteIdentifier(kind.number)),
                {{QStringLiteral("no"), number}})
        .toDouble();
}

struct Written {
    QVariant key;
    QString number;
};

// Header and pending lines inside the caller's transaction, as 保存 writes them.
Written writeDocument(Transaction& tx, const PurchaseKind& kind, const PurchaseHeader& header,
                      PurchaseLinesModel& lines) {
    Db& db = tx.db();
    QString number = header.number();
    if (header.isNew()) {
        // Another workstation may have stored the shown number meanwhile, or be drawing the same
        // one now.
        const QString lock = db.dialect().lockForNumbering(kind.header);
        if (!lock.isEmpty())
            db.exec(lock);
        const QString drawn = NextNumber(db, kind);
        if (!drawn.isEmpty())
            number = drawn;
    } else if (storedState(db, kind, header.storedNumber, true) == purchasing::kApproved) {
        throw Refusal(kind.editApproved);
    }
    if (number.isEmpty())
        throw Refusal(QStringLiteral("请输入%1！").arg(kind.numberCaption));
    if (numberTaken(db, kind, number, header.key))
        throw Refusal(kind.numberTaken.arg(number));
    if (!header.isNew())
        carryNumber(tx, kind, header.storedNumber, number);
    // Pending lines take the final number before they are written. The header is written last so
    // that its total, read from the stored lines, includes them.
    lines.renumber(number);
    lines.write(tx);
    const QVariant key = writeHeader(tx, kind, header, number, storedTotal(db, kind, number));
    return {key, number};
}

// Called only after the transaction has committed, so a rolled-back save leaves the header's key
// and numbers untouched.
void adopt(PurchaseHeader& header, const Written& w) {
    header.key = w.key;
    header.storedNumber = w.number;
    header.setNumber(w.number);
}

} // namespace

// Built once on first use. The returned reference stays valid for the rest of the program.
const PurchaseKind& GoodsPurchase() {
    static const PurchaseKind k = makeGoodsPurchase();
    return k;
}

const PurchaseKind& MaterialReceipt() {
    static const PurchaseKind k = makeMaterialReceipt();
    return k;
}

namespace purchasing {

// Example: "000123" becomes "000124". "999" carries to "1000" and is padded to "001000". "0000999"
// becomes "0001000" and is trimmed back to "001000". Text with any non-digit, or empty text,
// returns empty.
QString NumberAfter(const QString& number) {
    const QString s = number.trimmed();
    if (!allDigits(s))
        return {};
    // Any length: add one to the digits as written.
    QString digits = s;
    int i = digits.size() - 1;
    while (i >= 0 && digits.at(i) == QLatin1Char('9')) {
        digits[i] = QLatin1Char('0');
        --i;
    }
    if (i < 0)
        digits.prepend(QLatin1Char('1'));
    else
        digits[i] = QChar(digits.at(i).unicode() + 1);
    // Leading zeros only fill up to six digits.
    while (digits.size() > 6 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    while (digits.size() < 6)
        digits.prepend(QLatin1Char('0'));
    return digits;
}

// Example: with "000099" and "000100", the trimmed lengths 2 and 3 put "000100" first, so "000101"
// is drawn. Numbers containing non-digits may sort ahead of these; they are skipped because
// NumberAfter returns empty for them.
QString NextNumber(Db& db, const PurchaseKind& kind) {
    // The longest numbers without their leading zeros come first, so the first one made only of
    // digits is the highest as a number.
    const QString n = SqlDialect::quoteIdentifier(kind.number);
    Cursor c = db.cursor({QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL"
                                         " ORDER BY LENGTH(LTRIM(%1, '0')) DESC, LTRIM(%1, '0') DESC")
                              .arg(n, SqlDialect::quoteIdentifier(kind.header)),
                          {}});
    while (c.next()) {
        const QString next = NumberAfter(c.value(0).toString());
        if (!next.isEmpty())
            return next;
    }
    // Reached when the table has no all-digit number, including when it is empty.
    return QStringLiteral("000001");
}

// Empty text is not an error: *ok stays true and no date is returned. Formats are tried in order,
// so "2026/1/5" and "20260105" both parse. Text that none of them accepts sets *ok to false.
std::optional<QDate> ParseDocumentDate(const QString& text, bool* ok) {
    const QString t = text.trimmed();
    *ok = true;
    if (t.isEmpty())
        return std::nullopt;
    for (const char* format : {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyy年M月d日", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(t, QString::fromUtf8(format));
        if (d.isValid())
            return d;
    }
    *ok = false;
    return std::nullopt;
}

// Date values format directly. Text is read as an ISO date from its first 10 characters, so
// "2026-01-05 00:00:00" gives "2026-01-05". Text that is not a date is returned unchanged.
QString DateText(const QVariant& stored) {
    if (stored.isNull() || !stored.isValid())
        return {};
    if (stored.metaType().id() == QMetaType::QDate || stored.metaType().id() == QMetaType::QDateTime)
        return stored.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString s = stored.toString();
    const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : s;
}

// 折扣 is a percentage; a blank discount means 100%. Example: 3 × 12.5 at 80 gives 3 × 12.5 × 0.8 =
// 30.00. A discount of 0 is not blank, so it gives 0. The product is rounded to 2 places.
double LineAmount(const QVariant& quantity, const QVariant& price, const QVariant& discount) {
    const long double q = numOrZero(quantity);
    const long double p = numOrZero(price);
    const long double f = isBlank(discount) ? 1.0L : static_cast<long double>(numOrZero(discount)) / 100.0L;
    return RoundTo(q * p * f, 2);
}

PurchaseLinesModel::PurchaseLinesModel(Db& db, const PurchaseKind& kind, QObject* parent)
    : PendingRowsModel(db, parent), m_kind(kind) {
    // Rows are keyed by ID. The model starts with no rows until showDocument loads a number.
    setTable(kind.lines, QStringLiteral("ID"));
    setReadWhole(true);
    clearRows();
}

void PurchaseLinesModel::showDocument(const QString& number) {
    m_number = number;
    setQuery(QStringLiteral("WHERE %1 = :no ORDER BY ID").arg(SqlDialect::quoteIdentifier(m_kind.number)),
             {{QStringLiteral("no"), number}});
}

void PurchaseLinesModel::renumber(const QString& number) {
    m_number = number;
    // Fetches every row first, so rows not yet read also get the new number. Only rows whose
    // number differs are changed.
    fetchAllRows();
    for (int r = 0; r < rowCount(); ++r)
        if (value(r, m_kind.number).toString() != number)
            setValue(r, m_kind.number, number);
}

void PurchaseLinesModel::primeRow(int row) {
    // A row added to the grid takes the number of the document the model was last given.
    put(row, m_kind.number, m_number);
}

// Only edits of 数量, 单价 or 折扣 recompute 金额. A 金额 typed by hand stays until one of those three
// changes.
void PurchaseLinesModel::cellEdited(int row, const QString& field, const QVariant&) {
    static const QSet<QString> inputs = {QStringLiteral("数量"), QStringLiteral("单价"),
                                         QStringLiteral("折扣")};
    if (!inputs.contains(field))
        return;
    put(row, QStringLiteral("金额"),
        LineAmount(value(row, QStringLiteral("数量")), value(row, QStringLiteral("单价")),
                   value(row, QStringLiteral("折扣"))));
}

// The number shown is only a proposal: writeDocument draws it again under the lock when the
// document is first stored.
PurchaseHeader NewHeader(Db& db, const PurchaseKind& kind, const QDate& today) {
    PurchaseHeader h;
    h.numberColumn = kind.number;
    h.setNumber(NextNumber(db, kind));
    h.values.insert(QStringLiteral("订单日期"), today);
    return h;
}

PurchaseHeader LoadHeader(Db& db, const PurchaseKind& kind, const QVariant& key) {
    PurchaseHeader h;
    h.numberColumn = kind.number;
    const Row r = db.first(
        QStringLiteral("SELECT * FROM %1 WHERE rid = :k").arg(SqlDialect::quoteIdentifier(kind.header)),
        {{QStringLiteral("k"), key}});
    // When no row has this key, the header comes back with only its number column set.
    if (!r.has(QStringLiteral("rid")))
        return h;
    h.key = r.value(QStringLiteral("rid"));
    h.storedNumber = r.text(kind.number);
    const QSqlRecord& rec = r.record();
    for (int i = 0; i < rec.count(); ++i)
        h.values.insert(rec.fieldName(i), rec.value(i));
    // Every stored column is copied into values, and the number is then overwritten with its text
    // form, so the number box shows the same text storedNumber holds.
    h.values.insert(kind.number, h.storedNumber);
    return h;
}

QString StoredState(Db& db, const PurchaseKind& kind, const QString& number) {
    return storedState(db, kind, number, false);
}

// Writes the header alone: no number is drawn and no lines are written, and 订单金额 is left as
// stored. An empty number returns a refusal with no message.
Outcome StoreHeader(Db& db, const PurchaseKind& kind, PurchaseHeader& header) {
    const QString number = header.number();
    if (number.isEmpty())
        return Outcome::refused({});
    Written w;
    try {
        db.transaction([&](Transaction& tx) {
            if (!header.isNew() && storedState(db, kind, header.storedNumber, true) == kApproved)
                throw Refusal(kind.editApproved);
            if (!header.isNew())
                carryNumber(tx, kind, header.storedNumber, number);
            w = {writeHeader(tx, kind, header, number, {}), number};
        });
    } catch (const Refusal& r) {
        return Outcome::refused(r.message());
    } catch (const DbError& e) {
        return Outcome::refused(e.withDiskTrouble(kSaveFailed));
    }
    adopt(header, w);
    return Outcome::ok();
}

Outcome SaveDocument(Db& db, const PurchaseKind& kind, PurchaseHeader& header, PurchaseLinesModel& lines) {
    Written w;
    try {
        db.transaction([&](Transaction& tx) { w = writeDocument(tx, kind, header, lines); });
    } catch (const Refusal& r) {
        return Outcome::refused(r.message());
    } catch (const DbError& e) {
        return Outcome::refused(e.withDiskTrouble(kSaveFailed));
    }
    adopt(header, w);
    // The total is read again after commit, so the header shows the sum of the lines as stored.
    header.values.insert(QStringLiteral("订单金额"), storedTotal(db, kind, w.number));
    lines.written();
    // Lines are reloaded when the number changed or no rows are on show; otherwise the written
    // rows stay in place.
    if (lines.documentNumber() != w.number || lines.rowCount() == 0)
        lines.showDocument(w.number);
    return Outcome::ok(kSaved);
}

Outcome ApproveStored(Transaction& tx, const PurchaseKind& kind, const QString& number) {
    Db& db = tx.db();
    const QString h = SqlDialect::quoteIdentifier(kind.header);
    const QString l = SqlDialect::quoteIdentifier(kind.lines);
    const QString n = SqlDialect::quoteIdentifier(kind.number);
    const QString code = SqlDialect::quoteIdentifier(kind.code);
    const QString cat = SqlDialect::quoteIdentifier(kind.catalogue);
    // The header is locked here, so two workstations approving at once book the stock only once.
    if (storedState(db, kind, number, true) == kApproved)
        return Outcome::refused(kAlreadyApproved);
    db.exec(QStringLiteral("UPDATE %1 SET 状态 = :s WHERE %2 = :no").arg(h, n),
            {{QStringLiteral("s"), kApproved}, {QStringLiteral("no"), number}});
    const Params byNumber = {{QStringLiteral("no"), number}};
    // The catalogue rows the lines name, read once: a long document costs one update a line.
    QSet<QString> known;
    // One query collects every catalogue code the document's lines name. A line whose code is not
    // in the set gets a new catalogue row before booking, and the set is then updated, so a second
    // line with the same code does not insert it again.
    for (const Row& r :
         db.rows(QStringLiteral(
                     "SELECT 商品编号 FROM %1 WHERE 商品编号 IN (SELECT TRIM(%2) FROM %3 WHERE %4 = :no)")
                     .arg(cat, code, l, n),
                 byNumber))
        known.insert(r.text(QStringLiteral("商品编号")));
    const QList<Row> lines =
        db.rows(QStringLiteral("SELECT * FROM %1 WHERE %2 = :no ORDER BY ID").arg(l, n), byNumber);
    PreparedStatement book = db.prepared(
        QStringLiteral("UPDATE %1 SET 库存 = COALESCE(库存, 0) + ?, 进价 = ? WHERE 商品编号 = ?").arg(cat));
    // Only a catalogue with a colour column (cp) gets 颜色 in the insert. The :colour parameter is
    // always bound but is used only then.
    const QString colour = kind.catalogueHasColour ? QStringLiteral(", 颜色") : QString();
    const QString colourValue = kind.catalogueHasColour ? QStringLiteral(", :colour") : QString();
    for (const Row& line : lines) {
        const QString goods = line.text(kind.code).trimmed();
        if (goods.isEmpty())
            continue;
        const QVariant price = line.value(QStringLiteral("单价"));
        if (!known.contains(goods)) {
            const QString name = line.text(QStringLiteral("产品名称"));
            db.exec(QStringLiteral("INSERT INTO %1 (商品编号, 名称, 规格型号%2, 单位, 售价, 备注, 拼音码)"
                                   " VALUES (:code, :name, :model%3, :unit, :price, :remark, :py)")
                        .arg(cat, colour, colourValue),
                    {{QStringLiteral("code"), goods},
                     {QStringLiteral("name"), line.value(QStringLiteral("产品名称"))},
                     {QStringLiteral("model"), line.value(QStringLiteral("规格"))},
                     {QStringLiteral("colour"), line.value(QStringLiteral("颜色"))},
                     {QStringLiteral("unit"), line.value(QStringLiteral("单位"))},
                     {QStringLiteral("price"), price},
                     {QStringLiteral("remark"), line.value(QStringLiteral("备注"))},
                     {QStringLiteral("py"), PinyinCode(name)}});
            known.insert(goods);
        }
        // Adds 数量 to 库存 and sets 进价 to the line's 单价. Example: 库存 12 and a line of 5 at 8 give 库存
        // 17 and 进价 8. The ledger entry uses the affected row count; lines with a blank code are
        // skipped.
        const int rows = book.execInOrder({line.num(QStringLiteral("数量")), price, goods});
        ledger::record(tx, *ledger::figureOfTable(kind.catalogue), goods, line.num(QStringLiteral("数量")),
                       kind.catalogue == QLatin1String("sp") ? ledger::source::material
                                                             : ledger::source::purchase,
                       number, rows);
    }
    return Outcome::ok();
}

Outcome ApproveDocument(Db& db, const PurchaseKind& kind, PurchaseHeader& header, PurchaseLinesModel& lines) {
    Written w;
    Outcome out;
    try {
        db.transaction([&](Transaction& tx) {
            // Checked before writeDocument, so an approved document reports kAlreadyApproved
            // rather than the edit refusal. If ApproveStored refuses, the thrown Refusal also
            // undoes the save made in this transaction.
            if (!header.isNew() && storedState(db, kind, header.storedNumber, true) == kApproved)
                throw Refusal(kAlreadyApproved);
            // Every line shown is booked: what is pending is written first.
            w = writeDocument(tx, kind, header, lines);
            out = ApproveStored(tx, kind, w.number);
            if (!out.done)
                throw Refusal(out.message);
        });
    } catch (const Refusal& r) {
        return Outcome::refused(r.message());
    } catch (const DbError& e) {
        return Outcome::refused(e.withDiskTrouble(kSaveFailed));
    }
    adopt(header, w);
    header.values.insert(QStringLiteral("状态"), kApproved);
    header.values.insert(QStringLiteral("订单金额"), storedTotal(db, kind, w.number));
    lines.written();
    lines.showDocument(w.number);
    return Outcome::ok();
}

Outcome ReverseApproval(Db& db, const PurchaseKind& kind, const QString& number, const QString& right) {
    // Needs right class A. Database errors are not caught here and reach the caller.
    if (!rightAdmits(right, RightClass::A))
        return Outcome::refused(kNoRight);
    Outcome out;
    db.transaction([&](Transaction& tx) {
        if (storedState(db, kind, number, true) != kApproved) {
            out = Outcome::refused(kNotApproved);
            return;
        }
        const QString n = SqlDialect::quoteIdentifier(kind.number);
        const QString l = SqlDialect::quoteIdentifier(kind.lines);
        // Clears the state, then subtracts each line's 数量 from 库存 and records the negative
        // quantity in the ledger. 进价 keeps the value that approval set.
        db.exec(QStringLiteral("UPDATE %1 SET 状态 = '' WHERE %2 = :no")
                    .arg(SqlDialect::quoteIdentifier(kind.header), n),
                {{QStringLiteral("no"), number}});
        const QList<Row> lines = db.rows(QStringLiteral("SELECT %1, 数量 FROM %2 WHERE %3 = :no ORDER BY ID")
                                             .arg(SqlDialect::quoteIdentifier(kind.code), l, n),
                                         {{QStringLiteral("no"), number}});
        PreparedStatement unbook =
            db.prepared(QStringLiteral("UPDATE %1 SET 库存 = COALESCE(库存, 0) - ? WHERE 商品编号 = ?")
                            .arg(SqlDialect::quoteIdentifier(kind.catalogue)));
        for (const Row& line : lines) {
            const QString goods = line.text(kind.code).trimmed();
            if (goods.isEmpty())
                continue;
            const int rows = unbook.execInOrder({line.num(QStringLiteral("数量")), goods});
            ledger::record(
                tx, *ledger::figureOfTable(kind.catalogue), goods, -line.num(QStringLiteral("数量")),
                kind.catalogue == QLatin1String("sp") ? ledger::source::material : ledger::source::purchase,
                number, rows);
        }
        out = Outcome::ok();
    });
    return out;
}

Outcome DeleteDocument(Db& db, const PurchaseKind& kind, const QString& number) {
    Outcome out = Outcome::ok();
    db.transaction([&] {
        // An approved document keeps both its lines and its header. Otherwise lines are deleted
        // before the header, in one transaction.
        if (storedState(db, kind, number, true) == kApproved) {
            out = Outcome::refused(kind.deleteApproved);
            return;
        }
        const Params p = {{QStringLiteral("no"), number}};
        const QString n = SqlDialect::quoteIdentifier(kind.number);
        db.exec(
            QStringLiteral("DELETE FROM %1 WHERE %2 = :no").arg(SqlDialect::quoteIdentifier(kind.lines), n),
            p);
        db.exec(
            QStringLiteral("DELETE FROM %1 WHERE %2 = :no").arg(SqlDialect::quoteIdentifier(kind.header), n),
            p);
    });
    return out;
}

Outcome DeleteAllLines(Db& db, const PurchaseKind& kind, const QString& number) {
    Outcome out = Outcome::ok();
    db.transaction([&] {
        // Removes only the lines; the header and its stored 订单金额 are left as they are.
        if (storedState(db, kind, number, true) == kApproved) {
            out = Outcome::refused(kRemoveAllApproved);
            return;
        }
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :no")
                    .arg(SqlDialect::quoteIdentifier(kind.lines), SqlDialect::quoteIdentifier(kind.number)),
                {{QStringLiteral("no"), number}});
    });
    return out;
}

Statement NewestDocuments(const PurchaseKind& kind, const SqlDialect& dialect) {
    // At most 200 headers, newest first by number, compared as text by the database.
    return {QStringLiteral("SELECT * FROM %1 ORDER BY %2 DESC")
                    .arg(SqlDialect::quoteIdentifier(kind.header), SqlDialect::quoteIdentifier(kind.number)) +
                dialect.limit(200),
            {}};
}

Statement SearchDocuments(const PurchaseKind& kind, const SqlDialect& dialect, const QString& text) {
    // Text is not trimmed: only a fully empty string falls back to the newest list. A single
    // contains-pattern t is compared against every column.
    if (text.isEmpty())
        return NewestDocuments(kind, dialect);
    const SqlDialect d = dialect.forPatternsOf(text);
    // Dates are searched as the text they show (2026-12-13).
    QStringList tests;
    for (const QString& c :
         {QStringLiteral("状态"), kind.number, QStringLiteral("供应商编号"), QStringLiteral("供应商名称"),
          QStringLiteral("采购员"), QStringLiteral("付款方式"), QStringLiteral("物料类别")})
        tests << d.likeNoCase(SqlDialect::quoteIdentifier(c), QStringLiteral("t"));
    for (const QString& c : {QStringLiteral("订单日期"), QStringLiteral("到货日期")})
        tests << d.likeNoCase(QStringLiteral("CAST(%1 AS VARCHAR(30))").arg(SqlDialect::quoteIdentifier(c)),
                              QStringLiteral("t"));
    return {QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY %3 DESC")
                .arg(SqlDialect::quoteIdentifier(kind.header), tests.join(QStringLiteral(" OR ")),
                     SqlDialect::quoteIdentifier(kind.number)),
            {{QStringLiteral("t"), SqlDialect::containsPattern(text)}}};
}

Row QuickEntryGoods(Db& db, const PurchaseKind& kind, const QString& code) {
    const QString cat = SqlDialect::quoteIdentifier(kind.catalogue);
    // An exact code match wins, and among duplicates the lowest 编号. Otherwise the first row whose
    // code, name, 拼音码 or 五笔码 contains the text is taken, ordered by 商品编号.
    const Row exact = db.first(QStringLiteral("SELECT * FROM %1 WHERE 商品编号 = :c ORDER BY 编号").arg(cat),
                               {{QStringLiteral("c"), code}});
    if (exact.has(QStringLiteral("商品编号")))
        return exact;
    const SqlDialect d = db.dialect().forPatternsOf(code);
    return db.first(QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY 商品编号, 编号")
                            .arg(cat, d.anyLikeNoCase({QStringLiteral("商品编号"), QStringLiteral("名称"),
                                                       QStringLiteral("拼音码"), QStringLiteral("五笔码")},
                                                      QStringLiteral("p"))) +
                        d.limit(1),
                    {{QStringLiteral("p"), SqlDialect::containsPattern(code)}});
}

Outcome QuickEntry(Db& db, const PurchaseKind& kind, PurchaseHeader& header, PurchaseLinesModel& lines,
                   const QString& code, const QString& quantityText) {
    const QString wanted = code.trimmed();
    // An empty code or unknown goods returns a refusal with no message. A blank quantity counts as
    // 1, and text that does not parse gives kBadQuantity.
    if (wanted.isEmpty())
        return Outcome::refused({});
    bool ok = true;
    const std::optional<double> typed = parseNumber(quantityText.trimmed(), &ok);
    if (!ok)
        return Outcome::refused(kBadQuantity);
    const double q = typed.value_or(1.0);
    const Row goods = QuickEntryGoods(db, kind, wanted);
    if (!goods.has(QStringLiteral("商品编号")))
        return Outcome::refused({});
    Written w;
    try {
        db.transaction([&](Transaction& tx) {
            // Stores the document first, drawing a number if it is new, so the line has a header
            // to belong to. All of this shares one transaction.
            w = writeDocument(tx, kind, header, lines);
            const QString l = SqlDialect::quoteIdentifier(kind.lines);
            const QString n = SqlDialect::quoteIdentifier(kind.number);
            const QString c = SqlDialect::quoteIdentifier(kind.code);
            const QString goodsCode = goods.text(QStringLiteral("商品编号"));
            const Row line =
                db.first(QStringLiteral("SELECT * FROM %1 WHERE TRIM(%2) = :code AND %3 = :no ORDER BY ID")
                             .arg(l, c, n),
                         {{QStringLiteral("code"), goodsCode.trimmed()}, {QStringLiteral("no"), w.number}});
            // A line with the same trimmed code gets the quantity added, and its amount is
            // recomputed with its own price and discount. Example: 2 on the line plus 3 typed
            // gives 5.
            if (line.has(QStringLiteral("ID"))) {
                const double quantity = line.num(QStringLiteral("数量")) + q;
                db.exec(QStringLiteral("UPDATE %1 SET 数量 = :q, 金额 = :a WHERE ID = :id").arg(l),
                        {{QStringLiteral("q"), quantity},
                         {QStringLiteral("a"), LineAmount(quantity, line.value(QStringLiteral("单价")),
                                                          line.value(QStringLiteral("折扣")))},
                         {QStringLiteral("id"), line.value(QStringLiteral("ID"))}});
            } else {
                ChosenColumns values;
                // The goods window's mapping, with the quantity and its amount.
                values.append({kind.number, w.number});
                values.append({kind.code, goods.value(QStringLiteral("商品编号"))});
                values.append({QStringLiteral("产品名称"), goods.value(QStringLiteral("名称"))});
                values.append({QStringLiteral("规格"), goods.value(QStringLiteral("规格型号"))});
                values.append({QStringLiteral("单位"), goods.value(QStringLiteral("单位"))});
                values.append({QStringLiteral("单价"), goods.value(QStringLiteral("进价"))});
                values.append({QStringLiteral("数量"), q});
                // A new line takes the catalogue's 进价 as its price, with no discount.
                values.append(
                    {QStringLiteral("金额"), LineAmount(q, goods.value(QStringLiteral("进价")), QVariant())});
                InsertChosenColumns(db, kind.lines, values, QStringLiteral("ID"));
            }
            // writeDocument summed the total before this line changed, so the header's 订单金额 is
            // written again here.
            const QVariant total = storedTotal(db, kind, w.number);
            db.exec(QStringLiteral("UPDATE %1 SET 订单金额 = :t WHERE %2 = :no")
                        .arg(SqlDialect::quoteIdentifier(kind.header), n),
                    {{QStringLiteral("t"), total}, {QStringLiteral("no"), w.number}});
        });
    } catch (const Refusal& r) {
        return Outcome::refused(r.message());
    } catch (const DbError& e) {
        return Outcome::refused(e.withDiskTrouble(kSaveFailed));
    }
    adopt(header, w);
    header.values.insert(QStringLiteral("订单金额"), storedTotal(db, kind, w.number));
    lines.showDocument(w.number);
    return Outcome::ok();
}

} // namespace purchasing
