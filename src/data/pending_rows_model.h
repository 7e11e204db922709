#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QSet>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>

#include "data/db.h"

// One row's pending change: the row it stands in, its key (null for a new row) and the values
// of the columns set since the list was read.
struct PendingRow {
    int row = -1;
    QVariant key;
    QVariantMap values;
};

// What a list holds that its table does not have yet.
struct PendingChanges {
    QList<PendingRow> inserted;
    QList<PendingRow> changed;
    QList<QVariant> deleted; // keys of stored rows taken out
    bool isEmpty() const { return inserted.isEmpty() && changed.isEmpty() && deleted.isEmpty(); }
};

// The one way to edit a list of rows and save them: the goods and price lists, the customer
// list and chooser, the working list and a stored note's lines are built on it, and so will be
// the lines of orders, purchases, returns and bills of materials.
//
// A window sets the table and a statement; the grid edits the rows in memory; a named logic
// operation writes the pending changes with write(tx) inside its one transaction and calls
// written() once that transaction has committed. When the write fails, the transaction rolls
// back, the rows stay exactly as they were and every change stays pending for a second try.
// writeBack() is that sequence for a list that is saved on its own.
//
// Rows are read a batch at a time as the grid scrolls (50,000 goods show their first screen at
// once). Columns named heavy (a picture) are left out of the reading. Every value is bound;
// table and column names go through SqlDialect::quoteIdentifier.
class PendingRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PendingRowsModel(Db& db, QObject* parent = nullptr);
    ~PendingRowsModel() override;

    // The table shown and written. keyColumn names the column that identifies a row; empty uses
    // the database's own row id (for tables whose rows may be identical). Columns in heavy are
    // not read: they read as unknown until set. columns, when given, are the only columns listed,
    // in that order; otherwise every column of the table. Throws DbError.
    void setTable(const QString& table, const QString& keyColumn, const QStringList& heavy = {},
                  const QStringList& columns = {});
    QString table() const { return m_table; }
    QString keyColumn() const { return m_keyColumn; }

    // Shows "SELECT <columns> FROM <table> " + tail (WHERE and ORDER BY with :named values).
    // Pending changes are dropped. Throws DbError.
    void setQuery(const QString& tail, const Params& params = {});
    // setQuery for a list the user searches: false when the database refused the statement,
    // which errorText() then gives; the list is empty then.
    bool showFilter(const Statement& filter);
    QString errorText() const { return m_error; }
    // The same statement again; pending changes are dropped. Throws DbError.
    void reload();
    // Shows no rows until the next setQuery.
    void clearRows();
    // Lets go of the open statement; the rows not read yet are read again when needed.
    void releaseQuery();
    // Reads every row the statement still holds back.
    void fetchAllRows();

    // A deleted row stays in the list until the write, and the row header marks the rows that
    // wait for it ("!" deleted, "*" new), as a list the user reviews before saving shows them;
    // by default a deleted row leaves the list at once and rows are only numbered.
    void setKeepDeletedRows(bool keep) { m_keepDeleted = keep; }
    // Every row is read at once instead of a batch at a time (a short list whose footer sums
    // every row).
    void setReadWhole(bool whole) { m_readWhole = whole; }
    // How many rows a statement reads at once before the grid asks for more (kBatch by default):
    // a list searched at every keystroke reads only a screenful or two.
    void setFirstBatch(int rows) { m_firstBatch = rows; }
    // A text longer than its column is refused in the cell and textRefused says why (the server
    // would refuse the whole write, the data file would keep it); by default the operation that
    // writes checks the texts itself.
    void setRefusesLongTexts(bool refuse) { m_refusesLongTexts = refuse; }

    QStringList fields() const { return m_fields; }
    // The column of a field, its name compared without letter case (the server keeps latin
    // capitals of column names as small letters); -1 when the table has none.
    int fieldIndex(const QString& field) const;
    QVariant value(int row, const QString& field) const;
    // Sets a value as typed (a pending change; what typing sets off follows). A number field
    // takes a number, a number as text, or empty (null); other text is refused.
    bool setValue(int row, const QString& field, const QVariant& value);
    // Whether the value of a left-out column was set in this row (then value() holds it).
    bool isSet(int row, const QString& field) const;
    // The row as a record of every column (left-out columns null unless set).
    QSqlRecord record(int row) const;
    // The columns with their types, no values.
    QSqlRecord record() const { return record(-1); }
    // The key of a stored row; null for a row not written yet.
    QVariant key(int row) const;
    bool isNew(int row) const;
    bool isDeleted(int row) const;
    // The row holding this key among the rows read so far, reading on until found; -1 if none.
    int rowOfKey(const QVariant& key);

    // Appends an empty row (after reading every row still held back); its row.
    int appendRow();
    // Takes a row out: a stored row goes from the table with the next write, a new row at once.
    void deleteRow(int row);

    bool isDirty() const;
    PendingChanges changes() const;
    // Called for every new or changed row just before the write (the pinyin code).
    void setBeforeWrite(std::function<void(int row)> hook) { m_beforeWrite = std::move(hook); }
    // Writes every pending change inside the caller's transaction; throws DbError. The rows
    // keep their pending changes until written() is called.
    void write(Transaction& tx);
    // The transaction that ran write() committed: the list is read again.
    // follow, when given, names a row before and holds where that row stands after (-1: gone).
    void written(int* follow = nullptr);
    // The same for a list whose rows stay as shown (a scratch list written cell by cell): new
    // rows take their keys, deleted ones leave, and nothing is pending any more.
    void keepWritten();
    // write() in a transaction of its own, then written(). On failure the transaction is
    // rolled back, every change stays pending and the engine's text is returned.
    QString writeBack(int* follow = nullptr);
    // Drops every pending change (the list is read again).
    void revertAll();

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    static constexpr int kBatch = 256;

Q_SIGNALS:
    // A value was refused (see setRefusesLongTexts); the message names the column and its limit.
    void textRefused(const QString& message);

protected:
    Db& db() const { return m_db; }
    // A new row's values before the user types (the customer a line belongs to); by put().
    virtual void primeRow(int row);
    // What a value the user set sets off (a line recomputed); by put().
    virtual void cellEdited(int row, const QString& field, const QVariant& stored);
    // Deletes a stored row inside the write's transaction; throws DbError to refuse.
    virtual void deleteStored(Transaction& tx, const QVariant& key);
    // Writes a value into a cell when it differs, without setting anything off.
    void put(int row, const QString& field, const QVariant& value);
    // Whether a column takes numbers; by default as its type says.
    virtual bool isNumberField(int column) const;
    bool isBoolField(int column) const;

private:
    // What a row is besides its cells: its key and what is pending for it.
    struct RowState {
        QVariant key;
        QSet<int> changed; // columns set since the row was read (empty for most rows)
        bool inserted = false;
        bool deleted = false;
    };
    enum class Stored { Refused, Same, Changed };

    // Forgets every row, pending change and open query (inside a model reset).
    void dropRows();
    // The key is read before the listed columns (a row id, or a key the list does not show).
    bool keyReadApart() const;
    QString keyExpression() const;
    QString selectSql() const;
    void runQuery();
    bool reopenAfter(int read);
    void readBatch(int count);
    QVariant nullOf(int column) const;
    // Appends the row the statement stands on to cells; its key.
    QVariant readCurrent(QList<QVariant>& cells) const;
    const QVariant& cell(int row, int column) const {
        return m_cells.at(qsizetype(row) * m_fields.size() + column);
    }
    QVariant& cellRef(int row, int column) { return m_cells[qsizetype(row) * m_fields.size() + column]; }
    int insertLines(int row, int count);
    Stored store(const QModelIndex& index, const QVariant& value, int role);

    Db& m_db;
    QString m_table;
    QString m_keyColumn;
    int m_keyIndex = -1; // the key among the listed columns; -1: read apart
    QStringList m_fields;
    QList<QMetaType> m_types;
    QSet<int> m_heavy;
    QList<QVariant> m_nulls; // an empty row: every column null of its type
    QList<int> m_listed;     // columns the statement reads, in order (after the row id when it has one)
    QString m_tail;
    Params m_params;
    Cursor m_query;
    bool m_exhausted = true;
    int m_read = 0; // rows the statement has delivered so far
    bool m_signalling = false;
    bool m_keepDeleted = false;
    bool m_readWhole = false;
    QString m_error; // why the last showFilter() failed
    int m_firstBatch = kBatch;
    bool m_editing = false;
    bool m_refusesLongTexts = false;
    // The cells of every row in one list, a row after the other (columnCount() cells each), and
    // beside them each row's state: reading a row allocates nothing of its own.
    QList<QVariant> m_cells;
    QList<RowState> m_rows;
    QList<QVariant> m_deleted;                 // keys of stored rows that left the list
    QList<std::pair<int, QVariant>> m_newKeys; // keys the last write gave new rows
    std::function<void(int)> m_beforeWrite;
};
