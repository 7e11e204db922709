/*
 * Keeps the one settings row of 销货单位 in memory as three records: the working one that callers read
 * and change, the one the database holds, and the one load() read. setValue marks a column dirty
 * only while it differs from the stored record, and revert copies stored values back. save writes
 * just the dirty columns in one UPDATE keyed by the row's id, then moves the stored record on.
 * load() must run first: until then the records are empty and setValue ignores every column.
 */
#include "data/settings_record.h"

#include "data/db.h"
#include "data/numeric.h"
#include "data/schema.h"

void SettingsRecord::load(Db& db) {
    // When several rows exist, the first by 中文简称 and then id is taken.
    const Row row =
        db.first(QStringLiteral("SELECT * FROM 销货单位 ORDER BY 中文简称, id") + db.dialect().limit(1));
    if (!row.has(QStringLiteral("id"))) {
        // The row is required; a database that lost it gets a fresh one.
        db.exec(QStringLiteral("INSERT INTO 销货单位 (中文名称, 中文简称, 小数位数) VALUES ('', '', 2)"));
        // The inserted row is read back by a second pass through load, which takes the normal
        // path.
        load(db);
        return;
    }
    // All three records start equal, so nothing is dirty and flagAtLoad agrees with flag.
    m_record = row.record();
    m_stored = m_record;
    m_atLoad = m_record;
    m_id = row.value(QStringLiteral("id"));
    m_dirty.clear();
    m_loaded = true;
}

QVariant SettingsRecord::value(const QString& column) const {
    return m_record.value(column);
}

QString SettingsRecord::text(const QString& column) const {
    return textOrEmpty(m_record.value(column));
}

double SettingsRecord::num(const QString& column) const {
    return numOrZero(m_record.value(column));
}

bool SettingsRecord::flag(const QString& column) const {
    const QVariant v = m_record.value(column);
    // A column the record lacks gives an invalid variant, and it reads false just like a null.
    return v.isValid() && !v.isNull() && v.toBool();
}

bool SettingsRecord::flagAtLoad(const QString& column) const {
    const QVariant v = m_atLoad.value(column);
    return v.isValid() && !v.isNull() && v.toBool();
}

void SettingsRecord::revert(const QStringList& columns) {
    for (const QString& column : columns) {
        // Only dirty columns are touched, so a column that was never changed keeps its current
        // value.
        if (!m_dirty.contains(column))
            continue;
        m_record.setValue(column, m_stored.value(column));
        m_dirty.remove(column);
    }
}

void SettingsRecord::setValue(const QString& column, const QVariant& value) {
    // An unknown column name is ignored and never becomes dirty.
    if (m_record.indexOf(column) < 0)
        return;
    // Nullness is compared as well as value, so a null and a non-null value that compare equal
    // still count as a change.
    if (m_record.value(column) == value && m_record.isNull(column) == value.isNull())
        return;
    m_record.setValue(column, value);
    // Set back to what the database holds (an empty text where it holds none counts the same):
    // nothing left to write.
    const QVariant stored = m_stored.value(column);
    // A text column stored as null and set to "" counts as unchanged and is not written.
    const bool sameText = value.typeId() == QMetaType::QString && value.toString().isEmpty() &&
                          stored.toString().isEmpty() && stored.typeId() == QMetaType::QString;
    if (sameText || (stored == value && stored.isNull() == value.isNull()))
        m_dirty.remove(column);
    else
        m_dirty.insert(column);
}

void SettingsRecord::save(Db& db) {
    if (m_dirty.isEmpty())
        return;
    QVariantMap changed;
    for (const QString& column : std::as_const(m_dirty))
        changed.insert(column, m_record.value(column));
    // The changed values are checked against the table's text columns before any SQL is built.
    schema::checkTexts(QStringLiteral("销货单位"), changed);
    QStringList sets;
    Params params;
    int i = 0;
    for (const QString& column : std::as_const(m_dirty)) {
        // Parameters are named v0, v1 and so on, one per dirty column, each bound to the column it
        // was named for.
        const QString p = QStringLiteral("v%1").arg(i++);
        sets << SqlDialect::quoteIdentifier(column) + QStringLiteral(" = :") + p;
        params.insert(p, m_record.value(column));
    }
    params.insert(QStringLiteral("id"), m_id);
    db.exec(QStringLiteral("UPDATE 销货单位 SET ") + sets.join(QStringLiteral(", ")) +
                QStringLiteral(" WHERE id = :id"),
            params);
    // This runs only after exec returned. If exec throws, the stored record and the dirty set stay
    // as they were, so a later save tries again.
    for (const QString& column : std::as_const(m_dirty))
        m_stored.setValue(column, m_record.value(column));
    m_dirty.clear();
}
