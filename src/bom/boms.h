#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include "data/db.h"
#include "data/pending_rows_model.h"

// Bills of materials: a header (pfm) per finished product, by its product number 编号, and its
// material lines (pfd: 原料编号, 原料名称 and 数量, the quantity per unit of the product). The
// window edits both lists in memory and writes them with the operations below.

// The product list for a search text: every header, or those whose 编号, 名称 or 型号 contain
// the text; by idn.
Statement BomHeaderFilter(const SqlDialect& dialect, const QString& text);

// The product list (pfm). Deleting a stored header deletes its material lines in the same
// transaction: lines without a header would only wait to be taken up by a header written later
// under the same idn.
class BomHeadersModel : public PendingRowsModel {
    Q_OBJECT
public:
    explicit BomHeadersModel(Db& db, QObject* parent = nullptr);
    // Shows the headers the text finds; false (the list empty) when the database refused it.
    bool search(const QString& text);
    // The row of the header with this idn among the rows shown, -1 if none.
    int rowOfId(qint64 idn);

protected:
    void deleteStored(Transaction& tx, const QVariant& key) override;
};

// The material lines (pfd) of one header, by 编号. A new line belongs to that header.
class BomLinesModel : public PendingRowsModel {
    Q_OBJECT
public:
    explicit BomLinesModel(Db& db, QObject* parent = nullptr);
    // Shows the lines of this header; none for a header not written yet (null). Throws DbError.
    void showLinesOf(const QVariant& headerId);
    QVariant headerId() const { return m_headerId; }

    // A 数量 typed that is not a number is refused, and notANumber names the column.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void notANumber(const QString& column);

protected:
    void primeRow(int row) override;

private:
    QVariant m_headerId;
};

// Writes every pending change of the list in one transaction; the rows stay as shown (new ones
// take their keys). Empty on success, else the engine's text (every change stays pending).
QString WriteBomList(Db& db, PendingRowsModel& list);

// "保存&F": the material lines in one transaction, then the product changes in another.
struct BomSaveResult {
    QString linesError;   // empty: the lines were written
    QString headersError; // empty: the product changes were written
};
BomSaveResult SaveBom(Db& db, BomLinesModel& lines, BomHeadersModel& headers);

// Makes sure the header in this row of the list is stored (a material line needs its idn):
// a new row is written first, with every other pending product change. Returns its idn, or a
// null value with the engine's text in *error.
QVariant StoredHeaderId(Db& db, BomHeadersModel& headers, int row, QString* error);

// The idn of the first header of this product number (0 when it has none).
qint64 BomOfProduct(Db& db, const QString& productCode);

// Products ticked in the product chooser (goods rows of cp: 商品编号, 名称, 规格型号), in one
// transaction: each product without a BOM gets a header; a product that has one keeps it and
// gets no second (two headers would consume its materials twice). Returns the idn of the
// header of the first product (new or existing); 0 for no products. Throws DbError.
qint64 AddProductsToBom(Db& db, const QList<Row>& products);
