/*
 * Tests the dictionary lookups and the DictionaryEditor that changes dictionary entries. The
 * fixture inserts rows straight into ZLMC under the zid that zllb gives a category, and reads them
 * back through dictionaries::entries. The editor tests follow a fixed order: reload, find a
 * category's index, edit through entriesOf/addEntry/setValue/deleteEntry, then save. Changes stay
 * pending in the editor's per-category lists until save writes them all together. A save that
 * throws writes none of them and keeps them all pending.
 */
#include <gtest/gtest.h>

#include "admin/dictionary_editor.h"
#include "data/db.h"
#include "data/dictionaries.h"
#include "support/refuse_writes.h"
#include "support/temp_db.h"

namespace {

// Every literal here is Chinese UTF-8 text, so each one goes through fromUtf8 rather than an
// implicit Latin-1 conversion.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

class Dictionaries : public ::testing::Test {
protected:
    Db& db() { return t.db(); }
    QVariant zid(const char* category) {
        return db().scalar(QStringLiteral("SELECT zid FROM zllb WHERE 资料类别 = :c"),
                           {{QStringLiteral("c"), u(category)}});
    }
    // Inserts directly, bypassing any editor rules, so a test can seed duplicates, SQL NULL (a
    // null QVariant of type QString) and empty names.
    void entry(const char* category, const QVariant& name) {
        db().exec(QStringLiteral("INSERT INTO ZLMC (ZID, 名称) VALUES (:z, :n)"),
                  {{QStringLiteral("z"), zid(category)}, {QStringLiteral("n"), name}});
    }
    // Linear search over the editor's category list; returns -1 when the name is absent, which the
    // tests ASSERT against before using the index.
    int indexOf(DictionaryEditor& editor, const char* category) {
        for (int i = 0; i < editor.categories().size(); ++i)
            if (editor.categories().at(i).name == u(category))
                return i;
        return -1;
    }
    // What the unit and colour lists would offer, in code-point order (collations differ).
    QStringList stored(const char* category) {
        // The true third argument is the form the comment above ascribes to the unit and colour
        // lists; sorting makes the comparison independent of the database's collation.
        QStringList out = dictionaries::entries(db(), u(category), true);
        out.sort();
        return out;
    }

    TempDb t;
};

} // namespace

// 付款方式 gets three 现金 rows, one NULL and one empty name; 单位 gets 个 twice and one NULL.
TEST_F(Dictionaries, EachEntryOnceAndEmptyEntriesOnlyWhereAListOffersThem) {
    entry("付款方式", u("现金"));
    entry("付款方式", u("月结"));
    entry("付款方式", u("现金"));
    entry("付款方式", QVariant(QMetaType(QMetaType::QString)));
    entry("付款方式", u(""));
    entry("单位", u("个"));
    entry("单位", QVariant(QMetaType(QMetaType::QString)));
    entry("单位", u("个"));

    using dictionaries::NullEntries;
    QStringList payment = dictionaries::entries(db(), u("付款方式"), false, NullEntries::AsEmptyLine);
    payment.sort();
    // Duplicates collapse, and NULL and '' together yield a single empty line, which code-point
    // sorting puts first: {"", 月结, 现金}.
    EXPECT_EQ(payment, (QStringList{QString(), u("月结"), u("现金")}));
    // With true, the NULL 单位 entry yields no line and the duplicate 个 appears once.
    EXPECT_EQ(dictionaries::entries(db(), u("单位"), true), QStringList{u("个")});
    // The category name is a bound value, matched whole.
    EXPECT_TRUE(dictionaries::entries(db(), u("单位' OR '1'='1")).isEmpty());
    // A prefix of a category name matches nothing, so the lookup is not a LIKE or prefix match.
    EXPECT_TRUE(dictionaries::entries(db(), u("单")).isEmpty());
}

TEST_F(Dictionaries, PendingEntriesSurviveAnotherCategoryUntilSaved) {
    entry("业务员", u("张三"));
    DictionaryEditor editor(db());
    editor.reload();
    const int salesmen = indexOf(editor, "业务员");
    const int units = indexOf(editor, "单位");
    ASSERT_GE(salesmen, 0);
    ASSERT_GE(units, 0);

    DictionaryEntryList* names = editor.entriesOf(salesmen);
    ASSERT_EQ(names->rowCount(), 1);
    // addEntry returns the new row's index, which setValue then fills; row 0 is the existing 张三,
    // renamed in place.
    names->setValue(editor.addEntry(salesmen), u("名称"), u("李四"));
    names->setValue(0, u("名称"), u("张三丰"));
    // Choosing another category and adding there leaves the first one's changes pending.
    DictionaryEntryList* unitList = editor.entriesOf(units);
    unitList->setValue(editor.addEntry(units), u("名称"), u("箱"));
    // entriesOf hands back the same list object for a category, so switching categories does not
    // rebuild or drop it.
    EXPECT_EQ(editor.entriesOf(salesmen), names);
    EXPECT_EQ(names->rowCount(), 2);
    EXPECT_TRUE(editor.isDirty());
    // Until save, the table still holds only the original entry.
    EXPECT_EQ(stored("业务员"), QStringList{u("张三")});

    editor.save();
    EXPECT_FALSE(editor.isDirty());
    // The rename replaced 张三 rather than adding a row, and the new 李四 was inserted.
    EXPECT_EQ(stored("业务员"), (QStringList{u("张三丰"), u("李四")}));
    EXPECT_EQ(stored("单位"), QStringList{u("箱")});

    // A deletion reaches the table with the next save.
    editor.deleteEntry(salesmen, 0);
    // deleteEntry only marks the row; the table still has both entries until the next save.
    EXPECT_EQ(stored("业务员").size(), 2);
    editor.save();
    EXPECT_EQ(stored("业务员"), QStringList{u("李四")});
}

TEST_F(Dictionaries, AFailedSaveKeepsEveryChangePending) {
    entry("颜色", u("红"));
    DictionaryEditor editor(db());
    editor.reload();
    const int colours = indexOf(editor, "颜色");
    const int plates = indexOf(editor, "送货车牌");
    DictionaryEntryList* list = editor.entriesOf(colours);
    list->setValue(editor.addEntry(colours), u("名称"), u("蓝"));
    list->setValue(0, u("名称"), u("大红"));
    editor.entriesOf(plates)->setValue(editor.addEntry(plates), u("名称"), u("粤B12345"));

    // Installs a trigger named no_colour that rejects the insert of 蓝 with the message 磁盘已满, so
    // save fails partway through its writes.
    refuseWrites(db(), QStringLiteral("no_colour"), QStringLiteral("BEFORE INSERT ON ZLMC"),
                 QStringLiteral("NEW.名称 = '蓝'"), QStringLiteral("磁盘已满"));
    EXPECT_THROW(editor.save(), DbError);
    // Nothing was written, not even the other category's entry or the change.
    EXPECT_EQ(stored("颜色"), QStringList{u("红")});
    EXPECT_TRUE(stored("送货车牌").isEmpty());
    EXPECT_TRUE(editor.isDirty());
    // The editor keeps both rows and the rename, so a retry can send the same changes again.
    EXPECT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->value(0, u("名称")).toString(), u("大红"));

    // Dropping the trigger lets the same pending changes go through, including the other
    // category's plate entry.
    allowWrites(db(), QStringLiteral("no_colour"), QStringLiteral("ZLMC"));
    editor.save();
    EXPECT_EQ(stored("颜色"), (QStringList{u("大红"), u("蓝")}));
    EXPECT_EQ(stored("送货车牌"), QStringList{u("粤B12345")});
}
