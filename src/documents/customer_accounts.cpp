#include "documents/customer_accounts.h"

#include "data/sql_dialect.h"

namespace accounts {

QStringList amountColumns() {
    return {QStringLiteral("zje"), QStringLiteral("zsk1"), QStringLiteral("thk"), QStringLiteral("qk")};
}

Statement Report(const SqlDialect& dialect, const QString& customer) {
    Statement s;
    s.sql = QStringLiteral(
                "SELECT szkh.客户名称 AS 客户名称, zje.zje AS zje, zsk.zsk AS zsk1, thk.thk AS thk, ") +
            dialect.roundMoney(
                QStringLiteral("COALESCE(zje.zje, 0) - COALESCE(zsk.zsk, 0) - COALESCE(thk.thk, 0)"), 2) +
            QStringLiteral(" AS qk"
                           " FROM ((szkh LEFT JOIN zsk ON szkh.客户名称 = zsk.客户名称)"
                           " LEFT JOIN zje ON szkh.客户名称 = zje.客户名称)"
                           " LEFT JOIN thk ON szkh.客户名称 = thk.客户名称"
                           " WHERE (1=1)");
    if (!customer.isEmpty()) {
        // The text goes in as typed: its own % and _ stay wildcards, so the clause names no
        // escape character.
        const QString like = dialect.forPatternsOf(QString()).likeNoCase(QStringLiteral("szkh.客户名称"),
                                                                         QStringLiteral("skh"));
        s.sql += QStringLiteral(" AND (") + like + QLatin1Char(')');
        s.params.insert(QStringLiteral("skh"), customer);
    }
    s.sql += QStringLiteral(" ORDER BY szkh.客户名称");
    return s;
}

QHash<QString, qint64> ReportSums(Db& db, const Statement& report) {
    QStringList parts;
    for (const QString& c : amountColumns())
        parts << QStringLiteral("COALESCE(SUM(CAST(ROUND(%1 * 10000) AS BIGINT)), 0)").arg(c);
    const Row r = db.first(QStringLiteral("SELECT ") + parts.join(QStringLiteral(", ")) +
                               QStringLiteral(" FROM (") + report.sql + QStringLiteral(") AS report"),
                           report.params);
    QHash<QString, qint64> sums;
    int i = 0;
    for (const QString& c : amountColumns())
        sums.insert(c, r.record().value(i++).toLongLong());
    return sums;
}

QStringList ReportedCustomers(Db& db) {
    QStringList names;
    for (const Row& r : db.rows(QStringLiteral("SELECT 客户名称 FROM szkh ORDER BY 客户名称")))
        names << r.text(QStringLiteral("客户名称"));
    return names;
}

} // namespace accounts
