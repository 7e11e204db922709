// The purchase statements over goods purchases and material receipts: the rows a filter gives,
// the footer's sums, the printout through jhdzd.fr3 / cldzd.fr3 and the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "data/app_context.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "platform/grid_export.h"
#include "platform/printing.h"
#include "platform/report/prepared_fixture.h"
#include "platform/report/prepared_report.h"
#include "platform/report/report_output.h"
#include "platform/sheets.h"
#include "platform/window_host.h"
#include "purchasing/jhdz_form.h"
#include "purchasing/kcbj_form.h"
#include "purchasing/purchase_statement.h"
#include "purchasing/purchase_windows.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

using namespace purchasing;

namespace {

// Every string in these tests goes through this helper, so the Chinese column names, values and
// titles written as UTF-8 source literals come out as QString.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Each test loops over both statement kinds and gives each a fresh database, so every behaviour is
// checked on the goods side and on the material side with the same data.
const StatementKind* const kKinds[] = {&GoodsStatement(), &MaterialStatement()};

// One document line. Its amount is not stored here; addDocument derives it as quantity times
// price, so {"A", "螺丝", 2, 1.5} gets an amount of 3.
struct Line {
    const char* code;
    const char* name;
    double quantity;
    double price;
};

// Writes the header into k.header and then each line into k.lines, both keyed by the same document
// number under k.numberColumn. An empty list of lines leaves a header with no lines, which the
// statement must still show as one row.
void addDocument(Db& db, const StatementKind& k, const char* number, const QDateTime& date,
                 const char* supplier, const char* state, const QList<Line>& lines) {
    // The number column's name differs between the two kinds, so it is quoted once and used in
    // both inserts. The lines then share the header's key.
    const QString n = SqlDialect::quoteIdentifier(k.numberColumn);
    db.exec(
        QStringLiteral("INSERT INTO %1 (%2, \"状态\", \"订单日期\", \"供应商名称\") VALUES (:n, :s, :d, :g)")
            .arg(k.header, n),
        {{u("n"), u(number)}, {u("s"), u(state)}, {u("d"), date}, {u("g"), u(supplier)}});
    // Amounts come from these products and not from the code under test. The footer sums and the
    // printed totals can therefore be traced by hand from the Line values.
    for (const Line& l : lines)
        db.exec(QStringLiteral("INSERT INTO %1 (%2, %3, \"产品名称\", \"单位\", \"数量\", \"单价\", \"金额\")"
                               " VALUES (:n, :c, :p, '个', :q, :u, :a)")
                    .arg(k.lines, n, SqlDialect::quoteIdentifier(k.articleColumn)),
                {{u("n"), u(number)},
                 {u("c"), u(l.code)},
                 {u("p"), u(l.name)},
                 {u("q"), l.quantity},
                 {u("u"), l.price},
                 {u("a"), l.quantity * l.price}});
}

// Every document falls in 2026 at 9:00 unless a time is given. P3's 17:30 on the last day of March
// is what shows that a last date covers the whole day.
QDateTime at(int month, int day, int hour = 9, int minute = 0) {
    return QDateTime(QDate(2026, month, day), QTime(hour, minute));
}

// The same four documents on either side: an approved one of two lines, an unapproved one
// without lines, one on the last day of March late in the day, and one in April; two suppliers
// whose names hold a % and an _.
void addFirm(Db& db, const StatementKind& k) {
    // Besides the five-char name, the suppliers include one name with a literal % and one with a
    // literal _. This lets the supplier filter show that typed LIKE wildcards are matched as plain
    // characters.
    db.exec(u("INSERT INTO gys (编号, 名称) VALUES ('G1', '华南五金'), ('G2', '东方100%材料'), ('G3', "
              "'东方_材料')"));
    // Totals traced from these lines: the quantities are 2+4+10+1 = 17 and the amounts are
    // 3+2+2.5+1.5 = 9. For 华南 alone the quantities are 6 and the amounts are 5.
    addDocument(db, k, "P1", at(3, 1), "华南五金", "已审核", {{"A", "螺丝", 2, 1.5}, {"B", "螺母", 4, 0.5}});
    addDocument(db, k, "P2", at(3, 15), "华南五金", "未审核", {});
    addDocument(db, k, "P3", at(3, 31, 17, 30), "东方100%材料", "未审核", {{"C", "垫片", 10, 0.25}});
    addDocument(db, k, "P4", at(4, 2), "东方_材料", "已审核", {{"A", "螺丝", 1, 1.5}});
}

// "number:article" per row, in order.
QStringList listed(Db& db, const StatementKind& k, const StatementFilter& f) {
    // A document without lines gives "P2:", because its article column comes back empty.
    QStringList out;
    // Rows are taken in the order StatementQuery returns them. Each case compares whole lists, so
    // the order is part of what is checked.
    for (const Row& r : db.rows(StatementQuery(db.dialect(), k, f)))
        out << r.text(k.numberColumn) + QLatin1Char(':') + r.text(k.articleColumn);
    return out;
}

} // namespace

TEST(PurchaseStatement, FiltersListTheLinesOfEveryDocument) {
    struct Case {
        const char* what;
        StatementFilter filter;
        QStringList rows;
    };
    // The filter fields, as used here, are the from date, the to date, the supplier and the
    // article. Under "the first date alone", 2026/3/15 drops P1 (3/1). Under "a typed _", 东方_
    // would, as a wildcard, also match 东方1… in P3's supplier; taken literally it leaves only P4.
    const QList<Case> cases = {
        {"no dates: every date, approved or not, a document without lines as one row",
         {},
         {u("P1:A"), u("P1:B"), u("P2:"), u("P3:C"), u("P4:A")}},
        {"the first date alone", {u("2026/3/15"), {}, {}, {}}, {u("P2:"), u("P3:C"), u("P4:A")}},
        {"the last date alone, a time on the last day counts",
         {{}, u("2026-03-31"), {}, {}},
         {u("P1:A"), u("P1:B"), u("P2:"), u("P3:C")}},
        {"both dates", {u("2026/3/2"), u("2026/3/31"), {}, {}}, {u("P2:"), u("P3:C")}},
        {"part of a supplier's name", {{}, {}, u("华南"), {}}, {u("P1:A"), u("P1:B"), u("P2:")}},
        {"a typed supplier matching no name", {{}, {}, u("华南五金厂"), {}}, {}},
        {"a typed % is no wildcard", {{}, {}, u("华南%"), {}}, {}},
        {"a typed _ is no wildcard", {{}, {}, u("东方_"), {}}, {u("P4:A")}},
        {"an article, a document without lines drops out",
         {{}, {}, {}, u("螺")},
         {u("P1:A"), u("P1:B"), u("P4:A")}},
        {"everything at once", {u("2026/3/1"), u("2026/3/31"), u("华南"), u("螺母")}, {u("P1:B")}},
    };
    for (const StatementKind* k : kKinds) {
        TempDb t;
        addFirm(t.db(), *k);
        for (const Case& c : cases)
            EXPECT_EQ(listed(t.db(), *k, c.filter), c.rows) << k->windowName.toStdString() << ": " << c.what;

        // The row of a document without lines: the header's columns, the line's empty; the day
        // alone as its date.
        const QList<Row> rows = t.db().rows(StatementQuery(t.db().dialect(), *k, {}));
        // Five rows: P1's two lines, P2 as one empty row, P3 and P4. Index 2 is therefore P2.
        ASSERT_EQ(rows.size(), 5);
        // P2 was stored with 9:00 as its time, but the statement lists only the day.
        EXPECT_EQ(rows.at(2).text(u("订单日期")), u("2026-03-15"));
        EXPECT_EQ(rows.at(2).text(u("供应商名称")), u("华南五金"));
        for (const QString& c : {u("产品名称"), u("单位"), u("数量"), u("金额")})
            EXPECT_TRUE(rows.at(2).value(c).isNull()) << c.toStdString();
        // The query's record must carry exactly the names in StatementColumns, in the same order.
        EXPECT_EQ(rows.first().record().count(), StatementColumns(*k).size());
        for (int i = 0; i < StatementColumns(*k).size(); ++i)
            EXPECT_EQ(rows.first().record().fieldName(i), StatementColumns(*k).at(i));

        // The footer's sums by one statement, in ten-thousandths.
        const QHash<QString, qint64> all = StatementSums(t.db(), *k, {});
        // Sums come back as integers in ten-thousandths. A quantity of 17 is 170000 and an amount
        // of 9 is 90000; the 华南 filter gives 6 → 60000 and 5 → 50000.
        EXPECT_EQ(all.value(u("数量")), 170000);
        EXPECT_EQ(all.value(u("金额")), 90000);
        const QHash<QString, qint64> one = StatementSums(t.db(), *k, {{}, {}, u("华南"), {}});
        EXPECT_EQ(one.value(u("数量")), 60000);
        EXPECT_EQ(one.value(u("金额")), 50000);

        // The drop-downs: the suppliers of gys, the article names of this side's lines.
        EXPECT_EQ(SupplierNames(t.db()), (QStringList{u("东方100%材料"), u("东方_材料"), u("华南五金")}));
        // The order of the article names is not fixed, so they are sorted before comparing. 螺丝
        // sits on two documents but is listed once.
        QStringList articles = ArticleNames(t.db(), *k);
        articles.sort();
        EXPECT_EQ(articles, (QStringList{u("垫片"), u("螺丝"), u("螺母")}));
    }
    // Each statement reads only its own side.
    TempDb t;
    // Only goods documents are written to this database, so the material statement must come back
    // empty.
    addFirm(t.db(), GoodsStatement());
    EXPECT_TRUE(listed(t.db(), MaterialStatement(), {}).isEmpty());
}

TEST(PurchaseStatement, ADateBoxThatIsNoDateIsNamed) {
    // InvalidDateBox returns the label of the first box that does not hold a real date: 2/30 does
    // not exist. In the second call the from box is valid and 明天 fails, so "到：" comes back. In the
    // third, a blank box counts as no date and 2026年3月5日 is accepted, so the result is empty.
    EXPECT_EQ(InvalidDateBox({u("2026/2/30"), {}, {}, {}}), u("日期 从："));
    EXPECT_EQ(InvalidDateBox({u("2026/2/1"), u("明天"), {}, {}}), u("到："));
    EXPECT_EQ(InvalidDateBox({u(" "), u("2026年3月5日"), {}, {}}), QString());
}

TEST(PurchaseStatement, PrintsThroughItsFileInTheDataFolder) {
    for (const StatementKind* k : kKinds) {
        TempDb t;
        addFirm(t.db(), *k);
        const QString folder = QDir(t.folder()).filePath(u("数据"));
        const QList<Row> rows = t.db().rows(StatementQuery(t.db().dialect(), *k, {}));
        report::PreparedReport pages;
        // An empty string means success; otherwise the string describes the failure. The heading
        // is built from a company name and a filter with only a from date.
        ASSERT_EQ(PrepareStatementPrint(folder, *k, rows,
                                        HeadingOf(u("顺达贸易"), {u("2026/3/1"), {}, {}, {}}), &pages),
                  QString());
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath(k->templateFile)));
        // Forcing PDF output gives a file whose text can be searched. The flag is turned off right
        // after, so later tests do not inherit it.
        Printing::setForcePdf(true);
        const Printing::Outcome out = Printing::printReport(pages, t.folder(), k->caption);
        Printing::setForcePdf(false);
        ASSERT_TRUE(out.ok && out.toPdf) << out.message.toStdString();
        const QString text = fixture::pdfText(out.pdfPath);
        // "供应商: 全部" is expected because the supplier box is empty. "共5行" is the row count, and
        // "9.00" is the total amount traced above.
        for (const QString& expected :
             {k->caption, u("顺达贸易"), u("供应商: 全部"), u("日期: 2026/3/1 到"), u("P1"), u("P2"), u("P4"),
              u("东方100%材料"), u("螺母"), u("2026-03-31"), u("共5行"), u("9.00"), k->articleNameTitle})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        // When TRFP_SHOTS names a folder, each printed PDF is also kept there under the template's
        // name.
        const QByteArray shots = qgetenv("TRFP_SHOTS");
        if (!shots.isEmpty())
            QFile::copy(out.pdfPath,
                        QDir(QString::fromLocal8Bit(shots)).filePath(k->templateFile + u(".pdf")));

        // A file that does not read is named, and nothing is laid out from it.
        QFile broken(QDir(folder).filePath(k->templateFile));
        // The template is overwritten with text that is no report. Preparing must then fail with a
        // message that names the file.
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("kein Bericht");
        broken.close();
        EXPECT_TRUE(PrepareStatementPrint(folder, *k, rows, {}, &pages).contains(k->templateFile));
        // A data folder where it cannot be put: named too.
        const QString blocked = QDir(folder).filePath(k->templateFile + u("/子目录"));
        EXPECT_TRUE(PrepareStatementPrint(blocked, *k, rows, {}, &pages).contains(k->templateFile));
    }
}

namespace {

class JhdzFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is fixed at 2026-04-10 so that the calendars' default days can be asserted.
        // The opener records each exported path instead of launching anything.
        Clock::setFixed(QDateTime(QDate(2026, 4, 10), QTime(9, 0)));
        GridExport::setOpener([this](const QString& path) {
            opened.append(path);
            return true;
        });
    }
    void TearDown() override {
        GridExport::setOpener({});
        Clock::clearFixed();
    }
    JhdzForm& open(const StatementKind& k) {
        // The temp database is an optional, so each call can replace it with a fresh one for the
        // next kind. The steps run in order: fill the data, set the seller's Chinese name (which
        // later heads the printout as 宏达五金), load the settings, then build the form on that
        // context.
        t.emplace();
        addFirm(t->db(), k);
        t->db().exec(u("UPDATE 销货单位 SET 中文名称 = '宏达五金'"));
        ctx = std::make_unique<AppContext>(t->db(), t->folder());
        ctx->settings.load(t->db());
        form = std::make_unique<JhdzForm>(*ctx, k);
        form->resize(1200, 600);
        form->show();
        QApplication::processEvents();
        return *form;
    }
    template <typename W> W* child(const char* name) {
        return form->findChild<W*>(QString::fromLatin1(name));
    }
    void click(const char* button) { child<QPushButton>(button)->click(); }
    int rows() {
        // Every row is fetched before counting, so the count covers the whole result and not only
        // what the grid has loaded so far.
        form->grid()->fetchAll();
        return form->grid()->rowCount();
    }

    // Members are destroyed in reverse order: form, ctx, dialogs, then the database. The form
    // therefore goes before the context it was built on.
    std::optional<TempDb> t;
    ScriptedDialogs dialogs;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<JhdzForm> form;
    QStringList opened;
};

} // namespace

TEST_F(JhdzFormTest, FiltersPicksAndTheGrid) {
    for (const StatementKind* k : kKinds) {
        JhdzForm& f = open(*k);
        EXPECT_EQ(f.objectName(), k->windowName);
        EXPECT_EQ(f.windowTitle(), k->caption);
        EXPECT_EQ(f.isMaximized(), k->maximised);
        // The boxes start empty (every date); their calendars open 30 days back and on today.
        EXPECT_TRUE(child<QLineEdit>("fedit")->text().isEmpty());
        EXPECT_TRUE(child<QLineEdit>("tedit")->text().isEmpty());
        // The from calendar opens 30 days before the fixed today of 4/10, which is 3/11. The to
        // calendar opens on 4/10 itself.
        for (const auto& [picker, opens] :
             {std::pair{"fd", QDate(2026, 3, 11)}, std::pair{"td", QDate(2026, 4, 10)}}) {
            Q_EMIT child<QToolButton>(picker)->menu()->aboutToShow();
            EXPECT_EQ(child<QCalendarWidget>((QByteArray(picker) + "_calendar").constData())->selectedDate(),
                      opens);
        }
        EXPECT_EQ(rows(), 0); // nothing until 确定
        click("okbtn");
        EXPECT_EQ(rows(), 5);
        // The footer sums the amount column over all five rows, giving the 9 traced above.
        EXPECT_DOUBLE_EQ(f.grid()->footerValue(u("金额")), 9);
        EXPECT_EQ(f.grid()->titleOf(u("产品名称")), k->articleNameTitle);
        EXPECT_EQ(f.grid()->visibleColumnFields(), StatementColumns(*k));

        // A picked day goes into its box; a name chosen in a drop-down into the box beside it.
        Q_EMIT child<QCalendarWidget>("fd_calendar")->clicked(QDate(2026, 3, 2));
        // A picked day is written without zero padding, as 2026/3/2.
        EXPECT_EQ(child<QLineEdit>("fedit")->text(), u("2026/3/2"));
        QComboBox* suppliers = child<QComboBox>("sgy");
        ASSERT_EQ(suppliers->count(), 3);
        // Index 2 is 华南五金, the third name in the list. Together with the from date 3/2 this drops
        // P1 (dated 3/1) and leaves P2. P2 has no lines, so the footer is 0.
        suppliers->setCurrentIndex(2);
        Q_EMIT suppliers->activated(2);
        EXPECT_EQ(child<QLineEdit>("gyedit")->text(), u("华南五金"));
        EXPECT_EQ(child<QComboBox>("shp")->count(), 3);
        click("okbtn");
        EXPECT_EQ(rows(), 1); // P2, without lines
        EXPECT_DOUBLE_EQ(f.grid()->footerValue(u("金额")), 0);

        // A date box that is no date: named, the grid as it was.
        child<QLineEdit>("tedit")->setText(u("2026/4/31"));
        click("okbtn");
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.lastText(), u("“到”不是有效的日期！"));
        EXPECT_EQ(rows(), 1);
        dialogs.clear();
    }
}

// Both exports write the rows of the last 确定, also when the boxes changed since.
TEST_F(JhdzFormTest, ExportsWhatTheGridShows) {
    for (const StatementKind* k : kKinds) {
        opened.clear();
        open(*k);
        // Before any 确定: the titles alone, and nothing for WPS.
        click("wpsbtn");
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_TRUE(dialogs.messages().isEmpty());

        // The rows are fixed by 确定 with 华南. Clearing the box afterwards must not change what is
        // exported: P1 twice and P2.
        child<QLineEdit>("gyedit")->setText(u("华南"));
        click("okbtn");
        child<QLineEdit>("gyedit")->setText(QString());
        click("excelbtn");
        ASSERT_EQ(opened.size(), 1);
        Sheets::ReadResult titled = Sheets::readSheet(opened.last(), QString());
        ASSERT_TRUE(titled.ok) << titled.error.toStdString();
        EXPECT_EQ(titled.table.columns.value(2), kStatementTitle);
        ASSERT_EQ(titled.table.rows.size(), 4); // the titles, then P1 twice and P2
        EXPECT_EQ(titled.table.rows.first().value(1), k->numberTitle);
        EXPECT_EQ(titled.table.rows.at(1).value(1), u("P1"));

        click("wpsbtn");
        ASSERT_EQ(opened.size(), 2);
        EXPECT_EQ(dialogs.lastText(), u("资料已导出到WPS！"));
        Sheets::ReadResult shown = Sheets::readSheet(opened.last(), QString());
        ASSERT_TRUE(shown.ok) << shown.error.toStdString();
        // The WPS sheet carries the grid's column titles as its header and then the same three
        // rows, with no title line above them.
        EXPECT_EQ(shown.table.rows.size(), 3);
        EXPECT_EQ(shown.table.columns.value(2), u("供应商"));
        EXPECT_EQ(shown.table.columns.value(4), k->articleNameTitle);
        dialogs.clear();
    }
}

TEST_F(JhdzFormTest, PrintsTheRowsItShowsAndNamesABrokenFile) {
    for (const StatementKind* k : kKinds) {
        JhdzForm& f = open(*k);
        std::optional<report::PreparedReport> printed;
        f.setPreviewHandler([&](const report::PreparedReport& pages) { printed = pages; });
        // The article is typed but 确定 is never pressed. Printing refreshes the grid by itself,
        // leaving P1:A and P4:A (2 rows), and "4.50" is their amounts 3 + 1.5.
        child<QLineEdit>("hpedit")->setText(u("螺丝"));
        click("printbtn");
        ASSERT_TRUE(printed);
        EXPECT_EQ(rows(), 2);
        Printing::setForcePdf(true);
        const Printing::Outcome out = Printing::printReport(*printed, t->folder(), k->caption);
        Printing::setForcePdf(false);
        const QString text = fixture::pdfText(out.pdfPath);
        for (const char* expected : {"宏达五金", "P1", "P4", "共2行", "4.50"})
            EXPECT_TRUE(text.contains(u(expected))) << expected << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(u("螺母")));

        printed.reset();
        // The template in the context's folder is emptied. Printing must then stop before the
        // preview handler and show a message naming the file.
        QFile broken(QDir(t->folder()).filePath(k->templateFile));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.close();
        click("printbtn");
        EXPECT_FALSE(printed);
        EXPECT_TRUE(dialogs.lastText().contains(k->templateFile)) << dialogs.lastText().toStdString();
        dialogs.clear();
    }
}

TEST_F(JhdzFormTest, Screenshot) {
    const QByteArray dir = qgetenv("TRFP_SHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "TRFP_SHOTS names no folder";
    for (const StatementKind* k : kKinds) {
        open(*k);
        // The goods statement opens maximised, so the window state is reset first for the resize
        // to take effect.
        form->setWindowState(Qt::WindowNoState);
        form->resize(1200, 500);
        click("okbtn");
        QApplication::processEvents();
        EXPECT_TRUE(form->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(k->windowName + u(".png"))));
    }
}

namespace {

// A frame of the test's own that keeps the launchers by name.
class LauncherFrame : public QWidget, public WindowHost {
public:
    // Only registerWindow does any work. The other overrides return null or do nothing, which is
    // all the launchers need here.
    QWidget* hostWidget() override { return this; }
    void registerWindow(const QString& windowName, std::function<void()> open) override {
        launchers.insert(windowName, std::move(open));
    }
    QWidget* page(const QString&) const override { return nullptr; }
    void showPage(const QString&) override {}
    DataGrid* grid(const QString&) const override { return nullptr; }
    GridRegistry* grids() const override { return nullptr; }

    QHash<QString, std::function<void()>> launchers;
};

} // namespace

// The statements open modally, the goods one maximised; the stock alerts stay open beside the
// frame and come to the front when launched again.
TEST(PurchaseStatementLaunchers, OpenTheirWindows) {
    TempDb t;
    AppContext ctx(t.db(), t.folder());
    ScriptedDialogs dialogs;
    LauncherFrame frame;
    installPurchaseWindows(frame, ctx, {}, {});
    QStringList modal;
    // Each modal dialog is recorded by name, with " maximised" added when it is maximised.
    // Returning 0 closes it at once, so the launcher call returns.
    dialogs.onModal([&](QDialog* d) {
        modal << d->objectName() + (d->isMaximized() || d->windowState().testFlag(Qt::WindowMaximized)
                                        ? u(" maximised")
                                        : QString());
        return 0;
    });
    for (const char* name : {"jhdzForm", "cldzForm", "kcbjForm"})
        ASSERT_TRUE(frame.launchers.contains(u(name))) << name;
    frame.launchers.value(u("jhdzForm"))();
    frame.launchers.value(u("cldzForm"))();
    EXPECT_EQ(modal, (QStringList{u("jhdzForm maximised"), u("cldzForm")}));

    // The stock alerts do not open modally. The window is found as a child of the frame, and the
    // count of modal dialogs stays at 2.
    frame.launchers.value(u("kcbjForm"))();
    QApplication::processEvents();
    const QList<KcbjForm*> alerts = frame.findChildren<KcbjForm*>();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first()->isVisible());
    // A second launch must reuse the open window and not create another one.
    frame.launchers.value(u("kcbjForm"))();
    EXPECT_EQ(frame.findChildren<KcbjForm*>().size(), 1);
    EXPECT_EQ(modal.size(), 2);
    delete alerts.first();
}
