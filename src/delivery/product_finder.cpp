/*
 * Keeps an in-memory index of three-character pieces of cp's 商品编号, 名称, 拼音码 and 五笔码 for one
 * connection, and answers contains-searches from it. find() first calls sync(). sync() reads the
 * whole index again through rebuild() when the index is not ready, the connection changed, another
 * connection committed, or too many items died. Otherwise it replays, through remove() and add(),
 * the ids that this finder's temporary triggers logged. Between rebuilds items are only appended:
 * a changed product is marked dead and appended anew, so every posting list stays in ascending
 * index order.
 */
#include "delivery/product_finder.h"

#include <QAtomicInt>

#include <algorithm>

#include "data/db.h"

namespace {

// Numbers the finders of the process, so that two finders on one connection get distinct temporary
// table and trigger names; the first gets 1, since fetchAndAddRelaxed returns the old value.
QAtomicInt g_serial;

// SQLite's like ignores the case of latin letters only.
QString fold(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        // Only A to Z move, so "AbД" becomes "abД". The length never changes, which find() relies
        // on when it cuts pieces from the folded text.
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(static_cast<char16_t>(u + (u'a' - u'A')));
    }
    return out;
}

quint64 piece(const QChar* p) {
    // Packs three UTF-16 code units into 16 bits each, so distinct triples never share a key; p
    // must point at three readable characters.
    return (quint64(p[0].unicode()) << 32) | (quint64(p[1].unicode()) << 16) | quint64(p[2].unicode());
}

const QString kColumns = QStringLiteral("编号, 商品编号, 名称, 拼音码, 五笔码");

std::array<QString, 4> foldedFields(const Cursor& q) {
    std::array<QString, 4> f;
    // A null column reads as empty text, which gives no piece and contains no searched text.
    for (int i = 0; i < 4; ++i)
        f[static_cast<size_t>(i)] = fold(q.value(i + 1).toString());
    return f;
}

} // namespace

ProductFinder::ProductFinder(Db& db) : m_db(db) {
    const int n = g_serial.fetchAndAddRelaxed(1) + 1;
    m_changed = QStringLiteral("cp_find_changed_%1").arg(n);
    m_triggers = QStringLiteral("cp_find_%1_").arg(n);
}

ProductFinder::~ProductFinder() {
    try {
        dropTemporaryObjects();
    } catch (const DbError&) {
        // The connection may be gone already; its temporary objects went with it.
    }
}

void ProductFinder::dropTemporaryObjects() {
    // Drops only what this finder created: nothing exists before rebuild() ran, and a connection
    // under another name never got these objects.
    if (!m_ready || !m_db.connection().isOpen() || m_db.connection().connectionName() != m_connection)
        return;
    for (const char* what : {"ins", "upd", "del"})
        m_db.exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.") +
                  SqlDialect::quoteIdentifier(m_triggers + QString::fromLatin1(what)));
    m_db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.") + SqlDialect::quoteIdentifier(m_changed));
}

std::optional<QList<qint64>> ProductFinder::find(const QString& text, int limit) {
    // % and _ would be wildcards to like but plain characters to contains(), so such texts go to
    // the caller's query.
    if (!m_db.isSqlite() || m_db.inTransaction() || text.size() < 3 || text.contains(QLatin1Char('%')) ||
        text.contains(QLatin1Char('_')))
        return std::nullopt;
    if (!sync())
        return std::nullopt;

    const QString wanted = fold(text);
    const std::vector<int>* rarest = nullptr;
    // A matching item holds every piece of the text, so a piece nobody holds ends the search, and
    // the shortest posting list bounds the scan. For example, "abcd" gives "abc" in 500 items and
    // "bcd" in 20, so only those 20 are checked. rarest is always set, since the folded text has
    // three or more characters.
    for (qsizetype i = 0; i + 3 <= wanted.size(); ++i) {
        const auto it = m_postings.constFind(piece(wanted.constData() + i));
        if (it == m_postings.constEnd())
            return QList<qint64>(); // a piece no goods hold: nothing matches
        if (!rarest || it->size() < rarest->size())
            rarest = &*it;
    }
    QList<qint64> out;
    // Posting lists keep the indices of dead items, so those are skipped. The pieces only narrow
    // the candidates; contains() on a single field decides, because an item's pieces may come from
    // different fields.
    for (int index : *rarest) {
        const Item& item = m_items[static_cast<size_t>(index)];
        if (!item.alive)
            continue;
        const bool match = std::any_of(item.fields.cbegin(), item.fields.cend(),
                                       [&](const QString& f) { return f.contains(wanted); });
        if (!match)
            continue;
        out.append(item.id);
        if (limit >= 0 && out.size() >= limit)
            break;
    }
    return out;
}

bool ProductFinder::sync() {
    if (!m_ready || m_db.connection().connectionName() != m_connection) {
        rebuild();
        return true;
    }
    const qint64 version = m_db.scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
    // Example: the index was read at version 5 and another workstation commits, so 6 is read. The
    // first search records 6 as seen and returns false; the next, still at 6, rebuilds. A commit
    // to 7 in between defers the rebuild again.
    if (version != m_dataVersion) {
        // Another workstation committed something. While they keep writing, the caller
        // searches the catalogue itself; once they were quiet since the last search, the index
        // is read again.
        if (version != m_seenVersion) {
            m_seenVersion = version;
            return false;
        }
        rebuild();
        return true;
    }
    try {
        applyChanges();
    } catch (const DbError&) {
        // The temporary table is gone (a new connection under the old name): start afresh.
        rebuild();
        return true;
    }
    // Dead items still fill m_items and the posting lists; once over 1000 of them make up more
    // than half the items (e.g. 1600 of 3000), the index is read afresh.
    if (m_dead > 1000 && m_dead * 2 > static_cast<qint64>(m_items.size()))
        rebuild();
    return true;
}

void ProductFinder::applyChanges() {
    QList<qint64> changed;
    {
        Cursor ids = m_db.cursor(
            {QStringLiteral("SELECT 编号 FROM temp.") + SqlDialect::quoteIdentifier(m_changed), {}});
        while (ids.next())
            changed.append(ids.value(0).toLongLong());
    }
    if (changed.isEmpty())
        return;
    // Each changed id is removed first, and only ids still in cp join and are added back with
    // current values. Deleted goods thus stay removed, and an update of 编号 logged both keys.
    for (qint64 id : changed)
        remove(id);
    {
        Cursor q =
            m_db.cursor({QStringLiteral("SELECT c.编号, c.商品编号, c.名称, c.拼音码, c.五笔码 FROM temp.") +
                             SqlDialect::quoteIdentifier(m_changed) +
                             QStringLiteral(" x JOIN main.cp c ON c.编号 = x.编号 ORDER BY c.编号"),
                         {}});
        while (q.next())
            add(q.value(0).toLongLong(), foldedFields(q));
    }
    // Cleared only after the rows were read again, so an error before this point leaves the logged
    // ids in place.
    m_db.exec(QStringLiteral("DELETE FROM temp.") + SqlDialect::quoteIdentifier(m_changed));
}

void ProductFinder::rebuild() {
    m_items.clear();
    m_itemOfId.clear();
    m_postings.clear();
    m_dead = 0;
    // m_ready stays false until every row is read, so an exception midway makes the next sync()
    // rebuild once more.
    m_ready = false;

    m_connection = m_db.connection().connectionName();
    m_db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ") + SqlDialect::quoteIdentifier(m_changed) +
              QStringLiteral(" (编号 INTEGER PRIMARY KEY)"));
    // Inside a trigger the table is named without its schema; the temporary one is found first.
    const QString note = QStringLiteral(" INSERT OR IGNORE INTO ") + SqlDialect::quoteIdentifier(m_changed) +
                         QStringLiteral(" VALUES (%1);");
    m_db.exec(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS ") +
              SqlDialect::quoteIdentifier(m_triggers + QStringLiteral("ins")) +
              QStringLiteral(" AFTER INSERT ON main.cp BEGIN") + note.arg(QStringLiteral("new.编号")) +
              QStringLiteral(" END"));
    m_db.exec(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS ") +
              SqlDialect::quoteIdentifier(m_triggers + QStringLiteral("upd")) +
              QStringLiteral(" AFTER UPDATE OF 编号, 商品编号, 名称, 拼音码, 五笔码 ON main.cp BEGIN") +
              note.arg(QStringLiteral("old.编号")) + note.arg(QStringLiteral("new.编号")) +
              QStringLiteral(" END"));
    m_db.exec(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS ") +
              SqlDialect::quoteIdentifier(m_triggers + QStringLiteral("del")) +
              QStringLiteral(" AFTER DELETE ON main.cp BEGIN") + note.arg(QStringLiteral("old.编号")) +
              QStringLiteral(" END"));
    m_db.exec(QStringLiteral("DELETE FROM temp.") + SqlDialect::quoteIdentifier(m_changed));
    // Read the version first: a commit elsewhere while the rows are read rebuilds once more.
    m_dataVersion = m_db.scalar(QStringLiteral("PRAGMA data_version")).toLongLong();

    Cursor q = m_db.cursor(
        {QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM main.cp ORDER BY 编号"), {}});
    while (q.next())
        add(q.value(0).toLongLong(), foldedFields(q));
    m_ready = true;
    ++m_builds;
}

void ProductFinder::add(qint64 id, std::array<QString, 4> fields) {
    const int index = static_cast<int>(m_items.size());
    std::vector<quint64> pieces;
    for (const QString& f : fields) {
        for (qsizetype i = 0; i + 3 <= f.size(); ++i)
            pieces.push_back(piece(f.constData() + i));
    }
    // Sorting and dropping duplicates puts the item into each posting list once, even when a piece
    // occurs in several fields; fields under three characters add no piece, and no piece spans two
    // fields.
    std::sort(pieces.begin(), pieces.end());
    pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
    for (quint64 p : pieces)
        m_postings[p].push_back(index);
    m_items.push_back(Item{id, std::move(fields), true});
    m_itemOfId.insert(id, index);
}

void ProductFinder::remove(qint64 id) {
    const auto it = m_itemOfId.find(id);
    if (it == m_itemOfId.end())
        return;
    // The postings keep the index, and the alive flag tells find() to skip it. Emptying the fields
    // frees their text, and erasing the id makes a second remove of it do nothing.
    m_items[static_cast<size_t>(*it)].alive = false;
    m_items[static_cast<size_t>(*it)].fields = {};
    m_itemOfId.erase(it);
    ++m_dead;
}
