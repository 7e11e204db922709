#pragma once

#include <QSet>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

class Db;

// The settings record: the one row of 销货单位 holding the seller's data and every behaviour
// switch. Loaded at start, kept for the whole run; changes are held until save().
class SettingsRecord {
public:
    void load(Db& db);
    bool isLoaded() const { return m_loaded; }

    QVariant value(const QString& column) const;
    QString text(const QString& column) const; // null reads empty
    double num(const QString& column) const;   // null reads 0
    bool flag(const QString& column) const;    // null reads false
    // A yes/no column as load() read it, whatever has been changed since: for switches that take
    // effect at the next start (the manual numbering).
    bool flagAtLoad(const QString& column) const;

    // Changes a column in memory; save() writes it back.
    void setValue(const QString& column, const QVariant& value);
    bool isDirty() const { return !m_dirty.isEmpty(); }
    bool isDirty(const QString& column) const { return m_dirty.contains(column); }
    // Puts these columns back to their stored values (changes not written are dropped).
    void revert(const QStringList& columns);
    // Writes the changed columns back; a no-op when nothing changed.
    void save(Db& db);

private:
    QSqlRecord m_record;
    QSqlRecord m_stored; // as the database holds it: read by load(), moved on by save()
    QSqlRecord m_atLoad; // as load() read it
    QVariant m_id;
    QSet<QString> m_dirty;
    bool m_loaded = false;
};
