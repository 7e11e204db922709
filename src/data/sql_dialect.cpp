#include "data/sql_dialect.h"

SqlDialect SqlDialect::forDriver(const QString& driverName) {
    return SqlDialect(driverName == QLatin1String("QPSQL") ? Kind::Postgres : Kind::Sqlite);
}

namespace {

QString quoted(QString inner) {
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString latinLower(QString name) {
    for (QChar& c : name)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return name;
}

} // namespace

QString SqlDialect::quoteIdentifier(const QString& name) {
    return quoted(latinLower(name));
}

QString SqlDialect::createdName(const QString& name) const {
    return m_kind == Kind::Sqlite ? quoted(name) : quoted(latinLower(name));
}

QString SqlDialect::autoNumber() const {
    return m_kind == Kind::Sqlite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                                  : QStringLiteral("BIGSERIAL PRIMARY KEY");
}

QString SqlDialect::doubleType() const {
    return m_kind == Kind::Sqlite ? QStringLiteral("REAL") : QStringLiteral("DOUBLE PRECISION");
}

QString SqlDialect::dateTime() const {
    return m_kind == Kind::Sqlite ? QStringLiteral("DATETIME") : QStringLiteral("TIMESTAMP");
}

QString SqlDialect::picture() const {
    return m_kind == Kind::Sqlite ? QStringLiteral("BLOB") : QStringLiteral("BYTEA");
}

QString SqlDialect::roundMoney(const QString& expr, int places) const {
    return m_kind == Kind::Sqlite ? QStringLiteral("ROUND(%1, %2)").arg(expr).arg(places)
                                  : QStringLiteral("ROUND(CAST(%1 AS NUMERIC), %2)").arg(expr).arg(places);
}

QString SqlDialect::lockForNumbering(const QString& table) const {
    if (m_kind == Kind::Sqlite)
        return {};
    // Conflicts with itself and with every insert, update and delete, not with reading.
    return QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(quoteIdentifier(table));
}

QString SqlDialect::trueLiteral() const {
    return m_kind == Kind::Sqlite ? QStringLiteral("1") : QStringLiteral("true");
}

QString SqlDialect::falseLiteral() const {
    return m_kind == Kind::Sqlite ? QStringLiteral("0") : QStringLiteral("false");
}

QString SqlDialect::likeNoCase(const QString& column, const QString& param) const {
    // SQLite's like already ignores the case of latin letters. The escape character is not a
    // backslash, whose meaning in a PostgreSQL literal depends on a server setting. A like on the
    // server that names no escape character takes the backslash as one ("C:\temp" would find
    // "C:temp" and a trailing backslash is an error): there it names none with ESCAPE ''.
    QString escape;
    if (m_escape)
        escape = QStringLiteral(" ESCAPE '") + QChar(likeEscape) + QLatin1Char('\'');
    else if (m_kind == Kind::Postgres)
        escape = QStringLiteral(" ESCAPE ''");
    return m_kind == Kind::Sqlite ? column + QStringLiteral(" LIKE :") + param + escape
                                  : column + QStringLiteral(" ILIKE :") + param + escape;
}

SqlDialect SqlDialect::forPatternsOf(const QString& text) const {
    SqlDialect d = *this;
    d.m_escape = likePattern(text) != text;
    return d;
}

QString SqlDialect::likePattern(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // The embedded database ends a pattern at the character 0 ("惊喜\0x" would find every
        // value ending in 惊喜); no column holds that character, and none holds the
        // noncharacter U+FFFF put in its place, so such a text finds nothing, as it should.
        if (c == QChar(u'\0')) {
            out += QChar(0xFFFF);
            continue;
        }
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QChar(likeEscape))
            out += QChar(likeEscape);
        out += c;
    }
    return out;
}

QString SqlDialect::anyLikeNoCase(const QStringList& columns, const QString& param) const {
    QStringList tests;
    for (const QString& c : columns)
        tests << likeNoCase(c, param);
    return QLatin1Char('(') + tests.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QString SqlDialect::equalsNoCase(const QString& column, const QString& param) const {
    return m_kind == Kind::Sqlite
               ? column + QStringLiteral(" = :") + param + QStringLiteral(" COLLATE NOCASE")
               : QStringLiteral("lower(") + column + QStringLiteral(") = lower(:") + param +
                     QStringLiteral(")");
}

QString SqlDialect::isoFromTextDate(const QString& column) const {
    // "2026年1月5日" may lack leading zeros: split on '-' and pad month and day.
    QString dashed =
        QStringLiteral("replace(replace(replace(replace(trim(@C),'年','-'),'月','-'),'日',''),'/','-')");
    dashed.replace(QStringLiteral("@C"), column);
    QString sql;
    if (m_kind == Kind::Sqlite) {
        // date() yields null for text that is no date, so such notes never match.
        sql = QStringLiteral(
            "date(substr(@D,1,4) || '-' || "
            "printf('%02d', CAST(substr(@D,6,instr(substr(@D,6),'-')-1) AS INTEGER)) || '-' || "
            "printf('%02d', CAST(substr(substr(@D,6),instr(substr(@D,6),'-')+1) AS INTEGER)))");
    } else {
        // Only a text shaped like a date is taken (to_date would raise on any other), padded
        // as the file's date() gives it; anything else gives null.
        sql = QStringLiteral("CASE WHEN @D ~ '^[0-9]{4}-(0?[1-9]|1[0-2])-(0?[1-9]|[12][0-9]|3[01])$' THEN "
                             "split_part(@D,'-',1) || '-' || lpad(split_part(@D,'-',2),2,'0') || '-' || "
                             "lpad(split_part(@D,'-',3),2,'0') END");
    }
    return sql.replace(QStringLiteral("@D"), dashed);
}

QString SqlDialect::yearMonth(const QString& column) const {
    return m_kind == Kind::Sqlite ? QStringLiteral("strftime('%Y-%m', %1)").arg(column)
                                  : QStringLiteral("to_char(%1,'YYYY-MM')").arg(column);
}

QString SqlDialect::day(const QString& column) const {
    return m_kind == Kind::Sqlite ? QStringLiteral("strftime('%Y-%m-%d', %1)").arg(column)
                                  : QStringLiteral("to_char(%1,'YYYY-MM-DD')").arg(column);
}
