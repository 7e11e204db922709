#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "data/db.h"

class ProductFinder;
class WorkingListModel;

// Goods reach the working list of the delivery entry by code in the quick-entry box, from the
// lookup list under that box, from the product chooser window and from the raw-material window.
// All of them offer the customer's remembered price (khdj) where there is one. The customer is
// the one whose list the WorkingListModel shows.

// Which operation asks for chooser rows. Each takes its own goods columns from the catalogue;
// the other goods columns of its rows stay empty.
enum class ChooserCaller { Window, LookupList, QuickEntry };

// The goods columns a caller takes from cp (单位数量 always among them).
QStringList chooserColumns(ChooserCaller caller);

// The chooser rows of a customer, computed by one query instead of a copy of the catalogue: one
// row per product of cp with the columns of the table xzcp plus 编号 (the product's key in cp);
// the caller's goods columns are filled, 选择 is false, and where khdj remembers a price of this
// customer for the code, 售价 is that price (the last remembered row of a code wins) and
// 客户名称 the customer, else 售价 is the catalogue's and 客户名称 empty. condition is written
// over the columns of cp ("cp.商品编号 = :bh"), its values bound from params (not named kmc).
QList<Row> chooserRows(Db& db, ChooserCaller caller, const QString& customer, const QString& condition = {},
                       const Params& params = {}, int limit = -1);

// Rebuilds the chooser table of this workstation for the chooser window: a temporary table
// xzcp, which stands in for the shared one on this connection, filled with the window's rows in
// one statement. Its key column 编号 is the product's key in cp. Every tick is cleared.
void BuildChooserTable(Db& db, const QString& customer);

// The chooser table's rows the window lists for a search text (trimmed by the caller): every
// row when it is empty, else those whose 商品编号, 名称, 规格型号, 客户名称 or 备注 contain it; in
// goods-code order.
Statement chooserList(Db& db, const QString& search);
// The same rows as what follows "SELECT * FROM xzcp ": its WHERE and ORDER BY.
Statement chooserFilter(Db& db, const QString& search);

// The title click of the tick column: clears every tick, or ticks every row whose 商品编号 or
// 名称 contain the search text (every row when it is empty).
void SetAllTicks(Db& db, bool tick, const QString& search);

// The lines a goods row gives the working list.
QStringList pickedColumns();     // 商品编号, 名称, 规格型号, 单位, 售价, 类别, 产地
QStringList lookupOnlyColumns(); // 商品编号, 名称, 规格型号

struct LineChange {
    int row = -1;       // the working-list row added or incremented
    bool added = false; // a new line (else 1 was added to the quantity of an existing one)
};

// Adds the goods with this code to the working list. When the customer's list holds a line of
// the code (codes compared trimmed), 1 is added to the quantity of the first such line, which is
// recomputed like a typed quantity (amount formula in force, rounded). Otherwise a line of
// quantity 1 is appended with the named columns of source; when source has a 单位数量 other than
// 0, 散数单价 = 售价 / 单位数量 to the cent and 单位数量 is copied too. The list is written back;
// throws DbError when that fails (the change stays pending in the list).
LineChange AddOrIncrement(WorkingListModel& list, const QString& code, const QSqlRecord& source,
                          const QStringList& columns);

enum class QuickEntryOutcome {
    OneMatch,      // the product's line was added or incremented
    NoMatch,       // the text became a goods code of its own
    SeveralMatches // nothing added: the raw-material window is to choose
};

struct QuickEntryResult {
    QuickEntryOutcome outcome = QuickEntryOutcome::NoMatch;
    LineChange line;
    QList<qint64> matches; // SeveralMatches: the key (cp.编号) of every product matched, in goods-code order
};

// Enter in the quick-entry box: the products whose 商品编号, 名称, 拼音码 or 五笔码 contain text.
// finder (may be null) spares the scan of the catalogue. Throws DbError.
QuickEntryResult QuickEntry(Db& db, WorkingListModel& list, const QString& text,
                            ProductFinder* finder = nullptr);

// The choice for a typed text that matched several products: a chooser listing exactly those
// products (their keys in cp) returns the chosen goods row, or nothing when it was closed without
// a choice. A goods item the list already holds is added only after the duplicate question.
using SeveralMatchesHandler =
    std::function<std::optional<QSqlRecord>(const QString& typedText, const QList<qint64>& productKeys)>;

// That choice becomes a new line of quantity 1: 商品编号, 名称, 类别, 规格型号, 单位, 售价, 产地 and
// 含税单价 of the chosen row, 散数单价 from 售价 / 单位数量 as above. Written back; throws DbError.
LineChange AddChosenMaterial(WorkingListModel& list, const QSqlRecord& chosen);

// A product row of cp with 售价 replaced by the price the customer was last given, where one is
// remembered.
QSqlRecord AtCustomerPrice(Db& db, QSqlRecord goods, const QString& customer);

// The lookup list under the quick-entry box: raw materials (sp) whose code, name, 规格型号
// or pinyin code contain the text, with 商品编号, 名称, 规格型号.
Statement lookupList(Db& db, const QString& text);

// A row of the lookup list (商品编号, 名称, 规格型号) was picked: the product with all three
// values, at the customer's price, or else the raw material's three values alone.
LineChange PickFromList(Db& db, WorkingListModel& list, const QSqlRecord& lookupRow);

// "确定&T" of the chooser in mode "shd": every ticked row of the chooser table becomes a line of
// the customer (without quantity) in goods-code order. Pending changes of the list are written
// first and the list is shown again afterwards; the ticks are cleared. The number of lines
// added; throws DbError (nothing added then).
int AddTickedToWorkingList(Db& db, WorkingListModel& list);

// Goods rows of the chooser table become lines of the list's customer (without quantity), in
// their order: 商品编号, 名称, 类别, 规格型号, 单位, 售价 and 备注. Pending changes of the list are
// written first and the list is shown again afterwards. The number of lines added; throws
// DbError (nothing added then).
int AddGoodsToWorkingList(Db& db, WorkingListModel& list, const QList<Row>& goods);

// The rows ticked in the chooser table, in goods-code order.
QList<Row> TickedGoods(Db& db);

// The rows ticked in the chooser table, in goods-code order; then clears every tick.
QList<Row> TakeTickedGoods(Db& db);

// Asked before a goods item already on a list is added to it again (Yes adds it, No nothing).
inline const QString kDuplicateGoodsQuestion = QStringLiteral("送货清单已存在此商品,是否确定输入重复商品?");

// Whether the customer's working list holds a line of exactly this code.
bool InWorkingList(const WorkingListModel& list, const QString& code);

// A double click in the chooser in mode "shd": the chosen row overwrites PsID, 商品编号, 名称,
// 类别, 规格型号, 单位, 售价 and 产地 of a line of the list (a new line when row is -1). The line is
// written back with the list's next write-back. Returns the line's row.
int WriteChosenIntoLine(WorkingListModel& list, int row, const QSqlRecord& chosen);
