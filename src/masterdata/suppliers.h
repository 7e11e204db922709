#pragma once

#include <QString>

#include "data/db.h"
#include "data/pending_rows_model.h"
#include "masterdata/tick_set_model.h"

// Suppliers (gys): a flat list kept in the supplier window, and the supplier chooser that gives
// one goods item a price row (gysdj) for many suppliers at once. Codes and names may repeat or
// be empty.

// The supplier window's list: every column of gys for the suppliers a search finds, by code.
// The text, as typed, is looked for in 编号, 名称, 地址, 电话, 手机, QQ, MSN and EMAIL; an empty
// text lists every supplier.
Statement SupplierListStatement(const SqlDialect& dialect, const QString& text);
// Its WHERE and ORDER BY (what follows "SELECT … FROM gys ").
Statement SupplierListFilter(const SqlDialect& dialect, const QString& text);

// The supplier window's list, written back in one batch. Every row written gets its 拼音 from
// its 名称 (PinyinCode); a row without a name has none. A deleted row stays in sight until the
// batch is written. Text longer than its column is refused as it is typed.
class SupplierListModel : public PendingRowsModel {
    Q_OBJECT
public:
    explicit SupplierListModel(Db& db, QObject* parent = nullptr);

    // Reissues the list for this search text (pending changes are dropped); false when the
    // database refused it (errorText() says why).
    bool search(const QString& text);
    QString searchText() const { return m_search; }
    // Marks a row to leave the table with the next write; a new row leaves the list at once.
    void markDeleted(int row);
    bool isMarkedDeleted(int row) const { return isDeleted(row); }

protected:
    void cellEdited(int row, const QString& field, const QVariant& stored) override;

private:
    void withPinyin(int row);

    QString m_search;
};

// The supplier chooser's list: 选择, 编号 and 名称 (with the key rid) of the suppliers whose code
// or name holds the trimmed text, by code; an empty text lists every supplier.
Statement SupplierChooserFilter(const SqlDialect& dialect, const QString& text);
// The keys (rid) of the suppliers that list shows for this text: "全选" ticks them.
QList<QVariant> SupplierKeys(Db& db, const QString& text);

// The chooser's list with this workstation's ticks.
class SupplierChooserModel : public TickSetModel {
    Q_OBJECT
public:
    explicit SupplierChooserModel(Db& db, QObject* parent = nullptr);
    bool search(const QString& text);
};

// "确定&T": a price row (商品编号, 供应商编号, 供应商名称, no price) for each of these suppliers
// (by rid) that has none for the goods item yet (same code and name), in one transaction, by
// supplier code. Returns the number of rows added. Throws DbError (nothing added then).
int AddSupplierPrices(Db& db, const QString& goodsCode, const QList<qint64>& supplierKeys);

// A list of keys as bound values ":k0, :k1, …" for an IN clause, with its parameters.
Statement KeyList(const QList<qint64>& keys, const QString& prefix = QStringLiteral("k"));
