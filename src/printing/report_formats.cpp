/*
 * Keeps the report formats in table bbmc, where 编号 identifies a row, 报表名称 names it, 类别 groups it
 * and bc holds the template bytes. The functions list the formats, find one by name, read, add,
 * replace and delete templates, change the page setup, read one from a file and install the
 * templates shipped as resources. Changed page setups and file imports are checked by loading them
 * into report::ReportDocument before they are stored. StorePageSetup and InstallShippedFormats
 * each do all their work inside one db.transaction. Alongside the storage, RegisterLtu gives a
 * report the LTU money-to-capitals function, and DatasetFromRows turns query rows into a report
 * dataset.
 */
#include "printing/report_formats.h"

#include <QFile>
#include <QSqlField>
#include <QSqlRecord>

#include "data/db.h"
#include "data/schema.h"
#include "delivery/amount_in_capitals.h"
#include "platform/report/report_engine.h"

namespace formats {

QList<FormatEntry> ListFormats(Db& db, Listing listing) {
    // The delivery listing holds only kDeliveryCategory formats, newest id first; the other
    // listing holds every format by ascending id.
    const QString sql =
        listing == Listing::DeliveryNewestFirst
            ? QStringLiteral("SELECT 编号, 报表名称, 类别 FROM bbmc WHERE 类别 = :c ORDER BY 编号 DESC")
            : QStringLiteral("SELECT 编号, 报表名称, 类别 FROM bbmc ORDER BY 编号");
    QList<FormatEntry> out;
    for (const Row& r : db.rows(sql, {{QStringLiteral("c"), kDeliveryCategory}}))
        out.append({r.integer(QStringLiteral("编号")), r.text(QStringLiteral("报表名称")),
                    r.text(QStringLiteral("类别"))});
    return out;
}

// When names repeat, the lowest 编号 wins; no row gives nullopt, while a row with a null bc gives
// empty bytes.
std::optional<QByteArray> TemplateOf(Db& db, const QString& name) {
    const QList<Row> rows = db.rows(QStringLiteral("SELECT bc FROM bbmc WHERE 报表名称 = :n ORDER BY 编号"),
                                    {{QStringLiteral("n"), name}});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(QStringLiteral("bc")).toByteArray();
}

std::optional<QByteArray> TemplateOfFormat(Db& db, qint64 id) {
    const QList<Row> rows =
        db.rows(QStringLiteral("SELECT bc FROM bbmc WHERE 编号 = :id"), {{QStringLiteral("id"), id}});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(QStringLiteral("bc")).toByteArray();
}

// An exact name beats a case-insensitive one anywhere in the list, so "a4" finds "a4" even when
// "A4" is listed first.
std::optional<FormatEntry> FindFormat(const QList<FormatEntry>& listed, const QString& name) {
    for (const FormatEntry& f : listed)
        if (f.name == name)
            return f;
    for (const FormatEntry& f : listed)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return std::nullopt;
}

// Every row carrying the name is overwritten; an unknown name changes nothing.
void StoreTemplate(Db& db, const QString& name, const QByteArray& bytes) {
    db.exec(QStringLiteral("UPDATE bbmc SET bc = :b WHERE 报表名称 = :n"),
            {{QStringLiteral("b"), bytes}, {QStringLiteral("n"), name}});
}

// Returns an empty string on success, else the reason. The template is read and rewritten in one
// transaction, and only the page setup is replaced; a missing, empty or unreadable template makes
// the lambda leave without writing.
QString StorePageSetup(Db& db, qint64 id, const report::PageSetup& setup) {
    QString why;
    db.transaction([&] {
        const std::optional<QByteArray> bytes = TemplateOfFormat(db, id);
        if (!bytes || bytes->isEmpty()) {
            why = QStringLiteral("报表格式已不存在，页面设置没有保存。");
            return;
        }
        report::ReportDocument doc;
        QString error;
        if (!doc.loadXml(*bytes, &error)) {
            why = QStringLiteral("报表格式无法读取，页面设置没有保存：%1").arg(error);
            return;
        }
        doc.page = setup;
        db.exec(QStringLiteral("UPDATE bbmc SET bc = :b WHERE 编号 = :id"),
                {{QStringLiteral("b"), doc.toXml()}, {QStringLiteral("id"), id}});
    });
    return why;
}

// The trimmed name must be 1 to 50 QString units long and not yet used; returns the refusal text,
// or an empty string after the insert.
QString AddFormat(Db& db, const QString& name, const QString& category, const QByteArray& bytes) {
    const QString n = name.trimmed();
    if (n.isEmpty())
        return QStringLiteral("报表名称不能为空！");
    if (n.size() > 50)
        return QStringLiteral("报表名称不能超过50个字。");
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM bbmc WHERE 报表名称 = :n"), {{QStringLiteral("n"), n}})
            .toInt() > 0)
        return QStringLiteral("已有名为“%1”的报表格式。").arg(n);
    db.exec(QStringLiteral("INSERT INTO bbmc (报表名称, bc, 类别) VALUES (:n, :b, :c)"),
            {{QStringLiteral("n"), n}, {QStringLiteral("b"), bytes}, {QStringLiteral("c"), category}});
    return {};
}

void DeleteFormat(Db& db, qint64 id) {
    db.exec(QStringLiteral("DELETE FROM bbmc WHERE 编号 = :id"), {{QStringLiteral("id"), id}});
}

QByteArray BlankTemplate(const QString& title) {
    report::ReportDocument doc = report::ReportDocument::blank();
    doc.title = title;
    return doc.toXml();
}

// error must point to a string: it is written on every failure. A valid file is returned as read,
// not re-serialised.
QByteArray TemplateFromFile(const QString& path, QString* error) {
    QFile f(path);
    // A template is small; anything this large is not one.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 32 * 1024 * 1024) {
        *error = QStringLiteral("无法读取文件：%1").arg(path);
        return {};
    }
    const QByteArray bytes = f.readAll();
    report::ReportDocument probe;
    QString why;
    if (!probe.loadXml(bytes, &why)) {
        *error = QStringLiteral("文件不是有效的报表格式：%1").arg(why);
        return {};
    }
    return bytes;
}

// Each line of formats.txt is resource file, name and category, separated by tabs. Lines with
// fewer than three fields or starting with '#' are skipped, and so is a listed file that cannot be
// opened.
QList<ShippedFormat> ShippedFormats() {
    QList<ShippedFormat> out;
    QFile list(QStringLiteral(":/templates/formats.txt"));
    if (!list.open(QIODevice::ReadOnly))
        return out;
    const QStringList lines = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList parts = line.trimmed().split(QLatin1Char('\t'));
        if (parts.size() < 3 || line.startsWith(QLatin1Char('#')))
            continue;
        QFile f(QStringLiteral(":/templates/") + parts[0].trimmed());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        out.append({parts[1].trimmed(), parts[2].trimmed(), f.readAll()});
    }
    return out;
}

// Only names not yet in bbmc are inserted, so an existing format of the same name keeps its
// template. Then each 销货单位 row lacking a 默认格式 gets kDefaultFormat.
void InstallShippedFormats(Db& db) {
    db.transaction([&] {
        for (const ShippedFormat& f : ShippedFormats()) {
            if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM bbmc WHERE 报表名称 = :n"),
                          {{QStringLiteral("n"), f.name}})
                    .toInt() == 0)
                db.exec(QStringLiteral("INSERT INTO bbmc (报表名称, bc, 类别) VALUES (:n, :b, :c)"),
                        {{QStringLiteral("n"), f.name},
                         {QStringLiteral("b"), f.bytes},
                         {QStringLiteral("c"), f.category}});
        }
        db.exec(QStringLiteral("UPDATE 销货单位 SET 默认格式 = :d WHERE 默认格式 IS NULL OR 默认格式 = ''"),
                {{QStringLiteral("d"), kDefaultFormat}});
    });
}

void InstallShippedFormatsWithEveryDatabase() {
    schema::setShippedContent(&InstallShippedFormats);
}

void RegisterLtu(report::Report& report) {
    report::UserFunction ltu;
    ltu.name = QStringLiteral("LTU");
    ltu.declaration = QStringLiteral("function LTU(Value:Extended):string");
    ltu.category = QStringLiteral("Money");
    ltu.description = QStringLiteral("L TO U");
    // A missing, null or non-numeric argument yields a null QVariant instead of text.
    ltu.call = [](const QVariantList& args) -> QVariant {
        if (args.isEmpty() || args.first().isNull())
            return {};
        bool ok = false;
        const double v = args.first().toDouble(&ok);
        if (!ok)
            return {};
        // A negative amount reads with "负"; 10^16 and more has no words and prints nothing.
        return AmountInCapitals(v);
    };
    report.addFunction(ltu);
}

// Column names come from the first row only, and each row's values are taken by position; no rows
// give a dataset without columns.
report::Dataset DatasetFromRows(const QList<Row>& rows) {
    report::Dataset d;
    if (rows.isEmpty())
        return d;
    const QSqlRecord& first = rows.first().record();
    for (int i = 0; i < first.count(); ++i)
        d.columns.append(first.fieldName(i));
    for (const Row& r : rows) {
        QVariantList values;
        values.reserve(d.columns.size());
        for (int i = 0; i < r.record().count(); ++i)
            values.append(r.record().value(i));
        d.rows.append(values);
    }
    return d;
}

} // namespace formats
