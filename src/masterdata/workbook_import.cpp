#include "masterdata/workbook_import.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <optional>
#include <stdexcept>

#include "masterdata/pinyin.h"
#include "platform/sheets.h"

namespace {

// Rows are committed in batches: one transaction per row would make a large import slow, one
// transaction for everything would lose the rows before a failing one.
constexpr int kBatchRows = 500;

// A row that cannot be written (its text does not fit a number column, or the database refused
// it); the import stops there.
class RowError : public std::runtime_error {
public:
    explicit RowError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

enum class ColumnKind { Text, Real, Integer };

ColumnKind kindOf(const QSqlField& field) {
    switch (field.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return ColumnKind::Real;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return ColumnKind::Integer;
    default:
        return ColumnKind::Text;
    }
}

// A number written as text: "12", "-3.5", " 1,234.50 ", "1e3". Nothing else.
std::optional<double> parseNumber(const QString& text) {
    QString t = text.trimmed();
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    if (grouped.match(t).hasMatch())
        t.remove(QLatin1Char(','));
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

struct Column {
    QString sheetColumn;
    QString tableColumn;
    int sheetIndex = -1;
    ColumnKind kind = ColumnKind::Text;
};

class Importer {
public:
    Importer(Db& db, const ImportSpec& plan) : m_db(db), m_spec(plan) {}

    // Finds the columns in the worksheet and prepares the statements; false with detail when a
    // required column is missing.
    bool prepare(const Sheets::Table& table, QString& detail);
    // Writes record i unless its key exists. True when written, false when skipped; throws
    // RowError or DbError when it cannot be written.
    bool importRow(const QStringList& cells, int record);

private:
    QSqlQuery& insertFor(const QStringList& columns);

    Db& m_db;
    const ImportSpec& m_spec;
    QList<Column> m_columns;
    int m_keyIndex = -1;
    ColumnKind m_keyKind = ColumnKind::Text;
    std::optional<QSqlQuery> m_findKey;
    std::optional<QSqlQuery> m_findEmptyKey;
    QHash<QString, QSqlQuery> m_inserts; // by the comma-joined column list
    QHash<QString, ColumnKind> m_tableKinds;
};

bool Importer::prepare(const Sheets::Table& table, QString& detail) {
    const QSqlRecord record = m_db.connection().record(m_spec.table);
    if (record.isEmpty()) {
        detail = QStringLiteral("数据库中没有表 %1").arg(m_spec.table);
        return false;
    }
    for (int i = 0; i < record.count(); ++i)
        m_tableKinds.insert(record.fieldName(i), kindOf(record.field(i)));

    QStringList missing;
    for (const ImportColumn& c : m_spec.columns) {
        Column column{c.sheetColumn, c.tableColumn, int(table.columnIndex(c.sheetColumn)),
                      m_tableKinds.value(c.tableColumn, ColumnKind::Text)};
        if (column.sheetIndex < 0)
            missing.append(c.sheetColumn);
        m_columns.append(column);
    }
    m_keyIndex = int(table.columnIndex(m_spec.keySheetColumn));
    if (m_keyIndex < 0 && !missing.contains(m_spec.keySheetColumn))
        missing.append(m_spec.keySheetColumn);
    if (!missing.isEmpty()) {
        detail =
            QStringLiteral("工作表“%1”缺少列：%2").arg(table.sheetName, missing.join(QStringLiteral("、")));
        return false;
    }
    m_keyKind = m_tableKinds.value(m_spec.keyTableColumn, ColumnKind::Text);

    auto prepared = [this](const QString& sql) {
        QSqlQuery q(m_db.connection());
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw DbError(q.lastError().text());
        return q;
    };
    const QString select = QStringLiteral("SELECT 1 FROM %1 WHERE ").arg(m_spec.table);
    m_findKey = prepared(select + QStringLiteral("%1 = ? LIMIT 1").arg(m_spec.keyTableColumn));
    // An empty key cell matches a stored empty key, whether it was stored as empty text or null.
    m_findEmptyKey =
        prepared(select + QStringLiteral("(%1 IS NULL OR %1 = '') LIMIT 1").arg(m_spec.keyTableColumn));
    return true;
}

QSqlQuery& Importer::insertFor(const QStringList& columns) {
    const QString signature = columns.join(QLatin1Char(','));
    auto it = m_inserts.find(signature);
    if (it != m_inserts.end())
        return *it;
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    QSqlQuery q(m_db.connection());
    if (!q.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(m_spec.table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
        throw DbError(q.lastError().text());
    return *m_inserts.insert(signature, q);
}

// The value a cell gives a column: text as it is (empty text for an empty cell); for a number
// column null when empty and the number when the text is one.
QVariant columnValue(const QString& text, ColumnKind kind, const QString& sheetColumn, int record) {
    if (kind == ColumnKind::Text)
        return text.isNull() ? QStringLiteral("") : text; // an empty cell is empty text, not null
    if (text.trimmed().isEmpty())
        return QVariant(QMetaType(kind == ColumnKind::Real ? QMetaType::Double : QMetaType::LongLong));
    const std::optional<double> number = parseNumber(text);
    if (!number ||
        (kind == ColumnKind::Integer && (*number != std::floor(*number) || std::fabs(*number) > 9e15)))
        throw RowError(QStringLiteral("第%1条记录的“%2”不是数字：%3").arg(record).arg(sheetColumn, text));
    if (kind == ColumnKind::Integer)
        return qint64(*number);
    return *number;
}

bool Importer::importRow(const QStringList& cells, int record) {
    const QString key = cells.at(m_keyIndex);
    QSqlQuery& find = key.isEmpty() ? *m_findEmptyKey : *m_findKey;
    if (!key.isEmpty())
        find.bindValue(0, columnValue(key, m_keyKind, m_spec.keySheetColumn, record));
    if (!find.exec())
        throw DbError(find.lastError().text());
    const bool exists = find.next();
    find.finish();
    if (exists)
        return false;

    Params row;
    for (const Column& c : std::as_const(m_columns))
        row.insert(c.tableColumn, columnValue(cells.at(c.sheetIndex), c.kind, c.sheetColumn, record));
    if (m_spec.beforeInsert)
        m_spec.beforeInsert(row);

    QStringList columns;
    columns.reserve(row.size());
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        columns.append(it.key().startsWith(QLatin1Char(':')) ? it.key().mid(1) : it.key());
    QSqlQuery& insert = insertFor(columns);
    int i = 0;
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        insert.bindValue(i++, it.value());
    if (!insert.exec())
        throw RowError(QStringLiteral("第%1条记录无法写入：%2").arg(record).arg(insert.lastError().text()));
    insert.finish();
    return true;
}

} // namespace

QString ImportErrorText() {
    return QStringLiteral("无效的数据文件,\r请检查EXCEL数据格式是否正确\r是否跟要求一致");
}

ImportResult ImportWorkbook(Db& db, const QString& path, const ImportSpec& plan,
                            const ImportProgress& progress) {
    ImportResult result;
    // The worksheet named like the file: its name without folder and extension, whatever the
    // extension (.xls, .xlsx or .csv).
    const QString sheetName = QFileInfo(path).completeBaseName();
    const Sheets::ReadResult read = Sheets::readSheet(path, sheetName);
    if (!read.ok) {
        result.detail = read.error;
        return result;
    }
    const Sheets::Table& table = read.table;
    const int total = int(table.rows.size());

    Importer importer(db, plan);
    try {
        if (!importer.prepare(table, result.detail))
            return result;
    } catch (const DbError& e) {
        result.detail = e.message();
        return result;
    }

    int next = 0;
    bool stopped = false;
    while (next < total && !stopped && result.detail.isEmpty()) {
        const int batchStart = next;
        int added = 0, skipped = 0;
        try {
            db.transaction([&] {
                for (; next < total && next < batchStart + kBatchRows; ++next) {
                    (importer.importRow(table.rows.at(next), next + 1) ? added : skipped)++;
                    if (progress && !progress(next + 1, total)) {
                        stopped = true;
                        ++next;
                        break;
                    }
                }
            });
            result.added += added;
            result.skipped += skipped;
        } catch (const RowError& e) {
            result.detail = e.message();
        } catch (const DbError& e) {
            result.detail = QStringLiteral("第%1条记录：%2").arg(next + 1).arg(e.message());
        }
        if (result.detail.isEmpty())
            continue;
        // The batch was rolled back; the rows before the failing one are written again so that
        // every row before the failure stays, as the user expects of a row-by-row import.
        const int failedAt = next;
        added = skipped = 0;
        try {
            db.transaction([&] {
                for (int i = batchStart; i < failedAt; ++i)
                    (importer.importRow(table.rows.at(i), i + 1) ? added : skipped)++;
            });
            result.added += added;
            result.skipped += skipped;
        } catch (const RowError& e) {
            result.detail += QStringLiteral("；%1").arg(e.message());
        } catch (const DbError& e) {
            result.detail += QStringLiteral("；%1").arg(e.message());
        }
    }
    result.cancelled = stopped;
    result.ok = result.detail.isEmpty() && !stopped;
    return result;
}

ImportSpec CustomerImportSpec() {
    ImportSpec plan;
    plan.table = QStringLiteral("cust");
    plan.keySheetColumn = QStringLiteral("客户名称");
    plan.keyTableColumn = QStringLiteral("客户名称");
    for (const char16_t* name : {u"客户编号", u"客户名称", u"送货地址", u"联系人", u"联系电话", u"手机",
                                 u"传真", u"QQ", u"EMAIL", u"备注"})
        plan.columns.append({QString::fromUtf16(name), QString::fromUtf16(name)});
    plan.beforeInsert = [](Params& row) {
        const QVariant name = row.value(QStringLiteral("客户名称"));
        if (!name.isNull())
            row.insert(QStringLiteral("拼音"), PinyinCode(name.toString()));
    };
    return plan;
}

ImportSpec GoodsImportSpec(const QString& table) {
    ImportSpec plan;
    plan.table = table;
    plan.keySheetColumn = QStringLiteral("产品编号");
    plan.keyTableColumn = QStringLiteral("商品编号");
    const std::pair<const char16_t*, const char16_t*> columns[] = {
        {u"产品编号", u"商品编号"}, {u"产品名称", u"名称"},     {u"规格型号", u"规格型号"},
        {u"单位", u"单位"},         {u"单位数量", u"单位数量"}, {u"折扣(%)", u"折扣"},
        {u"进价", u"进价"},         {u"售价", u"售价"},         {u"类别", u"类别"},
        {u"产地", u"产地"},         {u"含税单价", u"含税单价"}, {u"库存", u"库存"},
        {u"库存下限", u"库存下限"}, {u"库存上限", u"库存上限"}, {u"拼音码", u"拼音码"},
        {u"五笔码", u"五笔码"},     {u"其它1", u"其它1"},       {u"其它2", u"其它2"},
        {u"其它3", u"其它3"},       {u"供货单位", u"供货单位"}, {u"生产厂家", u"生产厂家"},
    };
    for (const auto& [sheet, column] : columns)
        plan.columns.append({QString::fromUtf16(sheet), QString::fromUtf16(column)});
    return plan;
}
