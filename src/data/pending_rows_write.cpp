#include "data/ledger.h"
#include "data/pending_rows_model.h"
#include "data/schema.h"

#include <algorithm>

// The pending changes of a list and their write: the one place where a list's edits become
// statements.

namespace {

QString quoted(const QString& name) {
    return SqlDialect::quoteIdentifier(name);
}

} // namespace

bool PendingRowsModel::isDirty() const {
    if (!m_deleted.isEmpty())
        return true;
    for (const RowState& row : m_rows)
        if (!row.changed.isEmpty() || row.deleted)
            return true;
    return false;
}

PendingChanges PendingRowsModel::changes() const {
    PendingChanges out;
    out.deleted = m_deleted;
    for (int r = 0; r < m_rows.size(); ++r) {
        const RowState& row = m_rows.at(r);
        if (row.deleted) {
            out.deleted.append(row.key);
            continue;
        }
        if (row.changed.isEmpty())
            continue; // a new row nobody typed into is not written
        QList<int> columns(row.changed.cbegin(), row.changed.cend());
        std::sort(columns.begin(), columns.end());
        PendingRow p;
        p.row = r;
        p.key = row.key;
        for (int c : columns)
            p.values.insert(m_fields.at(c), cell(r, c));
        (row.inserted ? out.inserted : out.changed).append(p);
    }
    return out;
}

void PendingRowsModel::deleteStored(Transaction& tx, const QVariant& key) {
    tx.db().exec(QStringLiteral("DELETE FROM ") + quoted(m_table) + QStringLiteral(" WHERE ") +
                     keyExpression() + QStringLiteral(" = :k"),
                 {{QStringLiteral("k"), key}});
}

void PendingRowsModel::write(Transaction& tx) {
    m_newKeys.clear();
    if (m_beforeWrite) {
        for (int r = 0; r < m_rows.size(); ++r)
            if (!m_rows.at(r).changed.isEmpty() && !m_rows.at(r).deleted)
                m_beforeWrite(r);
    }
    // No statement stays open on the table while it is written.
    releaseQuery();
    const PendingChanges pending = changes();
    // A text the column cannot take is refused before anything is written, alike on both
    // databases, with the column and its limit named (the server's own error names neither).
    for (const QList<PendingRow>* list : {&pending.changed, &pending.inserted})
        for (const PendingRow& p : *list)
            schema::checkTexts(m_table, p.values);
    Db& db = tx.db();
    // A debt or stock typed, added with a new row or deleted with one enters the ledger. Only
    // the rows written are read, before and after: those deleted, those whose figure or name
    // changes, and the new ones.
    std::optional<ledger::Snapshot> figures;
    if (const auto figure = ledger::figureOfTable(m_table)) {
        QVariantList touched = pending.deleted;
        for (const PendingRow& p : pending.changed)
            for (auto it = p.values.cbegin(); it != p.values.cend(); ++it)
                if (it.key().compare(ledger::columnOf(*figure), Qt::CaseInsensitive) == 0 ||
                    it.key().compare(ledger::keyOf(*figure), Qt::CaseInsensitive) == 0) {
                    touched.append(p.key);
                    break;
                }
        figures.emplace(tx, *figure, keyExpression(), touched);
    }
    for (const QVariant& k : pending.deleted)
        deleteStored(tx, k);
    // Column names come from the table itself, never from typed text.
    const auto columnsOf = [](const PendingRow& p, QStringList* names, QStringList* holders, Params* params) {
        int i = 0;
        for (auto it = p.values.cbegin(); it != p.values.cend(); ++it, ++i) {
            const QString holder = QStringLiteral("v%1").arg(i);
            *names << quoted(it.key());
            *holders << QLatin1Char(':') + holder;
            params->insert(holder, it.value());
        }
    };
    // Rows in the order the list shows them, as a batch of edits is typed.
    QList<const PendingRow*> rows;
    for (const PendingRow& p : pending.changed)
        rows << &p;
    for (const PendingRow& p : pending.inserted)
        rows << &p;
    std::sort(rows.begin(), rows.end(),
              [](const PendingRow* a, const PendingRow* b) { return a->row < b->row; });
    for (const PendingRow* p : std::as_const(rows)) {
        QStringList names, holders;
        Params params;
        columnsOf(*p, &names, &holders, &params);
        if (m_rows.at(p->row).inserted) {
            const QVariant k = db.insertReturningKey(
                QStringLiteral("INSERT INTO ") + quoted(m_table) + QStringLiteral(" (") +
                    names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                    holders.join(QStringLiteral(", ")) + QLatin1Char(')'),
                params, m_keyColumn.isEmpty() ? SqlDialect::rowKeyColumn() : m_keyColumn);
            m_newKeys.append({p->row, k});
            continue;
        }
        QStringList sets;
        for (int i = 0; i < names.size(); ++i)
            sets << names.at(i) + QStringLiteral(" = ") + holders.at(i);
        params.insert(QStringLiteral("trfp_key"), p->key);
        db.exec(QStringLiteral("UPDATE ") + quoted(m_table) + QStringLiteral(" SET ") +
                    sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + keyExpression() +
                    QStringLiteral(" = :trfp_key"),
                params);
    }
    if (figures) {
        QVariantList added;
        for (const auto& [row, k] : std::as_const(m_newKeys))
            added.append(k);
        figures->addRows(added);
        figures->record(tx, ledger::source::typed);
    }
}

void PendingRowsModel::written(int* follow) {
    for (const auto& [row, k] : std::as_const(m_newKeys))
        if (row < m_rows.size())
            m_rows[row].key = k;
    m_newKeys.clear();
    const QVariant followed = follow ? key(*follow) : QVariant();
    try {
        reload();
    } catch (const DbError&) {
        clearRows(); // written; only the reading failed
    }
    if (follow)
        *follow = rowOfKey(followed);
}

void PendingRowsModel::keepWritten() {
    for (const auto& [row, k] : std::as_const(m_newKeys))
        if (row < m_rows.size())
            m_rows[row].key = k;
    m_newKeys.clear();
    m_deleted.clear();
    for (int r = int(m_rows.size()) - 1; r >= 0; --r) {
        if (m_rows.at(r).deleted) {
            beginRemoveRows({}, r, r);
            m_rows.removeAt(r);
            m_cells.remove(qsizetype(r) * m_fields.size(), m_fields.size());
            endRemoveRows();
            continue;
        }
        RowState& row = m_rows[r];
        row.changed.clear();
        row.inserted = false;
    }
    if (m_keepDeleted && !m_rows.isEmpty())
        Q_EMIT headerDataChanged(Qt::Vertical, 0, int(m_rows.size()) - 1);
}

QString PendingRowsModel::writeBack(int* follow) {
    if (!isDirty())
        return {};
    try {
        m_db.transaction([&](Transaction& tx) { write(tx); });
    } catch (const DbError& e) {
        m_newKeys.clear();
        return e.message().isEmpty() ? QStringLiteral("数据保存不成功！") : e.message();
    }
    written(follow);
    return {};
}
