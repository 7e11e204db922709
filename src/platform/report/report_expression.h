#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "platform/report/report_engine.h"

// The expressions inside [ ] of a text object:
//   DATASET."COLUMN"             the column in the dataset's current row (first row outside its
//                                master band); DATASET.COLUMN also works for plain names
//   SUM(expression)              the expression over every row of the one dataset it reads
//   COUNT(DATASET)               the number of rows
//   12.5, "text", 'text'         literals; a doubled quote inside stands for itself
//   + - * / ( )                  arithmetic; + with a text on either side joins the texts
//   NAME(arguments…)             a user function (LTU); names compare without case
//   PAGE, PAGES, LINE, DATE      page number, number of pages, master row number, today
namespace report {

// What an expression can read while it is evaluated.
struct EvalContext {
    const QHash<QString, Dataset>* datasets = nullptr;
    const QList<UserFunction>* functions = nullptr;
    QString masterDataset; // the dataset of the master band being printed, empty elsewhere
    int masterRow = -1;    // its current row
    int page = 0;
    int pages = 0;
    int line = 0;
    QDate today;
};

namespace detail {
struct Node;
}

// A parsed expression: parse once, evaluate for every row and page.
class Expression {
public:
    static Expression parse(const QString& source);
    bool isValid() const { return m_root != nullptr; }
    QString source() const { return m_source; }
    QString parseError() const { return m_error; }
    // Never throws: on failure returns a null value and says why in *error.
    QVariant evaluate(const EvalContext& context, QString* error = nullptr) const;

private:
    std::shared_ptr<const detail::Node> m_root;
    QString m_source;
    QString m_error;
};

// A text split into literal pieces and [expressions] (the brackets removed). A '[' without its
// closing ']' is literal text.
struct TextPiece {
    QString text;
    bool expression = false;
};
QList<TextPiece> splitTextPieces(const QString& text);

// Whether a display format is one of the number formats ("%2.3n", "%2.2f", "%.0n": 0 to 8
// decimals); *decimals and *separators say which.
bool isNumberFormat(const QString& displayFormat, int* decimals = nullptr, bool* separators = nullptr);

// Whether a value counts as a number (an int or double, not a text that looks like one).
bool isNumericValue(const QVariant& value);
// A value as printed: numbers under the display format (a text that reads as a number too when
// a format is given), dates as yyyy-MM-dd, null as nothing.
QString valueText(const QVariant& value, const QString& displayFormat = QString());

// Replaces every [expression] of text by its printed value. A failing expression prints as
// nothing and adds a line to *errors (prefixed by where, when given).
class TextExpander {
public:
    QString expand(const QString& text, const QString& displayFormat, const EvalContext& context,
                   QStringList* errors, const QString& where = QString());

private:
    const Expression& parsed(const QString& source);
    QHash<QString, Expression> m_cache;
};

} // namespace report
