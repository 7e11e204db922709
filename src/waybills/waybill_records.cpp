/*
 * Reads and writes the courier data behind the waybill pages: courier names and print offsets in
 * djmc, each customer's courier in cust, and printed waybills in kdjl. CourierListModel edits the
 * courier list, and its save writes all rows in one transaction, refuses duplicate names, then
 * renames the renamed couriers' files, undoing those renames newest first when anything fails. A
 * RecordQuery holds a WHERE text, its parameters and an optional limit; RecordRows turns it into a
 * page of rows newest first. RecordListModel reads those pages in batches for a grid and holds
 * back rows appended meanwhile until reading ends.
 */
#include "waybills/waybill_records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "data/schema.h"
#include "data/settings_record.h"
#include "data/sql_dialect.h"

namespace waybill {

namespace {

const QString kName = QStringLiteral("单据名称");

} // namespace

// Names come in 编号 order, skipping rows whose name is null.
QStringList CourierNames(Db& db) {
    QStringList names;
    for (const Row& r :
         db.rows(QStringLiteral("SELECT 单据名称 FROM djmc WHERE 单据名称 IS NOT NULL ORDER BY 编号")))
        names << r.text(kName);
    return names;
}

// When several rows carry the name, the row first in 编号 order gives the offsets; with no row,
// Offsets keeps its defaults.
Offsets CourierOffsets(Db& db, const QString& courier) {
    const Row r = db.first(QStringLiteral("SELECT 横向, 纵向 FROM djmc WHERE 单据名称 = :n ORDER BY 编号"),
                           {{QStringLiteral("n"), courier}});
    Offsets o;
    if (r.has(QStringLiteral("横向"))) {
        o.x = int(r.integer(QStringLiteral("横向")));
        o.y = int(r.integer(QStringLiteral("纵向")));
    }
    return o;
}

// Runs in the caller's transaction, so the update and any insert are kept or dropped together; the
// update changes every row with that name.
void SaveCourierOffsets(Transaction& tx, const QString& courier, const Offsets& offsets) {
    Db& db = tx.db();
    const Params p = {
        {QStringLiteral("n"), courier}, {QStringLiteral("x"), offsets.x}, {QStringLiteral("y"), offsets.y}};
    // A courier named on the page but not in the list gets its row, so its offsets are kept.
    if (db.exec(QStringLiteral("UPDATE djmc SET 横向 = :x, 纵向 = :y WHERE 单据名称 = :n"), p) == 0)
        db.exec(QStringLiteral("INSERT INTO djmc (单据名称, 横向, 纵向) VALUES (:n, :x, :y)"), p);
}

// A psid of zero or less means no customer and gives an empty name without a query.
QString CustomerCourier(Db& db, qint64 psid) {
    if (psid <= 0)
        return {};
    return db.scalar(QStringLiteral("SELECT 快递 FROM cust WHERE psid = :p"), {{QStringLiteral("p"), psid}})
        .toString();
}

void SetCustomerCourier(Db& db, qint64 psid, const QString& courier) {
    // Same rule as CustomerCourier: no customer, nothing written; an unknown psid updates no row.
    if (psid <= 0)
        return;
    db.exec(QStringLiteral("UPDATE cust SET 快递 = :k WHERE psid = :p"),
            {{QStringLiteral("k"), courier}, {QStringLiteral("p"), psid}});
}

// Moves the layout file and the picture file from the old name to the new one, skipping either
// when it is missing, then moves every customer of the old courier to the new one. Each finished
// rename leaves its reverse in undo, so when the second file or a later courier throws, the caller
// can put back what was done; an existing target throws before its pair is touched.
void RenameCourierFiles(Transaction& tx, const QString& folder, const QString& from, const QString& to,
                        QList<std::function<void()>>& undo) {
    const QList<std::pair<QString, QString>> files = {{LayoutFile(folder, from), LayoutFile(folder, to)},
                                                      {PictureFile(folder, from), PictureFile(folder, to)}};
    for (const auto& [old, fresh] : files) {
        if (!QFileInfo::exists(old))
            continue;
        if (QFileInfo::exists(fresh))
            throw DbError(QStringLiteral("文件 %1 已经存在，不能把快递单“%2”改名为“%3”。")
                              .arg(QDir::toNativeSeparators(fresh), from, to));
        if (!QFile::rename(old, fresh))
            throw DbError(QStringLiteral("文件 %1 不能改名，快递单“%2”没有改名。")
                              .arg(QDir::toNativeSeparators(old), from));
        // Paths are captured by value because undo outlives this loop.
        undo.append([old, fresh] { QFile::rename(fresh, old); });
    }
    tx.db().exec(QStringLiteral("UPDATE cust SET 快递 = :to WHERE 快递 = :from"),
                 {{QStringLiteral("to"), to}, {QStringLiteral("from"), from}});
}

CourierListModel::CourierListModel(Db& db, QString folder, QObject* parent)
    : PendingRowsModel(db, parent), m_folder(std::move(folder)) {
    setReadWhole(true);
}

void CourierListModel::open() {
    // Keyed by 编号, showing 编号 and the name, sorted by name and then 编号.
    setTable(QStringLiteral("djmc"), QStringLiteral("编号"), {}, {QStringLiteral("编号"), kName});
    setQuery(QStringLiteral("ORDER BY 单据名称, 编号"));
}

// A typed name is checked in order: the name rule, then the column's text limits, then every other
// live row for the same name; the first problem is signalled through textRefused and the edit
// refused. Other columns and roles go straight to the base model.
bool CourierListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role == Qt::EditRole && index.isValid() && index.column() == fieldIndex(kName)) {
        const QString name = value.toString();
        // Leaving a new row untouched is no name typed.
        if (name.isEmpty() && PendingRowsModel::value(index.row(), kName).toString().isEmpty())
            return true;
        QString problem = CourierNameProblem(name);
        if (problem.isEmpty())
            problem = schema::textRefusal(QStringLiteral("djmc"), kName, name);
        // Rows marked deleted are skipped, so a name can pass from a deleted row to another in one
        // save.
        for (int r = 0; problem.isEmpty() && r < rowCount(); ++r)
            if (r != index.row() && !isDeleted(r) && PendingRowsModel::value(r, kName).toString() == name)
                problem = QStringLiteral("快递单“%1”已经有了，请换一个名称。").arg(name);
        if (!problem.isEmpty()) {
            Q_EMIT textRefused(problem);
            return false;
        }
    }
    return PendingRowsModel::setData(index, value, role);
}

// Returns an empty string when saved or when nothing changed; otherwise the error's message,
// without calling written().
QString CourierListModel::save() {
    // A row added and left without a name is no courier.
    for (int r = rowCount() - 1; r >= 0; --r)
        if (isNew(r) && PendingRowsModel::value(r, kName).toString().trimmed().isEmpty())
            deleteRow(r);
    if (!isDirty())
        return {};
    QList<std::function<void()>> undo;
    // Undoes the file renames newest first and empties the list, so a second call does nothing.
    const auto putBack = [&undo] {
        for (auto it = undo.crbegin(); it != undo.crend(); ++it)
            (*it)();
        undo.clear();
    };
    try {
        db().transaction([&](Transaction& tx) {
            putBack(); // a run the server made again starts from the files as they were
            QList<std::pair<QString, QString>> renames;
            // Old names are read before write(tx) changes them; a row with no stored name gives an
            // empty old name and no rename.
            for (const PendingRow& r : changes().changed) {
                if (!r.values.contains(kName))
                    continue;
                const QString old = tx.db()
                                        .scalar(QStringLiteral("SELECT 单据名称 FROM djmc WHERE 编号 = :k"),
                                                {{QStringLiteral("k"), r.key}})
                                        .toString();
                const QString fresh = r.values.value(kName).toString();
                if (!old.isEmpty() && old != fresh)
                    renames.append({old, fresh});
            }
            write(tx);
            // Duplicates are checked after writing, across the whole table, so rows this model
            // never loaded count too; the throw lands in the catch below, which puts files back
            // and returns the message.
            const Row twice = tx.db().first(QStringLiteral(
                "SELECT 单据名称 FROM djmc WHERE 单据名称 IS NOT NULL GROUP BY 单据名称 HAVING COUNT(*) > 1"
                " ORDER BY 单据名称"));
            if (twice.has(kName))
                throw DbError(QStringLiteral("快递单“%1”已经有了，请换一个名称。").arg(twice.text(kName)));
            // Files are renamed last, after every database check, so a refused save touches no
            // file; a rename failing midway leaves undo holding the ones already done.
            for (const auto& [from, to] : renames)
                RenameCourierFiles(tx, m_folder, from, to, undo);
        });
    } catch (const DbError& e) {
        putBack();
        return e.message();
    }
    // Reached only when the transaction returned without throwing.
    written();
    return {};
}

// Seller values come from the settings record; customer values stay empty unless psid is positive
// and the cust row is found.
FillSources FillSourcesFor(Db& db, const SettingsRecord& settings, qint64 psid) {
    FillSources s;
    s.company = settings.value(QStringLiteral("中文名称"));
    s.contact = settings.value(QStringLiteral("联系人"));
    s.address = settings.value(QStringLiteral("公司地址"));
    s.phone = settings.value(QStringLiteral("公司电话"));
    s.mobile = settings.value(QStringLiteral("手机"));
    if (psid > 0) {
        const Row c = db.first(
            QStringLiteral("SELECT 客户名称, 联系人, 送货地址, 联系电话, 手机 FROM cust WHERE psid = :p"),
            {{QStringLiteral("p"), psid}});
        if (c.has(QStringLiteral("客户名称"))) {
            s.customer = c.value(QStringLiteral("客户名称"));
            s.customerContact = c.value(QStringLiteral("联系人"));
            s.customerAddress = c.value(QStringLiteral("送货地址"));
            s.customerPhone = c.value(QStringLiteral("联系电话"));
            s.customerMobile = c.value(QStringLiteral("手机"));
        }
    }
    return s;
}

// Builds the INSERT column by column: c0 and c1 for date and courier, then one cN per field in
// Fields() order, N being the column count before the field is added, so names and parameters stay
// paired. Example: a first text field becomes c2 at columns[2]; an unticked box after it adds
// nothing, and the next field takes c3.
qint64 AppendRecord(Db& db, const WaybillRecord& record) {
    QStringList columns = {QStringLiteral("打印日期"), QStringLiteral("快递公司")};
    // The courier is cut to 50 characters and the date stored as the start of its day.
    Params p = {{QStringLiteral("c0"), record.date.startOfDay()},
                {QStringLiteral("c1"), record.courier.left(50)}};
    for (const FieldDef& f : Fields()) {
        const QString section = QString::fromLatin1(f.section);
        QVariant v;
        if (f.kind == FieldKind::CheckBox) {
            if (!record.ticked.value(section))
                continue; // an unticked box leaves its column unset
            v = true;
        } else {
            // The record keeps what fits its column; the waybill itself printed the whole text.
            const QString text = record.texts.value(section);
            // A length of zero or less means no known limit, and the whole text is kept.
            const int length = schema::textColumnLength(QStringLiteral("kdjl"), QString::fromUtf8(f.record));
            v = length > 0 ? schema::leftCharacters(text, length) : text;
        }
        p.insert(QStringLiteral("c%1").arg(columns.size()), v);
        columns << QString::fromUtf8(f.record);
    }
    QStringList quoted, params;
    for (int i = 0; i < columns.size(); ++i) {
        quoted << SqlDialect::quoteIdentifier(columns[i]);
        params << QStringLiteral(":c%1").arg(i);
    }
    // Returns the new row's 编号 as the insert reports it.
    return db
        .insertReturningKey(QStringLiteral("INSERT INTO kdjl (%1) VALUES (%2)")
                                .arg(quoted.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
                            p, QStringLiteral("编号"))
        .toLongLong();
}

// RecordListModel puts 编号 before these, which makes 打印日期 column 1 and the last four, 短信 and the
// three pay columns, the yes/no ones its data() shows as ticks.
const QStringList& RecordColumns() {
    static const QStringList columns = {
        QStringLiteral("打印日期"), QStringLiteral("快递公司"), QStringLiteral("收件编码"),
        QStringLiteral("收件公司"), QStringLiteral("收件人"),   QStringLiteral("收件地址"),
        QStringLiteral("收件区号"), QStringLiteral("收件电话"), QStringLiteral("寄件编码"),
        QStringLiteral("寄件公司"), QStringLiteral("寄件人"),   QStringLiteral("寄件地址"),
        QStringLiteral("寄件区号"), QStringLiteral("寄件电话"), QStringLiteral("备注"),
        QStringLiteral("短信"),     QStringLiteral("寄方付"),   QStringLiteral("收方付"),
        QStringLiteral("第三方付")};
    return columns;
}

const QStringList& SearchedColumns() {
    static const QStringList columns = {
        QStringLiteral("寄件编码"), QStringLiteral("寄件公司"), QStringLiteral("寄件人"),
        QStringLiteral("寄件地址"), QStringLiteral("寄件区号"), QStringLiteral("寄件电话"),
        QStringLiteral("收件编码"), QStringLiteral("收件公司"), QStringLiteral("收件人"),
        QStringLiteral("收件地址"), QStringLiteral("收件区号"), QStringLiteral("收件电话"),
        QStringLiteral("备注")};
    return columns;
}

// A column is sortable only when it is a record column outside the four listed; names not in
// RecordColumns are refused.
bool IsSortable(const QString& column) {
    static const QStringList unsorted = {QStringLiteral("快递公司"), QStringLiteral("收件地址"),
                                         QStringLiteral("寄件地址"), QStringLiteral("备注")};
    return RecordColumns().contains(column) && !unsorted.contains(column);
}

namespace {

// Selects 编号 and every record column, each quoted; RecordRows adds the WHERE, order and limit.
QString selectList() {
    QStringList quoted = {SqlDialect::quoteIdentifier(QStringLiteral("编号"))};
    for (const QString& c : RecordColumns())
        quoted << SqlDialect::quoteIdentifier(c);
    return QStringLiteral("SELECT ") + quoted.join(QStringLiteral(", ")) + QStringLiteral(" FROM kdjl");
}

} // namespace

// No WHERE, only a limit: the newest count records, since RecordRows orders by 编号 descending; a
// count of zero sets no limit.
RecordQuery NewestQuery(int count) {
    RecordQuery q;
    q.limit = count;
    return q;
}

// With no text, a record matches when any searched column is not null; with text, when any
// searched column contains it, ignoring case, through the dialect chosen for that text. Each
// ticked pay box then requires its column true, all joined by AND.
RecordQuery SearchQuery(const SqlDialect& dialect, const QString& text, const PayFilter& filter) {
    const SqlDialect d = dialect.forPatternsOf(text);
    QStringList where;
    RecordQuery q;
    if (text.isEmpty()) {
        QStringList any;
        for (const QString& c : SearchedColumns())
            any << SqlDialect::quoteIdentifier(c) + QStringLiteral(" IS NOT NULL");
        where << QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    } else {
        where << d.anyLikeNoCase(SearchedColumns(), QStringLiteral("t"));
        q.params.insert(QStringLiteral("t"), SqlDialect::containsPattern(text));
    }
    const std::pair<bool, const char*> boxes[] = {
        {filter.sender, "寄方付"}, {filter.receiver, "收方付"}, {filter.thirdParty, "第三方付"}};
    for (const auto& [ticked, column] : boxes)
        if (ticked)
            where << SqlDialect::quoteIdentifier(QString::fromUtf8(column)) + QStringLiteral(" = ") +
                         d.trueLiteral();
    q.where = where.join(QStringLiteral(" AND "));
    return q;
}

// A positive beforeId pages below the last 编号 read; count narrows the query's own limit but never
// widens it. Example: limit 200 with count 500 stays 200; limit 0 with count 500 gives 500; limit
// 200 with count 0 stays 200.
Statement RecordRows(const SqlDialect& dialect, const RecordQuery& query, qint64 beforeId, int count) {
    QStringList where;
    // Parentheses keep the query's ORs from binding with the paging condition.
    if (!query.where.isEmpty())
        where << QLatin1Char('(') + query.where + QLatin1Char(')');
    Params params = query.params;
    if (beforeId > 0) {
        where << QStringLiteral("编号 < :kd_before");
        params.insert(QStringLiteral("kd_before"), beforeId);
    }
    int limit = query.limit;
    if (count > 0 && (limit == 0 || count < limit))
        limit = count;
    QString sql = selectList();
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY 编号 DESC");
    if (limit > 0)
        sql += dialect.limit(limit);
    return {sql, params};
}

void DeleteRecord(Db& db, qint64 id) {
    db.exec(QStringLiteral("DELETE FROM kdjl WHERE 编号 = :k"), {{QStringLiteral("k"), id}});
}

bool MayDeleteRecords(const QString& right) {
    return right == QStringLiteral("管理");
}

// ---- the list model ----

RecordListModel::RecordListModel(Db& db, QObject* parent) : QAbstractTableModel(parent), m_db(db) {
    // Column 0 is 编号, which idAt reads.
    m_columns = QStringList{QStringLiteral("编号")} + RecordColumns();
}

QList<QVariant> RecordListModel::rowOf(const Row& row) const {
    QList<QVariant> cells;
    cells.reserve(m_columns.size());
    for (const QString& c : m_columns)
        cells << row.value(c);
    return cells;
}

// The first batch is read before the model is touched, so a failed read keeps the shown rows and
// the old query and rethrows; with m_exhausted set, fetchMore then stops.
void RecordListModel::show(const RecordQuery& query) {
    const RecordQuery before = m_query;
    m_query = query;
    m_lastId = 0;
    m_exhausted = false;
    QList<QList<QVariant>> first;
    try {
        first = nextBatch();
    } catch (const DbError&) {
        m_query = before;
        m_exhausted = true;
        throw;
    }
    beginResetModel();
    m_rows = first;
    m_appended.clear();
    endResetModel();
}

// Each batch continues below m_lastId, the 编号 of the last row read. A limited query is read in one
// batch; otherwise a batch shorter than kBatch marks the end.
QList<QList<QVariant>> RecordListModel::nextBatch() {
    QList<QList<QVariant>> batch;
    if (m_exhausted)
        return batch;
    // A list with a limit (the newest 200) is read whole at once.
    const int count = m_query.limit > 0 ? m_query.limit : kBatch;
    const QList<Row> rows = m_db.rows(RecordRows(m_db.dialect(), m_query, m_lastId, count));
    for (const Row& r : rows) {
        batch << rowOf(r);
        m_lastId = r.integer(QStringLiteral("编号"));
    }
    if (m_query.limit > 0 || rows.size() < count)
        m_exhausted = true;
    return batch;
}

void RecordListModel::readAll() {
    while (!m_exhausted)
        m_rows << nextBatch();
}

// With reading finished, a newly stored row is inserted at the end at once; otherwise it waits in
// m_appended, so it never lands between batches. An id with no row does nothing.
void RecordListModel::appendStored(qint64 id) {
    const Row r =
        m_db.first(QStringLiteral("SELECT * FROM kdjl WHERE 编号 = :k"), {{QStringLiteral("k"), id}});
    if (!r.has(QStringLiteral("编号")))
        return;
    if (m_exhausted) {
        const int at = rowCount();
        beginInsertRows({}, at, at);
        m_rows << rowOf(r);
        endInsertRows();
    } else {
        m_appended << rowOf(r); // shown after the rows still to be read
    }
}

// Sorting needs every row, so the rest is read first and the held rows join. stable_sort keeps the
// 编号-descending order among equal values; nulls come first ascending and last descending, because
// the comparison swaps its arguments for descending. An unknown column does nothing.
void RecordListModel::sortBy(const QString& column, Qt::SortOrder order) {
    const int c = int(m_columns.indexOf(column));
    if (c < 0)
        return;
    beginResetModel();
    try {
        readAll();
    } catch (const DbError&) {
        m_exhausted = true; // sorts what it has
    }
    m_rows << m_appended;
    m_appended.clear();
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [c, order](const QList<QVariant>& a, const QList<QVariant>& b) {
                         const QVariant& x = order == Qt::AscendingOrder ? a[c] : b[c];
                         const QVariant& y = order == Qt::AscendingOrder ? b[c] : a[c];
                         if (x.isNull() || y.isNull())
                             return x.isNull() && !y.isNull();
                         return QVariant::compare(x, y) == QPartialOrdering::Less;
                     });
    endResetModel();
}

// Returns 0 for a row out of range.
qint64 RecordListModel::idAt(int row) const {
    return row >= 0 && row < rowCount() ? data(index(row, 0), Qt::EditRole).toLongLong() : 0;
}

QVariant RecordListModel::value(int row, const QString& column) const {
    const int c = int(m_columns.indexOf(column));
    return c < 0 || row < 0 || row >= rowCount() ? QVariant() : data(index(row, c), Qt::EditRole);
}

// An index past m_rows points into m_appended, as in rowCount and data.
void RecordListModel::removeRowAt(int row) {
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    if (row < m_rows.size())
        m_rows.removeAt(row);
    else
        m_appended.removeAt(row - m_rows.size());
    endRemoveRows();
}

// Held rows count only once reading has ended; before that they would sit where the next batch
// goes.
int RecordListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return int(m_rows.size() + (m_exhausted ? m_appended.size() : 0));
}

int RecordListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

// Rows past m_rows come from m_appended; column 1, 打印日期, shows as a date alone.
QVariant RecordListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int r = index.row();
    const QList<QVariant>& cells = r < m_rows.size() ? m_rows[r] : m_appended[r - m_rows.size()];
    const QVariant& v = cells.value(index.column());
    if (role == Qt::DisplayRole && index.column() == 1 && !v.isNull())
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The four yes/no columns (the last ones) read alike on both databases: a tick or nothing.
    if (role == Qt::DisplayRole && index.column() >= m_columns.size() - 4)
        return v.toBool() ? QStringLiteral("√") : QString();
    return v;
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_columns.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool RecordListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !m_exhausted;
}

// The batch and, once reading has ended, the held rows are inserted at the end in one step.
void RecordListModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || m_exhausted)
        return;
    QList<QList<QVariant>> batch;
    try {
        batch = nextBatch();
    } catch (const DbError&) {
        m_exhausted = true; // the grid asks again on no error; what is shown stays
    }
    // rowCount() must not count the new rows before beginInsertRows: the appended ones are held
    // back until they join.
    QList<QList<QVariant>> appended;
    if (m_exhausted)
        appended.swap(m_appended);
    const int added = int(batch.size() + appended.size());
    if (added == 0)
        return;
    const int at = int(m_rows.size());
    beginInsertRows({}, at, at + added - 1);
    m_rows << batch << appended;
    endInsertRows();
}

} // namespace waybill
