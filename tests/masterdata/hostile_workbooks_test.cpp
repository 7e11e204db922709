// Workbooks a customer might send that are built to hurt: each is refused quickly, within a
// memory cap, with a message that names the file, and leaves nothing imported. A large but
// honest workbook imports whole, and a cancel in the middle of it leaves nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>
#include <zlib.h>

#include "masterdata/workbook_import.h"
#include "platform/sheets_support.h"
#include "support/peak_heap.h"
#include "support/qstring_printer.h"
#include "support/temp_db.h"

namespace {

constexpr long long kMemoryCap = 512LL * 1024 * 1024;
// Refusals take well under a second; the bound is loose so that a loaded machine cannot fail it,
// and still far below what reading any of these files through would take.
constexpr qint64 kTimeCapMs = 10'000;

const QByteArray kSheetStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
// The ten columns of the customer import, so that no file below is refused for a missing one.
QByteArray headerRow() {
    const char* names[] = {"客户编号", "客户名称", "送货地址", "联系人", "联系电话",
                           "手机",     "传真",     "QQ",       "EMAIL",  "备注"};
    QByteArray row = "<row r=\"1\">";
    char column = 'A';
    for (const char* name : names)
        row += QByteArray("<c r=\"") + column++ + "1\" t=\"inlineStr\"><is><t>" + name + "</t></is></c>";
    return row + "</row>";
}
const QByteArray kHeaderRow = headerRow();

// Raw deflate of `data`, ending with a full flush (so that the same input always gives the same
// bytes and streams can be joined) or, when `last`, finishing the stream.
QByteArray deflateRaw(const QByteArray& data, bool last) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Hands out the parts `part` makes in turn, then nothing.
std::function<QByteArray()> chunks(std::function<QByteArray(int)> part, int count) {
    auto i = std::make_shared<int>(0);
    return [part = std::move(part), count, i]() { return *i < count ? part((*i)++) : QByteArray(); };
}

class HostileWorkbooks : public ::testing::Test {
protected:
    Db& db() { return temp.db(); }
    QString path(const QString& name) { return QDir(dir.path()).filePath(name); }
    int customers() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM cust")).toInt(); }

    // A worksheet that inflates to a gigabyte of blanks, written without ever holding it: the
    // deflate of a megabyte of blanks, repeated. `declared` is the size the zip claims for it.
    bool writeGigabyteBomb(const QString& file, bool honest) {
        const QByteArray blanks(1024 * 1024, ' ');
        const QByteArray tail = "</sheetData></worksheet>";
        const QByteArray head = kSheetStart + "<sheetData>" + kHeaderRow;
        const QByteArray unit = deflateRaw(blanks, false);
        const int repeats = 1024;
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(head.constData()), uInt(head.size()));
        const uLong unitCrc =
            crc32(0, reinterpret_cast<const Bytef*>(blanks.constData()), uInt(blanks.size()));
        for (int i = 0; i < repeats; ++i)
            crc = crc32_combine(crc, unitCrc, blanks.size());
        crc = crc32_combine(
            crc, crc32(0, reinterpret_cast<const Bytef*>(tail.constData()), uInt(tail.size())), tail.size());
        const quint64 size =
            quint64(head.size()) + quint64(repeats) * quint64(blanks.size()) + quint64(tail.size());

        QuaZip zip(file);
        if (!zip.open(QuaZip::mdCreate))
            return false;
        for (const sheettest::Part& p : sheettest::workbookParts(QStringLiteral("客户资料"))) {
            QuaZipFile f(&zip);
            if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(p.first)))
                return false;
            f.write(p.second);
            f.close();
        }
        QuaZipFile sheet(&zip);
        QuaZipNewInfo info(QStringLiteral("xl/worksheets/sheet1.xml"));
        info.uncompressedSize = honest ? size : 4096;
        if (!sheet.open(QIODevice::WriteOnly, info, nullptr, quint32(crc), Z_DEFLATED, 9, true))
            return false;
        sheet.write(deflateRaw(head, false));
        for (int i = 0; i < repeats; ++i)
            sheet.write(unit);
        sheet.write(deflateRaw(tail, true));
        sheet.close();
        zip.close();
        return zip.getZipError() == 0;
    }

    // A workbook with one worksheet and, when sharedXml is given, shared strings; the worksheet
    // (and the shared strings, when sharedChunks is given) are streamed by their producers and
    // deflated fast.
    bool writeStreamed(const QString& file, const QByteArray& sharedXml,
                       const std::function<QByteArray()>& sheetChunks,
                       const std::function<QByteArray()>& sharedChunks = {}) {
        QuaZip zip(file);
        if (!zip.open(QuaZip::mdCreate))
            return false;
        auto add = [&zip](const QString& name, const std::function<QByteArray()>& chunks) {
            QuaZipFile f(&zip);
            if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, Z_DEFLATED, 1))
                return false;
            for (QByteArray c = chunks(); !c.isEmpty(); c = chunks())
                f.write(c);
            f.close();
            return f.getZipError() == 0;
        };
        for (const sheettest::Part& p : sheettest::workbookParts(QStringLiteral("客户资料"), sharedXml)) {
            if (p.first == u"xl/sharedStrings.xml" && sharedChunks) {
                if (!add(p.first, sharedChunks))
                    return false;
                continue;
            }
            bool given = false;
            if (!add(p.first, [&]() { return std::exchange(given, true) ? QByteArray() : p.second; }))
                return false;
        }
        if (!add(QStringLiteral("xl/worksheets/sheet1.xml"), sheetChunks))
            return false;
        zip.close();
        return zip.getZipError() == 0;
    }

    // A workbook whose shared strings take `megabytes` MB, unpacked, of which the sheet uses the
    // first.
    bool writeLargeSharedStrings(const QString& f, int megabytes) {
        return writeStreamed(
            f, sheettest::sharedStrings("<si><t>x</t></si>"),
            chunks(
                [](int i) -> QByteArray {
                    return i == 0 ? kSheetStart + "<sheetData>" + kHeaderRow +
                                        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>K1</t></is></c>"
                                        "<c r=\"B2\" t=\"s\"><v>0</v></c></row>"
                                        "</sheetData></worksheet>"
                                  : QByteArray();
                },
                1),
            chunks(
                [megabytes](int i) -> QByteArray {
                    if (i == 0)
                        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst "
                               "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                               "<si><t>甲</t></si>";
                    if (i > megabytes)
                        return "</sst>";
                    // A megabyte of strings of random digits, which deflate packs only about
                    // two to one: no compression ratio gives this file away.
                    quint32 x = 2463534242u + quint32(i); // xorshift: fast and repeatable
                    QByteArray items;
                    items.reserve(1024 * 1024 + 64);
                    while (items.size() < 1024 * 1024) {
                        items += "<si><t>";
                        for (int c = 0; c < 1000; ++c) {
                            x ^= x << 13;
                            x ^= x >> 17;
                            x ^= x << 5;
                            items += char('0' + x % 10);
                        }
                        items += "</t></si>";
                    }
                    return items;
                },
                megabytes + 2));
    }

    TempDb temp;
    QTemporaryDir dir;
};

TEST_F(HostileWorkbooks, AreRefusedQuicklyInBoundedMemoryNamingTheFile) {
    struct Case {
        const char* what;
        QString file;
        std::function<bool(const QString&)> write;
        const char* reason; // what the message says is wrong
    };
    const QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY l0 \"lol\">"
                              "<!ENTITY l1 \"&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;\">"
                              "<!ENTITY l2 \"&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;\">"
                              "<!ENTITY l3 \"&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;\">"
                              "<!ENTITY l4 \"&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;\">"
                              "<!ENTITY l5 \"&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;\">"
                              "<!ENTITY l6 \"&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;\">"
                              "<!ENTITY l7 \"&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;\">"
                              "<!ENTITY l8 \"&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;\">"
                              "<!ENTITY l9 \"&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;\">]>";
    const auto writeBytes = [](const QString& file, const QByteArray& bytes) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    QStringEncoder utf32(QStringEncoder::Utf32LE);
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    const QString csvText =
        QStringLiteral("客户编号,客户名称,送货地址,联系人,联系电话,手机,传真,QQ,EMAIL,备注\nK1,甲,,,,,,,,\n");

    const Case cases[] = {
        {"a zip bomb that inflates to a gigabyte", QStringLiteral("客户资料.xlsx"),
         [this](const QString& f) { return writeGigabyteBomb(f, true); }, "压缩炸弹"},
        {"the same bomb with a zip that understates its size", QStringLiteral("客户资料.xlsx"),
         [this](const QString& f) { return writeGigabyteBomb(f, false); }, "sheet1.xml"},
        {"a sheet claiming A1:XFD1048576, with cells at both ends of every row",
         QStringLiteral("客户资料.xlsx"),
         [this](const QString& f) {
             return writeStreamed(
                 f, {},
                 chunks(
                     [](int i) -> QByteArray {
                         if (i == 0)
                             return kSheetStart + "<dimension ref=\"A1:XFD1048576\"/><sheetData>" +
                                    kHeaderRow;
                         if (i > 1024)
                             return "</sheetData></worksheet>";
                         QByteArray rows;
                         for (int r = (i - 1) * 1024 + 2; r < i * 1024 + 2 && r <= 1048576; ++r) {
                             const QByteArray n = QByteArray::number(r);
                             rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>1</v></c><c r=\"XFD" + n +
                                     "\"><v>1</v></c></row>";
                         }
                         return rows;
                     },
                     1026));
         },
         "单元格太多"},
        {"shared strings of 100 MB", QStringLiteral("客户资料.xlsx"),
         [this](const QString& f) { return writeLargeSharedStrings(f, 100); }, "共享字符串"},
        {"nested entities in the worksheet", QStringLiteral("客户资料.xlsx"),
         [&](const QString& f) {
             return sheettest::writeWorkbook(
                 f, QStringLiteral("客户资料"),
                 laughs + kSheetStart.mid(kSheetStart.indexOf("<worksheet")) + "<sheetData>" + kHeaderRow +
                     "<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>&l9;</t></is></c></row>"
                     "</sheetData></worksheet>");
         },
         "DTD"},
        {"nested entities in the shared strings", QStringLiteral("客户资料.xlsx"),
         [&](const QString& f) {
             return sheettest::writeWorkbook(
                 f, QStringLiteral("客户资料"),
                 sheettest::worksheet(kHeaderRow + "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c></row>"),
                 laughs + "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                          "<si><t>&l9;</t></si></sst>");
         },
         "DTD"},
        {"a .csv in UTF-32", QStringLiteral("客户资料.csv"),
         [&](const QString& f) {
             return writeBytes(f, QByteArray("\xFF\xFE\0\0", 4) + utf32.encode(csvText));
         },
         "编码无法识别"},
        {"a .csv in UTF-16 without its mark", QStringLiteral("客户资料.csv"),
         [&](const QString& f) { return writeBytes(f, utf16.encode(csvText)); }, "编码无法识别"},
        {"a .csv in no encoding at all", QStringLiteral("客户资料.csv"),
         [&](const QString& f) { return writeBytes(f, "\x80\xFF\xFE\xFD,\x81\x30\xFF\n\xFF\xFF,\x80\n"); },
         "编码无法识别"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(c.file);
        QFile::remove(file);
        ASSERT_TRUE(c.write(file));
        QElapsedTimer clock;
        clock.start();
        ImportResult r;
        long long peak = 0;
        {
            peak_heap::Scope memory;
            r = ImportWorkbook(db(), file, CustomerImportSpec());
            peak = memory.peakBytes();
        }
        EXPECT_LT(clock.elapsed(), kTimeCapMs);
        if (peak_heap::available()) {
            EXPECT_LT(peak, kMemoryCap) << peak / (1024 * 1024) << " MB";
        }
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.cancelled);
        EXPECT_EQ(r.added, 0);
        EXPECT_EQ(customers(), 0);
        EXPECT_TRUE(ImportFailureText(r).contains(QStringLiteral("“%1”").arg(c.file)))
            << ImportFailureText(r).toStdString();
        EXPECT_TRUE(ImportFailureText(r).contains(r.detail)) << ImportFailureText(r).toStdString();
        EXPECT_TRUE(r.detail.contains(QString::fromUtf8(c.reason))) << r.detail.toStdString();
        QFile::remove(file);
    }
}

// Shared strings of 40 MB stay within the limits of what is read: the workbook is read, within
// the memory cap and a few seconds.
TEST_F(HostileWorkbooks, LargeSharedStringsAreReadWithinTheMemoryCap) {
    const QString file = path(QStringLiteral("客户资料.xlsx"));
    ASSERT_TRUE(writeLargeSharedStrings(file, 40));
    QElapsedTimer clock;
    clock.start();
    ImportResult r;
    long long peak = 0;
    {
        peak_heap::Scope memory;
        r = ImportWorkbook(db(), file, CustomerImportSpec());
        peak = memory.peakBytes();
    }
    EXPECT_LT(clock.elapsed(), kTimeCapMs);
    if (peak_heap::available()) {
        EXPECT_LT(peak, kMemoryCap) << peak / (1024 * 1024) << " MB";
    }
    EXPECT_TRUE(r.ok) << r.detail.toStdString();
    EXPECT_EQ(customers(), 1);
}

// A workbook of 100,000 customers: the reading and the writing report their progress; a cancel
// a tenth of the way through the writing leaves nothing, and the same file then imports whole.
TEST_F(HostileWorkbooks, HundredThousandRowsImportWithProgressAndCancel) {
    constexpr int kRows = 100'000;
    const QString file = path(QStringLiteral("客户资料.xlsx"));
    ASSERT_TRUE(writeStreamed(file, {},
                              chunks(
                                  [](int i) -> QByteArray {
                                      if (i == 0)
                                          return kSheetStart + "<sheetData>" + kHeaderRow;
                                      if (i > kRows / 1000)
                                          return "</sheetData></worksheet>";
                                      QByteArray rows;
                                      for (int r = (i - 1) * 1000 + 2; r < i * 1000 + 2; ++r) {
                                          const QByteArray n = QByteArray::number(r);
                                          rows += "<row r=\"" + n + "\"><c r=\"A" + n +
                                                  "\" t=\"inlineStr\"><is><t>K" + n +
                                                  "</t></is></c><c r=\"B" + n +
                                                  "\" t=\"inlineStr\"><is><t>客户" + n +
                                                  "</t></is></c></row>";
                                      }
                                      return rows;
                                  },
                                  kRows / 1000 + 2)));

    // Only the two columns the sheet has: the others are not required here.
    ImportSpec plan = CustomerImportSpec();
    plan.columns.erase(std::remove_if(plan.columns.begin(), plan.columns.end(),
                                      [](const ImportColumn& c) {
                                          return c.sheetColumn != u"客户编号" && c.sheetColumn != u"客户名称";
                                      }),
                       plan.columns.end());
    ASSERT_EQ(plan.columns.size(), 2);

    qint64 lastWritten = 0, writingTotal = 0;
    const ImportResult cancelled =
        ImportWorkbook(db(), file, plan, [&](ImportStage stage, qint64 done, qint64 total) {
            if (stage == ImportStage::Writing) {
                lastWritten = done;
                writingTotal = total;
            }
            return !(stage == ImportStage::Writing && done == kRows / 10);
        });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(cancelled.added, 0);
    EXPECT_EQ(lastWritten, kRows / 10);
    EXPECT_EQ(writingTotal, kRows);
    EXPECT_EQ(customers(), 0);

    int readingCalls = 0;
    const ImportResult whole = ImportWorkbook(db(), file, plan, [&](ImportStage stage, qint64, qint64) {
        readingCalls += stage == ImportStage::Reading;
        return true;
    });
    EXPECT_TRUE(whole.ok) << whole.detail.toStdString();
    EXPECT_EQ(whole.added, kRows);
    EXPECT_EQ(customers(), kRows);
    EXPECT_GE(readingCalls, 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 客户名称 FROM cust WHERE 客户编号 = 'K100001'")).toString(),
              QStringLiteral("客户100001"));
}

} // namespace
