#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The per-installation settings file (kvjxc.ini): "[section]" lines and "key=value" lines in
// UTF-8, with readable Chinese keys. Section names are compared without regard to case and are
// kept in lower case ("[H]" is section "h"); keys are case-sensitive and keep the order in which
// they were first set. Key and value are trimmed; comment lines (';' or '#'), lines without '='
// and keys before the first section are skipped when reading.
class IniFile {
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }

    // Reads the file, replacing what is held. A missing file gives an empty set and true; a file
    // that cannot be read (or is larger than any settings file can be) gives false.
    bool load();
    // Writes the whole file at once through a temporary file, creating the folder when needed.
    bool save() const;

    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    bool contains(const QString& section, const QString& key) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    void removeKey(const QString& section, const QString& key);

    QStringList keys(const QString& section) const;
    QStringList sections() const;
    bool hasSection(const QString& section) const;
    void eraseSection(const QString& section);
    void clear();

private:
    struct Section {
        QString name;
        QList<std::pair<QString, QString>> entries;
        QHash<QString, qsizetype> indexOfKey;
    };

    static QString normalizedSection(const QString& section);
    const Section* findSection(const QString& section) const;
    Section& sectionForWriting(const QString& section);
    static void put(Section& s, const QString& key, const QString& value);

    QString m_path;
    QList<Section> m_sections;
};
