/*
 * Tests Sheets::readSheet, which turns a .xlsx, .xls or .csv file into a table of text in which
 * the first row gives the column names and each later row gives a record. Each test builds its
 * input through the SheetsRead fixture: fixture files from the TRFP_FIXTURES directory, raw bytes
 * written into a per-test temporary directory, or workbooks assembled by the sheettest helpers. It
 * then checks the ReadResult's ok flag, error text, sheet names and cells. The cases cover files
 * saved by other programs, every kind of .xlsx cell, CSV encodings and quoting, broken and hostile
 * input, zip bombs, over-long cells, cancellation through the progress callback, and
 * Sheets::Limits.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "platform/sheets.h"
#include "platform/sheets_support.h"

#include "support/qstring_printer.h"
#include <zlib.h> // Z_DEFLATED

namespace {

// Resolves a file name against the fixture directory that the build passes in as TRFP_FIXTURES.
QString fixture(const QString& name) {
    return QDir(QStringLiteral(TRFP_FIXTURES)).filePath(name);
}

// Turns UTF-8 literals into a QStringList so that expected rows with Chinese text can be written
// inline and compared with the table's rows.
QStringList cells(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts)
        out.append(QString::fromUtf8(t));
    return out;
}

class SheetsRead : public ::testing::Test {
protected:
    // Every file a test writes goes into this fixture's temporary directory, which is created
    // fresh for each test and removed with it.
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // A failed open is recorded with EXPECT_TRUE but does not stop the test, so the read that
    // follows then reports its own error. The QFile closes when it goes out of scope, so the bytes
    // are on disk before the returned path is read.
    QString writeFile(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // A workbook with one worksheet "Sheet1" made of the given rows and shared strings.
    QString workbook(const QByteArray& sheetData, const QByteArray& shared = {},
                     const QByteArray& styles = {}) const {
        // Every call writes to the same path, book.xlsx. When no shared strings are given, an
        // empty QByteArray is passed, so the workbook gets no shared-strings part.
        const QString file = path(QStringLiteral("book.xlsx"));
        EXPECT_TRUE(sheettest::writeWorkbook(
            file, QStringLiteral("Sheet1"), sheettest::worksheet(sheetData),
            shared.isEmpty() ? QByteArray() : sheettest::sharedStrings(shared), styles));
        return file;
    }

    QTemporaryDir dir;
};

// ---------------------------------------------------------------- files other programs wrote

// The customer list as a spreadsheet program saves it: numbers typed as numbers (a mobile number,
// a QQ number, 3.3), a date, a quoted name, a line break inside an address, an extra column.
const QStringList kCustomerColumns = cells({"客户编号", "客户名称", "送货地址", "联系人", "联系电话", "手机",
                                            "传真", "QQ", "EMAIL", "备注", "等级", "建档日期"});

// The same customer list, saved once as .xlsx and once as a GBK .csv, must give identical names,
// columns and cells. Numbers typed as numbers, such as 13800138000, read back as their digits. The
// date reads as ISO text, a CSV quote pair reads as one quote, and a row with fewer filled cells
// is padded with empty strings up to all 12 columns.
TEST_F(SheetsRead, CustomerListSavedAsXlsxAndAsGbkCsvReadsTheSame) {
    for (const char* name : {"客户资料.xlsx", "客户资料.csv"}) {
        SCOPED_TRACE(name);
        const Sheets::ReadResult r =
            Sheets::readSheet(fixture(QString::fromUtf8(name)), QStringLiteral("客户资料"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.sheetNames, QStringList{QStringLiteral("客户资料")});
        EXPECT_EQ(r.table.sheetName, QStringLiteral("客户资料"));
        EXPECT_EQ(r.table.columns, kCustomerColumns);
        ASSERT_EQ(r.table.rows.size(), 5);
        EXPECT_EQ(r.table.rows.at(0), cells({"K001", "华强五金", "深圳市福田区华强北路1号,3楼", "张三",
                                             "0755-83216688", "13800138000", "0755-83216699", "123456789",
                                             "hq@example.com", "3.3", "A", "2024-03-05"}));
        EXPECT_EQ(r.table.rows.at(1).at(1), QStringLiteral("老王\"精品\"店"));
        EXPECT_EQ(r.table.rows.at(1).at(2), QStringLiteral("广州市天河区\n体育西路"));
        // Row index 2 has an empty customer name but is still counted among the 5 records, so a
        // blank key cell does not drop its row.
        EXPECT_EQ(r.table.rows.at(2).at(1), QString()); // an empty name stays a record
        EXPECT_EQ(r.table.rows.at(4), cells({"K005", "客户A1", "北京", "", "", "", "", "", "", "", "", ""}));
    }
}

// The .xls reader must keep text cells as typed, so 00123 keeps its leading zeros, while numeric
// cells come back as short decimal text such as 14.13. A cell left empty must read as an empty
// string, not as zero.
TEST_F(SheetsRead, GoodsListSavedAsXlsKeepsTextCodesAndNumbers) {
    const Sheets::ReadResult r =
        Sheets::readSheet(fixture(QStringLiteral("产品资料.xls")), QStringLiteral("产品资料"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.sheetNames, QStringList{QStringLiteral("产品资料")});
    ASSERT_EQ(r.table.columns.size(), 21);
    EXPECT_EQ(r.table.columns.at(5), QStringLiteral("折扣(%)"));
    ASSERT_EQ(r.table.rows.size(), 3);
    const QStringList& first = r.table.rows.at(0);
    EXPECT_EQ(first.mid(0, 8), cells({"P001", "螺丝钉", "M3*10", "盒", "100", "95", "3.3", "5.5"}));
    EXPECT_EQ(r.table.rows.at(1).at(4), QString());               // 单位数量 left empty
    EXPECT_EQ(r.table.rows.at(2).at(0), QStringLiteral("00123")); // a code typed as text keeps its zeros
    EXPECT_EQ(r.table.rows.at(2).at(10), QStringLiteral("14.13"));
}

// ---------------------------------------------------------------- .xlsx cells

TEST_F(SheetsRead, XlsxCellsOfEveryKindReadAsText) {
    // Shared string 3 holds the escape _x000D_ followed by a real line feed. The expected row
    // turns the escape into a carriage return, giving "\r\n" inside the cell.
    const QByteArray shared =
        "<si><t>名称</t></si>"
        "<si><t>数量</t></si>"
        // rich text: the runs joined, the phonetic guide left out
        "<si><r><t>华强</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">五金 </t></r>"
        "<rPh sb=\"0\" eb=\"2\"><t>huaqiang</t></rPh></si>"
        "<si><t>第一行_x000D_\n第二行</t></si>";
    // Covers shared, inline, formula, boolean, error and plain numeric cells. A formula cell
    // (t="str") is read from its cached value, not its formula. A boolean 1 or 0 reads as TRUE or
    // FALSE, and an error cell keeps its text #N/A.
    const QByteArray rows =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"inlineStr\"><is><t>备注</t></is></c><c r=\"D1\" "
        "t=\"inlineStr\"><is><t>标志</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\"><v>3.2999999999999998</v></c>"
        "<c r=\"C2\" t=\"str\"><f>A2&amp;\"!\"</f><v>华强五金 !</v></c><c r=\"D2\" t=\"b\"><v>1</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>3</v></c><c r=\"B3\"><v>12.0</v></c>"
        "<c r=\"C3\" t=\"inlineStr\"><is><r><t>行内</t></r><r><t>文字</t></r></is></c><c r=\"D3\" "
        "t=\"b\"><v>0</v></c></row>"
        "<row r=\"4\"><c r=\"B4\"><v>1E-3</v></c><c r=\"C4\"><v>-0.1</v></c><c r=\"D4\" "
        "t=\"e\"><v>#N/A</v></c></row>"
        "<row r=\"5\"><c r=\"B5\"><v>13800138000</v></c><c r=\"C5\"><v>0.30000000000000004</v></c></row>";
    const Sheets::ReadResult r = Sheets::readSheet(workbook(rows, shared), QString());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.table.columns, cells({"名称", "数量", "备注", "标志"}));
    ASSERT_EQ(r.table.rows.size(), 4);
    // Binary rounding noise is trimmed: 3.2999999999999998 gives 3.3, 12.0 gives 12, 1E-3 gives
    // 0.001, and 0.30000000000000004 gives 0.3. The 11-digit 13800138000 stays whole, with no
    // exponent.
    EXPECT_EQ(r.table.rows.at(0), cells({"华强五金 ", "3.3", "华强五金 !", "TRUE"}));
    EXPECT_EQ(r.table.rows.at(1), cells({"第一行\r\n第二行", "12", "行内文字", "FALSE"}));
    // Row 4 has no A cell and row 5 has no D cell, so those positions read as empty strings rather
    // than shifting the later cells left.
    EXPECT_EQ(r.table.rows.at(2), cells({"", "0.001", "-0.1", "#N/A"}));
    EXPECT_EQ(r.table.rows.at(3), cells({"", "13800138000", "0.3", ""}));
}

TEST_F(SheetsRead, XlsxCellReferencesPlaceCellsAndGapsStayEmpty) {
    // B and D missing from the header, row 3 missing, row 5 has text only beyond the header, a
    // row and cells without references follow the previous ones.
    const QByteArray rows = "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>a</t></is></c>"
                            "<c r=\"C2\" t=\"inlineStr\"><is><t>c</t></is></c></row>"
                            "<row r=\"4\"><c r=\"C4\"><v>3</v></c><c r=\"A4\"><v>1</v></c></row>"
                            "<row r=\"5\"><c r=\"F5\"><v>9</v></c></row>"
                            "<row><c><v>7</v></c><c/><c><v>8</v></c></row>"
                            "<row r=\"8\"><c r=\"B8\" t=\"inlineStr\"><is><t></t></is></c></row>";
    // Asking for "sheet1" finds the worksheet named Sheet1, so the name match ignores case.
    const Sheets::ReadResult r = Sheets::readSheet(workbook(rows), QStringLiteral("sheet1"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The first row present is row 2, and it becomes the header. Its missing B cell gives an empty
    // column name, and D, E and F lie beyond the three header columns.
    EXPECT_EQ(r.table.columns, cells({"a", "", "c"}));
    // Only two records remain. Row 5 holds only column F, beyond the header, and row 8 holds only
    // an empty string, so neither yields a record. The row without an r follows row 5 as row 6,
    // and its three unreferenced cells take A, B and C in order.
    ASSERT_EQ(r.table.rows.size(), 2);
    EXPECT_EQ(r.table.rows.at(0), cells({"1", "", "3"}));
    EXPECT_EQ(r.table.rows.at(1), cells({"7", "", "8"}));
    // columnIndex finds the third header name at index 2, counting the empty name of column B as a
    // column.
    EXPECT_EQ(r.table.columnIndex(QStringLiteral("c")), 2);
}

TEST_F(SheetsRead, XlsxDatesReadAsDatesByTheirFormat) {
    // Each cellXfs entry is a style index: 0 maps to format 0, 1 to 14, 2 to 164, 3 to 22, 4 to
    // 165 and 5 to 21. The single cellStyleXfs entry uses a date format, yet style 0 must still
    // read as a plain number, so only the cell's own xf decides.
    const QByteArray styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"[Red]0.00&quot;d&quot;\"/></numFmts>"
        "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"22\"/>"
        "<xf numFmtId=\"165\"/><xf numFmtId=\"21\"/></cellXfs></styleSheet>";
    struct Case {
        int style;
        const char* value;
        const char* text;
    };
    // Serial 45356 is 2024-03-05, and its .5 adds 12:00:00. Serials 59 and 61 are two apart but
    // give dates one day apart, because serial 60 stands for the nonexistent 29 February 1900.
    const Case cases[] = {
        {0, "45356", "45356"},                 // General: a plain number
        {1, "45356", "2024-03-05"},            // built-in short date
        {2, "45292", "2024-01-01"},            // custom Chinese date
        {3, "45356.5", "2024-03-05 12:00:00"}, // date and time
        {4, "45356", "45356"},                 // "d" only inside quotes, colour in brackets
        {5, "0.75", "18:00:00"},               // a time of day
        {1, "59", "1900-02-28"},               // before the leap day 1900 never had
        {1, "61", "1900-03-01"},
    };
    // The header row holds a single column, so each case adds exactly one record, starting at row
    // 2.
    QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>值</t></is></c></row>";
    int r = 2;
    for (const Case& c : cases)
        rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" s=\"%2\"><v>%3</v></c></row>")
                    .arg(r++)
                    .arg(c.style)
                    .arg(QLatin1String(c.value))
                    .toUtf8();
    const Sheets::ReadResult read = Sheets::readSheet(workbook(rows, {}, styles), QString());
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    ASSERT_EQ(read.table.rows.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(read.table.rows.at(i).at(0), QString::fromUtf8(cases[i].text))
            << "style " << cases[i].style;
}

TEST_F(SheetsRead, WorksheetIsFoundByNameWhateverItsCase) {
    const QString file = workbook("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c></row>");
    EXPECT_TRUE(Sheets::readSheet(file, QStringLiteral("SHEET1")).ok);
    // A name that matches no worksheet fails, names the requested sheet in the error, and still
    // lists the sheets that do exist so a caller can offer them.
    const Sheets::ReadResult missing = Sheets::readSheet(file, QStringLiteral("客户资料"));
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.error.contains(QStringLiteral("客户资料"))) << missing.error.toStdString();
    EXPECT_EQ(missing.sheetNames, QStringList{QStringLiteral("Sheet1")});

    // The .xls reader reports the same way: not ok, with its one sheet name listed.
    const Sheets::ReadResult xls =
        Sheets::readSheet(fixture(QStringLiteral("产品资料.xls")), QStringLiteral("客户资料"));
    EXPECT_FALSE(xls.ok);
    EXPECT_EQ(xls.sheetNames, QStringList{QStringLiteral("产品资料")});
}

// ---------------------------------------------------------------- .csv

TEST_F(SheetsRead, CsvInEveryEncodingAndQuoting) {
    // Mixes CRLF and bare LF line ends, a blank line, a quoted comma, doubled quotes, a quoted
    // line break, a trailing comma and a lone quote inside an unquoted field.
    const QString text = QStringLiteral("编号,名称,地址\r\n001,\"华强,五金\",\"他说\"\"好\"\"\"\n"
                                        "002,\"两\r\n行\",末尾逗号,\n\n003,单\"引号,\r\n");
    // GBK bytes carry no marker, so the reader must tell them apart from UTF-8 by their content.
    // The test stops if the text cannot be encoded in GBK at all.
    QStringEncoder gbk("GBK");
    const QByteArray gbkBytes = gbk.encode(text);
    ASSERT_FALSE(gbk.hasError());
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"UTF-8 with its mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-8 without a mark", text.toUtf8()},
        {"GBK", gbkBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Sheets::ReadResult r =
            Sheets::readSheet(writeFile(QStringLiteral("清单.csv"), c.bytes), QStringLiteral("清单"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.table.sheetName, QStringLiteral("清单"));
        EXPECT_EQ(r.table.columns, cells({"编号", "名称", "地址"}));
        // Three records, because the blank line between 002 and 003 gives no record.
        ASSERT_EQ(r.table.rows.size(), 3);
        EXPECT_EQ(r.table.rows.at(0), cells({"001", "华强,五金", "他说\"好\""}));
        // The quoted line break keeps its CRLF as it was. The empty field after the trailing comma
        // lies beyond the three columns and is dropped.
        EXPECT_EQ(r.table.rows.at(1), cells({"002", "两\r\n行", "末尾逗号"}));
        // A quote in the middle of an unquoted field is kept as a literal character, and the
        // trailing comma leaves the third field empty.
        EXPECT_EQ(r.table.rows.at(2), cells({"003", "单\"引号", ""}));
    }
}

// A quote that opens a field and never closes where a field ends would swallow the rest of the
// file into one cell: the file is refused, naming the line where that field began.
TEST_F(SheetsRead, CsvStrayQuoteIsRefusedWithItsLine) {
    struct Case {
        const char* what;
        const char* text;
        int line; // 0: reads
    };
    const Case cases[] = {
        {"quotes that pair, one field over two lines", "a,b\n1,\"x\ny\"\n\"2\",z\n", 0},
        {"blanks after a closing quote", "a,b\n\"1\"  ,2\n", 0},
        {"a quote inside an unquoted field", "a,b\n1,x\"y\n", 0},
        {"a quote never closed", "a,b\n1,2\n3,\"4\n5,6\n", 3},
        {"a quote closed by the next quoted field", "a,b\n1,\"2\n3,4\n5,\"6\"\n", 2},
        {"text after a closing quote", "a,b\n1,2\n\"3\"x,4\n", 3},
        {"lines counted through quoted line breaks", "a,b\r\n1,\"x\r\ny\"\r\n2,\"z\r\n", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Sheets::ReadResult r = Sheets::readSheet(writeFile(QStringLiteral("t.csv"), c.text), QString());
        if (c.line == 0) {
            EXPECT_TRUE(r.ok) << r.error.toStdString();
            continue;
        }
        EXPECT_FALSE(r.ok);
        // The error text must match exactly, with the line number filled in.
        EXPECT_EQ(r.error, QStringLiteral("第%1行无法读取：引号没有配对").arg(c.line));
    }
}

TEST_F(SheetsRead, CsvHoldsOneWorksheetNamedLikeTheFile) {
    // A .csv has exactly one sheet, named after the file's base name, so 客户资料.csv offers only
    // 客户资料.
    const QString file = writeFile(QStringLiteral("客户资料.csv"), "a,b\n1,2\n");
    EXPECT_TRUE(Sheets::readSheet(file, QString()).ok);
    const Sheets::ReadResult other = Sheets::readSheet(file, QStringLiteral("产品资料"));
    EXPECT_FALSE(other.ok);
    EXPECT_EQ(other.sheetNames, QStringList{QStringLiteral("客户资料")});
    // A zero-byte CSV is not an error. It reads as a table with no columns and no rows.
    const Sheets::ReadResult empty = Sheets::readSheet(writeFile(QStringLiteral("空.csv"), ""), QString());
    ASSERT_TRUE(empty.ok) << empty.error.toStdString();
    EXPECT_TRUE(empty.table.columns.isEmpty());
    EXPECT_TRUE(empty.table.rows.isEmpty());
}

// ---------------------------------------------------------------- broken and hostile files

TEST_F(SheetsRead, BrokenFilesGiveAnErrorNotACrash) {
    // The whole fixtures are loaded into memory so that each case below can write a truncated or
    // altered copy of them.
    QFile whole(fixture(QStringLiteral("客户资料.xlsx")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray xlsx = whole.readAll();
    QFile wholeXls(fixture(QStringLiteral("产品资料.xls")));
    ASSERT_TRUE(wholeXls.open(QIODevice::ReadOnly));
    const QByteArray xls = wholeXls.readAll();

    struct Case {
        const char* what;
        const char* name;
        QByteArray bytes;
    };
    // The file name decides which reader is tried, so text named .xlsx or .xls must be refused by
    // that reader with a message rather than read as CSV.
    const Case cases[] = {
        {"xlsx cut in half", "客户资料.xlsx", xlsx.left(xlsx.size() / 2)},
        {"xlsx without its last bytes", "客户资料.xlsx", xlsx.left(xlsx.size() - 10)},
        {"xlsx with damaged packed data", "客户资料.xlsx",
         QByteArray(xlsx).replace(2000, 200, QByteArray(200, 'x'))},
        {"xls cut in half", "产品资料.xls", xls.left(xls.size() / 2)},
        {"xls header only", "产品资料.xls", xls.left(512)},
        {"empty xlsx", "a.xlsx", QByteArray()},
        {"text named xlsx", "a.xlsx", "客户名称,手机\n"},
        {"text named xls", "a.xls", "<html><table><tr><td>1</td></tr></table></html>"},
        {"a zip that is no workbook", "a.xlsx", QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')},
        {"random bytes", "a.xls", QByteArray(4096, '\xD0')},
        {"xls signature and nothing sound", "a.xls",
         QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(4096, '\xFF')},
    };
    // Every case must fail with a non-empty error and must not crash.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Sheets::ReadResult r =
            Sheets::readSheet(writeFile(QString::fromUtf8(c.name), c.bytes), QString());
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
    }
    // A path that was never written also fails with a message.
    const Sheets::ReadResult missing = Sheets::readSheet(path(QStringLiteral("没有.xlsx")), QString());
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.isEmpty());
}

TEST_F(SheetsRead, HostileWorkbookPartsAreRefused) {
    const QByteArray header = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>名称</t></is></c></row>";
    struct Case {
        const char* what;
        QByteArray sheetXml;
        QByteArray shared;
    };
    // The sheetXml and shared bytes go into the workbook as given. The DTD cases test that entity
    // definitions are refused rather than expanded or fetched. The coordinate cases test that
    // cells outside column XFD and row 1048576 are refused, as are a row number alone out of
    // range, a malformed reference, and a shared-string index past the end of the list.
    const Case cases[] = {
        {"entity expansion through a DTD",
         "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
         "\"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
             header +
             "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>&b;</t></is></c></row></sheetData></worksheet>",
         {}},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE w SYSTEM \"file:///etc/passwd\"><worksheet/>",
         {}},
        {"external entity in the shared strings", sheettest::worksheet(header),
         "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
         "<sst "
         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>&x;</t></si></sst>"},
        {"column past XFD",
         sheettest::worksheet(header + "<row r=\"2\"><c r=\"XFE2\"><v>1</v></c></row>"),
         {}},
        {"row past 1048576",
         sheettest::worksheet(header + "<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>"),
         {}},
        {"row number past 1048576",
         sheettest::worksheet(header + "<row r=\"1048577\"><c><v>1</v></c></row>"),
         {}},
        {"malformed reference",
         sheettest::worksheet(header + "<row r=\"2\"><c r=\"A0\"><v>1</v></c></row>"),
         {}},
        {"shared string that does not exist",
         sheettest::worksheet(header + "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>5</v></c></row>"),
         sheettest::sharedStrings("<si><t>x</t></si>")},
        {"unclosed XML", "<worksheet><sheetData><row>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is written to a fresh file at the same path.
        const QString file = path(QStringLiteral("hostile.xlsx"));
        QFile::remove(file);
        ASSERT_TRUE(sheettest::writeWorkbook(file, QStringLiteral("Sheet1"), c.sheetXml, c.shared));
        const Sheets::ReadResult r = Sheets::readSheet(file, QString());
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
    }
    // The last cell of a sheet is still a cell.
    const QString edge = workbook(
        header + "<row r=\"1048576\"><c r=\"A1048576\"><v>1</v></c><c r=\"XFD1048576\"><v>2</v></c></row>");
    const Sheets::ReadResult r = Sheets::readSheet(edge, QString());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.table.rows, QList<QStringList>{QStringList{QStringLiteral("1")}});
}

TEST_F(SheetsRead, ZipBombIsStoppedEarly) {
    const QString file = path(QStringLiteral("bomb.xlsx"));
    // The file must stay under 2 MiB on disk while its read fails within 5 seconds, with an error
    // that mentions 压缩 (compression).
    ASSERT_TRUE(sheettest::writeBomb(file, QStringLiteral("Sheet1"), 300));
    EXPECT_LT(QFileInfo(file).size(), 2 * 1024 * 1024);
    QElapsedTimer clock;
    clock.start();
    const Sheets::ReadResult r = Sheets::readSheet(file, QString());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("压缩"))) << r.error.toStdString();
    EXPECT_LT(clock.elapsed(), 5000);
}

// A part that says it unpacks to more than it may is refused before it is inflated; one that
// unpacks to more than it said is stopped there.
TEST_F(SheetsRead, ZipBombIsRefusedByItsDeclaredSizeAndALyingSizeGainsNothing) {
    // 8 MiB of spaces inside a worksheet deflates to a small stream, so the entry unpacks to far
    // more than it occupies in the archive.
    const QByteArray inner = sheettest::worksheet(QByteArray(8 * 1024 * 1024, ' '));
    // A raw deflate stream: zlib's own format without its two header and four trailer bytes.
    const QByteArray deflated = qCompress(inner, 9).mid(4 + 2).chopped(4);
    struct Case {
        const char* what;
        quint64 declared;
        const char* reason;
    };
    // Declaring a gigabyte must be refused from the declared size alone, before inflating.
    // Declaring 100 bytes must stop inflation once output passes that size, and the error names
    // sheet1.xml.
    const Case cases[] = {
        {"declares a gigabyte", 1024ULL * 1024 * 1024, "压缩"},
        {"declares a few bytes", 100, "sheet1.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("bomb.xlsx"));
        QFile::remove(file);
        {
            QuaZip zip(file);
            ASSERT_TRUE(zip.open(QuaZip::mdCreate));
            // The regular workbook parts are written normally, so only the worksheet entry is out
            // of the ordinary.
            for (const sheettest::Part& p : sheettest::workbookParts(QStringLiteral("Sheet1"))) {
                QuaZipFile f(&zip);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly, QuaZipNewInfo(p.first)));
                f.write(p.second);
                f.close();
            }
            QuaZipFile sheet(&zip);
            QuaZipNewInfo info(QStringLiteral("xl/worksheets/sheet1.xml"));
            info.uncompressedSize = c.declared; // what a raw entry claims; the check sum is never reached
            ASSERT_TRUE(
                sheet.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION, true));
            sheet.write(deflated);
            sheet.close();
            zip.close();
        }
        QElapsedTimer clock;
        clock.start();
        const Sheets::ReadResult r = Sheets::readSheet(file, QString());
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.reason))) << r.error.toStdString();
        // Both refusals must come within one second, so the 8 MiB is never fully processed.
        EXPECT_LT(clock.elapsed(), 1000);
    }
}

// Cells beyond what a spreadsheet cell holds are refused by name; a cancel stops any read.
TEST_F(SheetsRead, LongCellsAreRefusedAndReadsCanBeCancelled) {
    // 32768 characters is one more than the 32767 a cell may hold, so the read is refused and the
    // error names the cell: C2 through a shared string, B2 in the CSV.
    const QByteArray longText(32768, 'x');
    const QString xlsx = workbook("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c></row>"
                                  "<row r=\"2\"><c r=\"C2\" t=\"s\"><v>0</v></c></row>",
                                  "<si><t>" + longText + "</t></si>");
    const QString csv = writeFile(QStringLiteral("长.csv"), "a,b\n1,\"" + longText + "\"\n");
    for (const auto& [file, cell] : {std::pair{xlsx, "C2"}, std::pair{csv, "B2"}}) {
        SCOPED_TRACE(cell);
        const Sheets::ReadResult r = Sheets::readSheet(file, QString());
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(
            r.error.contains(QStringLiteral("单元格%1的文字超过32767个字符").arg(QString::fromUtf8(cell))))
            << r.error.toStdString();
    }

    // Big enough for the progress to be asked while reading.
    QByteArray rows = "a,b\n";
    QByteArray sheet = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    // About 60000 rows make both files large enough that the progress callback is asked at least
    // twice.
    for (int i = 2; i < 60000; ++i) {
        rows += QByteArray::number(i) + ",x\n";
        sheet += "<row r=\"" + QByteArray::number(i) + "\"><c r=\"A" + QByteArray::number(i) +
                 "\"><v>1</v></c></row>";
    }
    for (const QString& file : {writeFile(QStringLiteral("大.csv"), rows), workbook(sheet)}) {
        SCOPED_TRACE(file.toStdString());
        int calls = 0;
        qint64 lastTotal = 0;
        // The callback returns true on its first call and false on its second, which cancels the
        // read. The result is then not ok, cancelled is set, and exactly two calls are made, each
        // with done not past a positive total.
        const Sheets::ReadResult r =
            Sheets::readSheet(file, QString(), Sheets::Limits(), [&](qint64 done, qint64 total) {
                EXPECT_LE(done, total);
                lastTotal = total;
                return ++calls < 2;
            });
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(calls, 2);
        EXPECT_GT(lastTotal, 0);
    }
}

TEST_F(SheetsRead, LimitsAreKept) {
    QByteArray rows;
    // Five rows of two cells each. Row 1 is the header, so a successful read gives 4 records.
    for (int r = 1; r <= 5; ++r)
        rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%1</v></c><c r=\"B%1\"><v>%1</v></c></row>")
                    .arg(r)
                    .toUtf8();
    const QString file = workbook(rows);
    const QByteArray csv = "a,b\n1,2\n3,4\n5,6\n7,8\n";
    const QString csvFile = writeFile(QStringLiteral("t.csv"), csv);

    struct Case {
        const char* what;
        std::function<void(Sheets::Limits&)> set;
        bool xlsxOk;
        bool csvOk; // a .csv is not unpacked, and this one is smaller than 100 bytes
    };
    // maxRows counts the header row: 5 passes and 4 fails. With two columns, maxColumns 1 fails.
    // Five rows of two cells make 10 cells, so maxCells 9 fails. The 20-byte CSV passes
    // maxFileBytes 100 where the workbook does not, and maxUnpackedBytes applies only to the
    // unpacked workbook.
    const Case cases[] = {
        {"defaults", [](Sheets::Limits&) {}, true, true},
        {"exactly five rows", [](Sheets::Limits& l) { l.maxRows = 5; }, true, true},
        {"four rows", [](Sheets::Limits& l) { l.maxRows = 4; }, false, false},
        {"one column", [](Sheets::Limits& l) { l.maxColumns = 1; }, false, false},
        {"nine cells", [](Sheets::Limits& l) { l.maxCells = 9; }, false, false},
        {"a small file only", [](Sheets::Limits& l) { l.maxFileBytes = 100; }, false, true},
        {"little unpacked", [](Sheets::Limits& l) { l.maxUnpackedBytes = 200; }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sheets::Limits limits;
        c.set(limits);
        // Each case reads both files with the same limits, so the two formats are held to the same
        // counts.
        const Sheets::ReadResult x = Sheets::readSheet(file, QString(), limits);
        EXPECT_EQ(x.ok, c.xlsxOk) << x.error.toStdString();
        if (x.ok) {
            EXPECT_EQ(x.table.rows.size(), 4);
        }
        const Sheets::ReadResult t = Sheets::readSheet(csvFile, QString(), limits);
        EXPECT_EQ(t.ok, c.csvOk) << t.error.toStdString();
    }
}

} // namespace
