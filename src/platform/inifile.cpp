#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include "platform/data_files.h"

namespace {

// Far above any real settings file; keeps a stray huge file from being read into memory.
constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;

// Each line is read as UTF-8; a line that is not valid UTF-8 was most likely written by the
// older ANSI (GBK) installation and is read as that. Junk that is neither is read leniently.
class LineDecoder {
public:
    LineDecoder() : m_utf8(QStringDecoder::Utf8), m_gbk("GBK") {}

    QString decode(QByteArrayView line) {
        m_utf8.resetState();
        QString text = m_utf8.decode(line);
        if (!m_utf8.hasError() || !m_gbk.isValid())
            return text;
        m_gbk.resetState();
        QString fromGbk = m_gbk.decode(line);
        return m_gbk.hasError() ? text : fromGbk;
    }

private:
    QStringDecoder m_utf8;
    QStringDecoder m_gbk;
};

// A line break inside a key or value would split it into two lines on the next read.
QString oneLine(QString s) {
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QString IniFile::normalizedSection(const QString& section) {
    return section.trimmed().toLower();
}

const IniFile::Section* IniFile::findSection(const QString& section) const {
    const QString name = normalizedSection(section);
    for (const Section& s : m_sections) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

IniFile::Section& IniFile::sectionForWriting(const QString& section) {
    const QString name = normalizedSection(section);
    for (Section& s : m_sections) {
        if (s.name == name)
            return s;
    }
    m_sections.append(Section{name, {}, {}});
    return m_sections.last();
}

void IniFile::put(Section& s, const QString& key, const QString& value) {
    const auto it = s.indexOfKey.constFind(key);
    if (it != s.indexOfKey.constEnd()) {
        s.entries[*it].second = value;
        return;
    }
    s.indexOfKey.insert(key, s.entries.size());
    s.entries.append({key, value});
}

bool IniFile::load() {
    QFile file(m_path);
    if (!file.exists()) {
        clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = DataFiles::readAtMost(file, kMaxFileBytes);
    if (bytes.size() > kMaxFileBytes || file.error() != QFileDevice::NoError)
        return false;

    clear();
    LineDecoder decoder;
    qsizetype current = -1; // index into m_sections; -1 before the first section
    // A carriage return ends a line like a line feed does (as when the file is written), so
    // that a lone one cannot put a key or value into the set that saving would change.
    QByteArray lines = bytes;
    lines.replace('\r', '\n');
    for (const QByteArray& rawBytes : lines.split('\n')) {
        const QString raw = decoder.decode(rawBytes);
        const QStringView line = QStringView(raw).trimmed();
        if (line.isEmpty() || line.front() == QLatin1Char(';') || line.front() == QLatin1Char('#'))
            continue;
        if (line.front() == QLatin1Char('[')) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            if (close < 0)
                continue;
            // A repeated section continues the first one of that name.
            Section& s = sectionForWriting(line.mid(1, close - 1).toString());
            current = &s - m_sections.data();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || current < 0)
            continue;
        const QString key = line.left(eq).trimmed().toString();
        if (key.isEmpty())
            continue;
        put(m_sections[current], key, line.mid(eq + 1).trimmed().toString());
    }
    return true;
}

bool IniFile::save() const {
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;

    QString text;
    for (const Section& s : m_sections) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QLatin1Char('[') + oneLine(s.name) + QLatin1String("]\n");
        for (const auto& [key, value] : s.entries)
            text += oneLine(key) + QLatin1Char('=') + oneLine(value) + QLatin1Char('\n');
    }
    const QByteArray bytes = text.toUtf8();

    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue) const {
    const Section* s = findSection(section);
    if (!s)
        return defaultValue;
    const auto it = s->indexOfKey.constFind(key);
    return it == s->indexOfKey.constEnd() ? defaultValue : s->entries.at(*it).second;
}

bool IniFile::contains(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    return s && s->indexOfKey.contains(key);
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    if (key.isEmpty())
        return;
    put(sectionForWriting(section), key, value);
}

void IniFile::removeKey(const QString& section, const QString& key) {
    const QString name = normalizedSection(section);
    for (Section& s : m_sections) {
        if (s.name != name)
            continue;
        const auto it = s.indexOfKey.constFind(key);
        if (it == s.indexOfKey.constEnd())
            return;
        s.entries.removeAt(*it);
        s.indexOfKey.clear();
        for (qsizetype i = 0; i < s.entries.size(); ++i)
            s.indexOfKey.insert(s.entries.at(i).first, i);
        return;
    }
}

QStringList IniFile::keys(const QString& section) const {
    QStringList out;
    if (const Section* s = findSection(section)) {
        out.reserve(s->entries.size());
        for (const auto& entry : s->entries)
            out.append(entry.first);
    }
    return out;
}

QStringList IniFile::sections() const {
    QStringList out;
    out.reserve(m_sections.size());
    for (const Section& s : m_sections)
        out.append(s.name);
    return out;
}

bool IniFile::hasSection(const QString& section) const {
    return findSection(section) != nullptr;
}

void IniFile::eraseSection(const QString& section) {
    const QString name = normalizedSection(section);
    m_sections.removeIf([&name](const Section& s) { return s.name == name; });
}

void IniFile::clear() {
    m_sections.clear();
}
