/*
 * Keeps one PendingRowsModel per dictionary category, each limited to its zid, and writes their
 * pending edits together. reload() reads the category list again and throws away every list;
 * entriesOf() builds a category's list on first request, keeps it, and forwards its textRefused
 * signal. save() writes only the dirty lists inside one transaction and marks them written only
 * after the transaction has returned.
 */
#include "admin/dictionary_editor.h"

#include "data/db.h"

DictionaryEntryList::DictionaryEntryList(Db& db, const QVariant& zid, QObject* parent)
    : PendingRowsModel(db, parent), m_zid(zid) {
    setTable(QStringLiteral("ZLMC"), QStringLiteral("rid"), {},
             {QStringLiteral("名称"), QStringLiteral("ZID")});
    setReadWhole(true);
    setRefusesLongTexts(true);
    // Only this category's entries, in rid order; the zid is bound as a parameter.
    setQuery(QStringLiteral("WHERE ZID = :zid ORDER BY rid"), {{QStringLiteral("zid"), m_zid}});
}

void DictionaryEntryList::primeRow(int row) {
    // A new row gets the list's zid, so it is saved into the category it was added in.
    put(row, QStringLiteral("ZID"), m_zid);
}

DictionaryEditor::DictionaryEditor(Db& db, QObject* parent) : QObject(parent), m_db(db) {}

void DictionaryEditor::reload() {
    // Lists with pending edits are freed too, which is how reload() drops those edits.
    qDeleteAll(m_lists);
    m_lists.clear();
    m_categories.clear();
    for (const Row& r : m_db.rows(QStringLiteral("SELECT zid, 资料类别 FROM zllb ORDER BY zid")))
        m_categories.append({r.value(QStringLiteral("zid")), r.text(QStringLiteral("资料类别"))});
}

DictionaryEntryList* DictionaryEditor::entriesOf(int category) {
    if (category < 0 || category >= m_categories.size())
        return nullptr;
    // A reference into the hash: operator[] inserts a null pointer for an unseen index, and the
    // lines below replace it with the new list.
    DictionaryEntryList*& list = m_lists[category];
    if (!list) {
        list = new DictionaryEntryList(m_db, m_categories.at(category).zid, this);
        connect(list, &PendingRowsModel::textRefused, this, &DictionaryEditor::textRefused);
    }
    return list;
}

int DictionaryEditor::addEntry(int category) {
    DictionaryEntryList* list = entriesOf(category);
    return list ? list->appendRow() : -1;
}

void DictionaryEditor::deleteEntry(int category, int row) {
    DictionaryEntryList* list = entriesOf(category);
    if (list && row >= 0 && row < list->rowCount())
        list->deleteRow(row);
}

bool DictionaryEditor::isDirty() const {
    for (const DictionaryEntryList* list : m_lists)
        if (list->isDirty())
            return true;
    return false;
}

void DictionaryEditor::save() {
    QList<DictionaryEntryList*> dirty;
    for (DictionaryEntryList* list : std::as_const(m_lists))
        if (list->isDirty())
            dirty.append(list);
    if (dirty.isEmpty())
        return;
    m_db.transaction([&](Transaction& tx) {
        for (DictionaryEntryList* list : std::as_const(dirty))
            list->write(tx);
    });
    // Reached only when transaction() returned; if it threw, every list stays dirty and can be
    // saved again.
    for (DictionaryEntryList* list : std::as_const(dirty))
        list->written();
}
