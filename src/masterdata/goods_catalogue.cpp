/*
 * Builds the statements and small writes behind the goods windows: the list's WHERE/ORDER BY
 * clause, a row's pinyin code, the stored picture, emptying a catalogue, dropping one goods code's
 * customer prices and the loose unit price. GoodsPicture and DeleteAllGoods pick table cp or sp
 * through goodsTable. Values go in as bound parameters; only table and column names are spliced
 * into the SQL.
 */
#include "masterdata/goods_catalogue.h"
#include "data/ledger.h"

#include <QStringList>

#include "data/numeric.h"
#include "masterdata/goods_list_model.h"
#include "masterdata/pinyin.h"

QString goodsTable(GoodsKind kind) {
    return kind == GoodsKind::Products ? QStringLiteral("cp") : QStringLiteral("sp");
}

Statement GoodsListQuery(const SqlDialect& dialect, const QString& searchText, const QString& orderField,
                         Qt::SortOrder order, const QList<qint64>& onlyKeys) {
    Statement s;
    QString keys;
    if (!onlyKeys.isEmpty()) {
        QStringList names;
        // Each key gets its own placeholder, so three keys give "编号" IN (:k0, :k1, :k2).
        for (int i = 0; i < onlyKeys.size(); ++i) {
            const QString name = QStringLiteral("k%1").arg(i);
            names << QLatin1Char(':') + name;
            s.params.insert(name, onlyKeys[i]);
        }
        keys = QStringLiteral("\"编号\" IN (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    // With keys and no search text, the key filter is the whole WHERE clause. With a search text
    // it is ANDed after the OR group below.
    if (searchText.isEmpty() && !keys.isEmpty())
        s.sql = QStringLiteral("WHERE ") + keys + QLatin1Char(' ');
    if (!searchText.isEmpty()) {
        const std::pair<const char*, const char*> columns[] = {
            {"商品编号", "bm"}, {"名称", "mc"},    {"类别", "lb"},    {"规格型号", "xh"},
            {"单位", "dw"},     {"拼音码", "pym"}, {"五笔码", "wbm"},
        };
        QStringList parts;
        // One pattern serves all seven columns. Each column has its own placeholder, and all of
        // them are bound to the same value.
        const QString pattern = SqlDialect::containsPattern(searchText);
        const SqlDialect like = dialect.forPatternsOf(searchText);
        for (const auto& [column, param] : columns) {
            parts << QLatin1Char('(') +
                         like.likeNoCase(QString::fromUtf8(column), QString::fromLatin1(param)) +
                         QLatin1Char(')');
            s.params.insert(QString::fromLatin1(param), pattern);
        }
        // The seven conditions are ORed inside one parenthesised group, so the following AND on
        // the keys applies to all of them.
        s.sql = QStringLiteral("WHERE (") + parts.join(QStringLiteral(" OR ")) + QStringLiteral(") ");
        if (!keys.isEmpty())
            s.sql += QStringLiteral("AND ") + keys + QLatin1Char(' ');
    }
    // The field is one of the grid's own column names; a quote would end the identifier.
    const QString field = orderField.isEmpty() || orderField.contains(QLatin1Char('"'))
                              ? QStringLiteral("商品编号")
                              : orderField;
    const QString direction = order == Qt::DescendingOrder ? QStringLiteral(" DESC") : QString();
    // An empty cell counts as the smallest value, on the server as on the file.
    const QString nulls =
        order == Qt::DescendingOrder ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
    s.sql += QStringLiteral("ORDER BY ") + SqlDialect::quoteIdentifier(field) + direction + nulls;
    // 编号 breaks ties in the same direction, which gives rows with equal sort values a fixed order.
    // Sorting by 编号 itself needs no second key.
    if (field != QStringLiteral("编号"))
        s.sql += QStringLiteral(", \"编号\"") + direction;
    return s;
}

void ApplyGoodsPinyin(GoodsListModel& list, int row) {
    const QVariant name = list.value(row, QStringLiteral("名称"));
    // A null or invalid 名称 leaves 拼音码 as it is.
    if (name.isNull() || !name.isValid())
        return;
    list.setValue(row, QStringLiteral("拼音码"), PinyinCode(name.toString()));
}

QByteArray GoodsPicture(Db& db, GoodsKind kind, const QVariant& number) {
    if (number.isNull() || !number.isValid())
        return {};
    return db
        .scalar(QStringLiteral("SELECT 商品图标 FROM ") + SqlDialect::quoteIdentifier(goodsTable(kind)) +
                    QStringLiteral(" WHERE 编号 = :bh"),
                {{QStringLiteral("bh"), number}})
        .toByteArray();
}

void DeleteAllGoods(Db& db, GoodsKind kind) {
    db.transaction([&](Transaction& tx) {
        const QString table = goodsTable(kind);
        // The snapshot is taken before the delete and recorded after it, both inside the same
        // transaction. This happens only for tables that ledger::figureOfTable knows.
        std::optional<ledger::Snapshot> stock;
        if (const auto figure = ledger::figureOfTable(table))
            stock.emplace(tx, *figure);
        db.exec(QStringLiteral("DELETE FROM ") + SqlDialect::quoteIdentifier(table));
        if (stock)
            stock->record(tx, ledger::source::typed);
    });
}

void DeleteCustomerPrices(Db& db, const QString& goodsCode) {
    db.transaction([&] {
        db.exec(QStringLiteral("DELETE FROM khdj WHERE 商品编号 = :spno"),
                {{QStringLiteral("spno"), goodsCode}});
    });
}

std::optional<double> LooseUnitPrice(const QVariant& price, const QVariant& unitQuantity) {
    const double perUnit = numOrZero(unitQuantity);
    // A null, invalid or zero 单位数量 gives no price, so the division below never divides by zero.
    if (unitQuantity.isNull() || !unitQuantity.isValid() || perUnit == 0)
        return std::nullopt;
    // The division is done in long double and then rounded to two places: 12 ÷ 5 gives 2.4, and 10
    // ÷ 3 gives 3.33.
    return RoundTo(static_cast<long double>(numOrZero(price)) / perUnit, 2);
}
