#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include "data/pending_rows_model.h"

class Db;

// One dictionary category (a row of zllb). The set of categories comes with the database; the
// editor changes entries only, and a category's name is not edited (a renamed category would cut
// its entries off from every list that asks for it by name).
struct DictionaryCategory {
    QVariant zid;
    QString name;
};

// The entries (ZLMC.名称) of one category as the user edits them; a new row belongs to the
// category it was added in.
class DictionaryEntryList : public PendingRowsModel {
    Q_OBJECT
public:
    DictionaryEntryList(Db& db, const QVariant& zid, QObject* parent = nullptr);
    QVariant zid() const { return m_zid; }

protected:
    void primeRow(int row) override;

private:
    QVariant m_zid;
};

// The dictionary editor of the settings window: the categories, and for each category shown so
// far its list of entries. Changes stay pending in their category's list when another category
// is chosen, until save() writes all of them in one transaction.
class DictionaryEditor : public QObject {
    Q_OBJECT
public:
    explicit DictionaryEditor(Db& db, QObject* parent = nullptr);

    // Reads the categories again; every pending entry change is dropped. Throws DbError.
    void reload();
    const QList<DictionaryCategory>& categories() const { return m_categories; }
    // The entry list of a category, read on first use and kept; null for an unknown index.
    // Throws DbError.
    DictionaryEntryList* entriesOf(int category);

    // Appends an empty entry to a category's list; its row, or -1.
    int addEntry(int category);
    // Takes an entry out of a category's list; it leaves the table with the next save.
    void deleteEntry(int category, int row);

    bool isDirty() const;
    // Writes every pending change of every category in one transaction. On failure the
    // transaction rolls back, every change stays pending and DbError is thrown.
    void save();

Q_SIGNALS:
    // An entry longer than the column takes was refused in its cell; the message says why.
    void textRefused(const QString& message);

private:
    Db& m_db;
    QList<DictionaryCategory> m_categories;
    QHash<int, DictionaryEntryList*> m_lists; // by category index
};
