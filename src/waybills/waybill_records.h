#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "data/db.h"
#include "data/pending_rows_model.h"
#include "waybills/waybill_layout.h"

class SettingsRecord;

// The records of printed waybills (kdjl) and the couriers (djmc).
namespace waybill {

// ---- couriers ----

// The courier names in the order of the page's list (djmc by 编号).
QStringList CourierNames(Db& db);
// A courier's offsets as djmc holds them (0 when the row or a value is missing).
Offsets CourierOffsets(Db& db, const QString& courier);
// Writes the offsets into the courier's row; a courier without a row gets one at the end.
void SaveCourierOffsets(Transaction& tx, const QString& courier, const Offsets& offsets);
// The courier remembered for a customer (cust.快递), empty when none.
QString CustomerCourier(Db& db, qint64 psid);
void SetCustomerCourier(Db& db, qint64 psid, const QString& courier);

// Renames a courier: its layout file and picture take the new name, and every customer that
// had the old name has the new one. Inside the caller's transaction; when a file cannot be
// renamed the files already renamed are put back and DbError is thrown, so the transaction
// leaves the names as they were. undo receives what puts the files back should the transaction
// fail later.
void RenameCourierFiles(Transaction& tx, const QString& folder, const QString& from, const QString& to,
                        QList<std::function<void()>>& undo);

// The courier list of the window 增加快递单: djmc by 单据名称; a name typed into it is refused
// (textRefused) when it cannot be a file name or is used by another row. write() also renames
// the files and customers of every renamed courier (RenameCourierFiles).
class CourierListModel : public PendingRowsModel {
    Q_OBJECT
public:
    CourierListModel(Db& db, QString folder, QObject* parent = nullptr);
    // Reads the list (by 单据名称).
    void open();
    // Writes every change in one transaction; on failure the files are as before, the changes
    // stay pending and the engine's text (or why a rename failed) is returned.
    QString save();

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    QString m_folder;
};

// ---- the fill rule ----

// The sources of the filled fields: the seller settings and the customer row (psid 0 or a
// missing customer: every customer value null).
FillSources FillSourcesFor(Db& db, const SettingsRecord& settings, qint64 psid);

// ---- records ----

// What one printed waybill leaves in kdjl: its texts by field section, its ticked boxes.
struct WaybillRecord {
    QDate date;
    QString courier;
    QHash<QString, QString> texts; // by section: jno … kbz
    QHash<QString, bool> ticked;   // by section: dx, jf, sf, dsf
};
// Appends the row; returns its 编号. A box not ticked leaves its column unset.
qint64 AppendRecord(Db& db, const WaybillRecord& record);

// The columns the records grid shows, in order.
const QStringList& RecordColumns();
// The columns the search looks for the text in.
const QStringList& SearchedColumns();
// Columns the grid sorts by a title click.
bool IsSortable(const QString& column);

// Which records a list holds: a condition on kdjl with its values, newest first, and at most
// limit of them (0: all).
struct RecordQuery {
    QString where;
    Params params;
    int limit = 0;
};
// The 200 newest records.
RecordQuery NewestQuery(int count = 200);
// Which boxes of the records page are ticked.
struct PayFilter {
    bool sender = false;     // 寄方付
    bool receiver = false;   // 收方付
    bool thirdParty = false; // 第三方付
};
// The text in any searched column (untrimmed; an empty text: any of them not null), every ticked
// box true; no limit.
RecordQuery SearchQuery(const SqlDialect& dialect, const QString& text, const PayFilter& filter);
// The rows of a list, newest first, older than beforeId when it is given, at most count (0: the
// query's own limit).
Statement RecordRows(const SqlDialect& dialect, const RecordQuery& query, qint64 beforeId = 0, int count = 0);
// The whole list as one statement.
inline Statement NewestRecords(const SqlDialect& dialect, int count = 200) {
    return RecordRows(dialect, NewestQuery(count));
}
inline Statement SearchRecords(const SqlDialect& dialect, const QString& text, const PayFilter& filter) {
    return RecordRows(dialect, SearchQuery(dialect, text, filter));
}
void DeleteRecord(Db& db, qint64 id);
// Whether the logged-in user's right allows deleting a record.
bool MayDeleteRecords(const QString& right);

// The list of records on the records page: rows read a batch at a time as the grid scrolls,
// each batch a statement of its own that goes on below the last 编号 read (no statement stays
// open between batches, so other work on the connection never cuts a list short); a waybill
// printed meanwhile is appended after the last row; a title click sorts the rows.
class RecordListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordListModel(Db& db, QObject* parent = nullptr);

    // Shows the records of a query; throws DbError.
    void show(const RecordQuery& query);
    // Adds the row of kdjl with this 编号 after the list's last row.
    void appendStored(qint64 id);
    // Sorts every row of the list by a column (reading the rest first); nulls first ascending.
    void sortBy(const QString& column, Qt::SortOrder order);
    // The 编号 of a row, 0 when out of range.
    qint64 idAt(int row) const;
    QVariant value(int row, const QString& column) const;
    void removeRowAt(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    static constexpr int kBatch = 256;

private:
    // Reads the next batch behind the rows read so far.
    QList<QList<QVariant>> nextBatch();
    void readAll();
    QList<QVariant> rowOf(const Row& row) const;

    Db& m_db;
    RecordQuery m_query;
    qint64 m_lastId = 0;   // the oldest 编号 read by the query
    QStringList m_columns; // 编号, then RecordColumns()
    QList<QList<QVariant>> m_rows;
    QList<QList<QVariant>> m_appended; // printed after the list was read, shown after its last row
    bool m_exhausted = true;
};

} // namespace waybill
