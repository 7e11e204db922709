#pragma once

#include <QString>
#include <QVariant>
#include <QList>
#include <utility>

#include <optional>

#include "data/db.h"

class GoodsListModel;

// The two catalogues of goods: products (cp) and raw materials (sp). Both have the same layout;
// the product window also shows a product's customer and supplier prices.
enum class GoodsKind { Products, Materials };

QString goodsTable(GoodsKind kind); // "cp" or "sp"

// --- the window's list

// The WHERE / ORDER BY part of the window's list: every row, or, for a search text, the rows
// whose code, name, category, model, unit, pinyin code or shape code contain it (as typed, not
// trimmed; letter case ignored). Ordered by orderField (商品编号 unless the user sorted by a
// title), then by 编号.
struct GoodsListStatement {
    QString tail;
    Params params;
};
// onlyKeys, when not empty, keeps just the rows with those keys (编号).
GoodsListStatement GoodsListQuery(const SqlDialect& dialect, const QString& searchText,
                                  const QString& orderField = QStringLiteral("商品编号"),
                                  Qt::SortOrder order = Qt::AscendingOrder, const QList<qint64>& onlyKeys = {});

// Columns the list leaves out and reads for the current row only.
inline const QString kGoodsPicture = QStringLiteral("商品图标");

// Before a row of a catalogue list is stored: 拼音码 = PinyinCode(名称) when 名称 is not null.
void ApplyGoodsPinyin(GoodsListModel& list, int row);

// The stored picture of a goods row (by 编号); empty when there is none.
QByteArray GoodsPicture(Db& db, GoodsKind kind, const QVariant& number);

// "&Q全部删除": empties the window's own table at once. Price rows stay.
void DeleteAllGoods(Db& db, GoodsKind kind);

// "全部删除&L" of the customer-price grid: every customer price of one goods code.
void DeleteCustomerPrices(Db& db, const QString& goodsCode);

// --- chooser modes: what a double click writes into the caller's current record

namespace ChooserMode {
inline const QString workingList = QStringLiteral("xz"); // raw materials -> delivery working list
inline const QString returns = QStringLiteral("thxz");   // raw materials -> return line (thd)
inline const QString purchase = QStringLiteral("jhxz");  // products -> cid line; raw materials -> cgind line
inline const QString bom = QStringLiteral("pfxz");       // products -> BOM header pfm; raw materials -> pfd line
} // namespace ChooserMode

// Where the chosen goods item goes; the opener fills what its mode needs.
struct ChooserTarget {
    // "xz": the delivery entry's customer. workingRow >= 0 overwrites that row of the entry
    // page's working list; -1 adds a line.
    QString customerName;
    qint64 psid = 0;
    int workingRow = -1;
    // "thxz": the return's 单据编号; "jhxz": the purchase's 单据编号 or the receipt's 订单号.
    QString documentNumber;
    // "pfxz": the current BOM header's idn (products: 0 adds a header; materials: required).
    qint64 bomId = 0;
};

// The table a mode writes into ("cust_sp", "thd", "cid", "cgind", "pfm", "pfd"); empty when
// the mode writes nothing (management, or a mode the catalogue does not serve).
QString ChooserTable(GoodsKind kind, const QString& mode);

// The values a mode assigns, target column and value, in the order they are assigned, from the
// chosen goods row. "xz" includes 散数单价 and 单位数量 only when 单位数量 is neither null nor 0,
// and assigns 含税单价 last. Empty when the mode writes nothing.
using ChosenColumns = QList<std::pair<QString, QVariant>>;
ChosenColumns ChosenValues(GoodsKind kind, const QString& mode, const Row& goods, const ChooserTarget& target);

// 散数单价 of a goods row: 售价 ÷ 单位数量 in whole cents (halves to even); none when 单位数量
// is null or 0.
std::optional<double> LooseUnitPrice(const QVariant& price, const QVariant& unitQuantity);

// Whether the customer's working list already holds the goods code.
bool IsInWorkingList(Db& db, const QString& goodsCode, const QString& customerName);

// Writes the chosen goods item as a new record of the mode's table (for "pfxz" on products with
// a bomId: fills that header instead). Returns the key of the written row (id, ID, idn, 编号).
// Throws DbError. Returns an invalid QVariant, writing nothing, for a mode that writes nothing
// and for a target that lacks what the mode needs (no customer for "xz", no BOM header for a
// material line).
QVariant WriteChosenGoods(Db& db, GoodsKind kind, const QString& mode, const Row& goods, const ChooserTarget& target);
