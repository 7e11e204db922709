#pragma once

#include <QString>
#include <QStringList>

// Everything that differs between the embedded database (SQLite) and the server database
// (PostgreSQL) is written here and nowhere else.
class SqlDialect {
public:
    enum class Kind { Sqlite, Postgres };
    explicit SqlDialect(Kind kind = Kind::Sqlite) : m_kind(kind) {}
    static SqlDialect forDriver(const QString& driverName);
    Kind kind() const { return m_kind; }

    // Column types.
    QString autoNumber() const; // key assigned by the database, never reused
    QString integer() const { return QStringLiteral("INTEGER"); }
    QString doubleType() const;
    QString currency() const { return QStringLiteral("NUMERIC(19,4)"); }
    QString yesNo() const { return QStringLiteral("BOOLEAN"); }
    QString dateTime() const;
    QString text(int size) const { return QStringLiteral("VARCHAR(%1)").arg(size); }
    QString memo() const { return QStringLiteral("TEXT"); }
    QString picture() const;

    // The key column that tables without a key of their own are given (the server's physical
    // row address is no key, and the embedded file renumbers its hidden row ids when compacted).
    static QString rowKeyColumn() { return QStringLiteral("rid"); }
    QString rowId() const { return rowKeyColumn(); }

    // A table or column name as SQL text: in double quotes, a quote inside doubled, latin
    // capitals as small letters. The embedded database ignores the case of names; the server
    // keeps the case of a quoted name, and its tables are made with small letters, so that a
    // name written without quotes (folded to small letters there) finds the same column.
    static QString quoteIdentifier(const QString& name);
    // A name as a table is made with it: on the embedded database as written (its files keep
    // the names they always had), on the server in small letters.
    QString createdName(const QString& name) const;

    // Appended to a select that reads a row the transaction is about to change (the note
    // counter): the server locks the row until the transaction ends; the embedded database
    // has already locked the whole file with its write transaction.
    QString forUpdate() const { return m_kind == Kind::Sqlite ? QString() : QStringLiteral(" FOR UPDATE"); }
    // Run before a new document of table draws its number from the highest one stored and is
    // written: on the server one workstation at a time draws and writes (the others wait until
    // it has committed and then see its number), where two would otherwise draw the same one;
    // the embedded database has already locked the whole file with its write transaction
    // (empty: nothing to run).
    QString lockForNumbering(const QString& table) const;

    // Literals and expressions.
    // expr rounded to places decimals, for money added to a stored figure inside SQL, so sums
    // never collect binary leftovers. The server rounds only exact numbers: expr is cast first.
    QString roundMoney(const QString& expr, int places) const;
    QString trueLiteral() const;
    QString falseLiteral() const;
    // " LIMIT n" appended to a select in place of "top n".
    QString limit(int n) const { return QStringLiteral(" LIMIT %1").arg(n); }
    // column like :param, ignoring letter case. The pattern bound to :param is written with
    // likePattern/containsPattern: the like clause names its escape character.
    QString likeNoCase(const QString& column, const QString& param) const;
    // The same dialect for clauses whose patterns all come from this text: when the text holds
    // none of %, _ and the escape character, its like clauses name no escape character, which
    // the embedded database then need not check at every row.
    SqlDialect forPatternsOf(const QString& text) const;
    // "(a like :param OR b like :param …)": any of the columns matches, ignoring letter case.
    QString anyLikeNoCase(const QStringList& columns, const QString& param) const;
    // The character that makes the next %, _ or itself stand for itself in a like pattern.
    static constexpr char16_t likeEscape = u'!';
    // Text as a like pattern that matches exactly that text: a % or _ the user typed is a
    // character like any other, not a wildcard.
    static QString likePattern(const QString& text);
    // The pattern that finds text anywhere in a value: "%text%", the text escaped.
    static QString containsPattern(const QString& text) {
        return QLatin1Char('%') + likePattern(text) + QLatin1Char('%');
    }
    // column = :param, ignoring letter case.
    QString equalsNoCase(const QString& column, const QString& param) const;
    // A text date as the entry page writes it ("2026年12月12日", also "2026-12-12" or
    // "2026/12/12") turned into ISO "yyyy-mm-dd" for comparison with a bound date.
    QString isoFromTextDate(const QString& column) const;
    // A date/time column formatted "yyyy-mm".
    QString yearMonth(const QString& column) const;
    // A date/time column as the day alone, "yyyy-mm-dd" (a list that shows days, not times).
    QString day(const QString& column) const;

private:
    Kind m_kind;
    bool m_escape = true;
};
