#include "data/pending_rows_model.h"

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
    for (const Line& line : m_lines)
        if (!line.changed.isEmpty() || line.deleted)
            return true;
    return false;
}

PendingChanges PendingRowsModel::changes() const {
    PendingChanges out;
    out.deleted = m_deleted;
    for (int r = 0; r < m_lines.size(); ++r) {
        const Line& line = m_lines.at(r);
        if (line.deleted) {
            out.deleted.append(line.key);
            continue;
        }
        if (line.changed.isEmpty())
            continue; // a new row nobody typed into is not written
        QList<int> columns(line.changed.cbegin(), line.changed.cend());
        std::sort(columns.begin(), columns.end());
        PendingRow p;
        p.row = r;
        p.key = line.key;
        for (int c : columns)
            p.values.insert(m_fields.at(c), line.values.at(c));
        (line.inserted ? out.inserted : out.changed).append(p);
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
        for (int r = 0; r < m_lines.size(); ++r)
            if (!m_lines.at(r).changed.isEmpty() && !m_lines.at(r).deleted)
                m_beforeWrite(r);
    }
    // No statement stays open on the table while it is written.
    releaseQuery();
    const PendingChanges pending = changes();
    Db& db = tx.db();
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
        if (m_lines.at(p->row).inserted) {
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
}

void PendingRowsModel::written(int* follow) {
    for (const auto& [row, k] : std::as_const(m_newKeys))
        if (row < m_lines.size())
            m_lines[row].key = k;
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
        if (row < m_lines.size())
            m_lines[row].key = k;
    m_newKeys.clear();
    m_deleted.clear();
    for (int r = int(m_lines.size()) - 1; r >= 0; --r) {
        Line& line = m_lines[r];
        if (line.deleted) {
            beginRemoveRows({}, r, r);
            m_lines.removeAt(r);
            endRemoveRows();
            continue;
        }
        line.changed.clear();
        line.inserted = false;
    }
    if (m_keepDeleted && !m_lines.isEmpty())
        Q_EMIT headerDataChanged(Qt::Vertical, 0, int(m_lines.size()) - 1);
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
