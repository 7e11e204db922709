/*
 * Holds the working copy of a template for one print: the document loaded from bytes, the datasets
 * and user functions that expressions read, and setters the program uses to fill or hide objects
 * by name. Each setter returns false when no object has the name. The rest turns numbers into
 * display text: isNumberFormat parses a "%w.Nn" or "%w.Nf" format, and formatNumber rounds through
 * decimalDigits and groups through groupThousands.
 */
#include "platform/report/report_engine.h"

#include <QRegularExpression>
#include <cmath>

#include "platform/report/report_expression.h"

namespace report {

Report::Report() = default;

void Report::clear() {
    m_doc = ReportDocument();
    m_errors.clear();
}

// On failure the document and errors are reset to empty rather than kept; datasets and functions
// stay, since clear touches neither.
bool Report::loadFromBytes(const QByteArray& bytes, QString* error) {
    ReportDocument doc;
    if (!doc.loadXml(bytes, error)) {
        clear();
        return false;
    }
    m_doc = doc;
    m_errors.clear();
    return true;
}

// Marks the text literal so that brackets in it print as typed instead of being read as
// expressions; setBarcodeText does the same for barcode data.
bool Report::setText(const QString& name, const QString& text) {
    ReportObject* object = findObject(name);
    if (!object)
        return false;
    object->text = text;
    object->literalText = true;
    return true;
}

bool Report::setDisplayFormat(const QString& name, const QString& format) {
    ReportObject* object = findObject(name);
    if (!object)
        return false;
    object->displayFormat = format;
    return true;
}

bool Report::setVisible(const QString& name, bool visible) {
    ReportObject* object = findObject(name);
    if (!object)
        return false;
    object->visible = visible;
    return true;
}

bool Report::setPrintable(const QString& name, bool printable) {
    ReportObject* object = findObject(name);
    if (!object)
        return false;
    object->printable = printable;
    return true;
}

bool Report::setPicture(const QString& name, const QImage& picture) {
    ReportObject* object = findObject(name);
    if (!object)
        return false;
    object->picture = picture;
    return true;
}

bool Report::setBarcodeText(const QString& name, const QString& data) {
    ReportObject* object = findObject(name);
    if (!object)
        return false;
    object->text = data;
    object->literalText = true;
    return true;
}

// insert replaces any dataset already held under the same name.
void Report::setDataset(const QString& name, const Dataset& data) {
    m_datasets.insert(name, data);
}

void Report::clearDatasets() {
    m_datasets.clear();
}

// A function declared again under the same name replaces the earlier one.
void Report::addFunction(const UserFunction& function) {
    for (UserFunction& existing : m_functions) {
        if (existing.name.compare(function.name, Qt::CaseInsensitive) == 0) {
            existing = function;
            return;
        }
    }
    m_functions.append(function);
}

// ---------------------------------------------------------------------------------------------
// Number formats

bool isNumberFormat(const QString& displayFormat, int* decimals, bool* separators) {
    // Accepts formats such as "%2.2n" or "%.0F": an optional width whose digits are not used, a
    // decimal count, then n/N for thousands separators or f/F for none; surrounding whitespace is
    // ignored.
    static const QRegularExpression pattern(QStringLiteral("^%(\\d*)\\.(\\d+)([nNfF])$"));
    const QRegularExpressionMatch match = pattern.match(displayFormat.trimmed());
    if (!match.hasMatch())
        return false;
    bool ok = false;
    const int n = match.captured(2).toInt(&ok);
    // Counts above 8 are refused, so "%2.9n" is not a number format and formatNumber shows the
    // value unformatted.
    if (!ok || n < 0 || n > 8)
        return false;
    if (decimals)
        *decimals = n;
    if (separators)
        *separators = match.captured(3).compare(u"n", Qt::CaseInsensitive) == 0;
    return true;
}

namespace {

// The decimal digits of |value| rounded half away from zero to `decimals` places. The value is
// first read to 15 significant digits, the precision a double holds, so that 2.675 (stored
// as 2.67499999…) and sums carrying binary noise round as the decimal they stand for.
void decimalDigits(double value, int decimals, QString* integer, QString* fraction) {
    // For 2.675 this gives "2.67500000000000e+00", so the mantissa digits are "267500000000000"
    // and the exponent is 0. The split is integer "2" and fraction "67500000000000". Rounding to 2
    // places then sees the '5' and carries, giving "2.68".
    const QString e = QString::number(std::fabs(value), 'e', 14); // d.dddddddddddddde±XX
    const int ePos = e.indexOf(QLatin1Char('e'));
    QString mantissa = e.left(ePos);
    mantissa.remove(QLatin1Char('.'));
    const int exponent = e.mid(ePos + 1).toInt();

    QString intPart;
    QString fracPart;
    // A negative exponent puts zeros before the mantissa: 0.00123 has exponent -3, so the fraction
    // becomes "00" followed by the mantissa digits.
    if (exponent >= 0) {
        intPart = mantissa.left(exponent + 1);
        if (intPart.size() < exponent + 1)
            intPart += QString(exponent + 1 - intPart.size(), QLatin1Char('0'));
        fracPart = mantissa.mid(exponent + 1);
    } else {
        intPart = QStringLiteral("0");
        fracPart = QString(-exponent - 1, QLatin1Char('0')) + mantissa;
    }

    if (fracPart.size() > decimals) {
        const bool up = fracPart.at(decimals) >= QLatin1Char('5');
        fracPart.truncate(decimals);
        // Adds one to the last kept digit and carries through nines; when every digit was a nine,
        // a leading 1 is prepended, so 9.996 at 2 places becomes "10.00".
        if (up) {
            QString digits = intPart + fracPart;
            int i = digits.size() - 1;
            for (; i >= 0; --i) {
                if (digits.at(i) == QLatin1Char('9')) {
                    digits[i] = QLatin1Char('0');
                } else {
                    digits[i] = QChar(digits.at(i).unicode() + 1);
                    break;
                }
            }
            if (i < 0)
                digits.prepend(QLatin1Char('1'));
            intPart = digits.left(digits.size() - decimals);
            fracPart = digits.right(decimals);
        }
    } else {
        // A shorter fraction is padded with zeros to exactly `decimals` digits.
        fracPart += QString(decimals - fracPart.size(), QLatin1Char('0'));
    }
    // Drops leading zeros from the integer digits but keeps at least one, so the integer part is
    // never empty.
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);
    *integer = intPart;
    *fraction = fracPart;
}

// Puts a comma before each digit whose distance from the end is a multiple of three: "1234567"
// becomes "1,234,567".
QString groupThousands(const QString& digits) {
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

} // namespace

QString formatNumber(double value, const QString& displayFormat) {
    // NaN and infinities print as an empty string.
    if (!std::isfinite(value))
        return {};
    int decimals = 10;
    bool separators = false;
    const bool formatted = isNumberFormat(displayFormat, &decimals, &separators);
    // Without a valid format the value gets 10 decimals, with trailing zeros removed below, so 2.5
    // shows as "2.5" and 3 as "3".
    if (!formatted) {
        decimals = 10;
        separators = false;
    }
    QString integer;
    QString fraction;
    decimalDigits(value, decimals, &integer, &fraction);
    if (!formatted) {
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
    }
    // The minus sign is added only when some printed digit is non-zero, so -0.004 at two decimals
    // prints "0.00" rather than "-0.00".
    bool zero = integer == u"0";
    for (const QChar digit : fraction)
        zero = zero && digit == QLatin1Char('0');
    QString text = separators ? groupThousands(integer) : integer;
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    if (value < 0 && !zero)
        text.prepend(QLatin1Char('-'));
    return text;
}

} // namespace report
