#pragma once

#include <QList>
#include <QString>
#include <QVariant>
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
// title), then by 编号. The statement holds that part only, for the list model's setQuery.
// onlyKeys, when not empty, keeps just the rows with those keys (编号).
Statement GoodsListQuery(const SqlDialect& dialect, const QString& searchText,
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

// --- chooser modes: the openers' modes; the consumer that registered a sink for a mode writes the
// chosen goods into its own record

namespace ChooserMode {
inline const QString workingList = QStringLiteral("xz"); // raw materials -> the delivery working list
inline const QString returns = QStringLiteral("thxz");   // raw materials -> a line of a return
inline const QString purchase =
    QStringLiteral("jhxz"); // products -> a purchase line; raw materials -> a receipt line
inline const QString bom = QStringLiteral("pfxz"); // products -> a BOM header; raw materials -> its line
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

// What a consumer writes for a chosen goods row: target column and value, in the order they are
// assigned.
using ChosenColumns = QList<std::pair<QString, QVariant>>;

// 散数单价 of a goods row: 售价 ÷ 单位数量 in whole cents (halves to even); none when 单位数量
// is null or 0.
std::optional<double> LooseUnitPrice(const QVariant& price, const QVariant& unitQuantity);
