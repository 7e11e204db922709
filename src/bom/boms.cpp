/*
 * Models and write steps behind the BOM window. BomHeadersModel lists the pfm headers that
 * BomHeaderFilter finds, and BomLinesModel lists the pfd lines of one header. Both keep edits
 * pending until WriteBomList writes a whole list in one transaction. SaveBom, StoredHeaderId and
 * AddProductsToBom build on WriteBomList and BomOfProduct, so that a line refers to a header that
 * is stored.
 */
#include "bom/boms.h"

#include "data/numeric.h"
#include "masterdata/goods_choice.h"

namespace {

const QString kQuantity = QStringLiteral("数量");

} // namespace

Statement BomHeaderFilter(const SqlDialect& d, const QString& text) {
    if (text.isEmpty())
        return {QStringLiteral("ORDER BY idn"), {}};
    // The dialect is picked for this search text, and the one contains-pattern is bound three
    // times, once for each named parameter bm, mc and xh.
    const SqlDialect like = d.forPatternsOf(text);
    const QString pattern = SqlDialect::containsPattern(text);
    return {
        QStringLiteral("WHERE ") + like.likeNoCase(QStringLiteral("编号"), QStringLiteral("bm")) +
            QStringLiteral(" OR ") + like.likeNoCase(QStringLiteral("名称"), QStringLiteral("mc")) +
            QStringLiteral(" OR ") + like.likeNoCase(QStringLiteral("型号"), QStringLiteral("xh")) +
            QStringLiteral(" ORDER BY idn"),
        {{QStringLiteral("bm"), pattern}, {QStringLiteral("mc"), pattern}, {QStringLiteral("xh"), pattern}}};
}

BomHeadersModel::BomHeadersModel(Db& db, QObject* parent) : PendingRowsModel(db, parent) {
    setTable(QStringLiteral("pfm"), QStringLiteral("idn"), {},
             {QStringLiteral("idn"), QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("型号")});
    setReadWhole(true);
}

bool BomHeadersModel::search(const QString& text) {
    return showFilter(BomHeaderFilter(db().dialect(), text));
}

int BomHeadersModel::rowOfId(qint64 idn) {
    return idn == 0 ? -1 : rowOfKey(idn);
}

void BomHeadersModel::deleteStored(Transaction& tx, const QVariant& key) {
    // The lines go in the transaction the header delete runs in, before the base class deletes the
    // header row itself.
    tx.db().exec(QStringLiteral("DELETE FROM pfd WHERE idn = :idn"), {{QStringLiteral("idn"), key}});
    PendingRowsModel::deleteStored(tx, key);
}

BomLinesModel::BomLinesModel(Db& db, QObject* parent) : PendingRowsModel(db, parent) {
    setTable(QStringLiteral("pfd"), QStringLiteral("编号"), {},
             {QStringLiteral("编号"), QStringLiteral("idn"), QStringLiteral("原料编号"),
              QStringLiteral("原料名称"), kQuantity});
    setReadWhole(true);
    clearRows();
}

void BomLinesModel::showLinesOf(const QVariant& headerId) {
    m_headerId = headerId;
    if (headerId.isNull() || !headerId.isValid()) {
        clearRows();
        return;
    }
    setQuery(QStringLiteral("WHERE idn = :idn ORDER BY 编号"), {{QStringLiteral("idn"), headerId}});
}

bool BomLinesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only a non-blank string typed into 数量 is checked. Blank text and non-string values go
    // straight to the base class, and text that parseNumber rejects emits notANumber and returns
    // false without reaching it.
    if (role == Qt::EditRole && index.isValid() && index.column() == fieldIndex(kQuantity) &&
        value.typeId() == QMetaType::QString && !value.toString().trimmed().isEmpty()) {
        bool ok = false;
        parseNumber(value.toString(), &ok);
        if (!ok) {
            Q_EMIT notANumber(kQuantity);
            return false;
        }
    }
    return PendingRowsModel::setData(index, value, role);
}

void BomLinesModel::primeRow(int row) {
    // A new line gets the shown header's idn at once, so it belongs to that header even before a
    // material is chosen.
    if (!m_headerId.isNull() && m_headerId.isValid())
        put(row, QStringLiteral("idn"), m_headerId);
}

QString WriteBomList(Db& db, PendingRowsModel& list) {
    if (!list.isDirty())
        return {};
    // No statement of the list stays open (and holds the data file) while the write waits its turn.
    list.releaseQuery();
    try {
        db.transaction([&](Transaction& tx) { list.write(tx); });
    } catch (const DbError& e) {
        return e.message();
    }
    // The written rows are marked as stored only after a commit. On DbError the function has
    // already returned, so every change stays pending.
    list.keepWritten();
    return {};
}

BomSaveResult SaveBom(Db& db, BomLinesModel& lines, BomHeadersModel& headers) {
    BomSaveResult r;
    // Lines go first, and a failure there does not stop the header write; each result is reported
    // separately.
    r.linesError = WriteBomList(db, lines);
    r.headersError = WriteBomList(db, headers);
    return r;
}

QVariant StoredHeaderId(Db& db, BomHeadersModel& headers, int row, QString* error) {
    if (row < 0 || row >= headers.rowCount() || headers.isDeleted(row))
        return {};
    // An unstored header has no idn yet, so the whole header list is written to give it one; a
    // stored row returns its key straight away.
    if (headers.isNew(row)) {
        const QString e = WriteBomList(db, headers);
        if (!e.isEmpty()) {
            if (error)
                *error = e;
            return {};
        }
    }
    return headers.key(row);
}

qint64 BomOfProduct(Db& db, const QString& productCode) {
    return db
        .scalar(QStringLiteral("SELECT MIN(idn) FROM pfm WHERE 编号 = :bm"),
                {{QStringLiteral("bm"), productCode}})
        .toLongLong();
}

qint64 AddProductsToBom(Db& db, const QList<Row>& products) {
    qint64 first = 0;
    db.transaction([&] {
        first = 0;
        // Another workstation may be adding the same product now: on the server one at a time
        // looks for the product's header and writes it.
        const QString lock = db.dialect().lockForNumbering(QStringLiteral("pfm"));
        if (!lock.isEmpty())
            db.exec(lock);
        for (const Row& goods : products) {
            const QString code = goods.text(QStringLiteral("商品编号"));
            qint64 idn = BomOfProduct(db, code);
            // Only a product without a header gets one. Because the lookup runs inside the same
            // transaction, a product listed twice finds its first insert and gets no second
            // header.
            if (idn == 0) {
                const ChosenColumns values{{QStringLiteral("编号"), goods.value(QStringLiteral("商品编号"))},
                                           {QStringLiteral("名称"), goods.value(QStringLiteral("名称"))},
                                           {QStringLiteral("型号"), goods.value(QStringLiteral("规格型号"))}};
                idn = InsertChosenColumns(db, QStringLiteral("pfm"), values, QStringLiteral("idn"))
                          .toLongLong();
            }
            // first holds the first product's idn, whether that header is old or new. For example,
            // A (header 7 exists) followed by B (new header 12) returns 7.
            if (first == 0)
                first = idn;
        }
    });
    return first;
}
