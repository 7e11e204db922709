/*
 * Reads and adds dictionary entries. zllb holds one row per category with its zid, and ZLMC holds
 * the entries, each pointing to its category by ZID. Readers join the two tables; writers run
 * inside the caller's transaction.
 */
#include "data/dictionaries.h"

#include "data/db.h"
#include "data/schema.h"

namespace dictionaries {

QStringList entries(Db& db, const QString& category, bool sorted, NullEntries nulls) {
    QString sql = QStringLiteral("SELECT DISTINCT ZLMC.名称 FROM zllb INNER JOIN ZLMC ON zllb.zid = ZLMC.ZID"
                                 " WHERE zllb.资料类别 = :c");
    if (sorted)
        sql += QStringLiteral(" ORDER BY ZLMC.名称");
    QStringList out;
    // DISTINCT keeps NULL and '' apart, but both read as empty text, and contains() merges them.
    // With AsEmptyLine, a NULL row and an '' row give one empty line; with Skip, only the '' row
    // shows.
    for (const Row& r : db.rows(sql, {{QStringLiteral("c"), category}})) {
        if (r.isNull(QStringLiteral("名称")) && nulls == NullEntries::Skip)
            continue;
        // A null entry and an empty one are the same empty line.
        const QString entry = r.text(QStringLiteral("名称"));
        if (!out.contains(entry))
            out << entry;
    }
    return out;
}

void addEntry(Transaction& tx, const QString& category, const QString& entry) {
    schema::checkTexts(QStringLiteral("zllb"), {{QStringLiteral("资料类别"), category}});
    schema::checkTexts(QStringLiteral("ZLMC"), {{QStringLiteral("名称"), entry}});
    Db& db = tx.db();
    QVariant zid = db.scalar(QStringLiteral("SELECT zid FROM zllb WHERE 资料类别 = :c"),
                             {{QStringLiteral("c"), category}});
    // scalar gives an invalid QVariant when no category matches; the category is then inserted and
    // its zid read back. An entry already present is inserted again, but entries() still lists it
    // once.
    if (!zid.isValid()) {
        db.exec(QStringLiteral("INSERT INTO zllb (资料类别) VALUES (:c)"), {{QStringLiteral("c"), category}});
        zid = db.scalar(QStringLiteral("SELECT zid FROM zllb WHERE 资料类别 = :c"),
                        {{QStringLiteral("c"), category}});
    }
    db.exec(QStringLiteral("INSERT INTO ZLMC (ZID, 名称) VALUES (:z, :n)"),
            {{QStringLiteral("z"), zid}, {QStringLiteral("n"), entry}});
}

} // namespace dictionaries
