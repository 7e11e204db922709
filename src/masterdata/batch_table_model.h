#pragma once

#include <QList>
#include <QSqlRecord>
#include <QSqlTableModel>

#include "data/db.h"

// A table held in memory and written back in one batch (OnManualSubmit), read by a statement
// whose values are bound as parameters: QSqlTableModel itself only knows a filter pasted into
// its SQL. The statement selects columns of the model's table, its key column among them.
//
// writeBack() runs the batch inside one transaction. submitAll() marks each row written as it
// goes, so after a failure half-way its marks would hide rows the rollback undid; the pending
// changes are therefore taken down before the batch and put back after a failure, and a second
// writeBack() writes all of them again.
class BatchTableModel : public QSqlTableModel {
    Q_OBJECT
public:
    BatchTableModel(Db& db, const QString& table, const QString& keyField, QObject* parent = nullptr);

    // The statement select() runs, with its parameters (names without ':').
    void setStatement(const QString& sql, const Params& params = {});

    // Drops pending changes and runs the statement.
    bool select() override;
    // Loads every row the statement still holds back.
    void fetchAllRows();

    // Writes every pending change in one transaction. Returns an empty text on success, else
    // the reason; the rows then stay as they were, pending.
    QString writeBack();

    // Drops every pending change and reads the rows again.
    void discardChanges() { select(); }

    bool isMarkedDeleted(int row) const;
    bool isInsertedRow(int row) const;

protected:
    // While select() drops the pending changes: the table's columns, no rows.
    QString selectStatement() const override;
    Db& db() { return m_db; }
    const QString& keyField() const { return m_keyField; }

private:
    struct Pending {
        enum class Op { Insert, Update, Delete } op;
        QVariant key;      // Update, Delete
        QSqlRecord values; // generated fields are the changed ones
    };
    QList<Pending> pendingChanges() const;
    void restore(const QList<Pending>& pending);

    Db& m_db;
    QString m_keyField;
    QString m_sql;
    Params m_params;
    bool m_clearing = false;
};
