#include "documents/customer_accounts.h"

#include "data/sql_dialect.h"

namespace accounts {

Statement Report(const SqlDialect& dialect, const QString& customer) {
    // A name typed without wildcards selects that one customer: each source is narrowed to it
    // before it is joined, so the database sums that customer's rows only, not every customer's.
    const bool one =
        !customer.isEmpty() && !customer.contains(QLatin1Char('%')) && !customer.contains(QLatin1Char('_'));
    const auto source = [one](const char* view) {
        const QString name = QString::fromUtf8(view);
        return one ? QStringLiteral("(SELECT * FROM %1 WHERE 客户名称 = :skh) AS %1").arg(name) : name;
    };
    Statement s;
    s.sql = QStringLiteral(
                "SELECT szkh.客户名称 AS 客户名称, zje.zje AS zje, zsk.zsk AS zsk1, thk.thk AS thk, ") +
            dialect.roundMoney(
                QStringLiteral("COALESCE(zje.zje, 0) - COALESCE(zsk.zsk, 0) - COALESCE(thk.thk, 0)"), 2) +
            QStringLiteral(" AS qk FROM ((szkh LEFT JOIN %1 ON szkh.客户名称 = zsk.客户名称)"
                           " LEFT JOIN %2 ON szkh.客户名称 = zje.客户名称)"
                           " LEFT JOIN %3 ON szkh.客户名称 = thk.客户名称"
                           " WHERE (1=1)")
                .arg(source("zsk"), source("zje"), source("thk"));
    if (one) {
        s.sql += QStringLiteral(" AND (szkh.客户名称 = :skh)");
        s.params.insert(QStringLiteral("skh"), customer);
    } else if (!customer.isEmpty()) {
        // The text goes in as typed: its % and _ are wildcards, so the clause names no escape
        // character.
        const QString like = dialect.forPatternsOf(QString()).likeNoCase(QStringLiteral("szkh.客户名称"),
                                                                         QStringLiteral("skh"));
        s.sql += QStringLiteral(" AND (") + like + QLatin1Char(')');
        s.params.insert(QStringLiteral("skh"), customer);
    }
    s.sql += QStringLiteral(" ORDER BY szkh.客户名称");
    return s;
}

QStringList ReportedCustomers(Db& db) {
    QStringList names;
    for (const Row& r : db.rows(QStringLiteral("SELECT 客户名称 FROM szkh ORDER BY 客户名称")))
        names << r.text(QStringLiteral("客户名称"));
    return names;
}

} // namespace accounts
