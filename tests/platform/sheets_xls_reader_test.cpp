// .xls files are read by trfp-xls-reader in a process of its own. These tests feed the real
// reader damaged workbooks, and stand-in readers (small shell scripts) that crash, hang, fail or
// write broken output: every case must end in ok=true or an error text, never harm this process.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "platform/sheets.h"
#include "platform/sheets_internal.h"
#include "platform/sheets_support.h"
#include "platform/xls_wire.h"
#include "support/qstring_printer.h"

namespace {

// Reads the sound fixture from the TRFP_FIXTURES directory. If the fixture cannot be opened, the
// test is marked failed and the bytes returned are empty.
QByteArray fixtureBytes() {
    QFile f(QDir(QStringLiteral(TRFP_FIXTURES)).filePath(QStringLiteral("产品资料.xls")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

class XlsReaderProcess : public ::testing::Test {
protected:
    // The reader path and timeout are set through free functions and stay set between tests, so
    // each test's changes are undone here.
    void TearDown() override {
        Sheets::setXlsReaderPath(QStringLiteral(TRFP_XLS_READER));
        Sheets::detail::setXlsReaderTimeout(30'000);
    }
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // Truncate lets the same name be rewritten, as the damaged-workbook loop does with damaged.xls
    // on every pass.
    QString writeFile(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return f.fileName();
    }
    // A stand-in reader: writes `out` to standard output and `err` to standard error, then runs
    // the shell command `then` (exit 0 by default).
    QString fakeReader(const QByteArray& out, const QByteArray& err = {}, const QByteArray& then = "exit 0") {
        ++fakes;
        const QString outFile = writeFile(QStringLiteral("out%1").arg(fakes), out);
        const QString errFile = writeFile(QStringLiteral("err%1").arg(fakes), err);
        // The outputs reach the pipes through cat from files, so any bytes, including invalid
        // UTF-8 or no final newline, arrive exactly as given.
        const QString script = writeFile(QStringLiteral("reader%1.sh").arg(fakes),
                                         "#!/bin/sh\ncat '" + QFile::encodeName(outFile) + "'\ncat '" +
                                             QFile::encodeName(errFile) + "' >&2\n" + then + "\n");
        // Owner-executable, so the script can be started as the reader.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return script;
    }
    QString xls() { return writeFile(QStringLiteral("book.xls"), fixtureBytes()); }

    QTemporaryDir dir;
    int fakes = 0;
};

TEST_F(XlsReaderProcess, DamagedWorkbooksGiveATableOrAnError) {
    const QByteArray whole = fixtureBytes();
    ASSERT_GT(whole.size(), 4096);
    QList<QPair<QString, QByteArray>> damaged;
    for (qsizetype cut : {qsizetype(8), qsizetype(511), qsizetype(513), whole.size() / 3, whole.size() - 1})
        damaged.append({QStringLiteral("cut at %1").arg(cut), whole.left(cut)});
    // A fixed seed makes the 50 mutations identical on every run, so a failing one can be
    // reproduced by its name.
    QRandomGenerator random(20240305);
    for (int seed = 0; seed < 50; ++seed) {
        QByteArray bytes = whole;
        // bounded(16) gives 0 to 15, so each mutation changes 1 to 16 bytes.
        const int flips = 1 + int(random.bounded(16));
        for (int i = 0; i < flips; ++i) {
            // Keep the signature so that the file still goes to the .xls reader.
            const qsizetype at = 8 + random.bounded(bytes.size() - 8);
            bytes[at] = char(random.bounded(256));
        }
        damaged.append({QStringLiteral("mutation %1").arg(seed), bytes});
    }
    // Found by fuzzing, each taken by the reader's process: FreeXL reads far past a buffer while
    // converting a text of the first file, and asks for some 3 GB for the second.
    for (const char* name : {"freexl_iconv_stack.xls", "freexl_huge_allocation.xls"}) {
        QFile found(
            QDir(QStringLiteral(TRFP_FIXTURES)).filePath(QStringLiteral("hostile/") + QLatin1String(name)));
        ASSERT_TRUE(found.open(QIODevice::ReadOnly)) << name;
        damaged.append({QLatin1String(name), found.readAll()});
    }
    for (const auto& [what, bytes] : damaged) {
        SCOPED_TRACE(what.toStdString());
        QElapsedTimer clock;
        clock.start();
        const Sheets::ReadResult r =
            Sheets::readSheet(writeFile(QStringLiteral("damaged.xls"), bytes), QString());
        // Either outcome passes, but a table must be rectangular and an error must have a text.
        if (r.ok) {
            for (const QStringList& row : r.table.rows)
                EXPECT_EQ(row.size(), r.table.columns.size());
        } else {
            EXPECT_FALSE(r.error.isEmpty());
        }
        // 35 s sits above the 30 s reader timeout that TearDown restores, so a reader killed at
        // its timeout still passes.
        EXPECT_LT(clock.elapsed(), 35'000);
    }
    // The sound file still reads after all that.
    const Sheets::ReadResult r = Sheets::readSheet(xls(), QStringLiteral("产品资料"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.table.rows.size(), 3);
}

// A worksheet whose size record claims the largest sheet an .xls holds (65,536 rows by 256
// columns) around its few cells: the reader walks the claimed cells in bounded time and memory
// and hands over the rows there are.
TEST_F(XlsReaderProcess, ALargestClaimedSizeReadsWhatIsThere) {
    QByteArray bytes = fixtureBytes();
    // The DIMENSIONS record: type 0x0200, 14 bytes: first row, last row + 1 (32 bits each), first
    // column, last column + 1 (16 bits each), reserved.
    const qsizetype at = bytes.indexOf(QByteArray("\x00\x02\x0e\x00", 4));
    ASSERT_GT(at, 0);
    const uchar claimed[] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Overwrites 12 of the 14 data bytes in place, so the file keeps its length and the reserved
    // bytes stay as they were.
    bytes.replace(at + 4, sizeof claimed, reinterpret_cast<const char*>(claimed), sizeof claimed);
    QElapsedTimer clock;
    clock.start();
    const Sheets::ReadResult r =
        Sheets::readSheet(writeFile(QStringLiteral("claimed.xls"), bytes), QString());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.table.rows.size(), 3);
    EXPECT_LT(clock.elapsed(), 20'000);

    // One row more than the format holds: refused as damaged, not blamed on a password.
    const uchar beyond[] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1};
    // Written at the same place, so the rest of the file is unchanged from the accepted case.
    bytes.replace(at + 4, sizeof beyond, reinterpret_cast<const char*>(beyond), sizeof beyond);
    const Sheets::ReadResult refused =
        Sheets::readSheet(writeFile(QStringLiteral("beyond.xls"), bytes), QString());
    ASSERT_FALSE(refused.ok);
    EXPECT_FALSE(refused.error.contains(QStringLiteral("密码"))) << refused.error.toStdString();
}

TEST_F(XlsReaderProcess, LimitsReachTheReader) {
    Sheets::Limits limits;
    // The fixture has more than 10 cells, so the read fails with the limit's message while still
    // reporting the sheet names.
    limits.maxCells = 10;
    const Sheets::ReadResult r = Sheets::readSheet(xls(), QString(), limits);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QStringLiteral("工作表超过10个单元格"));
    EXPECT_EQ(r.sheetNames, QStringList{QStringLiteral("产品资料")});
}

TEST_F(XlsReaderProcess, MissingReaderIsAnError) {
    const QString file = xls();
    // A path that does not exist and a directory, neither of which can be run as a program.
    for (const QString& reader : {path(QStringLiteral("no-such-reader")), dir.path()}) {
        SCOPED_TRACE(reader.toStdString());
        Sheets::setXlsReaderPath(reader);
        const Sheets::ReadResult r = Sheets::readSheet(file, QString());
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
    }
}

TEST_F(XlsReaderProcess, HangingReaderIsKilled) {
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "stand-in readers are shell scripts";
#endif
    Sheets::setXlsReaderPath(fakeReader(QByteArray(XlsWire::kMagic) + "S1:a", {}, "exec sleep 60"));
    Sheets::detail::setXlsReaderTimeout(500);
    QElapsedTimer clock;
    clock.start();
    const Sheets::ReadResult r = Sheets::readSheet(xls(), QString());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("超时"))) << r.error.toStdString();
    EXPECT_LT(clock.elapsed(), 10'000);
}

TEST_F(XlsReaderProcess, FloodingReaderIsStopped) {
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "stand-in readers are shell scripts";
#endif
    // yes writes without end, so finishing within 10 s depends on the 100,000-byte limit and not
    // on the reader exiting.
    Sheets::setXlsReaderPath(fakeReader(XlsWire::kMagic, {}, "exec yes"));
    Sheets::Limits limits;
    limits.maxUnpackedBytes = 100'000;
    QElapsedTimer clock;
    clock.start();
    const Sheets::ReadResult r = Sheets::readSheet(xls(), QString(), limits);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_LT(clock.elapsed(), 10'000);
}

TEST_F(XlsReaderProcess, ReaderOutputIsCheckedRecordByRecord) {
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "stand-in readers are shell scripts";
#endif
    const QByteArray magic = XlsWire::kMagic;
    // As the expected result shows, S6:甲表 and S3:乙 give the names, with lengths in UTF-8 bytes. A1
    // picks the second sheet, counting from zero. C row,column,length:text places a cell, so
    // C1,0,3 carries "a\nb" with its line break. E ends the output. Row 0 becomes the header, and
    // column 1, never given, reads back as empty.
    const QByteArray sound = magic + "S6:甲表S3:乙A1\nC0,0,6:名称C0,2,1:xC1,0,3:a\nbC1,2,0:E\n";
    struct Case {
        const char* what;
        QByteArray out;
        QByteArray err;
        QByteArray then;
        bool ok;
        const char* error; // expected error text, or nullptr for any
        QStringList names;
    };
    const QStringList both{QStringLiteral("甲表"), QStringLiteral("乙")};
    // Each failing case expects the names read before the fault, or none when the fault comes
    // first. Twenty nines exceed the 64-bit range of about 1.8 × 10^19. Row 1048576 and column
    // 16384 are each one past the last .xlsx row and column, counting from zero. Only "sound
    // output" ends in ok.
    const Case cases[] = {
        {"sound output", sound, {}, "exit 0", true, nullptr, both},
        {"a refusal keeps its reason and the names", magic + "S6:甲表S3:乙", "工作簿中没有名为“丙”的工作表\n",
         "exit 1", false, "工作簿中没有名为“丙”的工作表", both},
        {"a refusal without a reason", magic, {}, "exit 1", false, nullptr, {}},
        {"crash", sound, {}, "kill -SEGV $$", false, nullptr, both},
        {"other exit code", sound, {}, "exit 3", false, nullptr, both},
        {"nothing at all", {}, {}, "exit 0", false, nullptr, {}},
        {"wrong first bytes", "TRFPXLS2\nS1:aA0\nE\n", {}, "exit 0", false, nullptr, {}},
        {"no end record", magic + "S1:aA0\nC0,0,1:x", {}, "exit 0", false, nullptr, {QStringLiteral("a")}},
        {"bytes after the end",
         magic + "S1:aA0\nE\nE\n",
         {},
         "exit 0",
         false,
         nullptr,
         {QStringLiteral("a")}},
        {"no worksheet chosen", magic + "S1:aE\n", {}, "exit 0", false, nullptr, {QStringLiteral("a")}},
        {"worksheet index past the names",
         magic + "S1:aA1\nE\n",
         {},
         "exit 0",
         false,
         nullptr,
         {QStringLiteral("a")}},
        {"worksheet chosen twice",
         magic + "S1:aA0\nA0\nE\n",
         {},
         "exit 0",
         false,
         nullptr,
         {QStringLiteral("a")}},
        {"cell before the worksheet",
         magic + "S1:aC0,0,1:xA0\nE\n",
         {},
         "exit 0",
         false,
         nullptr,
         {QStringLiteral("a")}},
        {"text longer than the output",
         magic + "S1:aA0\nC0,0,99:x",
         {},
         "exit 0",
         false,
         nullptr,
         {QStringLiteral("a")}},
        {"huge length", magic + "S99999999999999999999:a", {}, "exit 0", false, nullptr, {}},
        {"length without digits", magic + "S:aA0\nE\n", {}, "exit 0", false, nullptr, {}},
        {"negative row", magic + "S1:aA0\nC-1,0,1:xE\n", {}, "exit 0", false, nullptr, {QStringLiteral("a")}},
        {"row past the sheet",
         magic + "S1:aA0\nC1048576,0,1:xE\n",
         {},
         "exit 0",
         false,
         nullptr,
         {QStringLiteral("a")}},
        {"column past the sheet",
         magic + "S1:aA0\nC0,16384,1:xE\n",
         {},
         "exit 0",
         false,
         nullptr,
         {QStringLiteral("a")}},
        {"unknown record", magic + "S1:aA0\nZE\n", {}, "exit 0", false, nullptr, {QStringLiteral("a")}},
        {"cells past the limits",
         magic + "S1:aA0\nC0,0,1:xC0,5,1:yE\n",
         {},
         "exit 0",
         false,
         "工作表超过4列",
         {QStringLiteral("a")}},
    };
    const QString file = xls();
    Sheets::Limits limits;
    // The sound output has three columns and fits this limit; the last case puts a cell at column
    // index 5, the sixth column.
    limits.maxColumns = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sheets::setXlsReaderPath(fakeReader(c.out, c.err, c.then));
        const Sheets::ReadResult r = Sheets::readSheet(file, QString(), limits);
        EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
        EXPECT_EQ(r.sheetNames, c.names);
        if (!c.ok) {
            EXPECT_FALSE(r.error.isEmpty());
        }
        if (c.error) {
            EXPECT_EQ(r.error, QString::fromUtf8(c.error));
        }
        if (r.ok) {
            // Only the sound case reaches these checks, which hold the traced result of its
            // output.
            EXPECT_EQ(r.table.sheetName, QStringLiteral("乙"));
            EXPECT_EQ(r.table.columns, (QStringList{QStringLiteral("名称"), QString(), QStringLiteral("x")}));
            EXPECT_EQ(r.table.rows,
                      QList<QStringList>{(QStringList{QStringLiteral("a\nb"), QString(), QString()})});
        }
    }
}

} // namespace
