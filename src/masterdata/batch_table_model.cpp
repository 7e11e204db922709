/*
 * Edits a table in batches while loading its rows from a bound statement. select first runs the
 * base select with "WHERE 1 = 0" to drop cached edits, then prepares m_sql, binds m_params and
 * installs the result as the model's query. writeBack snapshots the pending edits, submits them
 * all inside one Db transaction, and on failure restore rereads the table and replays the snapshot
 * by key, so the user's edits stay on screen.
 */
#include "masterdata/batch_table_model.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

BatchTableModel::BatchTableModel(Db& db, const QString& table, const QString& keyField, QObject* parent)
    : QSqlTableModel(parent, db.connection()), m_db(db), m_keyField(keyField) {
    setTable(table);
    setEditStrategy(QSqlTableModel::OnManualSubmit);
    // Until setStatement is called, the whole table is loaded.
    m_sql = QStringLiteral("SELECT * FROM ") + table;
}

// Takes effect on the next select; nothing reloads here.
void BatchTableModel::setStatement(const QString& sql, const Params& params) {
    m_sql = sql;
    m_params = params;
}

QString BatchTableModel::selectStatement() const {
    const QString columns = QSqlTableModel::selectStatement();
    // m_clearing is set only while select runs the base statement. An empty base statement is
    // returned unchanged.
    return m_clearing && !columns.isEmpty() ? columns + QStringLiteral(" WHERE 1 = 0") : columns;
}

bool BatchTableModel::select() {
    // QSqlTableModel::select() is the only way to drop the cached changes; it runs its own
    // statement, here one that yields nothing, before the bound one replaces it.
    m_clearing = true;
    const bool cleared = QSqlTableModel::select();
    m_clearing = false;
    if (!cleared)
        return false;

    QSqlQuery q(database());
    if (!q.prepare(m_sql)) {
        setLastError(q.lastError());
        return false;
    }
    for (auto it = m_params.cbegin(); it != m_params.cend(); ++it)
        q.bindValue(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(),
                    it.value());
    if (!q.exec()) {
        setLastError(q.lastError());
        return false;
    }
    QSqlQueryModel::setQuery(std::move(q));
    // A true result means no error was recorded while installing the query.
    return !lastError().isValid();
}

void BatchTableModel::fetchAllRows() {
    while (canFetchMore())
        fetchMore();
}

bool BatchTableModel::isMarkedDeleted(int row) const {
    // QSqlTableModel marks pending rows in its vertical header: "*" inserted, "!" deleted.
    return QSqlTableModel::headerData(row, Qt::Vertical, Qt::DisplayRole).toString() == QLatin1String("!");
}

bool BatchTableModel::isInsertedRow(int row) const {
    return QSqlTableModel::headerData(row, Qt::Vertical, Qt::DisplayRole).toString() == QLatin1String("*");
}

// Inserted or deleted marks take precedence. Otherwise a row counts as an update only if one of
// its cells is dirty. Inserted rows carry no key.
QList<BatchTableModel::Pending> BatchTableModel::pendingChanges() const {
    QList<Pending> out;
    const int columns = columnCount();
    for (int row = 0; row < rowCount(); ++row) {
        Pending p;
        if (isInsertedRow(row)) {
            p.op = Pending::Op::Insert;
        } else if (isMarkedDeleted(row)) {
            p.op = Pending::Op::Delete;
        } else {
            bool changed = false;
            for (int c = 0; c < columns && !changed; ++c)
                changed = isDirty(index(row, c));
            if (!changed)
                continue;
            p.op = Pending::Op::Update;
        }
        p.values = record(row);
        if (p.op != Pending::Op::Insert)
            p.key = primaryValues(row).value(m_keyField);
        out.append(std::move(p));
    }
    return out;
}

void BatchTableModel::restore(const QList<Pending>& pending) {
    // Rereading clears the failed edits. Fetching every row lets rowOf find any key.
    select();
    fetchAllRows();
    QHash<QString, int> rowOf;
    const int keyColumn = fieldIndex(m_keyField);
    if (keyColumn >= 0) {
        for (int row = 0; row < rowCount(); ++row)
            rowOf.insert(QSqlTableModel::data(index(row, keyColumn), Qt::EditRole).toString(), row);
    }
    const auto putValues = [this](int row, const QSqlRecord& values) {
        for (int i = 0; i < values.count(); ++i) {
            const int column = fieldIndex(values.fieldName(i));
            // Only fields marked generated are copied back.
            if (values.isGenerated(i) && column >= 0)
                setData(index(row, column), values.value(i), Qt::EditRole);
        }
    };
    for (const Pending& p : pending) {
        if (p.op == Pending::Op::Insert) {
            // Replayed inserts go to the end of the model, wherever they stood before.
            const int row = rowCount();
            if (insertRows(row, 1))
                putValues(row, p.values);
            continue;
        }
        const int row = rowOf.value(p.key.toString(), -1);
        if (row < 0)
            continue; // gone from the table meanwhile
        if (p.op == Pending::Op::Update)
            putValues(row, p.values);
        else
            removeRows(row, 1);
    }
}

QString BatchTableModel::writeBack() {
    // With nothing pending, returns an empty string without opening a transaction.
    if (!isDirty())
        return {};
    const QList<Pending> pending = pendingChanges();
    QString error;
    try {
        m_db.transaction([this] {
            // A failed submitAll becomes a DbError carrying the driver's text, or a fixed message
            // when that text is blank.
            if (!submitAll()) {
                const QString reason = lastError().text().trimmed();
                throw DbError(reason.isEmpty() ? QStringLiteral("写入数据库失败") : reason);
            }
        });
    } catch (const DbError& e) {
        error = e.message();
    }
    // Only a failure replays the snapshot; the caller gets the message, or an empty string on
    // success.
    if (!error.isEmpty())
        restore(pending);
    return error;
}
