#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "platform/report/prepared_report.h"
#include "platform/report/report_document.h"

// The report object the program prints through: it holds one loaded template, the datasets the
// template's expressions read and the user functions it may call, and lays the pages out.
namespace report {

// A named dataset handed to a report: column names and rows of values. Expressions read a
// column as DATASET."COLUMN"; in a master band the current row, elsewhere the first row.
struct Dataset {
    QStringList columns;
    QList<QVariantList> rows; // each row has columns.size() values; null values print as nothing
    int columnIndex(const QString& column) const { return columns.indexOf(column); }
};

// A function a template may call in an expression, such as LTU(SUM(sdbst."金额")).
struct UserFunction {
    QString name;        // "LTU"
    QString declaration; // "function LTU(Value:Extended):string"
    QString category;    // "Money"
    QString description; // "L TO U"
    // Receives the evaluated arguments (an empty list when called without any) and returns the
    // value; a null QVariant prints as nothing.
    std::function<QVariant(const QVariantList& args)> call;
};

class Report {
public:
    Report();

    // Forgets the template (the datasets and functions stay).
    void clear();
    // Loads a template from its stored bytes. On failure the report is empty and *error says why.
    bool loadFromBytes(const QByteArray& bytes, QString* error = nullptr);
    ReportDocument& document() { return m_doc; }
    const ReportDocument& document() const { return m_doc; }
    void setDocument(const ReportDocument& doc) { m_doc = doc; }

    // Null when the template has no object of that name; the program then simply skips it.
    ReportObject* findObject(const QString& name) { return m_doc.findObject(name); }
    // Each setter does nothing when the template has no such object, and says whether it had.
    bool setText(const QString& name, const QString& text);
    bool setDisplayFormat(const QString& name, const QString& format);
    bool setVisible(const QString& name, bool visible);
    bool setPrintable(const QString& name, bool printable);
    bool setPicture(const QString& name, const QImage& picture);
    bool setBarcodeText(const QString& name, const QString& data);

    void setDataset(const QString& name, const Dataset& data);
    void clearDatasets();
    const QHash<QString, Dataset>& datasets() const { return m_datasets; }

    void addFunction(const UserFunction& function);
    const QList<UserFunction>& functions() const { return m_functions; }

    // Lays out the pages: the report title on the first page, the page header on top of every
    // page, the master band once per row of its dataset (a row that does not fit goes to the next
    // page), the summary after the last row, the page footer at the bottom of every page.
    // Expressions: DATASET."COLUMN", SUM(DATASET."COLUMN") over all rows of the dataset, COUNT(DATASET),
    // numbers and "texts", + - * / and parentheses, the user functions, PAGE (this page's number),
    // PAGES (the number of pages), LINE (the master row's number from 1), DATE (today yyyy-MM-dd).
    // An expression that cannot be evaluated prints as nothing; errors() lists why.
    PreparedReport prepare() const;
    // Why expressions failed in the last prepare(), one line each, for the designer.
    QStringList errors() const { return m_errors; }

private:
    ReportDocument m_doc;
    QHash<QString, Dataset> m_datasets;
    QList<UserFunction> m_functions;
    mutable QStringList m_errors;
};

// Formats a number under a display format: "%2.3n" -> 1,234.568; "%2.2f" -> 1234.57; anything
// else -> the number as it is (no exponent, no trailing zeros). Rounding is half away from zero.
QString formatNumber(double value, const QString& displayFormat);

} // namespace report
