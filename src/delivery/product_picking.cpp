/*
 * Builds the goods rows of a customer, where 售价 comes from the customer's newest khdj row for the
 * code if there is one, and puts chosen goods onto a WorkingListModel. chooserSelect writes that
 * one query; chooserRows adds a condition, the customer and a limit. BuildChooserTable copies the
 * rows into a temporary xzcp, which the chooser window filters, ticks and reads back. Single goods
 * reach the list through AddOrIncrement or appendLine, which write the list back at once. Ticked
 * goods are inserted into cust_sp in one transaction, and the list is then reloaded.
 */
#include "delivery/product_picking.h"

#include <QSqlError>
#include <QSqlField>

#include "data/numeric.h"
#include "data/schema.h"
#include "delivery/product_finder.h"
#include "delivery/working_list_model.h"

namespace {

QString s(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// type is "dbl", "memo", or t followed by a text length; columnType turns it into the dialect's
// column type.
struct XzcpColumn {
    const char* name;
    const char* type; // tN text of N, dbl, memo
};

// The columns of xzcp other than 选择, in table order.
const XzcpColumn kXzcpColumns[] = {
    {"商品编号", "t50"}, {"名称", "t100"},   {"规格型号", "t50"}, {"颜色", "t50"}, {"单位", "t50"},
    {"产地", "t50"},     {"类别", "t50"},    {"类别2", "t50"},    {"货号", "t50"}, {"其它1", "t50"},
    {"其它2", "t50"},    {"拼音码", "t100"}, {"五笔码", "t100"},  {"售价", "dbl"}, {"客户名称", "t250"},
    {"单位数量", "dbl"}, {"其它3", "dbl"},   {"长", "dbl"},       {"宽", "dbl"},   {"高", "dbl"},
    {"面积", "dbl"},     {"备注", "memo"},
};

QString columnType(const SqlDialect& d, const QString& type) {
    if (type == QLatin1String("dbl"))
        return d.doubleType();
    if (type == QLatin1String("memo"))
        return d.memo();
    // Any other code is taken as a length after its first character, e.g. "t100" gives
    // d.text(100).
    return d.text(type.mid(1).toInt());
}

// The SELECT of the chooser rows; binds :kmc, the customer.
QString chooserSelect(const SqlDialect& d, ChooserCaller caller) {
    const QStringList copied = chooserColumns(caller);
    const QString rid = d.rowId();
    // The join takes at most one khdj row per product. The subquery orders this customer's rows of
    // the product's code by row id, newest first, and keeps one, so several remembered prices
    // never multiply a product's rows.
    QStringList out{QStringLiteral("cp.编号 AS 编号"), d.falseLiteral() + QStringLiteral(" AS 选择")};
    for (const XzcpColumn& c : kXzcpColumns) {
        const QString name = s(c.name);
        // 售价 and 客户名称 come from the joined khdj row for every caller, so listing them among a
        // caller's columns changes nothing. A null row id of k means nothing joined, and cp's
        // price is kept.
        if (name == QStringLiteral("售价"))
            out << QStringLiteral("CASE WHEN k.%1 IS NULL THEN cp.售价 ELSE k.客户价格 END AS 售价").arg(rid);
        else if (name == QStringLiteral("客户名称"))
            out << QStringLiteral("k.客户名称 AS 客户名称");
        else if (copied.contains(name))
            out << QStringLiteral("cp.%1 AS %1").arg(SqlDialect::quoteIdentifier(name));
        else // typed: the server takes an untyped null in a select for text
            out << QStringLiteral("CAST(NULL AS %1) AS %2")
                       .arg(columnType(d, s(c.type)), SqlDialect::quoteIdentifier(name));
    }
    // The last remembered row of a code wins, as when the rows were applied one after another.
    return QStringLiteral("SELECT ") + out.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM cp LEFT JOIN khdj k ON k.%1 = (SELECT k2.%1 FROM khdj k2"
                          " WHERE k2.客户名称 = :kmc AND k2.商品编号 = cp.商品编号 ORDER BY k2.%1 DESC%2)")
               .arg(rid, d.limit(1));
}

void writeBackOrThrow(WorkingListModel& list) {
    // An empty message means the write-back succeeded.
    const QString error = list.writeBack();
    if (!error.isEmpty())
        throw DbError(error);
}

void setField(WorkingListModel& list, int row, const QString& field, const QVariant& value) {
    const int column = list.fieldColumn(field);
    // Fields the list has no column for are skipped silently, so callers may pass column lists
    // wider than the list.
    if (column >= 0)
        list.setData(list.index(row, column), value);
}

QVariant lineValue(const WorkingListModel& list, int row, const QString& field) {
    return list.data(list.index(row, list.fieldColumn(field)));
}

// Finds a line again by its id, so the row can be located after a write-back; -1 when no line has
// it.
int rowOfId(const WorkingListModel& list, const QVariant& id) {
    for (int r = 0; r < list.rowCount(); ++r) {
        if (lineValue(list, r, QStringLiteral("id")) == id)
            return r;
    }
    return -1;
}

// The first line of the list whose trimmed code is the trimmed code.
int firstLineOf(const WorkingListModel& list, const QString& code) {
    // Both sides are trimmed, so " A01" and "A01 " name the same line; a null code reads as empty
    // text.
    const QString wanted = code.trimmed();
    for (int r = 0; r < list.rowCount(); ++r) {
        if (lineValue(list, r, QStringLiteral("商品编号")).toString().trimmed() == wanted)
            return r;
    }
    return -1;
}

bool hasValue(const QSqlRecord& r, const QString& field) {
    return r.indexOf(field) >= 0 && !r.isNull(field);
}

// Appends a line of quantity 1 with the named columns of source and writes the list back.
LineChange appendLine(WorkingListModel& list, const QSqlRecord& source, const QStringList& columns) {
    const int row = list.appendRow();
    for (const QString& c : columns) {
        // Columns the source lacks or holds as null are left unset on the new line.
        if (hasValue(source, c))
            setField(list, row, c, source.value(c));
    }
    const QString perUnit = QStringLiteral("单位数量");
    // Example: 售价 10 and 单位数量 3 give 散数单价 3.33; without 售价 it is 0. No division happens for a 单位数量
    // of 0 or none. 单位数量 is copied here even when columns does not name it.
    if (hasValue(source, perUnit) && source.value(perUnit).toDouble() != 0.0) {
        const double pieces = source.value(perUnit).toDouble();
        const double price =
            hasValue(source, QStringLiteral("售价")) ? source.value(QStringLiteral("售价")).toDouble() : 0.0;
        setField(list, row, perUnit, pieces);
        setField(list, row, QStringLiteral("散数单价"), RoundTo(static_cast<long double>(price) / pieces, 2));
    }
    setField(list, row, QStringLiteral("数量"), 1.0);
    writeBackOrThrow(list);
    // The new line is taken to be the last row of the list after the write-back.
    return {list.rowCount() - 1, true};
}

} // namespace

QStringList chooserColumns(ChooserCaller caller) {
    // Window takes 13 columns and LookupList the same ones without 颜色. QuickEntry takes 9,
    // including 拼音码 and 五笔码.
    switch (caller) {
    case ChooserCaller::Window:
        return {s("商品编号"), s("名称"),  s("规格型号"), s("单位"), s("售价"), s("备注"),    s("类别"),
                s("产地"),     s("其它1"), s("其它2"),    s("货号"), s("颜色"), s("单位数量")};
    case ChooserCaller::LookupList:
        return {s("商品编号"), s("货号"), s("名称"), s("规格型号"), s("单位"),  s("售价"),
                s("备注"),     s("类别"), s("产地"), s("其它1"),    s("其它2"), s("单位数量")};
    case ChooserCaller::QuickEntry:
        return {s("商品编号"), s("名称"),   s("规格型号"), s("单位"),    s("售价"),
                s("拼音码"),   s("五笔码"), s("备注"),     s("单位数量")};
    }
    // Reached only for a value outside the enum; no goods column is then copied.
    return {};
}

QList<Row> chooserRows(Db& db, ChooserCaller caller, const QString& customer, const QString& condition,
                       const Params& params, int limit) {
    const SqlDialect d = db.dialect();
    QString sql = chooserSelect(d, caller);
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    if (limit >= 0)
        sql += d.limit(limit);
    Params p = params;
    // kmc is inserted last, so a caller's parameter of that name would be replaced.
    p.insert(QStringLiteral("kmc"), customer);
    return db.rows(sql, p);
}

void BuildChooserTable(Db& db, const QString& customer) {
    const SqlDialect d = db.dialect();
    QStringList defs{QStringLiteral("编号 ") + d.integer() + QStringLiteral(" PRIMARY KEY"),
                     QStringLiteral("选择 ") + d.yesNo() + QStringLiteral(" DEFAULT ") + d.falseLiteral()};
    QStringList names{QStringLiteral("编号"), QStringLiteral("选择")};
    for (const XzcpColumn& c : kXzcpColumns) {
        defs << SqlDialect::quoteIdentifier(s(c.name)) + QLatin1Char(' ') + columnType(d, s(c.type));
        names << SqlDialect::quoteIdentifier(s(c.name));
    }
    // A temporary table of the same name hides the shared xzcp from this connection only, so
    // two workstations picking at once no longer rebuild one table over each other.
    db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS xzcp (") + defs.join(QStringLiteral(", ")) +
            QLatin1Char(')'));
    // The insert names the columns on both sides, so the order of the subquery's columns does not
    // matter.
    const QString list = names.join(QStringLiteral(", "));
    // Emptying and refilling share one transaction. Every refilled row carries a false 选择, which
    // clears all ticks. The window's column set is used whoever builds the table.
    db.transaction([&] {
        db.exec(QStringLiteral("DELETE FROM xzcp"));
        db.exec(QStringLiteral("INSERT INTO xzcp (") + list + QStringLiteral(") SELECT ") + list +
                    QStringLiteral(" FROM (") + chooserSelect(d, ChooserCaller::Window) +
                    QStringLiteral(") c"),
                {{QStringLiteral("kmc"), customer}});
    });
}

Statement chooserFilter(Db& db, const QString& search) {
    Statement q;
    if (!search.isEmpty()) {
        const SqlDialect d = db.dialect();
        QStringList tests;
        // Each column has its own parameter name, all bound to the same contains-pattern.
        const char* const columns[][2] = {
            {"商品编号", "bh"}, {"名称", "mc"}, {"规格型号", "gg"}, {"客户名称", "kh"}, {"备注", "bz"}};
        for (const auto& c : columns) {
            tests << d.likeNoCase(s(c[0]), QString::fromLatin1(c[1]));
            q.params.insert(QString::fromLatin1(c[1]), SqlDialect::containsPattern(search));
        }
        q.sql += QStringLiteral("WHERE (") + tests.join(QStringLiteral(" OR ")) + QStringLiteral(") ");
    }
    // Goods without code come first, and 编号 orders equal codes, so the listing order is fixed.
    q.sql += QStringLiteral("ORDER BY 商品编号 NULLS FIRST, 编号");
    return q;
}

Statement chooserList(Db& db, const QString& search) {
    const Statement f = chooserFilter(db, search);
    return {QStringLiteral("SELECT * FROM xzcp ") + f.sql, f.params};
}

void SetAllTicks(Db& db, bool tick, const QString& search) {
    const SqlDialect d = db.dialect();
    QString sql = QStringLiteral("UPDATE xzcp SET 选择 = ") + (tick ? d.trueLiteral() : d.falseLiteral());
    Params p;
    // Only ticking is narrowed by the search; clearing resets every row even when a search text is
    // given.
    if (tick && !search.isEmpty()) {
        sql += QStringLiteral(" WHERE (") + d.likeNoCase(QStringLiteral("商品编号"), QStringLiteral("lc")) +
               QStringLiteral(" OR ") + d.likeNoCase(QStringLiteral("名称"), QStringLiteral("lc2")) +
               QLatin1Char(')');
        p.insert(QStringLiteral("lc"), SqlDialect::containsPattern(search));
        p.insert(QStringLiteral("lc2"), SqlDialect::containsPattern(search));
    }
    db.exec(sql, p);
}

QStringList pickedColumns() {
    return {s("商品编号"), s("名称"), s("规格型号"), s("单位"), s("售价"), s("类别"), s("产地")};
}

QStringList lookupOnlyColumns() {
    return {s("商品编号"), s("名称"), s("规格型号")};
}

LineChange AddOrIncrement(WorkingListModel& list, const QString& code, const QSqlRecord& source,
                          const QStringList& columns) {
    const int row = firstLineOf(list, code);
    if (row < 0)
        return appendLine(list, source, columns);
    // One line, the first of the code, recomputed like a quantity typed into the grid.
    const QVariant id = lineValue(list, row, QStringLiteral("id"));
    // The id is read before the write-back and the row is looked up by it afterwards. A null
    // quantity counts as 0, so it becomes 1.
    const QVariant quantity = lineValue(list, row, QStringLiteral("数量"));
    setField(list, row, QStringLiteral("数量"), (quantity.isNull() ? 0.0 : quantity.toDouble()) + 1.0);
    writeBackOrThrow(list);
    return {rowOfId(list, id), false};
}

namespace {

// The products a typed text names: its 商品编号, 名称, 拼音码 or 五笔码 contain it (:bh, :mc, :pym, :wbm).
QString quickEntryCondition(const SqlDialect& d) {
    return QLatin1Char('(') + d.likeNoCase(QStringLiteral("cp.商品编号"), QStringLiteral("bh")) +
           QStringLiteral(" OR ") + d.likeNoCase(QStringLiteral("cp.名称"), QStringLiteral("mc")) +
           QStringLiteral(" OR ") + d.likeNoCase(QStringLiteral("cp.拼音码"), QStringLiteral("pym")) +
           QStringLiteral(" OR ") + d.likeNoCase(QStringLiteral("cp.五笔码"), QStringLiteral("wbm")) +
           QLatin1Char(')');
}

} // namespace

QSqlRecord AtCustomerPrice(Db& db, QSqlRecord goods, const QString& customer) {
    // Without 编号 or 售价 there is nothing to look up or replace, so the record comes back unchanged.
    if (goods.indexOf(QStringLiteral("编号")) < 0 || goods.indexOf(QStringLiteral("售价")) < 0)
        return goods;
    const QList<Row> rows = chooserRows(db, ChooserCaller::Window, customer, QStringLiteral("cp.编号 = :id"),
                                        {{QStringLiteral("id"), goods.value(QStringLiteral("编号"))}}, 1);
    // A non-empty 客户名称 shows that a khdj row joined. With an empty customer name the joined 客户名称
    // is empty too, so the catalogue price stays.
    if (!rows.isEmpty() && !rows.first().text(QStringLiteral("客户名称")).isEmpty())
        goods.setValue(QStringLiteral("售价"), rows.first().value(QStringLiteral("售价")));
    return goods;
}

QuickEntryResult QuickEntry(Db& db, WorkingListModel& list, const QString& text, ProductFinder* finder) {
    const QString customer = list.customerName();
    QList<Row> rows;
    int matches = 0;
    // Two ids at most are enough to tell none, one and several apart.
    const std::optional<QList<qint64>> ids = finder ? finder->find(text, 2) : std::nullopt;
    if (ids) {
        matches = static_cast<int>(ids->size());
        if (matches == 1) {
            // Only the single match is read at the customer's price. matches is reset to the rows
            // read, so a product deleted since the index was read counts as no match.
            rows = chooserRows(db, ChooserCaller::QuickEntry, customer, QStringLiteral("cp.编号 = :id"),
                               {{QStringLiteral("id"), ids->first()}}, 1);
            matches = static_cast<int>(rows.size());
        }
    } else {
        // Without a finder, or when it declines, the same four-column like runs in the database,
        // also limited to 2.
        const QString condition = quickEntryCondition(db.dialect());
        const QString pattern = SqlDialect::containsPattern(text);
        rows = chooserRows(db, ChooserCaller::QuickEntry, customer, condition,
                           {{QStringLiteral("bh"), pattern},
                            {QStringLiteral("mc"), pattern},
                            {QStringLiteral("pym"), pattern},
                            {QStringLiteral("wbm"), pattern}},
                           2);
        matches = static_cast<int>(rows.size());
    }

    QuickEntryResult result;
    if (matches >= 2) {
        result.outcome = QuickEntryOutcome::SeveralMatches;
        // Every product the text matched, for the chooser to list exactly those.
        const QString pattern = SqlDialect::containsPattern(text);
        // The earlier result only shows that there are several matches; this query reads every
        // matching key, without a limit, in code order.
        const QList<Row> keys =
            db.rows(QStringLiteral("SELECT cp.编号 FROM cp WHERE ") + quickEntryCondition(db.dialect()) +
                        QStringLiteral(" ORDER BY cp.商品编号 NULLS FIRST, cp.编号"),
                    {{QStringLiteral("bh"), pattern},
                     {QStringLiteral("mc"), pattern},
                     {QStringLiteral("pym"), pattern},
                     {QStringLiteral("wbm"), pattern}});
        for (const Row& k : keys)
            result.matches << k.value(QStringLiteral("编号")).toLongLong();
        return result;
    }
    if (matches == 1) {
        const Row& r = rows.first();
        result.outcome = QuickEntryOutcome::OneMatch;
        // Only pickedColumns go onto the line. The row's 单位数量 still feeds 散数单价 in appendLine.
        result.line = AddOrIncrement(list, r.text(QStringLiteral("商品编号")), r.record(), pickedColumns());
        return result;
    }
    // Nothing known by that text: it is a code of its own.
    QSqlRecord typed;
    // The line gets the text as its code and nothing else: no price and no 单位数量, so no 散数单价
    // either. The text is not trimmed, though an existing line is found by trimmed code.
    QSqlField code(QStringLiteral("商品编号"), QMetaType(QMetaType::QString));
    code.setValue(text);
    typed.append(code);
    result.outcome = QuickEntryOutcome::NoMatch;
    result.line = AddOrIncrement(list, text, typed, {QStringLiteral("商品编号")});
    return result;
}

LineChange AddChosenMaterial(WorkingListModel& list, const QSqlRecord& chosen) {
    // Always a new line: an existing line of the code is never incremented here.
    return appendLine(
        list, chosen,
        {s("商品编号"), s("名称"), s("类别"), s("规格型号"), s("单位"), s("售价"), s("产地"), s("含税单价")});
}

Statement lookupList(Db& db, const QString& text) {
    const SqlDialect d = db.dialect();
    Statement q;
    q.sql = QStringLiteral("SELECT 商品编号, 名称, 规格型号 FROM sp WHERE (") +
            d.likeNoCase(QStringLiteral("商品编号"), QStringLiteral("pno")) + QStringLiteral(") OR (") +
            d.likeNoCase(QStringLiteral("名称"), QStringLiteral("mc")) + QStringLiteral(") OR (") +
            d.likeNoCase(QStringLiteral("规格型号"), QStringLiteral("gg")) + QStringLiteral(") OR (") +
            d.likeNoCase(QStringLiteral("拼音码"), QStringLiteral("pym")) +
            QStringLiteral(") ORDER BY 商品编号 NULLS FIRST, 名称 NULLS FIRST");
    // Each of the four tests has its own parameter, all given the same pattern.
    const QString pattern = SqlDialect::containsPattern(text);
    for (const char* p : {"pno", "mc", "gg", "pym"})
        q.params.insert(QString::fromLatin1(p), pattern);
    return q;
}

LineChange PickFromList(Db& db, WorkingListModel& list, const QSqlRecord& lookupRow) {
    // Null and empty text are one and the same (a raw material without 规格型号 has a twin
    // product without one).
    QStringList tests;
    Params params;
    // Example: a 规格型号 of null reads as empty text and gives (cp.规格型号 IS NULL OR cp.规格型号 = ''), so
    // a product stored either way matches.
    const char* const keys[][2] = {{"商品编号", "bh"}, {"名称", "mc"}, {"规格型号", "gg"}};
    for (const auto& k : keys) {
        const QString column = QStringLiteral("cp.") + s(k[0]);
        const QString value = lookupRow.value(s(k[0])).toString();
        if (value.isEmpty()) {
            tests << QStringLiteral("(%1 IS NULL OR %1 = '')").arg(column);
        } else {
            tests << column + QStringLiteral(" = :") + QString::fromLatin1(k[1]);
            params.insert(QString::fromLatin1(k[1]), value);
        }
    }
    // The limit of 2 tells exactly one product from several; with none or several, the lookup
    // row's own three values are added instead.
    const QList<Row> rows = chooserRows(db, ChooserCaller::LookupList, list.customerName(),
                                        tests.join(QStringLiteral(" AND ")), params, 2);
    if (rows.size() == 1) {
        const Row& r = rows.first();
        return AddOrIncrement(list, r.text(QStringLiteral("商品编号")), r.record(), pickedColumns());
    }
    return AddOrIncrement(list, lookupRow.value(QStringLiteral("商品编号")).toString(), lookupRow,
                          lookupOnlyColumns());
}

int AddGoodsToWorkingList(Db& db, WorkingListModel& list, const QList<Row>& goods) {
    // The list is shown again from the database afterwards: nothing typed may be lost.
    writeBackOrThrow(list);
    int added = 0;
    // All inserts share one transaction, each preceded by checkTexts on its texts for cust_sp. An
    // exception leaves before the list is reloaded and before a count is returned.
    db.transaction([&] {
        for (const Row& g : goods) {
            // A goods remark has no limit; the working list's has.
            schema::checkTexts(QStringLiteral("cust_sp"),
                               {{QStringLiteral("商品编号"), g.text(QStringLiteral("商品编号"))},
                                {QStringLiteral("名称"), g.text(QStringLiteral("名称"))},
                                {QStringLiteral("类别"), g.text(QStringLiteral("类别"))},
                                {QStringLiteral("规格型号"), g.text(QStringLiteral("规格型号"))},
                                {QStringLiteral("单位"), g.text(QStringLiteral("单位"))},
                                {QStringLiteral("备注"), g.text(QStringLiteral("备注"))}});
            db.exec(
                QStringLiteral(
                    "INSERT INTO cust_sp (商品编号, 名称, 类别, 规格型号, 单位, 售价, 备注, 客户名称, psid)"
                    " VALUES (:bh, :mc, :lb, :xh, :dw, :sj, :bz, :kh, :ps)"),
                {{QStringLiteral("bh"), g.value(QStringLiteral("商品编号"))},
                 {QStringLiteral("mc"), g.value(QStringLiteral("名称"))},
                 {QStringLiteral("lb"), g.value(QStringLiteral("类别"))},
                 {QStringLiteral("xh"), g.value(QStringLiteral("规格型号"))},
                 {QStringLiteral("dw"), g.value(QStringLiteral("单位"))},
                 {QStringLiteral("sj"), g.value(QStringLiteral("售价"))},
                 {QStringLiteral("bz"), g.value(QStringLiteral("备注"))},
                 {QStringLiteral("kh"), list.customerName()},
                 {QStringLiteral("ps"), list.customerPsid()}});
            ++added;
        }
    });
    // Setting the same customer again shows the list afresh, including the new lines.
    list.setCustomer(list.customerName(), list.customerPsid());
    return added;
}

int AddTickedToWorkingList(Db& db, WorkingListModel& list) {
    const int added = AddGoodsToWorkingList(db, list, TickedGoods(db));
    // Ticks are cleared only after the add returned, so a failed add leaves them for another try.
    SetAllTicks(db, false, {});
    return added;
}

QList<Row> TickedGoods(Db& db) {
    return db.rows(QStringLiteral("SELECT * FROM xzcp WHERE 选择 = ") + db.dialect().trueLiteral() +
                   QStringLiteral(" ORDER BY 商品编号 NULLS FIRST, 编号"));
}

QList<Row> TakeTickedGoods(Db& db) {
    QList<Row> ticked;
    // Reading the ticked rows and clearing every tick share one transaction.
    db.transaction([&] {
        ticked = TickedGoods(db);
        db.exec(QStringLiteral("UPDATE xzcp SET 选择 = ") + db.dialect().falseLiteral());
    });
    return ticked;
}

bool InWorkingList(const WorkingListModel& list, const QString& code) {
    for (int r = 0; r < list.rowCount(); ++r) {
        const QVariant v = lineValue(list, r, QStringLiteral("商品编号"));
        // Unlike firstLineOf, this compares untrimmed and skips null codes: a line "A01 " is not
        // found for "A01" here, though AddOrIncrement would increment it.
        if (!v.isNull() && v.toString() == code)
            return true;
    }
    return false;
}

int WriteChosenIntoLine(WorkingListModel& list, int row, const QSqlRecord& chosen) {
    // Any row out of range, -1 included, appends a new line; -1 comes back when the list refuses
    // the insert.
    if (row < 0 || row >= list.rowCount()) {
        row = list.rowCount();
        if (!list.insertRows(row, 1))
            return -1;
    }
    setField(list, row, QStringLiteral("psid"), list.customerPsid());
    for (const QString& c :
         {s("商品编号"), s("名称"), s("类别"), s("规格型号"), s("单位"), s("售价"), s("产地")})
        setField(list, row, c, chosen.value(c));
    return row;
}
