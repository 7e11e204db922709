/*
 * Builds the statements for the supplier window and the supplier chooser, and the two models over
 * gys. SupplierListFilter produces a WHERE/ORDER BY tail that SupplierListStatement and
 * SupplierListModel::search share, so both order rows by code, null codes first, then by rid.
 * SupplierListModel keeps 拼音 in step with 名称 on each edit and before each write.
 * SupplierChooserModel and SupplierKeys use the narrower code-or-name filter. AddSupplierPrices
 * binds the ticked keys in groups through KeyList inside one transaction.
 */
#include "masterdata/suppliers.h"

#include "masterdata/pinyin.h"

namespace {

const QString kName = QStringLiteral("名称");
const QString kPinyin = QStringLiteral("拼音");
// rid breaks ties, so rows with equal or null codes keep a stable order between reloads.
const QString kOrder = QStringLiteral("ORDER BY 编号 NULLS FIRST, rid");

} // namespace

Statement SupplierListFilter(const SqlDialect& d, const QString& text) {
    if (text.isEmpty())
        return {kOrder, {}};
    struct Column {
        const char* name;
        const char* param;
    };
    // Each column gets its own parameter name, all bound to the same pattern: text "13" binds the
    // eight parameters bh … em to the contains pattern of "13".
    static const Column kColumns[] = {{"编号", "bh"}, {"名称", "mc"}, {"地址", "dz"}, {"电话", "dh"},
                                      {"手机", "sj"}, {"QQ", "qqq"},  {"MSN", "ms"},  {"EMAIL", "em"}};
    QStringList conditions;
    Params params;
    const SqlDialect like = d.forPatternsOf(text);
    const QString pattern = SqlDialect::containsPattern(text);
    for (const Column& c : kColumns) {
        const QString param = QString::fromLatin1(c.param);
        conditions << QLatin1Char('(') + like.likeNoCase(QString::fromUtf8(c.name), param) + QLatin1Char(')');
        params.insert(param, pattern);
    }
    // The result reads "WHERE (…) OR (…) … ORDER BY 编号 NULLS FIRST, rid", with each condition
    // bracketed before the OR join.
    return {QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" OR ")) + QLatin1Char(' ') + kOrder,
            params};
}

Statement SupplierListStatement(const SqlDialect& d, const QString& text) {
    const Statement f = SupplierListFilter(d, text);
    return {QStringLiteral("SELECT * FROM gys ") + f.sql, f.params};
}

SupplierListModel::SupplierListModel(Db& db, QObject* parent) : PendingRowsModel(db, parent) {
    setTable(QStringLiteral("gys"), QStringLiteral("rid"));
    setKeepDeletedRows(true);
    setRefusesLongTexts(true);
    // The code is recomputed for each row just before it is written, whatever was edited.
    setBeforeWrite([this](int row) { withPinyin(row); });
}

bool SupplierListModel::search(const QString& text) {
    // The text is stored before the query runs, so searchText() returns it even when showFilter
    // fails.
    m_search = text;
    return showFilter(SupplierListFilter(db().dialect(), text));
}

void SupplierListModel::cellEdited(int row, const QString& field, const QVariant&) {
    // Any edit other than to 拼音 itself recomputes it from the name; a hand-typed 拼音 lasts only
    // until another cell of the row changes or the row is written. The name is compared
    // case-insensitively.
    if (field.compare(kPinyin, Qt::CaseInsensitive) != 0)
        withPinyin(row);
}

void SupplierListModel::withPinyin(int row) {
    // A table without a 拼音 column is left alone.
    if (fieldIndex(kPinyin) < 0)
        return;
    const QString name = value(row, kName).toString();
    // A name taken away takes its code with it.
    put(row, kPinyin, name.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(PinyinCode(name)));
}

void SupplierListModel::markDeleted(int row) {
    // Out-of-range rows and rows already marked are ignored, so marking twice does nothing.
    if (row >= 0 && row < rowCount() && !isDeleted(row))
        deleteRow(row);
}

Statement SupplierChooserFilter(const SqlDialect& d, const QString& text) {
    // Unlike the list filter, the text is trimmed: "  A1 " searches for "A1", and blank text lists
    // every supplier.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {kOrder, {}};
    const QString pattern = SqlDialect::containsPattern(t);
    const SqlDialect like = d.forPatternsOf(t);
    return {QStringLiteral("WHERE (") + like.likeNoCase(QStringLiteral("编号"), QStringLiteral("bh")) +
                QStringLiteral(") OR (") + like.likeNoCase(kName, QStringLiteral("mc")) +
                QStringLiteral(") ") + kOrder,
            {{QStringLiteral("bh"), pattern}, {QStringLiteral("mc"), pattern}}};
}

QList<QVariant> SupplierKeys(Db& db, const QString& text) {
    const Statement f = SupplierChooserFilter(db.dialect(), text);
    QList<QVariant> keys;
    // The same filter as SupplierChooserModel::search, so the keys are those the list shows for
    // the same text.
    for (const Row& r : db.rows(QStringLiteral("SELECT rid FROM gys ") + f.sql, f.params))
        keys << r.value(QStringLiteral("rid"));
    return keys;
}

SupplierChooserModel::SupplierChooserModel(Db& db, QObject* parent) : TickSetModel(db, parent) {
    setTable(QStringLiteral("gys"), QStringLiteral("rid"), {},
             {QStringLiteral("rid"), QStringLiteral("选择"), QStringLiteral("编号"), kName});
}

bool SupplierChooserModel::search(const QString& text) {
    return showFilter(SupplierChooserFilter(db().dialect(), text));
}

// Example: keys {7, 9} with prefix "k" give the SQL ":k0, :k1" with k0 = 7 and k1 = 9. An empty
// list gives empty SQL; AddSupplierPrices never binds one, because its loop does not run without
// keys.
Statement KeyList(const QList<qint64>& keys, const QString& prefix) {
    Statement out;
    QStringList names;
    for (int i = 0; i < keys.size(); ++i) {
        const QString name = prefix + QString::number(i);
        names << QLatin1Char(':') + name;
        out.params.insert(name, keys.at(i));
    }
    out.sql = names.join(QStringLiteral(", "));
    return out;
}

int AddSupplierPrices(Db& db, const QString& goodsCode, const QList<qint64>& supplierKeys) {
    int added = 0;
    // Bound in groups: a long list of ticks stays within what one statement may bind.
    constexpr int kGroup = 500;
    db.transaction([&] {
        // Example: 1200 keys run three inserts of 500, 500 and 200 keys, each numbering its
        // parameters from k0 again, all inside the one transaction.
        for (qsizetype from = 0; from < supplierKeys.size(); from += kGroup) {
            Statement keys = KeyList(supplierKeys.mid(from, kGroup));
            keys.params.insert(QStringLiteral("spno"), goodsCode);
            // COALESCE makes a null and an empty code or name count as equal, so a supplier
            // already priced for this goods code under the same code and name gets no second row.
            added += db.exec(QStringLiteral("INSERT INTO gysdj (商品编号, 供应商编号, 供应商名称) "
                                            "SELECT :spno, g.编号, g.名称 FROM gys g WHERE g.rid IN (%1) "
                                            "AND NOT EXISTS (SELECT 1 FROM gysdj p WHERE p.商品编号 = :spno "
                                            "AND COALESCE(p.供应商编号, '') = COALESCE(g.编号, '') "
                                            "AND COALESCE(p.供应商名称, '') = COALESCE(g.名称, '')) "
                                            "ORDER BY g.编号 NULLS FIRST, g.rid")
                                 .arg(keys.sql),
                             keys.params);
        }
    });
    return added;
}
