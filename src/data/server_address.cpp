/*
 * Reads and writes the client library's "key=value" connection string for ServerAddress. pairsOf
 * splits the text into key/value pairs, honouring single quotes and backslash escapes.
 * fromConnInfo sorts those pairs into the address's fields and keeps the rest in options, joined
 * by ';'. connInfo builds the string again, quoting every value with quotedValue so that pairsOf
 * reads it back unchanged. describe gives a short label without the password.
 */
#include "data/server_address.h"

#include <QStringList>

namespace {

// Splits "key=value key='quoted value'" into pairs; a backslash escapes the next character.
QList<std::pair<QString, QString>> pairsOf(const QString& text) {
    QList<std::pair<QString, QString>> out;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        while (i < n && text.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        // A key with no '=' after it ends the parse and the rest is dropped: "host=a port" gives
        // only host.
        const int eq = int(text.indexOf(QLatin1Char('='), i));
        if (eq < 0)
            break;
        const QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text.at(i).isSpace())
            ++i;
        QString value;
        if (i < n && text.at(i) == QLatin1Char('\'')) {
            ++i;
            while (i < n && text.at(i) != QLatin1Char('\'')) {
                // The character after a backslash is taken as it is, so "\'" inside quotes does
                // not end the value; a backslash that is the last character is kept.
                if (text.at(i) == QLatin1Char('\\') && i + 1 < n)
                    ++i;
                value += text.at(i++);
            }
            // With no closing quote, i passes n here and the outer loop ends.
            ++i; // the closing quote
        } else {
            while (i < n && !text.at(i).isSpace()) {
                if (text.at(i) == QLatin1Char('\\') && i + 1 < n)
                    ++i;
                value += text.at(i++);
            }
        }
        out.append({key, value});
    }
    return out;
}

// Doubles backslashes before escaping quotes, so a value "a'b" becomes 'a\'b', which pairsOf turns
// back into a'b.
QString quotedValue(const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

} // namespace

ServerAddress ServerAddress::fromConnInfo(const QString& text) {
    ServerAddress a;
    a.host.clear();
    QStringList options;
    bool any = false;
    // Both host and hostaddr fill host, and the later pair wins; a port that is not a positive
    // number falls back to 5432.
    for (const auto& [key, value] : pairsOf(text)) {
        any = true;
        if (key == QLatin1String("host") || key == QLatin1String("hostaddr"))
            a.host = value;
        else if (key == QLatin1String("port"))
            a.port = value.toInt() > 0 ? value.toInt() : 5432;
        else if (key == QLatin1String("dbname"))
            a.database = value;
        else if (key == QLatin1String("user"))
            a.user = value;
        else if (key == QLatin1String("password"))
            a.password = value;
        else
            options << key + QLatin1Char('=') + value;
    }
    // any counts parsed pairs, not known keys, so text holding only unknown keys still gives an
    // address with options.
    if (!any)
        return {};
    a.options = options.join(QLatin1Char(';'));
    return a;
}

QString ServerAddress::connInfo(bool withPassword) const {
    QStringList parts;
    if (!host.isEmpty())
        parts << QStringLiteral("host=") + quotedValue(host);
    // The port is always written, even when host is empty.
    parts << QStringLiteral("port=%1").arg(port);
    if (!database.isEmpty())
        parts << QStringLiteral("dbname=") + quotedValue(database);
    if (!user.isEmpty())
        parts << QStringLiteral("user=") + quotedValue(user);
    if (withPassword && !password.isEmpty())
        parts << QStringLiteral("password=") + quotedValue(password);
    for (const QString& o : options.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = int(o.indexOf(QLatin1Char('=')));
        // Options with no '=' or an empty key are dropped.
        if (eq > 0)
            parts << o.left(eq) + QLatin1Char('=') + quotedValue(o.mid(eq + 1));
    }
    return parts.join(QLatin1Char(' '));
}

QString ServerAddress::describe() const {
    // For example "app@db1:5432/stock"; an empty field leaves its place empty.
    return QStringLiteral("%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}
