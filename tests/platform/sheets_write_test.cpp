/*
 * Tests Sheets::write for .xlsx, .csv, .htm and .txt output. Most tests write a Sheets::Output
 * into a QTemporaryDir, then read it back with Sheets::readSheet or inspect the raw bytes or the
 * worksheet XML inside the zip. awkwardOutput supplies the texts that could be altered in writing.
 * The tests check that such texts survive, that formula-like texts are guarded, and that number
 * columns become number cells in .xlsx. They also check that a failed write leaves the old file
 * and no extra files. Each test gets a fresh directory through the SheetsWrite fixture.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <vector>

#include "platform/sheets.h"
#include "platform/sheets_support.h"
#include "support/qstring_printer.h"

namespace {

// Decodes each literal as UTF-8, so the Chinese texts written as plain literals compare equal to
// the QStringLiteral ones.
QStringList cells(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts)
        out.append(QString::fromUtf8(t));
    return out;
}

// A missing or unreadable file gives an empty array, so comparisons against expected bytes fail
// rather than stop the test.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Texts that a careless writer changes: leading zeros, a formula, a long number, quotes, commas,
// line breaks, markup, a tab.
Sheets::Output awkwardOutput() {
    Sheets::Output out;
    // The first test reads the sheet back by this name.
    out.sheetName = QStringLiteral("客户资料");
    out.header = cells({"客户编号", "客户名称", "备注"});
    // Five rows of three cells each, matching the three header cells; the .txt test counts on
    // these numbers for its seven split pieces.
    out.rows = {
        cells({"00123", "老王\"精品\"店", "=1+1"}),
        cells({"13800138000", "华强,五金", "-12.5"}),
        cells({"3.3", "<b>粗</b> & 细", "两\r\n行"}),
        cells({"", "", "@SUM(A1)"}),
        cells({"+86", "制表\t符", "-"}),
    };
    return out;
}

// QTemporaryDir removes itself with its contents when the fixture is destroyed, so each test
// starts in an empty directory; path() names a file inside it.
class SheetsWrite : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QTemporaryDir dir;
};

TEST_F(SheetsWrite, XlsxKeepsEveryTextAsWrittenAndReadsBack) {
    const Sheets::Output out = awkwardOutput();
    const QString file = path(QStringLiteral("导出.xlsx"));
    // An empty QString from write means success; any other value is the error text.
    ASSERT_EQ(Sheets::write(file, Sheets::Format::Xlsx, out), QString());
    const Sheets::ReadResult r = Sheets::readSheet(file, QStringLiteral("客户资料"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.table.columns, out.header);
    EXPECT_EQ(r.table.rows, out.rows); // strings stay strings: "00123", "=1+1" and "3.3" as typed

    // Characters XML cannot carry, and text that looks like the escape used for them.
    Sheets::Output odd;
    odd.header = cells({"a", "b", "c"});
    odd.rows = {
        QStringList{QStringLiteral("响\x01铃"), QStringLiteral("_x0041_ 照写"), QStringLiteral("\t前\r后")}};
    ASSERT_EQ(Sheets::write(file, Sheets::Format::Xlsx, odd), QString());
    const Sheets::ReadResult back = Sheets::readSheet(file, QString());
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    EXPECT_EQ(back.table.rows, odd.rows);
}

TEST_F(SheetsWrite, XlsxTitleStandsInItsColumnAboveTheHeader) {
    Sheets::Output out;
    out.title = QStringLiteral("送货统计报表(客户)");
    // The column index is zero-based, which is why the expected first row holds two empty cells
    // before the title.
    out.titleColumn = 2;
    out.header = cells({"客户名称", "数量", "金额"});
    out.rows = {cells({"华强五金", "3", "9.9"})};
    const QString file = path(QStringLiteral("统计.xlsx"));
    ASSERT_EQ(Sheets::write(file, Sheets::Format::Xlsx, out), QString());
    const Sheets::ReadResult r = Sheets::readSheet(file, QString());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Read as a table, the title row is the first row: the title in column C.
    EXPECT_EQ(r.table.columns, cells({"", "", "送货统计报表(客户)"}));
    // readSheet takes the first row as column names, so the written header comes back as an
    // ordinary data row.
    EXPECT_EQ(r.table.rows, (QList<QStringList>{out.header, out.rows.at(0)}));
}

TEST_F(SheetsWrite, XlsxSheetNameIsMadeValid) {
    Sheets::Output out;
    out.sheetName = QStringLiteral("客户[2024]/资料:一二三四五六七八九十一二三四五六七八九十");
    out.header = cells({"a"});
    const QString file = path(QStringLiteral("名.xlsx"));
    ASSERT_EQ(Sheets::write(file, Sheets::Format::Xlsx, out), QString());
    const Sheets::ReadResult r = Sheets::readSheet(file, QString());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Each of [ ] / : becomes _, and the result is cut to 31 characters. The 32-character input
    // loses its final 十.
    EXPECT_EQ(r.sheetNames,
              QStringList{QStringLiteral("客户_2024__资料_一二三四五六七八九十一二三四五六七八九")});
}

TEST_F(SheetsWrite, CsvIsUtf8WithMarkQuotedAndGuardedAgainstFormulas) {
    const QString file = path(QStringLiteral("导出.csv"));
    ASSERT_EQ(Sheets::write(file, Sheets::Format::Csv, awkwardOutput()), QString());
    const QByteArray bytes = contents(file);
    // These three bytes are the UTF-8 byte order mark, which is skipped before the text is
    // compared.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // Cells are quoted only when they hold a quote, comma or line break, and inner quotes are
    // doubled. The tab and the markup stay bare, and every record ends in \r\n, the last one
    // included.
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)),
              QStringLiteral("客户编号,客户名称,备注\r\n"
                             "00123,\"老王\"\"精品\"\"店\",'=1+1\r\n"
                             "13800138000,\"华强,五金\",-12.5\r\n"
                             "3.3,<b>粗</b> & 细,\"两\r\n行\"\r\n"
                             ",,'@SUM(A1)\r\n"
                             "+86,制表\t符,'-\r\n")); // +86 is a number, - alone is not
    // Read back, only the guard marks differ.
    const Sheets::ReadResult r = Sheets::readSheet(file, QString());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Doubled quotes come back single, and in row 2 the quoted line break stays inside one cell.
    EXPECT_EQ(r.table.rows.at(0), cells({"00123", "老王\"精品\"店", "'=1+1"}));
    EXPECT_EQ(r.table.rows.at(2), cells({"3.3", "<b>粗</b> & 细", "两\r\n行"}));
}

TEST_F(SheetsWrite, HtmlEscapesTextAndTxtSeparatesByTabs) {
    Sheets::Output out = awkwardOutput();
    out.title = QStringLiteral("客户资料 <全部>");
    const QString html = path(QStringLiteral("导出.htm"));
    ASSERT_EQ(Sheets::write(html, Sheets::Format::Html, out), QString());
    const QString page = QString::fromUtf8(contents(html));
    EXPECT_TRUE(page.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    // The title gets a row of its own with one plain td, ahead of the th header row.
    EXPECT_TRUE(page.contains(QStringLiteral("<tr><td>客户资料 &lt;全部&gt;</td></tr>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<tr><th>客户编号</th><th>客户名称</th><th>备注</th></tr>")));
    // Markup in a cell is escaped, and the \r\n pair becomes a single <br>.
    EXPECT_TRUE(page.contains(QStringLiteral("<td>&lt;b&gt;粗&lt;/b&gt; &amp; 细</td><td>两<br>行</td>")));
    // The quote is escaped as &quot;, and the same ' guard as in a .csv appears in the page.
    EXPECT_TRUE(page.contains(QStringLiteral("<td>老王&quot;精品&quot;店</td><td>'=1+1</td>")));
    EXPECT_FALSE(page.contains(QStringLiteral("<b>粗")));

    const QString text = path(QStringLiteral("导出.txt"));
    ASSERT_EQ(Sheets::write(text, Sheets::Format::Text, awkwardOutput()), QString());
    const QByteArray bytes = contents(text);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 7); // header, five records, the empty rest after the last line end
    EXPECT_EQ(lines.at(0), QStringLiteral("客户编号\t客户名称\t备注"));
    // Formula-like texts are guarded as in a .csv; numbers are not.
    EXPECT_EQ(lines.at(1), QStringLiteral("00123\t老王\"精品\"店\t'=1+1"));
    EXPECT_EQ(lines.at(2), QStringLiteral("13800138000\t华强,五金\t-12.5"));
    // In a .txt cell a line break or a tab becomes one space, so "两\r\n行" gives "两 行" and "制表\t符"
    // gives "制表 符". Otherwise they would split records or cells.
    EXPECT_EQ(lines.at(3), QStringLiteral("3.3\t<b>粗</b> & 细\t两 行"));
    // Empty cells keep their tabs, so the guarded cell still lands in the third column.
    EXPECT_EQ(lines.at(4), QStringLiteral("\t\t'@SUM(A1)"));
    EXPECT_EQ(lines.at(5), QStringLiteral("+86\t制表 符\t'-"));
}

// A cell of a number column that holds a plain number is a number cell (it adds up in a
// spreadsheet); anything else there, the header and the other columns stay text.
TEST_F(SheetsWrite, XlsxWritesNumberColumnsAsNumbers) {
    Sheets::Output out;
    out.header = cells({"编号", "进价"});
    out.rows = {cells({"00123", "3.3"}), cells({"7", "-12.5"}), cells({"8", "1e-07"}), cells({"9", "十二"}),
                cells({"10", ""})};
    // Only column B, index 1, is a number column, so "00123" in A stays text. B2–B4 hold plain
    // numbers and become v cells without a type. B5 holds "十二", which is not a number and stays an
    // inline string.
    out.numberColumns = {1};
    const QString file = path(QStringLiteral("数.xlsx"));
    ASSERT_EQ(Sheets::write(file, Sheets::Format::Xlsx, out), QString());
    // The zip is opened directly so the stored worksheet XML can be checked, not only what
    // readSheet makes of it.
    QuaZip zip(file);
    ASSERT_TRUE(zip.open(QuaZip::mdUnzip));
    ASSERT_TRUE(zip.setCurrentFile(QStringLiteral("xl/worksheets/sheet1.xml")));
    QuaZipFile part(&zip);
    ASSERT_TRUE(part.open(QIODevice::ReadOnly));
    const QByteArray xml = part.readAll();
    // A number cell carries no t attribute, and its value is kept as written; 1e-07 is not
    // rewritten in another notation.
    for (const char* number :
         {"<c r=\"B2\"><v>3.3</v></c>", "<c r=\"B3\"><v>-12.5</v></c>", "<c r=\"B4\"><v>1e-07</v></c>"})
        EXPECT_TRUE(xml.contains(number)) << number << '\n' << xml.toStdString();
    for (const char* text :
         {"<c r=\"B1\" t=\"inlineStr\">", "<c r=\"A2\" t=\"inlineStr\">", "<c r=\"B5\" t=\"inlineStr\">"})
        EXPECT_TRUE(xml.contains(text)) << text;
    const Sheets::ReadResult r = Sheets::readSheet(file, QString());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // On reading back, number cells return the same text that was written.
    EXPECT_EQ(r.table.rows.at(0), cells({"00123", "3.3"}));
    EXPECT_EQ(r.table.rows.at(2), cells({"8", "1e-07"}));
    EXPECT_EQ(r.table.rows.at(3), cells({"9", "十二"}));
}

// A cell of the sheet XML: its type attribute, whether it holds a formula, and its text.
struct XmlCell {
    // Empty when the c element has no t attribute, which is how number cells appear.
    QString type;
    bool formula = false;
    QString text;
};

// Maps each cell reference, such as "B3", to what its c element held; if the zip or the worksheet
// part cannot be opened the map is empty. `at` keeps the reference from the last c start, so later
// f, t and v elements are credited to that cell. Elements are matched by name at any depth, so an
// inline string's t inside is counts too. Where a cell has several t elements, only the last one's
// text is kept.
QHash<QString, XmlCell> sheetCells(const QString& file) {
    QuaZip zip(file);
    QHash<QString, XmlCell> out;
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(QStringLiteral("xl/worksheets/sheet1.xml")))
        return out;
    QuaZipFile part(&zip);
    if (!part.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(part.readAll());
    QString at;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("c")) {
            at = xml.attributes().value(QLatin1String("r")).toString();
            out[at].type = xml.attributes().value(QLatin1String("t")).toString();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("f")) {
            out[at].formula = true;
        } else if (xml.isStartElement() &&
                   (xml.name() == QLatin1String("t") || xml.name() == QLatin1String("v"))) {
            // readElementText consumes the element up to its end tag, so the loop resumes after
            // it.
            out[at].text = xml.readElementText();
        }
    }
    return out;
}

// Text that a spreadsheet would run, in every format the exports write: each reaches the
// spreadsheet as text and nothing runs, while a negative amount in a number column stays a number.
TEST_F(SheetsWrite, FormulaLikeTextRunsInNoFormat) {
    // Each text starts with =, +, - or @, or hides = behind a leading tab or carriage return.
    const QStringList texts = {QStringLiteral("=1+1"),
                               QStringLiteral("+1+2"),
                               QStringLiteral("-1+2"),
                               QStringLiteral("@SUM(A1)"),
                               QStringLiteral("\t=1+1"),
                               QStringLiteral("\r=1+1"),
                               QStringLiteral("=HYPERLINK(\"http://x\",\"点我\")"),
                               QStringLiteral("-cmd|' /C calc'!A0")};
    Sheets::Output out;
    // The title and a header cell are formula-like too, so the guard must cover them and not only
    // data rows.
    out.title = QStringLiteral("=标题");
    out.header = cells({"=名称", "金额"});
    for (const QString& t : texts)
        out.rows.append({t, QStringLiteral("-12.5")});
    out.numberColumns = {1};

    // .xlsx: every text an inline string, no formula anywhere, the amount a number.
    const QString xlsx = path(QStringLiteral("导出.xlsx"));
    ASSERT_EQ(Sheets::write(xlsx, Sheets::Format::Xlsx, out), QString());
    const QHash<QString, XmlCell> xml = sheetCells(xlsx);
    ASSERT_FALSE(xml.isEmpty());
    for (auto it = xml.cbegin(); it != xml.cend(); ++it)
        EXPECT_FALSE(it->formula) << it.key().toStdString();
    // A1 is the title row and A2 the header, so data starts at row 3; hence the i + 3 below.
    EXPECT_EQ(xml.value(QStringLiteral("A1")).type, QStringLiteral("inlineStr"));
    EXPECT_EQ(xml.value(QStringLiteral("A2")).type, QStringLiteral("inlineStr"));
    for (int i = 0; i < texts.size(); ++i) {
        const QString row = QString::number(i + 3);
        SCOPED_TRACE(texts.at(i).toStdString());
        EXPECT_EQ(xml.value(QStringLiteral("A") + row).type, QStringLiteral("inlineStr"));
        // An empty type means the cell has no t attribute, so it is a number cell holding the
        // amount.
        EXPECT_EQ(xml.value(QStringLiteral("B") + row).type, QString());
        EXPECT_EQ(xml.value(QStringLiteral("B") + row).text, QStringLiteral("-12.5"));
    }
    const Sheets::ReadResult back = Sheets::readSheet(xlsx, QString());
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(back.table.rows.at(i + 1).at(0), texts.at(i)); // after the header row

    // .csv, .htm and .txt: a leading ' makes every such text a text; the amount stays bare.
    const struct {
        const char* name;
        Sheets::Format format;
        std::vector<const char*> separators; // between cells and rows; a quote opens or closes a .csv cell
    } files[] = {
        {"导出.csv", Sheets::Format::Csv, {"\r\n", ",", "\""}},
        {"导出.htm", Sheets::Format::Html, {"<tr>", "</tr>", "<td>", "</td>", "<th>", "</th>"}},
        {"导出.txt", Sheets::Format::Text, {"\r\n", "\t"}},
    };
    // Replacing every separator with a newline and dropping empty pieces leaves one piece per
    // cell, and the first character of each is what a spreadsheet would see.
    for (const auto& [name, format, separators] : files) {
        SCOPED_TRACE(name);
        const QString file = path(QString::fromUtf8(name));
        ASSERT_EQ(Sheets::write(file, format, out), QString());
        const QString written = QString::fromUtf8(contents(file));
        // The file split into its cells.
        QString flat = written;
        // Separators are replaced in list order. In a .csv the quote is a separator too, so a
        // quoted cell such as the HYPERLINK text splits into fragments, and none of them may start
        // with a formula character either.
        for (const char* separator : separators)
            flat.replace(QString::fromUtf8(separator), QStringLiteral("\n"));
        QStringList cellsWritten = flat.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& cell : std::as_const(cellsWritten)) {
            // SkipEmptyParts guarantees every piece is non-empty, so front() always has a
            // character.
            const QChar first = cell.front();
            EXPECT_FALSE(first == u'=' || first == u'+' || first == u'@' ||
                         (first == u'-' && cell != u"-12.5"))
                << cell.toStdString();
        }
        // Exactly one bare -12.5 per data row: amounts in the number column are left unguarded.
        EXPECT_EQ(cellsWritten.count(QStringLiteral("-12.5")), texts.size());
        EXPECT_TRUE(written.contains(QStringLiteral("'=名称")));
        EXPECT_TRUE(written.contains(QStringLiteral("'=标题")));
    }
    // Read back, the .csv holds each text behind its guard.
    const Sheets::ReadResult csv = Sheets::readSheet(path(QStringLiteral("导出.csv")), QString());
    ASSERT_TRUE(csv.ok) << csv.error.toStdString();
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(csv.table.rows.at(i + 1).at(0), QLatin1Char('\'') + texts.at(i));
}

TEST_F(SheetsWrite, FormatFollowsTheExtension) {
    struct Case {
        const char* path;
        Sheets::Format format;
    };
    const Case cases[] = {
        {"a.xlsx", Sheets::Format::Xlsx}, {"a.CSV", Sheets::Format::Csv},  {"a.htm", Sheets::Format::Html},
        {"a.html", Sheets::Format::Html}, {"a.txt", Sheets::Format::Text}, {"a.xls", Sheets::Format::Xlsx},
        {"a", Sheets::Format::Xlsx},
    };
    // The extension is matched regardless of case ("a.CSV"). Both .xls and a path without an
    // extension give Xlsx.
    for (const Case& c : cases)
        EXPECT_EQ(Sheets::formatForPath(QString::fromUtf8(c.path)), c.format) << c.path;
}

TEST_F(SheetsWrite, FailedWriteLeavesTheOldFileAndNoLeftovers) {
    const QString file = path(QStringLiteral("客户资料.xlsx"));
    Sheets::Output good;
    good.header = cells({"旧"});
    ASSERT_EQ(Sheets::write(file, Sheets::Format::Xlsx, good), QString());
    const QByteArray before = contents(file);

    Sheets::Output tooWide;
    tooWide.header = QStringList(16385, QStringLiteral("x")); // one column past XFD
    // 16385 columns cannot be addressed, so the write fails, and the file written above must stay
    // byte for byte as it was.
    EXPECT_NE(Sheets::write(file, Sheets::Format::Xlsx, tooWide), QString());
    EXPECT_EQ(contents(file), before);
    // Hidden files are listed too, so anything the failed write created along the way would show
    // up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("客户资料.xlsx")});

    // A missing directory and an empty path must each fail with an error text.
    EXPECT_NE(Sheets::write(path(QStringLiteral("没有的文件夹/a.csv")), Sheets::Format::Csv, good),
              QString());
    EXPECT_NE(Sheets::write(QString(), Sheets::Format::Csv, good), QString());
}

TEST_F(SheetsWrite, WritingAgainReplacesTheFile) {
    for (Sheets::Format format : {Sheets::Format::Xlsx, Sheets::Format::Csv}) {
        const QString file =
            path(format == Sheets::Format::Xlsx ? QStringLiteral("a.xlsx") : QStringLiteral("a.csv"));
        for (const char* value : {"第一次", "第二次"}) {
            Sheets::Output out;
            out.header = cells({value});
            ASSERT_EQ(Sheets::write(file, format, out), QString());
        }
        const Sheets::ReadResult r = Sheets::readSheet(file, QString());
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.table.columns, cells({"第二次"}));
    }
    // One file per format after two writes each: the second write replaced the first rather than
    // adding a file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

} // namespace
