#pragma once

#include <QSet>
#include <QSqlRecord>
#include <QString>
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

    // Changes a column in memory; save() writes it back.
    void setValue(const QString& column, const QVariant& value);
    bool isDirty() const { return !m_dirty.isEmpty(); }
    // Writes the changed columns back; a no-op when nothing changed.
    void save(Db& db);

private:
    QSqlRecord m_record;
    QVariant m_id;
    QSet<QString> m_dirty;
    bool m_loaded = false;
};
