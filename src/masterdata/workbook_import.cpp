#include "masterdata/workbook_import.h"
#include "data/ledger.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "data/schema.h"
#include "masterdata/pinyin.h"
#include "platform/sheets.h"

namespace {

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
    if (t.contains(QLatin1Char(','))) {
        static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
        if (!grouped.match(t).hasMatch())
            return std::nullopt;
        t.remove(QLatin1Char(','));
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// The value a cell gives a column: text as it is (empty text for an empty cell); for a number
// column null when empty and the number when the text is one; an invalid QVariant when the text
// is no number.
QVariant columnValue(const QString& text, ColumnKind kind) {
    if (kind == ColumnKind::Text)
        return text.isNull() ? QStringLiteral("") : text; // an empty cell is empty text, not null
    if (text.trimmed().isEmpty())
        return QVariant(QMetaType(kind == ColumnKind::Real ? QMetaType::Double : QMetaType::LongLong));
    const std::optional<double> number = parseNumber(text);
    if (!number ||
        (kind == ColumnKind::Integer && (*number != std::floor(*number) || std::fabs(*number) > 9e15)))
        return {};
    if (kind == ColumnKind::Integer)
        return qint64(*number);
    return *number;
}

struct Column {
    QString sheetColumn;
    QString tableColumn;
    ColumnKind kind = ColumnKind::Text;
    int maxLength = 0; // of a text column of fixed length; 0: any length
    qsizetype sheetIndex = -1;
};

// One worksheet row ready to be written: its values in the order of the columns, and its key
// (invalid for an empty key cell).
struct PreparedRow {
    QVariantList values;
    QVariant key;
};

// What the reading thread hands over.
struct Prepared {
    bool cancelled = false;
    QString error;           // the file cannot be used: nothing is written
    QList<PreparedRow> rows; // the rows up to the first one that cannot be written
    QString rowFailure;      // why the rows stop there (empty when every row is in)
};

// Where a required column stands in the worksheet: under its own name, else under a title the
// program's own exports give it; -1 when it is not there.
qsizetype findColumn(const Sheets::Table& table, const QString& name, const QStringList& otherTitles) {
    qsizetype index = table.columnIndex(name);
    for (qsizetype i = 0; index < 0 && i < otherTitles.size(); ++i)
        index = table.columnIndex(otherTitles.at(i));
    return index;
}

class CancelFlag {
public:
    bool isSet() const { return m_set.load(std::memory_order_relaxed); }
    void set() { m_set.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_set{false};
};

struct ReadState {
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    CancelFlag cancel;
};

// Runs on the reading thread: reads the worksheet and turns its rows into the values written.
Prepared prepareRows(const QString& path, const ImportSpec& plan, const QList<Column>& planned,
                     ColumnKind keyKind, const Sheets::Limits& limits, ReadState& state) {
    Prepared out;
    const Sheets::ReadProgress onRead = [&state](qint64 done, qint64 total) {
        state.done.store(done, std::memory_order_relaxed);
        state.total.store(total, std::memory_order_relaxed);
        return !state.cancel.isSet();
    };
    // The worksheet named like the file; a name too long or odd for a worksheet as a
    // spreadsheet program shortens it.
    const QString fileName = QFileInfo(path).completeBaseName();
    Sheets::ReadResult read = Sheets::readSheet(path, fileName, limits, onRead);
    const QString shortened = Sheets::validSheetName(fileName);
    if (!read.ok && !read.cancelled && shortened != fileName &&
        read.sheetNames.contains(shortened, Qt::CaseInsensitive))
        read = Sheets::readSheet(path, shortened, limits, onRead);
    if (read.cancelled || state.cancel.isSet()) {
        out.cancelled = true;
        return out;
    }
    if (!read.ok) {
        out.error = read.error;
        return out;
    }
    Sheets::Table& table = read.table;

    QList<Column> columns = planned;
    QStringList missing;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const ImportColumn& c = plan.columns.at(i);
        columns[i].sheetIndex = findColumn(table, c.sheetColumn, c.otherTitles);
        if (columns[i].sheetIndex < 0)
            missing.append(c.sheetColumn);
    }
    qsizetype keyIndex = -1;
    for (const Column& c : std::as_const(columns))
        if (c.sheetColumn == plan.keySheetColumn)
            keyIndex = c.sheetIndex;
    if (keyIndex < 0 && !missing.contains(plan.keySheetColumn)) {
        keyIndex = table.columnIndex(plan.keySheetColumn);
        if (keyIndex < 0)
            missing.append(plan.keySheetColumn);
    }
    if (!missing.isEmpty()) {
        out.error =
            QStringLiteral("工作表“%1”缺少列：%2").arg(table.sheetName, missing.join(QStringLiteral("、")));
        return out;
    }

    const qsizetype count = table.rows.size();
    out.rows.reserve(count);
    for (qsizetype r = 0; r < count; ++r) {
        if (r % 1024 == 0 && state.cancel.isSet()) {
            out.cancelled = true;
            return out;
        }
        // The row's texts go with it: the values share them, and the table shrinks as it goes.
        const QStringList cells = std::exchange(table.rows[r], QStringList());
        PreparedRow row;
        row.values.reserve(columns.size());
        const auto notANumber = [&](const QString& sheetColumn, const QString& text) {
            out.rowFailure = QStringLiteral("第%1条记录的“%2”不是数字：%3").arg(r + 1).arg(sheetColumn, text);
        };
        for (const Column& c : std::as_const(columns)) {
            const QString& text = cells.at(c.sheetIndex);
            QVariant value = columnValue(text, c.kind);
            if (!value.isValid()) {
                notANumber(c.sheetColumn, text);
                break;
            }
            // The server refuses a text longer than its column, the data file would keep it:
            // both stop at such a row alike.
            if (c.maxLength > 0 && schema::characterCount(text) > c.maxLength) {
                out.rowFailure = QStringLiteral("第%1条记录的“%2”超过%3个字符")
                                     .arg(r + 1)
                                     .arg(c.sheetColumn)
                                     .arg(c.maxLength);
                break;
            }
            row.values.append(std::move(value));
        }
        if (!out.rowFailure.isEmpty())
            break;
        const QString& keyText = cells.at(keyIndex);
        if (!keyText.isEmpty()) {
            row.key = columnValue(keyText, keyKind);
            if (!row.key.isValid()) {
                notANumber(plan.keySheetColumn, keyText);
                break;
            }
        }
        out.rows.append(std::move(row));
    }
    return out;
}

// Writes the prepared rows on the thread that owns the connection.
class Writer {
public:
    // An empty key cell matches a stored empty key, whether it was stored as empty text or null.
    Writer(Db& db, const ImportSpec& plan, const QList<Column>& columns)
        : m_db(db), m_spec(plan), m_columns(columns),
          m_findKey(db.prepared(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1")
                                    .arg(SqlDialect::quoteIdentifier(plan.table),
                                         SqlDialect::quoteIdentifier(plan.keyTableColumn)))),
          m_findEmptyKey(db.prepared(QStringLiteral("SELECT 1 FROM %1 WHERE (%2 IS NULL OR %2 = '') LIMIT 1")
                                         .arg(SqlDialect::quoteIdentifier(plan.table),
                                              SqlDialect::quoteIdentifier(plan.keyTableColumn)))) {}

    // Writes the row unless its key exists: true when written, false when skipped.
    bool write(const PreparedRow& row) {
        bool exists = false;
        if (row.key.isValid()) {
            m_findKey.execInOrder({row.key});
            exists = m_findKey.next();
            m_findKey.finish();
        } else {
            m_findEmptyKey.execInOrder(QVariantList());
            exists = m_findEmptyKey.next();
            m_findEmptyKey.finish();
        }
        if (exists)
            return false;

        Params values;
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            values.insert(m_columns.at(i).tableColumn, row.values.at(i));
        if (m_spec.beforeInsert)
            m_spec.beforeInsert(values);
        QStringList names;
        names.reserve(values.size());
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            names.append(it.key().startsWith(QLatin1Char(':')) ? it.key().mid(1) : it.key());
        PreparedStatement& insert = insertFor(names);
        insert.execInOrder(values.values());
        insert.finish();
        return true;
    }

private:
    PreparedStatement& insertFor(const QStringList& names) {
        const QString signature = names.join(QLatin1Char(','));
        auto it = m_inserts.find(signature);
        if (it != m_inserts.end())
            return *it;
        QStringList quoted, marks;
        for (const QString& n : names) {
            quoted << SqlDialect::quoteIdentifier(n);
            marks << QStringLiteral("?");
        }
        return *m_inserts.insert(signature, m_db.prepared(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                              .arg(SqlDialect::quoteIdentifier(m_spec.table),
                                                                   quoted.join(QStringLiteral(", ")),
                                                                   marks.join(QStringLiteral(", ")))));
    }

    Db& m_db;
    const ImportSpec& m_spec;
    const QList<Column>& m_columns;
    PreparedStatement m_findKey;
    PreparedStatement m_findEmptyKey;
    QHash<QString, PreparedStatement> m_inserts; // by the comma-joined column list
};

// How long, in milliseconds, the calling thread waits for the reader between two progress reports.
constexpr int kReadPollMs = 20;

// Thrown inside the write transaction when the progress callback cancels, so that it rolls back.
struct Cancelled {};

} // namespace

QString ImportErrorText() {
    return QStringLiteral("无效的数据文件,\r请检查EXCEL数据格式是否正确\r是否跟要求一致");
}

QString ImportFailureText(const ImportResult& result) {
    if (result.databaseFailed)
        return QStringLiteral("数据保存不成功！\r%1\r没有导入任何资料。").arg(result.detail);
    const QString reason = result.fileName.isEmpty()
                               ? result.detail
                               : QStringLiteral("文件“%1”：%2").arg(result.fileName, result.detail);
    QString text =
        QStringLiteral("无效的数据文件,\r%1\r请检查EXCEL数据格式是否正确\r是否跟要求一致").arg(reason);
    if (result.added > 0)
        text += QStringLiteral("\r出错之前的%1条记录已导入。").arg(result.added);
    return text;
}

QString ImportCancelledText() {
    return QStringLiteral("导入已取消，没有导入任何资料。");
}

ImportResult ImportWorkbook(Db& db, const QString& path, const ImportSpec& plan,
                            const ImportProgress& progress, const Sheets::Limits& limits) {
    ImportResult result;
    result.fileName = QFileInfo(path).fileName();
    // The kinds of the table's columns, read here: the connection belongs to this thread.
    const QSqlRecord record = db.tableRecord(plan.table);
    if (record.isEmpty()) {
        result.databaseFailed = true;
        result.detail = QStringLiteral("数据库中没有表 %1").arg(plan.table);
        return result;
    }
    const auto kind = [&record](const QString& column) {
        const int i = record.indexOf(column);
        return i < 0 ? ColumnKind::Text : kindOf(record.field(i));
    };
    QList<Column> columns;
    for (const ImportColumn& c : plan.columns)
        columns.append({c.sheetColumn, c.tableColumn, kind(c.tableColumn),
                        schema::textColumnLength(plan.table, c.tableColumn)});

    // The progress is there from the first byte.
    if (progress && !progress(ImportStage::Reading, 0, 0)) {
        result.cancelled = true;
        return result;
    }
    ReadState state;
    Prepared prepared;
    {
        // A thread of Qt's own: the reader of .xls files runs a process, which wants one.
        std::unique_ptr<QThread> reader(QThread::create([&] {
            try {
                prepared = prepareRows(path, plan, columns, kind(plan.keyTableColumn), limits, state);
            } catch (const std::bad_alloc&) {
                prepared = Prepared();
                prepared.error = QStringLiteral("内存不足，无法读入文件");
            }
        }));
        reader->start();
        // Whatever leaves this block stops the reader and waits for it first.
        struct StopReader {
            ReadState& state;
            QThread& thread;
            ~StopReader() {
                state.cancel.set();
                thread.wait();
            }
        } stop{state, *reader};
        while (!reader->wait(QDeadlineTimer(kReadPollMs))) {
            if (progress && !state.cancel.isSet() &&
                !progress(ImportStage::Reading, state.done.load(std::memory_order_relaxed),
                          state.total.load(std::memory_order_relaxed)))
                state.cancel.set();
        }
        if (state.cancel.isSet())
            prepared.cancelled = true;
    }
    if (prepared.cancelled) {
        result.cancelled = true;
        return result;
    }
    if (!prepared.error.isEmpty()) {
        result.detail = prepared.error;
        return result;
    }

    const qsizetype total = prepared.rows.size();
    int added = 0, skipped = 0;
    qsizetype at = -1; // the row being written; -1 while the statements are prepared
    try {
        Writer writer(db, plan, columns);
        db.transaction([&](Transaction& tx) {
            // A debt or stock an imported row brings or overwrites enters the ledger.
            std::optional<ledger::Snapshot> figures;
            if (const auto figure = ledger::figureOfTable(plan.table))
                figures.emplace(tx, *figure);
            for (at = 0; at < total; ++at) {
                (writer.write(prepared.rows.at(at)) ? added : skipped)++;
                prepared.rows[at] = PreparedRow(); // its memory goes back as the rows are written
                if (progress && !progress(ImportStage::Writing, at + 1, total))
                    throw Cancelled{};
            }
            if (figures)
                figures->record(tx, ledger::source::import);
        });
    } catch (const Cancelled&) {
        result.cancelled = true;
        return result;
    } catch (const DbError& e) {
        result.databaseFailed = true;
        result.detail = at < 0 || at >= total
                            ? e.message()
                            : QStringLiteral("第%1条记录无法写入：%2").arg(at + 1).arg(e.message());
        return result;
    }
    result.added = added;
    result.skipped = skipped;
    result.detail = prepared.rowFailure;
    result.ok = result.detail.isEmpty();
    return result;
}

ImportSpec CustomerImportSpec() {
    ImportSpec plan;
    plan.table = QStringLiteral("cust");
    plan.keySheetColumn = QStringLiteral("客户名称");
    plan.keyTableColumn = QStringLiteral("客户名称");
    for (const char16_t* name : {u"客户编号", u"客户名称", u"送货地址", u"联系人", u"联系电话", u"手机",
                                 u"传真", u"QQ", u"EMAIL", u"备注"})
        plan.columns.append({QString::fromUtf16(name), QString::fromUtf16(name), {}});
    // The customer window shows and exports the address under the title 地址.
    plan.columns[2].otherTitles = QStringList{QStringLiteral("地址")};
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
        plan.columns.append({QString::fromUtf16(sheet), QString::fromUtf16(column), {}});
    // The titles the goods windows show and export: the code under the window's own title (or
    // the bare column name of an export of every column), the name and the discount bare.
    plan.columns[0].otherTitles = QStringList{QStringLiteral("商品编号/条码"),
                                              QStringLiteral("材料编号/条码"), QStringLiteral("商品编号")};
    plan.columns[1].otherTitles = QStringList{QStringLiteral("名称")};
    plan.columns[5].otherTitles = QStringList{QStringLiteral("折扣")};
    return plan;
}
