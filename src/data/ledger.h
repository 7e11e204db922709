#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>

class Transaction;

// Every change of a shared figure — a customer's debt (cust.上欠金额), the stock of a product
// (cp.库存) or of a raw material (sp.库存) — leaves one entry in trfp_ledger, written in the
// transaction that changes the figure. A figure therefore always equals the sum of its entries
// (an empty figure counts as 0), which the consistency check verifies: a figure that changed
// without its entry was changed behind the program's back or half-written.
//
// Entries are keyed by the row's name: 客户名称 for customers, 商品编号 for goods and materials.
// A renamed row carries its figure to the new key (one entry out of the old, one into the new).
namespace ledger {

enum class Figure { Debt, GoodsStock, MaterialStock };

QString tableOf(Figure f);  // cust, cp, sp (also the value of 表 in the ledger)
QString columnOf(Figure f); // 上欠金额 or 库存
QString keyOf(Figure f);    // 客户名称 or 商品编号
// The figure a table keeps, when it keeps one.
std::optional<Figure> figureOfTable(const QString& table);

// The sources named in the entries.
namespace source {
inline const QString opening = QStringLiteral("期初");
inline const QString typed = QStringLiteral("录入");
inline const QString note = QStringLiteral("送货单");
inline const QString noteState = QStringLiteral("送货单状态");
inline const QString bom = QStringLiteral("配方用料");
inline const QString returns = QStringLiteral("退货");
inline const QString purchase = QStringLiteral("进货");
inline const QString material = QStringLiteral("原料入库");
inline const QString import = QStringLiteral("导入");
inline const QString editor = QStringLiteral("记录修改");
inline const QString initialisation = QStringLiteral("初始化");
} // namespace source

// Writes the entry of a change by delta of the rows with this key (nothing when delta is 0).
// rows is how many rows the change touched: a key shared by two rows moved both.
void record(Transaction& tx, Figure f, const QVariant& key, double delta, const QString& source,
            const QString& number = {}, int rows = 1);

// Moves the figure of the rows with this key by delta and writes its entry; returns the rows
// moved (0 when there is no such row, and then no entry is written).
int move(Transaction& tx, Figure f, const QVariant& key, double delta, const QString& source,
         const QString& number = {});

// Removes every entry of one figure: its table has just been emptied.
void forget(Transaction& tx, Figure f);

// For writers that set figures to typed or read values (windows, imports, the record editor,
// renames, deletions): the figures of one table (or one key) before the write; record() reads
// them again and writes an entry for each key whose total changed by more than the entries the
// write made itself, so a writer may call another that keeps the ledger.
class Snapshot {
public:
    Snapshot(Transaction& tx, Figure f, std::optional<QVariant> onlyKey = std::nullopt);
    void record(Transaction& tx, const QString& source, const QString& number = {});

private:
    QHash<QString, double> read(Transaction& tx, bool lock = false);
    Figure m_figure;
    std::optional<QVariant> m_only;
    qint64 m_lastEntry = 0; // the newest entry when the figures were read
    QHash<QString, double> m_before;
    QHash<QString, QVariant> m_keys;
};

} // namespace ledger
