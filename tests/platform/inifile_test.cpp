/*
 * Exercises IniFile, which holds sections of key/value strings for one path and reads or writes
 * them with load and save. Each test works in its own temporary folder through the fixture's
 * helpers, writing raw bytes to set up a file or reading them back to see exactly what save
 * produced. The cases cover insertion order, the case rules for section and key names, missing and
 * unwritable paths, damaged or older-encoded input, and that whatever loads saves and reloads
 * unchanged.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "platform/inifile.h"

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QString pathOf(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // ASSERT_TRUE inside a void helper only returns from the helper, so the calling test goes on
    // even when the open failed.
    void writeBytes(const QString& path, const QByteArray& bytes) const {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Gives an empty array when the file cannot be opened, so a missing file and an empty one look
    // the same to callers.
    QByteArray readBytes(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Removed with its contents when the fixture is destroyed, so no test sees another test's
    // files.
    QTemporaryDir dir;
};

TEST_F(IniFileTest, ChineseKeysAndValuesRoundTripReadablyAndInOrder) {
    const QString path = pathOf(QStringLiteral("kvjxc.ini"));
    IniFile ini(path);
    // Keys of h are set in this order; the expected key list later shows that setting hgrid.数量 a
    // second time changes only its value.
    ini.setValue(QStringLiteral("h"), QStringLiteral("hgrid.数量"), QStringLiteral("2,80,0,1,0,0,0"));
    ini.setValue(QStringLiteral("h"), QStringLiteral("hgrid.商品名称"), QStringLiteral("宋体 小五"));
    ini.setValue(QStringLiteral("h"), QStringLiteral("hgrid.单价"), QStringLiteral("1"));
    ini.setValue(QStringLiteral("h"), QStringLiteral("hgrid.数量"),
                 QStringLiteral("3,90,0,1,0,0,0")); // keeps its place
    ini.setValue(QStringLiteral("打印"), QStringLiteral("纸张"), QStringLiteral("A4"));
    ASSERT_TRUE(ini.save());

    // Readable as written, not escaped.
    const QString text = QString::fromUtf8(readBytes(path));
    // Checks the raw UTF-8 bytes, so a save that escaped the Chinese text would fail here even if
    // load decoded it back.
    EXPECT_TRUE(text.contains(QStringLiteral("hgrid.商品名称=宋体 小五"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[打印]")));

    IniFile again(path);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.sections(), (QStringList{QStringLiteral("h"), QStringLiteral("打印")}));
    EXPECT_EQ(again.keys(QStringLiteral("h")),
              (QStringList{QStringLiteral("hgrid.数量"), QStringLiteral("hgrid.商品名称"),
                           QStringLiteral("hgrid.单价")}));
    EXPECT_EQ(again.value(QStringLiteral("h"), QStringLiteral("hgrid.数量")),
              QStringLiteral("3,90,0,1,0,0,0"));
    EXPECT_EQ(again.value(QStringLiteral("h"), QStringLiteral("hgrid.商品名称")),
              QStringLiteral("宋体 小五"));
    EXPECT_EQ(again.value(QStringLiteral("打印"), QStringLiteral("纸张")), QStringLiteral("A4"));
    // A key absent from the section gives the third argument.
    EXPECT_EQ(again.value(QStringLiteral("打印"), QStringLiteral("没有"), QStringLiteral("缺省")),
              QStringLiteral("缺省"));
}

TEST_F(IniFileTest, SectionsIgnoreCaseAndKeysDoNot) {
    const QString path = pathOf(QStringLiteral("kvjxc.ini"));
    // Key and key differ only in case and both stay; the section headers H and Cp are reported
    // lower-cased.
    writeBytes(path, "[H]\nKey=upper\nkey=lower\n[Cp]\ncpgrid.x=1\n");
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("h"), QStringLiteral("cp")}));
    EXPECT_TRUE(ini.hasSection(QStringLiteral("h")));
    EXPECT_TRUE(ini.hasSection(QStringLiteral("CP")));
    EXPECT_EQ(ini.value(QStringLiteral("h"), QStringLiteral("Key")), QStringLiteral("upper"));
    EXPECT_EQ(ini.value(QStringLiteral("H"), QStringLiteral("key")), QStringLiteral("lower"));
    // KEY matches neither stored key, so key lookup is exact.
    EXPECT_FALSE(ini.contains(QStringLiteral("h"), QStringLiteral("KEY")));

    // cP reaches the existing cp section, so no third section appears and the new key goes after
    // cpgrid.x.
    ini.setValue(QStringLiteral("cP"), QStringLiteral("spgrid.x"), QStringLiteral("2"));
    EXPECT_EQ(ini.sections().size(), 2);
    EXPECT_EQ(ini.keys(QStringLiteral("cp")),
              (QStringList{QStringLiteral("cpgrid.x"), QStringLiteral("spgrid.x")}));
}

TEST_F(IniFileTest, AMissingFileIsEmptyAndSavingCreatesItsFolder) {
    // Neither folder level exists yet.
    const QString path = pathOf(QStringLiteral("新文件夹/下一层/kvjxc.ini"));
    IniFile ini(path);
    // Loading a missing file succeeds with empty content rather than failing.
    EXPECT_TRUE(ini.load());
    EXPECT_TRUE(ini.sections().isEmpty());
    EXPECT_TRUE(ini.keys(QStringLiteral("h")).isEmpty());
    EXPECT_FALSE(ini.hasSection(QStringLiteral("h")));

    ini.setValue(QStringLiteral("h"), QStringLiteral("a"), QStringLiteral("1"));
    // Saving has to create both missing folder levels.
    ASSERT_TRUE(ini.save());
    IniFile again(path);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.value(QStringLiteral("h"), QStringLiteral("a")), QStringLiteral("1"));
}

TEST_F(IniFileTest, LoadingReplacesWhatWasHeld) {
    const QString path = pathOf(QStringLiteral("kvjxc.ini"));
    writeBytes(path, "[h]\na=1\n");
    IniFile ini(path);
    // Set before loading and expected gone afterwards: load discards held data instead of merging
    // with the file.
    ini.setValue(QStringLiteral("old"), QStringLiteral("x"), QStringLiteral("y"));
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.sections(), QStringList{QStringLiteral("h")});
}

TEST_F(IniFileTest, ADamagedFileLoadsWhatCanBeRead) {
    const QString path = pathOf(QStringLiteral("kvjxc.ini"));
    // Each line probes one rule: a key before any section is dropped, lines without an equals
    // sign, with an empty key or starting with a semicolon add no key, an unclosed bracket starts
    // no section so the next key stays in h, and spaces around key and value are trimmed.
    QByteArray bytes = "\xEF\xBB\xBF" // byte-order mark
                       "orphan=before any section\r\n"
                       "[h]\r\n"
                       "hgrid.数量=2,80,0,1,0,0,0\r\n"
                       "a line without an equals sign\n"
                       "=no key\n"
                       "; comment=not a key\n"
                       "[unclosed\n"
                       "  spaced key  =  spaced value  \n"
                       "[x]\n"
                       "junk=";
    // Raw bytes that are not readable text; the test leaves open how they read and only needs the
    // save-and-reload comparison below to hold.
    static const char junk[] = "\x00\xFF\xFE\x80\x01\n\xC3\x28=\x9F\n";
    // Giving the size minus one drops only the array's terminating zero and keeps any zero byte
    // inside the table, where a plain string append would stop.
    bytes += QByteArray(junk, sizeof junk - 1);
    bytes += "[H]\n" // a second "h" continues the first
             "hgrid.单价=1\n"
             "hgrid.数量=3,80,0,1,0,0,0\n"
             "[]\n"
             "empty=section\n";
    writeBytes(path, bytes);

    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    // hgrid.数量 keeps its first place though the second block reassigns it, and hgrid.单价 from that
    // block is appended.
    EXPECT_EQ(ini.keys(QStringLiteral("h")),
              (QStringList{QStringLiteral("hgrid.数量"), QStringLiteral("spaced key"),
                           QStringLiteral("hgrid.单价")}));
    EXPECT_EQ(ini.value(QStringLiteral("h"), QStringLiteral("hgrid.数量")), QStringLiteral("3,80,0,1,0,0,0"));
    EXPECT_EQ(ini.value(QStringLiteral("h"), QStringLiteral("spaced key")), QStringLiteral("spaced value"));
    EXPECT_FALSE(ini.contains(QStringLiteral("h"), QStringLiteral("orphan")));
    EXPECT_TRUE(ini.hasSection(QStringLiteral("x")));
    EXPECT_EQ(ini.sections().count(QStringLiteral("h")), 1);

    // Whatever the junk read as, the file saves and loads again the same.
    ASSERT_TRUE(ini.save());
    IniFile again(path);
    ASSERT_TRUE(again.load());
    // Walks the first object's content, so every value read must survive the save; extra keys in
    // the reloaded file would not fail this loop.
    for (const QString& section : ini.sections())
        for (const QString& key : ini.keys(section))
            EXPECT_EQ(again.value(section, key), ini.value(section, key));
}

TEST_F(IniFileTest, AFileFromTheOlderAnsiInstallationReads) {
    const QString path = pathOf(QStringLiteral("kvjxc.ini"));
    // The assert stops the test if this Qt build cannot encode GBK, rather than writing an empty
    // file.
    QStringEncoder gbk("GBK");
    ASSERT_TRUE(gbk.isValid());
    writeBytes(path, gbk.encode(QStringLiteral("[h]\nhgrid.数量=2,80,0,1,0,0,0\n")));
    IniFile ini(path);
    // The file holds GBK bytes, not UTF-8; load is expected to still match the Chinese key.
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.value(QStringLiteral("h"), QStringLiteral("hgrid.数量")), QStringLiteral("2,80,0,1,0,0,0"));
}

TEST_F(IniFileTest, ErasingAndRemovingLeaveTheRest) {
    const QString path = pathOf(QStringLiteral("kvjxc.ini"));
    IniFile ini(path);
    // Three sections, each with keys a, b and c, all set to 1.
    for (const char* section : {"h", "cp", "sp"})
        for (const char* key : {"a", "b", "c"})
            ini.setValue(QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("1"));
    // The upper-case name removes the lower-case cp section.
    ini.eraseSection(QStringLiteral("CP"));
    ini.removeKey(QStringLiteral("h"), QStringLiteral("b"));
    // Removing an absent key, or a key of an absent section, changes nothing, as the lists below
    // confirm.
    ini.removeKey(QStringLiteral("h"), QStringLiteral("missing"));
    ini.removeKey(QStringLiteral("missing"), QStringLiteral("a"));
    // A new key goes after the surviving ones, giving a, c, d.
    ini.setValue(QStringLiteral("h"), QStringLiteral("d"), QStringLiteral("2"));
    ASSERT_TRUE(ini.save());

    IniFile again(path);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.sections(), (QStringList{QStringLiteral("h"), QStringLiteral("sp")}));
    EXPECT_EQ(again.keys(QStringLiteral("h")),
              (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_EQ(again.value(QStringLiteral("h"), QStringLiteral("d")), QStringLiteral("2"));
    EXPECT_EQ(again.keys(QStringLiteral("sp")).size(), 3);
}

TEST_F(IniFileTest, ALineBreakInAValueCannotSplitTheFile) {
    const QString path = pathOf(QStringLiteral("kvjxc.ini"));
    IniFile ini(path);
    // The value holds a bare line feed and a CRLF followed by text shaped like a section header
    // and a key; after saving and reloading, h must stay the only section and 备注 its only key.
    ini.setValue(QStringLiteral("h"), QStringLiteral("备注"), QStringLiteral("第一行\n[evil]\r\nx=1"));
    ASSERT_TRUE(ini.save());
    IniFile again(path);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.sections(), QStringList{QStringLiteral("h")});
    EXPECT_EQ(again.keys(QStringLiteral("h")), QStringList{QStringLiteral("备注")});
}

// Found by fuzzing: a lone carriage return inside a line was kept in the key on reading but
// written as a blank, so a save changed a setting nobody had touched.
TEST_F(IniFileTest, WhatIsReadIsSavedAndReadTheSame) {
    const QString path = pathOf(QStringLiteral("kvjxc.ini"));
    // The explicit length makes QByteArray take that many bytes of the literal instead of stopping
    // at a zero byte.
    writeBytes(path, QByteArray("[\xe7\xa3]\n\x1bp\xac\xe5\x8f\xb8\xe5\x90\r\xe7\xa7\xb0=\xe5\xb9\xbf\n"
                                "[h]\na=1\rb=2\r\nc=3\n",
                                39));
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    // In h a lone carriage return between a=1 and b=2 ends a line, so b reads as its own key with
    // value 2.
    EXPECT_EQ(ini.value(QStringLiteral("h"), QStringLiteral("b")), QStringLiteral("2"));
    ASSERT_TRUE(ini.save());
    IniFile again(path);
    ASSERT_TRUE(again.load());
    // Unlike the damaged-file test, this also compares the section and key lists, so a save that
    // renamed, dropped or reordered keys fails.
    EXPECT_EQ(again.sections(), ini.sections());
    for (const QString& section : ini.sections()) {
        EXPECT_EQ(again.keys(section), ini.keys(section));
        for (const QString& key : ini.keys(section))
            EXPECT_EQ(again.value(section, key), ini.value(section, key));
    }
}

TEST_F(IniFileTest, SavingWhereNoFileCanBeFailsAndKeepsTheOldFile) {
    // A plain file stands where the folder would have to be.
    const QString blocker = pathOf(QStringLiteral("blocker"));
    // A plain file where the folder would have to be created.
    writeBytes(blocker, "not a folder");
    IniFile nowhere(QDir(blocker).filePath(QStringLiteral("kvjxc.ini")));
    nowhere.setValue(QStringLiteral("h"), QStringLiteral("a"), QStringLiteral("1"));
    // Save fails and leaves the blocking file's bytes untouched.
    EXPECT_FALSE(nowhere.save());
    EXPECT_EQ(readBytes(blocker), QByteArray("not a folder"));

    // A folder stands where the file would go.
    const QString folder = pathOf(QStringLiteral("folder.ini"));
    ASSERT_TRUE(QDir().mkpath(folder));
    IniFile onFolder(folder);
    onFolder.setValue(QStringLiteral("h"), QStringLiteral("a"), QStringLiteral("1"));
    // Both directions fail when the path names a folder, unlike a missing file, which loads as
    // empty.
    EXPECT_FALSE(onFolder.save());
    EXPECT_FALSE(onFolder.load());
}

} // namespace
