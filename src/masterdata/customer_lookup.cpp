/*
 * Answers the customer lookups used outside the customer window. It runs a one-row quick search,
 * supplies the two finder statements, reads one customer row or a psid by name, ties working-list
 * rows to a psid, and writes one allowed column. Each search ORs a case-insensitive contains test
 * per column, binding the same pattern under one named parameter per column.
 */
#include "masterdata/customer_lookup.h"

#include "data/db.h"
#include "data/schema.h"

CustomerHit QuickSearchCustomer(Db& db, const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const SqlDialect d = db.dialect();
    // Covers six columns, 拼音 among them, and is limited to one row with no ORDER BY, so which
    // match comes first is left to the database.
    const QString sql =
        QStringLiteral("SELECT psid, 客户名称 FROM cust WHERE (") +
        d.likeNoCase(QStringLiteral("客户编号"), QStringLiteral("bh")) + QStringLiteral(") OR (") +
        d.likeNoCase(QStringLiteral("客户名称"), QStringLiteral("mc")) + QStringLiteral(") OR (") +
        d.likeNoCase(QStringLiteral("送货地址"), QStringLiteral("dz")) + QStringLiteral(") OR (") +
        d.likeNoCase(QStringLiteral("联系电话"), QStringLiteral("dh")) + QStringLiteral(") OR (") +
        d.likeNoCase(QStringLiteral("手机"), QStringLiteral("sj")) + QStringLiteral(") OR (") +
        d.likeNoCase(QStringLiteral("拼音"), QStringLiteral("py")) + QStringLiteral(")") + d.limit(1);
    const QString p = SqlDialect::containsPattern(t);
    const Row r = db.first(sql, {{QStringLiteral("bh"), p},
                                 {QStringLiteral("mc"), p},
                                 {QStringLiteral("dz"), p},
                                 {QStringLiteral("dh"), p},
                                 {QStringLiteral("sj"), p},
                                 {QStringLiteral("py"), p}});
    // With no row there is no psid. The empty hit keeps psid 0, which found() reads as not found.
    if (!r.has(QStringLiteral("psid")))
        return {};
    return {r.integer(QStringLiteral("psid")), r.text(QStringLiteral("客户名称"))};
}

// DISTINCT over the four shown columns folds customers that share all four into one line.
Statement CustomerFinderAll(Db&) {
    return {QStringLiteral("SELECT DISTINCT 客户编号, 客户名称, 送货地址, 联系电话 FROM cust "
                           "ORDER BY 客户编号 NULLS FIRST, 客户名称"),
            {}};
}

// Unlike the quick search, the text is used as typed, without trimming.
Statement CustomerFinderSearch(Db& db, const QString& text) {
    const SqlDialect d = db.dialect();
    const QString sql =
        QStringLiteral("SELECT 客户编号, 客户名称, 送货地址, 联系电话, 拼音 FROM cust WHERE (") +
        d.likeNoCase(QStringLiteral("客户编号"), QStringLiteral("bh")) + QStringLiteral(") OR (") +
        d.likeNoCase(QStringLiteral("送货地址"), QStringLiteral("dz")) + QStringLiteral(") OR (") +
        d.likeNoCase(QStringLiteral("客户名称"), QStringLiteral("mc")) + QStringLiteral(") OR (") +
        d.likeNoCase(QStringLiteral("联系电话"), QStringLiteral("dh")) + QStringLiteral(") OR (") +
        d.likeNoCase(QStringLiteral("拼音"), QStringLiteral("py")) +
        QStringLiteral(") ORDER BY 客户名称 NULLS FIRST");
    const QString p = SqlDialect::containsPattern(text);
    return {sql,
            {{QStringLiteral("bh"), p},
             {QStringLiteral("dz"), p},
             {QStringLiteral("mc"), p},
             {QStringLiteral("dh"), p},
             {QStringLiteral("py"), p}}};
}

Row CustomerRecord(Db& db, qint64 psid) {
    return db.first(QStringLiteral("SELECT * FROM cust WHERE psid = :p"), {{QStringLiteral("p"), psid}});
}

qint64 psidOfCustomer(Db& db, const QString& name) {
    // ORDER BY psid makes the lowest psid win among customers of the same name. No row converts to
    // 0 through toLongLong().
    return db
        .scalar(QStringLiteral("SELECT psid FROM cust WHERE 客户名称 = :mc ORDER BY psid") +
                    db.dialect().limit(1),
                {{QStringLiteral("mc"), name}})
        .toLongLong();
}

int tieWorkingListRows(Db& db, qint64 psid, const QString& name) {
    // A psid of 0 or less ties nothing. Otherwise only rows whose psid is NULL or 0 and whose name
    // matches exactly are changed.
    if (psid <= 0)
        return 0;
    return db.exec(QStringLiteral("UPDATE cust_sp SET psid = :id "
                                  "WHERE (psid IS NULL OR psid = 0) AND 客户名称 = :mc"),
                   {{QStringLiteral("id"), psid}, {QStringLiteral("mc"), name}});
}

void SaveCustomerField(Db& db, qint64 psid, const QString& column, const QVariant& value) {
    static const QStringList editable = {
        QStringLiteral("客户编号"), QStringLiteral("联系人"),      QStringLiteral("送货地址"),
        QStringLiteral("联系电话"), QStringLiteral("手机"),        QStringLiteral("传真"),
        QStringLiteral("备注"),     QStringLiteral("发货方式"),    QStringLiteral("送货车牌"),
        QStringLiteral("收款方式"), QStringLiteral("开票方式"),    QStringLiteral("业务员"),
        QStringLiteral("订单号码"), QStringLiteral("是否打印单价")};
    // A column outside the fixed list is refused before any SQL runs.
    if (!editable.contains(column))
        throw DbError(QStringLiteral("客户资料没有可修改的栏目“%1”").arg(column));
    // The value is checked against the cust column's text limits before the UPDATE.
    schema::checkTexts(QStringLiteral("cust"), {{column, value}});
    // The column name comes from the fixed list above, never from the user.
    db.exec(
        QStringLiteral("UPDATE cust SET %1 = :v WHERE psid = :p").arg(SqlDialect::quoteIdentifier(column)),
        {{QStringLiteral("v"), value}, {QStringLiteral("p"), psid}});
}
