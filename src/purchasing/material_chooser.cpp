/*
 * Lists raw materials that no supplier price names, so they can be ticked and added as lines of a
 * bill of materials. MaterialChooserFilter produces the WHERE and ORDER BY tail. That tail is
 * shared by the model's search, by MaterialKeys for ticking everything, and in its ORDER BY part
 * by the insert in AddMaterialsToBom, so all three see the same materials in the same order.
 */
#include "purchasing/material_chooser.h"

#include "masterdata/suppliers.h"

namespace {

// Shared by the list and the BOM insert, so lines are added in the order the chooser shows them.
// Materials without a 商品编号 sort first, and ties are broken by 编号.
const QString kOrder = QStringLiteral(" ORDER BY 商品编号 NULLS FIRST, 编号");

} // namespace

Statement MaterialChooserFilter(const SqlDialect& d, const QString& text) {
    QString where = QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM gysdj WHERE gysdj.商品编号 = sp.商品编号"
                                   " AND gysdj.供应商名称 IS NOT NULL)");
    Params params;
    // Only surrounding spaces are dropped. The dialect is adapted to this text, and both
    // parameters carry the same contains-pattern, so "A1" matches any code or name containing it,
    // ignoring case.
    const QString t = text.trimmed();
    if (!t.isEmpty()) {
        const SqlDialect like = d.forPatternsOf(t);
        where += QStringLiteral(" AND ((") +
                 like.likeNoCase(QStringLiteral("sp.商品编号"), QStringLiteral("bh")) +
                 QStringLiteral(") OR (") + like.likeNoCase(QStringLiteral("sp.名称"), QStringLiteral("mc")) +
                 QStringLiteral("))");
        params.insert(QStringLiteral("bh"), SqlDialect::containsPattern(t));
        params.insert(QStringLiteral("mc"), SqlDialect::containsPattern(t));
    }
    return {where + kOrder, params};
}

QList<QVariant> MaterialKeys(Db& db, const QString& text) {
    const Statement f = MaterialChooserFilter(db.dialect(), text);
    QList<QVariant> keys;
    for (const Row& r : db.rows(QStringLiteral("SELECT 编号 FROM sp ") + f.sql, f.params))
        keys << r.value(QStringLiteral("编号"));
    return keys;
}

MaterialChooserModel::MaterialChooserModel(Db& db, QObject* parent) : TickSetModel(db, parent) {
    setTable(QStringLiteral("sp"), QStringLiteral("编号"), {},
             {QStringLiteral("编号"), QStringLiteral("选择"), QStringLiteral("商品编号"),
              QStringLiteral("名称"), QStringLiteral("规格型号"), QStringLiteral("单位"),
              QStringLiteral("进价")});
}

bool MaterialChooserModel::search(const QString& text) {
    return showFilter(MaterialChooserFilter(db().dialect(), text));
}

int AddMaterialsToBom(Db& db, qint64 bomId, const QList<qint64>& materialKeys) {
    int added = 0;
    // Keys are sent in groups of 500 per INSERT to keep each IN list bounded. For example, 1200
    // keys become three statements of 500, 500 and 200, all in one transaction.
    constexpr int kGroup = 500;
    db.transaction([&] {
        // An empty key list or a missing BOM header returns from inside the transaction with added
        // still 0. Keys with no sp row insert nothing and add nothing to the count.
        if (materialKeys.isEmpty() || db.scalar(QStringLiteral("SELECT COUNT(*) FROM pfm WHERE idn = :bh"),
                                                {{QStringLiteral("bh"), bomId}})
                                              .toInt() == 0)
            return;
        for (qsizetype from = 0; from < materialKeys.size(); from += kGroup) {
            Statement keys = KeyList(materialKeys.mid(from, kGroup));
            keys.params.insert(QStringLiteral("bh"), bomId);
            keys.params.insert(QStringLiteral("sl"), 1.0);
            added += db.exec(QStringLiteral("INSERT INTO pfd (idn, 原料编号, 原料名称, 数量)"
                                            " SELECT :bh, 商品编号, 名称, :sl FROM sp WHERE 编号 IN (%1)")
                                     .arg(keys.sql) +
                                 kOrder,
                             keys.params);
        }
    });
    return added;
}
