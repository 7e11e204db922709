#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class Db;

// Finds the goods of the catalogue cp whose 商品编号, 名称, 拼音码 or 五笔码 contain a text, with
// the result "like '%text%'" gives on SQLite (latin letters without regard to case), without
// reading the catalogue for every search. The three-character pieces of those columns are
// indexed in memory, per connection, that is per workstation: a search looks at the goods
// holding the rarest piece of the text only, so a scan costs about the same on a catalogue of
// 100,000 goods as on one of 1,000.
//
// The index follows the catalogue. Temporary triggers note the goods this connection inserts,
// changes or deletes, and the next search reads those rows again. A commit by another
// workstation (SQLite's data_version moves) does not say which goods it touched, so the index
// is read afresh; as that costs several plain searches, it waits until the other workstations
// have been quiet from one search to the next. Where the index cannot answer, find() returns
// nullopt and the caller runs the query itself: a text shorter than three characters or holding
// a like wildcard (% or _), a search inside an open transaction (what the index would read might
// still be rolled back), a search while other workstations keep writing, a server database.
class ProductFinder {
public:
    explicit ProductFinder(Db& db);
    ~ProductFinder();
    ProductFinder(const ProductFinder&) = delete;
    ProductFinder& operator=(const ProductFinder&) = delete;

    // The cp.编号 of at most `limit` goods containing text (every one when limit < 0), in no
    // particular order; nullopt when the caller must run the query. Throws DbError.
    std::optional<QList<qint64>> find(const QString& text, int limit);

    // How often the whole catalogue was read into the index.
    int builds() const { return m_builds; }

private:
    struct Item {
        qint64 id = 0;
        std::array<QString, 4> fields; // folded as like compares them
        bool alive = true;
    };

    bool sync();
    void rebuild();
    void applyChanges();
    void add(qint64 id, std::array<QString, 4> fields);
    void remove(qint64 id);
    void dropTemporaryObjects();

    Db& m_db;
    QString m_changed;  // this finder's temporary table of changed goods
    QString m_triggers; // prefix of its temporary triggers
    QString m_connection;
    std::vector<Item> m_items;
    QHash<qint64, int> m_itemOfId;
    QHash<quint64, std::vector<int>> m_postings; // piece -> items holding it, ascending
    qint64 m_dead = 0;
    qint64 m_dataVersion = -1; // as the index was read
    qint64 m_seenVersion = -1; // as the last search found it
    bool m_ready = false;
    int m_builds = 0;
};
