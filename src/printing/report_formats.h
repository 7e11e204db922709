#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class Db;
namespace report {
class Report;
struct Dataset;
struct PageSetup;
} // namespace report
class Row;

// The report formats: rows of bbmc, each a template stored whole under its name (报表名称) and
// a category ("送货单" for delivery notes, "其它" for the fixed-name templates of other windows).
namespace formats {

inline const QString kDeliveryCategory = QStringLiteral("送货单");
inline const QString kOtherCategory = QStringLiteral("其它");
inline const QString kStatementName = QStringLiteral("客户对账单");

struct FormatEntry {
    qint64 id = 0;
    QString name;
    QString category;
    bool operator==(const FormatEntry&) const = default;
};

enum class Listing {
    DeliveryNewestFirst, // the print windows: category 送货单, newest first
    AllOldestFirst,      // the settings: every category, in the order they were added
};
QList<FormatEntry> ListFormats(Db& db, Listing listing);

// The stored template of a format. No value: no format of that name. An empty array: the
// format exists but holds no template.
std::optional<QByteArray> TemplateOf(Db& db, const QString& name);

// The stored template of the format row with that key; no value when there is no such row.
std::optional<QByteArray> TemplateOfFormat(Db& db, qint64 id);

// The format a typed name means among the listed ones: the same name, else the same name in
// other letter case ("castell塑胶格式" for "Castell塑胶格式"). No value when none matches.
std::optional<FormatEntry> FindFormat(const QList<FormatEntry>& listed, const QString& name);

// Writes a template back into its format row (the designer's save).
void StoreTemplate(Db& db, const QString& name, const QByteArray& bytes);

// Keeps a page setup (paper, margins, the offset on paper) in the format's template. Returns an
// empty text, or why not (no such format, a template that does not read).
QString StorePageSetup(Db& db, qint64 id, const report::PageSetup& setup);

// Adds a format. Returns an empty text, or why it was refused (empty or duplicate name).
QString AddFormat(Db& db, const QString& name, const QString& category, const QByteArray& bytes);

void DeleteFormat(Db& db, qint64 id);

// What a new format starts from. A blank page titled with the name; or a template file, read
// and checked: on failure an empty array and *error says why (in Chinese).
QByteArray BlankTemplate(const QString& title);
QByteArray TemplateFromFile(const QString& path, QString* error);

// The formats that come with the program, in the order they are installed: name, category and
// the template's bytes.
struct ShippedFormat {
    QString name;
    QString category;
    QByteArray bytes;
};
QList<ShippedFormat> ShippedFormats();
// Adds every shipped format whose name the database does not have yet, and makes the A4 note
// the default format when none is set.
void InstallShippedFormats(Db& db);
// Makes every database the program creates or upgrades from now on receive the shipped formats.
void InstallShippedFormatsWithEveryDatabase();
inline const QString kDefaultFormat = QStringLiteral("送货单(A4)");

// Declares the report function LTU (the amount in Chinese capitals) on a report object.
void RegisterLtu(report::Report& report);

// Rows of a query as a report dataset.
report::Dataset DatasetFromRows(const QList<Row>& rows);

} // namespace formats
