// Texts with expressions: splitting a text object's text into literal pieces and [expressions],
// and writing values under a display format.
#include "platform/report/report_expression.h"

#include <QDateTime>

#include "platform/report/report_engine.h"

namespace report {

namespace {

// Surrounding spaces are ignored, so " 12.5 " gives 12.5. ok reports whether the rest was a
// number.
double textNumber(const QString& text, bool* ok) {
    return text.trimmed().toDouble(ok);
}

// An invalid QVariant and a valid but null one both print as empty text.
bool isNull(const QVariant& value) {
    return !value.isValid() || value.isNull();
}

} // namespace

// "合计 [a+b] 元" gives literal "合计 ", expression "a+b" and literal " 元". "[x[1]]" gives one
// expression "x[1]". "[f(']')]" gives "f(']')", because brackets inside quotes are skipped. A '['
// with no match turns the whole rest of the text into literal.
QList<TextPiece> splitTextPieces(const QString& text) {
    QList<TextPiece> pieces;
    QString literal;
    int pos = 0;
    while (pos < text.size()) {
        const QChar c = text.at(pos);
        if (c != QLatin1Char('[')) {
            literal += c;
            ++pos;
            continue;
        }
        // Find the matching ']', skipping quoted texts and nested brackets.
        int depth = 0;
        // The '[' at pos is counted first, so the scan stops at the ']' that brings depth back to
        // zero.
        int end = -1;
        QChar quote;
        for (int i = pos; i < text.size(); ++i) {
            const QChar d = text.at(i);
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if (d == QLatin1Char('"') || d == QLatin1Char('\'')) {
                quote = d;
            } else if (d == QLatin1Char('[')) {
                ++depth;
            } else if (d == QLatin1Char(']') && --depth == 0) {
                end = i;
                break;
            }
        }
        // For example, "a [b" yields one literal "a [b".
        if (end < 0) {
            literal += text.mid(pos);
            break;
        }
        // The pending literal is stored before the expression, so the pieces stay in text order.
        if (!literal.isEmpty()) {
            pieces.append({literal, false});
            literal.clear();
        }
        pieces.append({text.mid(pos + 1, end - pos - 1), true});
        pos = end + 1;
    }
    if (!literal.isEmpty())
        pieces.append({literal, false});
    return pieces;
}

// Only the built-in integer and floating types count; a QString holding digits is not numeric
// here.
bool isNumericValue(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString valueText(const QVariant& value, const QString& displayFormat) {
    if (isNull(value))
        return {};
    if (isNumericValue(value)) {
        const int type = value.metaType().id();
        const bool integral = type != QMetaType::Double && type != QMetaType::Float;
        // Without a number format, integers print exactly through 64-bit conversion, not through
        // double. Unsigned 64-bit values use toULongLong so that values above the signed range do
        // not turn negative.
        if (integral && !isNumberFormat(displayFormat)) {
            return type == QMetaType::ULongLong || type == QMetaType::ULong
                       ? QString::number(value.toULongLong())
                       : QString::number(value.toLongLong());
        }
        return formatNumber(value.toDouble(), displayFormat);
    }
    switch (value.metaType().id()) {
    case QMetaType::QString: {
        const QString text = value.toString();
        if (isNumberFormat(displayFormat)) {
            bool ok = false;
            const double number = textNumber(text, &ok);
            if (ok)
                return formatNumber(number, displayFormat);
        }
        return text;
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime at = value.toDateTime();
        // A date-time at exactly midnight prints as a date alone.
        if (at.time() == QTime(0, 0))
            return at.date().toString(QStringLiteral("yyyy-MM-dd"));
        return at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

// Each expression text is parsed once per expander and then served from m_cache on repeated
// expansion.
const Expression& TextExpander::parsed(const QString& source) {
    auto it = m_cache.find(source);
    if (it == m_cache.end())
        it = m_cache.insert(source, Expression::parse(source));
    return it.value();
}

QString TextExpander::expand(const QString& text, const QString& displayFormat, const EvalContext& context,
                             QStringList* errors, const QString& where) {
    // A text without '[' is returned unchanged, without being split.
    if (!text.contains(QLatin1Char('[')))
        return text;
    QString out;
    for (const TextPiece& piece : splitTextPieces(text)) {
        if (!piece.expression) {
            out += piece.text;
            continue;
        }
        QString error;
        const QVariant value = parsed(piece.text).evaluate(context, &error);
        // A failing expression adds nothing to the output. Its error line "[text] message",
        // prefixed with where and "：" when given, is recorded only once, however often it repeats.
        if (!error.isEmpty()) {
            if (errors) {
                QString line = QStringLiteral("[%1] %2").arg(piece.text, error);
                if (!where.isEmpty())
                    line = where + QStringLiteral("：") + line;
                if (!errors->contains(line))
                    errors->append(line);
            }
            continue;
        }
        out += valueText(value, displayFormat);
    }
    return out;
}

} // namespace report
