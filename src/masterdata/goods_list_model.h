#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

#include "data/db.h"

// An editable list over one table, as the goods window and its price grids hold it: rows are
// read a batch at a time as the grid scrolls (a catalogue of 50,000 goods shows its first screen
// at once), edits stay pending in memory and are written back in one transaction. A failed
// write rolls back and leaves every pending change in place, so a second write sends all of
// them again. The statement is always prepared with bound values.
class GoodsListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GoodsListModel(Db& db, QObject* parent = nullptr);
    ~GoodsListModel() override;

    // The table shown and written. keyColumn names the column that identifies a row ("编号");
    // empty uses the database's own row id (for khdj and gysdj, whose rows may be identical).
    // Columns in heavy are left out of the list (a picture): they read as unknown until set.
    void setTable(const QString& table, const QString& keyColumn, const QStringList& heavy = {});
    QString table() const { return m_table; }

    // Shows "SELECT <columns> FROM <table> " + tail (WHERE and ORDER BY with :named values).
    // Pending changes are dropped. Throws DbError.
    void setQuery(const QString& tail, const Params& params = {});
    // The same statement again; pending changes are dropped. Throws DbError.
    void reload();
    // Shows no rows until the next setQuery.
    void clearRows();
    // Lets go of the open statement; the rows not read yet are read again when needed.
    void releaseQuery();

    QStringList fields() const { return m_fields; }
    int fieldIndex(const QString& field) const { return m_fields.indexOf(field); }
    QVariant value(int row, const QString& field) const;
    // Sets a value (a pending change). A number field takes a number, a number as text, or
    // empty (null); other text is refused.
    bool setValue(int row, const QString& field, const QVariant& value);
    // Whether the value of a left-out column was set in this row (then value() holds it).
    bool isSet(int row, const QString& field) const;
    // The row as a record of every column (left-out columns null unless set).
    QSqlRecord record(int row) const;
    // The key of a stored row; null for a row not written yet.
    QVariant key(int row) const;
    bool isNew(int row) const;
    // The row holding this key among the rows read so far, reading on until found; -1 if none.
    int rowOfKey(const QVariant& key);

    // Appends an empty row (after reading every row still held back); its row.
    int appendRow();
    // Marks a row deleted: it leaves the list now and the table with the next write-back.
    void deleteRow(int row);

    bool isDirty() const;
    // Called for every new or changed row just before the write-back (the pinyin code).
    void setBeforeWrite(std::function<void(int row)> hook) { m_beforeWrite = std::move(hook); }
    // Writes every pending change in one transaction and reads the list again. On failure the
    // transaction is rolled back, every change stays pending and the engine's text is returned.
    // follow, when given, names a row before and holds where that row stands after (-1: gone).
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

private:
    // Forgets every row, pending change and open query (inside a model reset).
    void dropRows();
    struct Line {
        QVariant key;
        QList<QVariant> values;
        QSet<int> changed;
        bool inserted = false;
    };

    QString keyExpression() const;
    QString selectSql() const;
    void runQuery();
    void readBatch(int count);
    bool isNumberField(int column) const;
    bool isBoolField(int column) const;
    QVariant nullOf(int column) const;
    Line newLine() const;
    Line currentLine() const; // the row the statement stands on
    void writeLine(Line& line, QVariant* insertedKey);

    Db& m_db;
    QString m_table;
    QString m_keyColumn;
    QStringList m_fields;
    QList<QMetaType> m_types;
    QSet<int> m_heavy;
    QList<int> m_listed; // columns the statement reads, in order (after the key when it has one)
    QString m_tail;
    Params m_params;
    std::unique_ptr<QSqlQuery> m_query;
    bool m_exhausted = true;
    int m_read = 0; // rows the statement has delivered so far
    bool m_signalling = false;
    QList<Line> m_lines;
    QList<QVariant> m_deleted;
    std::function<void(int)> m_beforeWrite;
};
