/*
 * Copies every table of a data file into a server database that holds no delivery notes yet.
 * MigrateDataFileToServer opens the file read-only, checks that it is this program's file at the
 * current schema version, and opens the server. MigrateToServer then builds a TablePlan for each
 * table shared by both sides, mapping the file's columns to the server's columns and their kinds.
 * Inside one server.transaction, under a lock on shd, it copies each table in batched multi-row
 * inserts, converting every value. It then checks row counts and number sums and moves each serial
 * key's sequence past the copied keys. Every DbError ends up as MigrationResult.error.
 */
#include "data/server_migration.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

#include "data/db.h"
#include "data/open_database.h"
#include "data/schema.h"

namespace {

// How a server column takes the file's values.
enum class ColumnKind { Text, Boolean, Integer, Real, Numeric, Date, Time, DateTime, Bytes };

// One copied column: the file's spelling for the SELECT, the server's for the INSERT, and the kind
// taken from the server's data_type.
struct Column {
    QString fileName;   // as the file spells it
    QString serverName; // as the server made it
    ColumnKind kind = ColumnKind::Text;
    int scale = 0; // decimals of a numeric column
};

// rows is counted before copying; it gives the progress total and the result's row count.
struct TablePlan {
    QString name; // as the file spells it
    QList<Column> columns;
    qint64 rows = 0;
};

// A name as the server made it (small latin letters), without quotes.
QString serverSpelling(const QString& name) {
    // Strips the outer quotes from the dialect's quoted form and undoes doubled quotes, so the
    // name can be matched against information_schema's table_name and column_name.
    QString q = SqlDialect::quoteIdentifier(name);
    return q.mid(1, q.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

// Matches information_schema's data_type text. "time " with its space catches "time with(out) time
// zone" but not "timestamp…". Character types and anything unlisted count as Text.
ColumnKind kindOf(const QString& dataType) {
    if (dataType == QLatin1String("boolean"))
        return ColumnKind::Boolean;
    if (dataType == QLatin1String("bigint") || dataType == QLatin1String("integer") ||
        dataType == QLatin1String("smallint"))
        return ColumnKind::Integer;
    if (dataType == QLatin1String("double precision") || dataType == QLatin1String("real"))
        return ColumnKind::Real;
    if (dataType == QLatin1String("numeric"))
        return ColumnKind::Numeric;
    if (dataType == QLatin1String("date"))
        return ColumnKind::Date;
    if (dataType.startsWith(QLatin1String("time ")))
        return ColumnKind::Time;
    if (dataType.startsWith(QLatin1String("timestamp")))
        return ColumnKind::DateTime;
    if (dataType == QLatin1String("bytea"))
        return ColumnKind::Bytes;
    return ColumnKind::Text;
}

bool isNumber(ColumnKind k) {
    return k == ColumnKind::Integer || k == ColumnKind::Real || k == ColumnKind::Numeric;
}

// The tables to copy: every table of the schema and whatever else the file holds that the
// server's schema has too, each once.
QStringList tablesToCopy(Db& file, Db& server) {
    // Schema tables come first in creation order, then the file's other tables, skipping SQLite's
    // own; ESCAPE '!' makes '_' literal. The case-insensitive test keeps a differently cased name
    // from being added twice.
    QStringList names = schema::tableNames();
    const QList<Row> own =
        file.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"
                                 " AND name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY name"));
    for (const Row& r : own) {
        const QString n = r.text(QStringLiteral("name"));
        const bool known = std::any_of(names.begin(), names.end(), [&](const QString& t) {
            return t.compare(n, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            names << n;
    }
    QStringList out;
    // A table that either side lacks is skipped without a message.
    for (const QString& n : std::as_const(names))
        if (file.hasTable(n) && server.hasTable(n))
            out << n;
    return out;
}

TablePlan planFor(Db& file, Db& server, const QString& table) {
    TablePlan plan;
    plan.name = table;
    // Keyed in lower case, so a file column "QQ" finds the server's "qq".
    QHash<QString, Column> serverColumns; // by small-letter name
    const QList<Row> cols = server.rows(
        QStringLiteral("SELECT column_name, data_type, numeric_scale FROM information_schema.columns"
                       " WHERE table_schema = current_schema() AND table_name = :t"),
        {{QStringLiteral("t"), serverSpelling(table)}});
    for (const Row& c : cols) {
        Column col;
        col.serverName = c.text(QStringLiteral("column_name"));
        col.kind = kindOf(c.text(QStringLiteral("data_type")));
        col.scale = int(c.integer(QStringLiteral("numeric_scale")));
        serverColumns.insert(col.serverName.toLower(), col);
    }
    // Every file column must exist on the server, or the whole migration stops; server-only
    // columns are not inserted and keep their defaults.
    for (const QString& name : file.columns(table)) {
        auto it = serverColumns.constFind(serverSpelling(name).toLower());
        if (it == serverColumns.constEnd())
            throw DbError(QStringLiteral("服务器数据库的表 %1 没有数据文件中的列 %2，"
                                         "迁移会丢失这一列的资料。")
                              .arg(table, name));
        Column col = *it;
        col.fileName = name;
        plan.columns << col;
    }
    plan.rows = file.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + SqlDialect::quoteIdentifier(table))
                    .toLongLong();
    return plan;
}

[[noreturn]] void refuseValue(const TablePlan& plan, const Column& col, qint64 row, const QVariant& v) {
    throw DbError(QStringLiteral("数据文件的表 %1 第 %2 行的 %3 列的值“%4”不能写入服务器数据库。")
                      .arg(plan.name)
                      .arg(row)
                      .arg(col.fileName, v.toString().left(60)));
}

// Tries the native date types, then ISO forms, then the listed text forms. A date with no time
// becomes the start of that day. Returns an invalid QDateTime when nothing matches.
QDateTime dateTimeOf(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString().trimmed();
    for (Qt::DateFormat f : {Qt::ISODateWithMs, Qt::ISODate}) {
        const QDateTime d = QDateTime::fromString(s, f);
        if (d.isValid())
            return d;
    }
    for (const char* f :
         {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy/MM/dd HH:mm:ss"}) {
        const QDateTime d = QDateTime::fromString(s, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    for (const char* f : {"yyyy-MM-dd", "yyyy/MM/dd"}) {
        const QDate d = QDate::fromString(s, QString::fromLatin1(f));
        if (d.isValid())
            return d.startOfDay();
    }
    return {};
}

// The file's value as the server column takes it. The file's engine keeps any value in any
// column; what cannot be turned into the column's type is refused rather than guessed at.
QVariant serverValue(const TablePlan& plan, const Column& col, qint64 row, const QVariant& v) {
    // A null stays null in any column.
    if (v.isNull())
        return QVariant();
    // Only QString values count as text; the file's numbers arrive as numeric variants and skip
    // the parsing below.
    const bool isText = v.metaType().id() == QMetaType::QString;
    const QString text = isText ? v.toString().trimmed() : QString();
    switch (col.kind) {
    case ColumnKind::Text:
        return v.toString();
    case ColumnKind::Bytes:
        return v.toByteArray();
    case ColumnKind::Boolean: {
        // A number is true when it is non-zero, so 2 gives true.
        if (!isText)
            return v.toDouble() != 0;
        const QString t = text.toLower();
        // A blank text becomes null, not false; anything not listed is refused, since refuseValue
        // never returns.
        if (t.isEmpty())
            return QVariant();
        if (t == QLatin1String("1") || t == QLatin1String("-1") || t == QLatin1String("true") ||
            t == QLatin1String("t") || t == QLatin1String("yes"))
            return true;
        if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("f") ||
            t == QLatin1String("no"))
            return false;
        refuseValue(plan, col, row, v);
    }
    case ColumnKind::Integer: {
        if (isText && text.isEmpty())
            return QVariant(); // an empty box: no number, which reads 0
        bool ok = false;
        // "12.0" gives 12, while "12.5", "abc", infinity and NaN are refused.
        const double d = isText ? text.toDouble(&ok) : v.toDouble(&ok);
        if (!ok || !std::isfinite(d) || d != std::floor(d))
            refuseValue(plan, col, row, v);
        return QVariant(qint64(d)); // "12.0" in a text is the number 12
    }
    case ColumnKind::Real:
    case ColumnKind::Numeric: {
        if (isText && text.isEmpty())
            return QVariant();
        bool ok = false;
        const double d = isText ? text.toDouble(&ok) : v.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            refuseValue(plan, col, row, v);
        // Numeric values go as doubles; the server rounds them to the column's scale, and totals
        // rounds the file side alike.
        return d;
    }
    case ColumnKind::Date:
    case ColumnKind::Time:
    case ColumnKind::DateTime: {
        if (isText && text.isEmpty())
            return QVariant();
        const QDateTime d = dateTimeOf(v);
        if (!d.isValid())
            refuseValue(plan, col, row, v);
        // A date-time given to a date column keeps only its date, and one given to a time column
        // keeps only its time of day.
        if (col.kind == ColumnKind::Date)
            return d.date();
        if (col.kind == ColumnKind::Time)
            return d.time();
        return d;
    }
    }
    return v;
}

// One statement holding rows tuples of marks: with 3 columns and 2 rows it ends "VALUES
// (?,?,?),(?,?,?)". Columns take the server's spelling and the table takes plan.name.
QString insertSql(const TablePlan& plan, int rows) {
    QStringList names;
    for (const Column& c : plan.columns)
        names << SqlDialect::quoteIdentifier(c.serverName);
    QStringList marks(plan.columns.size(), QStringLiteral("?"));
    const QString one = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    QStringList values(rows, one);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(SqlDialect::quoteIdentifier(plan.name), names.join(QStringLiteral(", ")),
             values.join(QLatin1Char(',')));
}

// Rows per statement: many rows per round trip, well below the server's limit of bound values.
int batchRows(const TablePlan& plan) {
    // For 40 columns this gives 500 rows, which is 20000 bound values; for 100 columns it gives
    // 200 rows, and for more than 20000 columns, 1 row.
    const int columns = std::max<int>(1, int(plan.columns.size()));
    return std::clamp(20000 / columns, 1, 500);
}

void copyTable(Db& file, Db& server, const TablePlan& plan, qint64& done, qint64 total,
               const MigrationProgressFn& progress) {
    // The server's existing rows in this table are deleted first, so the file's rows replace them
    // rather than adding to them.
    server.exec(QStringLiteral("DELETE FROM ") + SqlDialect::quoteIdentifier(plan.name));
    if (plan.columns.isEmpty())
        return;
    QStringList names;
    for (const Column& c : plan.columns)
        names << SqlDialect::quoteIdentifier(c.fileName);
    // Selected in plan order, so rows.value(i) belongs to plan.columns.at(i).
    Cursor rows = file.cursor(
        Statement{QStringLiteral("SELECT %1 FROM %2")
                      .arg(names.join(QStringLiteral(", ")), SqlDialect::quoteIdentifier(plan.name)),
                  {}});
    const int batch = batchRows(plan);
    // The full-size statement is prepared once and reused; only a shorter last batch needs a
    // statement of its own.
    PreparedStatement full = server.prepared(insertSql(plan, batch));
    QVariantList values;
    values.reserve(batch * plan.columns.size());
    int inBatch = 0;
    qint64 row = 0;
    // done grows only after a batch has been written. The progress callback is asked once per
    // batch, and returning false throws, which leaves server.transaction through an exception.
    auto flush = [&] {
        if (inBatch == 0)
            return;
        if (inBatch == batch) {
            full.execInOrder(values);
        } else {
            PreparedStatement tail = server.prepared(insertSql(plan, inBatch));
            tail.execInOrder(values);
        }
        done += inBatch;
        values.clear();
        inBatch = 0;
        if (progress && !progress(MigrationProgress{plan.name, done, total}))
            throw DbError(QStringLiteral("迁移已取消，服务器数据库没有改变。"));
    };
    while (rows.next()) {
        // Rows are numbered from 1, for refusal messages.
        ++row;
        for (int i = 0; i < plan.columns.size(); ++i)
            values << serverValue(plan, plan.columns.at(i), row, rows.value(i));
        if (++inBatch == batch)
            flush();
    }
    // Writes the last partial batch; it does nothing when the row count was a multiple of batch.
    flush();
}

// COUNT(*) and the sum of every number column, as one row.
QList<double> totals(Db& db, const TablePlan& plan, bool fileSide) {
    // Index 0 is the row count; then come the sums of the number columns in plan order, the order
    // compare walks.
    QStringList parts{QStringLiteral("COUNT(*)")};
    for (const Column& c : plan.columns) {
        if (!isNumber(c.kind))
            continue;
        const QString name = SqlDialect::quoteIdentifier(fileSide ? c.fileName : c.serverName);
        // The server keeps a numeric column to its decimals; the file's values are rounded alike.
        if (fileSide && c.kind == ColumnKind::Numeric)
            parts << QStringLiteral("SUM(ROUND(%1, %2))").arg(name).arg(c.scale);
        else
            parts << QStringLiteral("SUM(%1)").arg(name);
    }
    const Row r =
        db.first(QStringLiteral("SELECT %1 FROM %2")
                     .arg(parts.join(QStringLiteral(", ")), SqlDialect::quoteIdentifier(plan.name)));
    QList<double> out;
    for (int i = 0; i < parts.size(); ++i)
        out << r.record().value(i).toDouble();
    return out;
}

void compare(Db& file, Db& server, const TablePlan& plan) {
    const QList<double> a = totals(file, plan, true);
    const QList<double> b = totals(server, plan, false);
    if (qint64(a.value(0)) != qint64(b.value(0)))
        throw DbError(QStringLiteral("表 %1 的行数不符：数据文件 %2 行，服务器 %3 行。")
                          .arg(plan.name)
                          .arg(qint64(a.value(0)))
                          .arg(qint64(b.value(0))));
    int i = 1;
    for (const Column& c : plan.columns) {
        if (!isNumber(c.kind))
            continue;
        const double x = a.value(i), y = b.value(i);
        ++i;
        // Sums of many doubles differ in their last bits with the order of adding.
        if (std::fabs(x - y) > 1e-4 + 1e-9 * std::max(std::fabs(x), std::fabs(y)))
            throw DbError(QStringLiteral("表 %1 的 %2 列合计不符：数据文件 %3，服务器 %4。")
                              .arg(plan.name, c.fileName)
                              .arg(x, 0, 'f', 4)
                              .arg(y, 0, 'f', 4));
    }
}

// Every key the server numbers itself continues past the highest key copied.
void advanceSequences(Db& server, const TablePlan& plan) {
    // A column whose default calls nextval is numbered by a sequence, which the copied explicit
    // keys did not advance.
    const QList<Row> serial = server.rows(
        QStringLiteral(
            "SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema()"
            " AND table_name = :t AND column_default LIKE 'nextval(%'"),
        {{QStringLiteral("t"), serverSpelling(plan.name)}});
    for (const Row& r : serial) {
        const QString column = r.text(QStringLiteral("column_name"));
        const qint64 highest =
            server
                .scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2")
                            .arg(SqlDialect::quoteIdentifier(column), SqlDialect::quoteIdentifier(plan.name)))
                .toLongLong();
        // With false, the next nextval returns exactly highest + 1, which is 1 for an empty table.
        // pg_get_serial_sequence takes the table quoted and the column as a plain name.
        server.scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence(:t, :c), :next, false)"),
                      {{QStringLiteral("t"), SqlDialect::quoteIdentifier(plan.name)},
                       {QStringLiteral("c"), column},
                       {QStringLiteral("next"), highest + 1}});
    }
}

QString notesRefusal() {
    return QStringLiteral("服务器数据库中已经有送货单，不能迁移到这个数据库。请新建一个空的数据库再迁移。");
}

} // namespace

MigrationResult MigrateToServer(Db& file, Db& server, const MigrationProgressFn& progress) {
    MigrationResult result;
    try {
        // Only a file-to-server copy is allowed.
        if (!file.isSqlite() || server.isSqlite())
            throw DbError(QStringLiteral("只能从数据文件迁移到数据库服务器。"));
        // Checked early to avoid planning for nothing, and checked again under the lock because
        // another workstation may finish in between.
        if (server.scalar(QStringLiteral("SELECT COUNT(*) FROM shd")).toLongLong() > 0) {
            result.error = notesRefusal();
            return result;
        }
        QList<TablePlan> plans;
        qint64 total = 0;
        for (const QString& t : tablesToCopy(file, server)) {
            plans << planFor(file, server, t);
            total += plans.last().rows;
        }
        bool refused = false;
        server.transaction([&] {
            refused = false;
            qint64 done = 0;
            // A second workstation migrating at the same moment waits here, then finds the notes.
            server.exec(QStringLiteral("LOCK TABLE shd IN SHARE ROW EXCLUSIVE MODE"));
            if (server.scalar(QStringLiteral("SELECT COUNT(*) FROM shd")).toLongLong() > 0) {
                refused = true;
                return;
            }
            for (const TablePlan& p : std::as_const(plans)) {
                try {
                    copyTable(file, server, p, done, total, progress);
                } catch (const DbError& e) {
                    // Transient errors pass through as they are; any other error gets the table's
                    // name and keeps its code.
                    if (e.isTransient())
                        throw;
                    throw DbError(QStringLiteral("复制表 %1 时出错：%2").arg(p.name, e.message()), e.code());
                }
            }
            // Checks run only after every table is copied and inside the same transaction, so a
            // mismatch throws out of the whole body.
            for (const TablePlan& p : std::as_const(plans)) {
                compare(file, server, p);
                advanceSequences(server, p);
            }
        });
        if (refused) {
            result.error = notesRefusal();
            return result;
        }
        // Filled only after the transaction has returned without a refusal; the counts are the
        // planned ones, which compare confirmed.
        for (const TablePlan& p : std::as_const(plans)) {
            result.tables << p.name;
            result.rows += p.rows;
        }
        // The planner learns the new rows now rather than whenever the server gets round to it.
        try {
            server.exec(QStringLiteral("ANALYZE"));
        } catch (const DbError&) {
            // Only the plans wait for the server's own analysis; the data is in.
        }
    } catch (const DbError& e) {
        // Any failure, a mismatch included, leaves tables empty and rows at 0.
        result.error = e.message();
    }
    return result;
}

std::unique_ptr<Db> openDataFileReadOnly(const QString& path, const QString& connectionName, QString* error) {
    auto fail = [&](const QString& reason) -> std::unique_ptr<Db> {
        if (error)
            *error = QStringLiteral("无法读取数据文件“%1”：%2").arg(path, reason);
        return nullptr;
    };
    if (!QFile::exists(path))
        return fail(QStringLiteral("文件不存在。"));
    std::unique_ptr<Db> db;
    {
        // A connection of its own name, so the program's other connections are left alone. On
        // failure the handle is cleared before removeDatabase, because Qt warns when a connection
        // is removed while a handle still holds it.
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        c.setDatabaseName(path);
        // Read-only, so the migration cannot change the file; another writer is waited on for up
        // to 10000 ms.
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
        if (!c.open()) {
            const QString reason = c.lastError().text();
            c = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
            return fail(reason);
        }
        db = std::make_unique<Db>(c);
    }
    QString reason;
    try {
        const int appId = db->scalar(QStringLiteral("PRAGMA application_id")).toInt();
        const int version = db->scalar(QStringLiteral("PRAGMA user_version")).toInt();
        // The version must match exactly, so the file's columns match the server's schema. An
        // older file has to be opened by the program once, to be migrated, because this connection
        // cannot write.
        if (appId != schema::kApplicationId)
            reason = QStringLiteral("该文件不是本软件的数据库。");
        else if (version > schema::currentVersion())
            reason = schema::newerSchemaMessage(version);
        else if (version < schema::currentVersion())
            reason = QStringLiteral("数据文件的版本较旧，请先用本软件打开它一次，再迁移。");
    } catch (const DbError& e) {
        reason = e.message();
    }
    if (!reason.isEmpty()) {
        // A file that fails the checks is closed before returning null.
        closeDatabase(db);
        return fail(reason);
    }
    return db;
}

MigrationResult MigrateDataFileToServer(const QString& filePath, const ServerAddress& server,
                                        const MigrationProgressFn& progress) {
    MigrationResult result;
    std::unique_ptr<Db> file =
        openDataFileReadOnly(filePath, QStringLiteral("trfp_migration_file"), &result.error);
    if (!file)
        return result;
    OpenDatabaseResult opened = openServerDatabase(server, QStringLiteral("trfp_migration_server"));
    if (!opened.db) {
        result.error = opened.error;
        closeDatabase(file);
        return result;
    }
    result = MigrateToServer(*file, *opened.db, progress);
    // From here on both connections are closed, the server's first.
    closeDatabase(opened.db);
    closeDatabase(file);
    return result;
}
