/*
 * Drives a delivery entry page through its quick-entry box, the lookup panel under it and the
 * product chooser, then checks the page grid and the working list stored in cust_sp. SetUp fixes
 * the clock, seeds one customer with one line (A1, 10 × 2.5 = 25), six catalogue products, a
 * customer price for B20 and two raw materials, then shows the page, makes it active and selects
 * that customer. Helpers find widgets by object name, locate a chooser row by goods code and tick
 * it through the view's model as a click would. ScriptedDialogs answers the modal dialogs and
 * message boxes the page raises, so tests can act inside an open chooser and read the last
 * message.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTest>

#include "data/app_context.h"
#include "delivery/entry_page.h"
#include "delivery/working_list_model.h"
#include "delivery/xzcp_form.h"
#include "platform/clock.h"
#include "platform/data_files.h"
#include "platform/datagrid.h"
#include "platform/inifile.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

namespace {

// Every SQL text, object name and expected value here holds Chinese, so literals go through UTF-8
// decoding.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

class PickingWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed clock keeps anything date-based stable from run to run.
        Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
        Db& db = t.db();
        db.exec(u("INSERT INTO cust (客户名称, 客户编号) VALUES ('甲公司', 'K1')"));
        // The database assigns psid, so it is read back to bind the working line below and to
        // select the customer.
        psid = db.scalar(u("SELECT psid FROM cust WHERE 客户名称 = '甲公司'")).toLongLong();
        // This seeded line is row 0 in every test; assertions on a second line count on it being
        // there.
        db.exec(u("INSERT INTO cust_sp (客户名称, psid, 商品编号, 名称, 数量, 售价, 金额) VALUES"
                  " ('甲公司', :p, 'A1', '螺丝', 10, 2.5, 25)"),
                {{u("p"), psid}});
        // B10 and B20 both match "b" and "阀", and K10 and K20 both match "k"; the tests count on
        // these pairs.
        db.exec(u("INSERT INTO cp (商品编号, 名称, 规格型号, 单位, 售价, 产地, 类别) VALUES"
                  " ('A1', '螺丝', 'M6', '盒', 2.5, '佛山', '五金'),"
                  " ('B20', '角阀', '4分', '个', 15, '台州', '阀门'),"
                  " ('B10', '铜球阀', 'DN15', '个', 26, '台州', '阀门'),"
                  " ('C30', '生料带', '20m', '卷', 1.5, '宁波', '辅料'),"
                  " ('K10', '开关面板', '86型', '个', 10, '温州', '电工'),"
                  " ('K20', '五孔插座', '86型', '个', 10, '温州', '电工')"));
        // A customer price of 8.5 for B20, against a list price of 15, so tests can tell which
        // price was used.
        db.exec(u("INSERT INTO khdj (客户名称, 商品编号, 客户价格) VALUES ('甲公司', 'B20', 8.5)"));
        // Both raw-material codes contain "m", so typing "m" lists exactly two rows.
        db.exec(
            u("INSERT INTO sp (商品编号, 名称, 规格型号, 单位, 售价, 单位数量) VALUES"
              " ('M1', 'PVC树脂粉', 'SG-5', '公斤', 7.5, NULL), ('M2', '钢带', '0.5mm', '公斤', 6.5, 5)"));
        ctx = std::make_unique<AppContext>(db, t.folder());
        ctx->settings.load(db);
        // The chooser test expects this to read empty after the chooser opens from the menu.
        ctx->session.pzt = u("dl");
        page = std::make_unique<DeliveryEntryPage>(*ctx);
        page->resize(1200, 600);
        page->show();
        // Key clicks and the focus checks need the page to be the active window; the wait fails
        // the setup if it never becomes active.
        QApplication::setActiveWindow(page.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
        // An ASSERT in SetUp aborts the test, so no test runs without the customer selected.
        ASSERT_TRUE(page->setCurrentCustomer(psid));
    }
    void TearDown() override {
        // The page goes first, while the fixed clock and the context it was built on still exist.
        page.reset();
        Clock::clearFixed();
    }

    // Returns null when no child carries that object name.
    template <typename T> T* child(const char* name) { return page->findChild<T*>(u(name)); }
    QLineEdit* box() { return child<QLineEdit>("sp"); }
    // Ordering by id puts the seeded line first and added lines after it in the order they were
    // inserted.
    QList<Row> lines() { return t.db().rows(u("SELECT * FROM cust_sp ORDER BY id")); }
    // Exact text match on the line menu; nullptr when no entry has that text.
    QAction* menuEntry(const char* text) {
        for (QAction* a : page->lineMenu()->actions())
            if (a->text() == u(text))
                return a;
        return nullptr;
    }
    // The chooser's row showing a code.
    int chooserRow(XzcpForm* f, const char* code) {
        // Walks source rows, not view rows, so a search filter in the chooser does not hide a
        // code; -1 when absent.
        for (int r = 0; r < f->grid()->rowCount(); ++r)
            if (f->grid()->value(r, u("商品编号")).toString() == u(code))
                return r;
        return -1;
    }
    void tick(XzcpForm* f, const char* code) {
        QTableView* v = f->grid()->view();
        // The chooser grid may filter or sort, so the source row is mapped to its view row, and
        // the tick is set in column 0.
        const QModelIndex i = v->model()->index(f->grid()->viewRowOfSourceRow(chooserRow(f, code)), 0);
        // A failed ASSERT here only returns from the helper; the streamed code names the row that
        // refused the tick.
        ASSERT_TRUE(v->model()->setData(i, Qt::Checked, Qt::CheckStateRole)) << code;
    }
    // Ticks are counted in the xzcp table, so this sees what the chooser stored, not what the view
    // shows.
    int ticked() { return t.db().scalar(u("SELECT COUNT(*) FROM xzcp WHERE 选择 = TRUE")).toInt(); }
    void doubleClickRow(DataGrid* g, int row) {
        QTableView* v = g->view();
        // Aims at the centre of column 1 in the mapped view row.
        const QRect r = v->visualRect(v->model()->index(g->viewRowOfSourceRow(row), 1));
        // QTest's double click carries no press of its own; the view wants one on the same cell.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Gives each test its own database and folder, which the context and the ini file use.
    TempDb t;
    // Answers every modal dialog and message box the page raises, and keeps the messages for
    // checks.
    ScriptedDialogs dialogs;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<DeliveryEntryPage> page;
    qint64 psid = 0;
};

} // namespace

// Typing opens the lookup panel while focus stays in the box. Scanning the same code three times
// makes one new line with quantity 3, so 3 × 1.5 = 4.5, and the total becomes 25 + 4.5 = 29.5.
TEST_F(PickingWindowTest, TheQuickEntryBoxAddsWhatIsScannedAndEmptiesItself) {
    QLineEdit* sp = box();
    ASSERT_TRUE(sp->isEnabled());
    auto* panel = child<QFrame>("skcp");
    ASSERT_TRUE(panel);
    sp->setFocus();
    QTest::keyClicks(sp, u("m"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->findChild<DataGrid*>(u("lgrid"))->rowCount(), 2); // raw materials holding "m"
    EXPECT_EQ(QApplication::focusWidget(), sp);
    // Emptying the box hides the panel again.
    sp->clear();
    EXPECT_FALSE(panel->isVisible());
    sp->insert(u("无此材料")); // nothing matches: no empty list over the lines
    EXPECT_FALSE(panel->isVisible());
    sp->clear();

    // Each round types the code and presses Enter, as a scanner would; lower case still finds C30.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClicks(sp, u("c30"));
        QTest::keyClick(sp, Qt::Key_Return);
    }
    EXPECT_EQ(sp->text(), QString());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), sp);
    // The three scans end as one new line at row 1, which becomes current, not as three lines.
    ASSERT_EQ(page->grid()->rowCount(), 2);
    EXPECT_EQ(page->grid()->currentSourceRow(), 1);
    EXPECT_DOUBLE_EQ(page->grid()->value(1, u("数量")).toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(page->grid()->value(1, u("金额")).toDouble(), 4.5);
    EXPECT_EQ(child<QLineEdit>("bcje")->text(), u("29.5")); // the totals follow
}

// Down hands focus from the box to the lookup list, and Enter there adds the highlighted raw
// material as a new line with quantity 1, then empties the box and returns focus to it.
TEST_F(PickingWindowTest, DownMovesIntoTheLookupListWhereEnterPicks) {
    QLineEdit* sp = box();
    sp->setFocus();
    QTest::keyClicks(sp, u("M2"));
    QTest::keyClick(sp, Qt::Key_Down);
    DataGrid* lgrid = page->findChild<DataGrid*>(u("lgrid"));
    EXPECT_EQ(QApplication::focusWidget(), lgrid->view());
    QTest::keyClick(lgrid->view(), Qt::Key_Return);
    EXPECT_EQ(sp->text(), QString());
    EXPECT_FALSE(child<QFrame>("skcp")->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), sp);
    const QList<Row> l = lines();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[1].text(u("名称")), u("钢带"));
    EXPECT_EQ(l[1].num(u("数量")), 1);
}

// The several-matches handler is replaced so the test sees the typed text and the offered keys,
// turned back into goods codes. It returns no choice until choose is set, and then returns B20.
TEST_F(PickingWindowTest, SeveralMatchesAskAChooserListingExactlyThoseProducts) {
    QStringList asked;
    QStringList offered;
    bool choose = false;
    page->setSeveralMatchesHandler([&](const QString& text,
                                       const QList<qint64>& keys) -> std::optional<QSqlRecord> {
        asked << text;
        offered.clear();
        for (qint64 k : keys)
            offered << t.db().scalar(u("SELECT 商品编号 FROM cp WHERE 编号 = :k"), {{u("k"), k}}).toString();
        if (!choose)
            return std::nullopt;
        return t.db().first(u("SELECT * FROM cp WHERE 商品编号 = 'B20'")).record();
    });
    // Row 0 is made current so the test can show that the chosen product is added as a new line
    // instead of overwriting it.
    page->grid()->setCurrentCell(0, u("数量"));
    QLineEdit* sp = box();
    sp->setFocus();
    QTest::keyClicks(sp, u("b"));
    QTest::keyClick(sp, Qt::Key_Return);
    EXPECT_EQ(asked, QStringList{u("b")});
    EXPECT_EQ(offered, (QStringList{u("B10"), u("B20")})); // in goods-code order, nothing else
    EXPECT_EQ(lines().size(), 1);                          // closed without a choice: nothing added

    choose = true;
    // "阀" matches both valves by name, so the handler is asked a second time.
    sp->insert(u("阀")); // two valves
    QTest::keyClick(sp, Qt::Key_Return);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(offered, (QStringList{u("B10"), u("B20")}));
    const QList<Row> l = lines();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].text(u("商品编号")), u("A1")); // the current line is not overwritten
    EXPECT_EQ(l[0].num(u("数量")), 10);
    EXPECT_EQ(l[1].text(u("商品编号")), u("B20"));
    EXPECT_EQ(l[1].num(u("数量")), 1);
    // 8.5 comes from khdj, not the catalogue's 15.
    EXPECT_DOUBLE_EQ(l[1].num(u("售价")), 8.5); // the customer's remembered price
    EXPECT_EQ(sp->text(), QString());
}

// Opening the chooser from the line menu shows it modally, so the checks run in the scripted
// dialog callback. Inside, B20 shows the customer's 8.5 and B10 its list 26. Ticking K20, B10 and
// C30 and pressing OK adds three lines, stored in goods-code order whatever the ticking order,
// with an empty quantity and the customer's psid.
TEST_F(PickingWindowTest, TheChooserShowsTheCustomersPriceAndAddsTheTickedProducts) {
    bool opened = false;
    QObject::connect(page.get(), &DeliveryEntryPage::productChooserOpened, [&] { opened = true; });
    QAction* entry = menuEntry("选择产品资料");
    ASSERT_TRUE(entry && entry->isEnabled());
    int added = -1;
    dialogs.onModal([&](QDialog* d) {
        auto* f = qobject_cast<XzcpForm*>(d);
        EXPECT_TRUE(f);
        if (!f)
            return int(QDialog::Rejected);
        EXPECT_EQ(f->windowTitle(), u("选择产品"));
        EXPECT_EQ(f->findChild<QLabel*>(u("cop"))->text(), u("shd"));
        EXPECT_EQ(f->grid()->titleOf(u("售价")), u("单价"));
        const int b20 = chooserRow(f, "B20");
        EXPECT_DOUBLE_EQ(f->grid()->value(b20, u("售价")).toDouble(), 8.5);
        EXPECT_EQ(f->grid()->value(b20, u("客户名称")).toString(), u("甲公司"));
        EXPECT_DOUBLE_EQ(f->grid()->value(chooserRow(f, "B10"), u("售价")).toDouble(), 26.0);
        for (const char* code : {"K20", "B10", "C30"})
            tick(f, code);
        f->findChild<QPushButton*>(u("qdbtn"))->click();
        // Counted inside the callback, after OK and before the dialog returns, so it reflects what
        // OK itself added: 4 rows − 1 seeded = 3.
        added = page->grid()->rowCount() - 1;
        return f->result();
    });
    entry->trigger();
    EXPECT_TRUE(opened);
    EXPECT_EQ(ctx->session.pzt, QString());
    EXPECT_EQ(added, 3);
    EXPECT_EQ(dialogs.lastText(), u("产品已加入!"));
    EXPECT_EQ(dialogs.messages().last().caption, u("信息"));
    const QList<Row> l = lines();
    ASSERT_EQ(l.size(), 4);
    EXPECT_EQ(l[1].text(u("商品编号")), u("B10"));
    EXPECT_EQ(l[2].text(u("商品编号")), u("C30"));
    EXPECT_EQ(l[3].text(u("商品编号")), u("K20"));
    EXPECT_TRUE(l[1].isNull(u("数量")));
    EXPECT_EQ(l[1].integer(u("psid")), psid);
    // Adding clears the ticks stored in xzcp.
    EXPECT_EQ(ticked(), 0);
    IniFile ini(DataFiles::iniFile(t.folder()));
    ASSERT_TRUE(ini.load());
    // Closing the chooser leaves an xzcp section in the data folder's ini file.
    EXPECT_TRUE(ini.hasSection(u("xzcp")));
}

// A double click on a working line opens the chooser without a modal loop, so the test can keep
// acting on it. The first click on the tick column's title clears every tick, including A1 outside
// the "k" filter, and retitles it 全选. The second click ticks only the two filtered rows and
// retitles it 反选.
TEST_F(PickingWindowTest, TheTickTitleClearsThenTicksWhatTheSearchFinds) {
    doubleClickRow(page->grid(), 0); // opens the chooser without waiting
    XzcpForm* f = page->productChooser();
    QTRY_VERIFY(f->isVisible());
    EXPECT_FALSE(f->isModal());
    tick(f, "A1");
    QTest::keyClicks(f->searchBox(), u("k"));
    EXPECT_EQ(f->grid()->rowCount(), 2);
    QHeaderView* header = f->grid()->view()->horizontalHeader();
    // A point 5 pixels into section 0, halfway down the header.
    const QPoint title(header->sectionViewportPosition(0) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(ticked(), 0);
    EXPECT_EQ(f->grid()->titleOf(u("选择")), u("全选"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(ticked(), 2);
    EXPECT_EQ(f->grid()->titleOf(u("选择")), u("反选"));
    EXPECT_EQ(f->grid()->view()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);

    // The search text and the title survive a new showing; the ticks do not.
    f->hide();
    // Reopening keeps the filter at two rows.
    page->openProductChooser(false);
    EXPECT_EQ(f->searchBox()->text(), u("k"));
    EXPECT_EQ(f->grid()->rowCount(), 2);
    EXPECT_EQ(f->grid()->titleOf(u("选择")), u("反选"));
    EXPECT_EQ(ticked(), 0);
}

// Enter in the chooser's search box acts like OK: the ticked C30 is added and the chooser hides.
TEST_F(PickingWindowTest, EnterInTheChoosersSearchBoxAddsTheTickedProducts) {
    page->openProductChooser(false);
    XzcpForm* f = page->productChooser();
    ASSERT_TRUE(f->isVisible());
    QTest::keyClicks(f->searchBox(), u("C30"));
    tick(f, "C30");
    QTest::keyClick(f->searchBox(), Qt::Key_Return);
    EXPECT_EQ(dialogs.lastText(), u("产品已加入!"));
    const QList<Row> l = lines();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[1].text(u("商品编号")), u("C30"));
    EXPECT_FALSE(f->isVisible());
}

// A double click in the chooser writes that product into the current line. For a code already in
// the list it first asks: No keeps the chooser open and the line unchanged, and Yes overwrites in
// place. For B20, not yet in the list, it overwrites without asking and keeps the line's quantity,
// so 10 × 8.5 = 85.
TEST_F(PickingWindowTest, ADoubleClickOnAProductInTheListAsksBeforeOverwriting) {
    page->openProductChooser(false);
    XzcpForm* f = page->productChooser();
    ASSERT_TRUE(f->isVisible());
    page->grid()->setCurrentCell(0, u("数量"));

    // The scripted answer applies to the next question only.
    dialogs.answerNext(false);
    doubleClickRow(f->grid(), chooserRow(f, "A1"));
    EXPECT_EQ(dialogs.lastText(), u("送货清单已存在此商品,是否确定输入重复商品?"));
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(page->grid()->value(0, u("商品编号")).toString(), u("A1"));

    dialogs.answerNext(true);
    doubleClickRow(f->grid(), chooserRow(f, "A1"));
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(page->grid()->rowCount(), 1); // overwritten, not added

    // A product not yet in the list overwrites the current line without a question.
    dialogs.clear();
    page->openProductChooser(false);
    doubleClickRow(f->grid(), chooserRow(f, "B20"));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    ASSERT_EQ(page->grid()->rowCount(), 1);
    EXPECT_EQ(page->grid()->value(0, u("商品编号")).toString(), u("B20"));
    EXPECT_DOUBLE_EQ(page->grid()->value(0, u("售价")).toDouble(), 8.5);
    EXPECT_DOUBLE_EQ(page->grid()->value(0, u("金额")).toDouble(), 85.0);
    // 产地 is only checked after writing back, where 台州 comes from B20's catalogue row.
    ASSERT_TRUE(page->writeBackWorkingList());
    EXPECT_EQ(lines()[0].text(u("产地")), u("台州"));
}

// Switching the page's customer while the chooser is open reloads the chooser with the new
// customer's price for B20, 9.9 instead of 8.5.
TEST_F(PickingWindowTest, AnotherCustomerWhileTheChooserIsOpenBringsItsPrices) {
    t.db().exec(u("INSERT INTO cust (客户名称) VALUES ('乙公司')"));
    t.db().exec(u("INSERT INTO khdj (客户名称, 商品编号, 客户价格) VALUES ('乙公司', 'B20', 9.9)"));
    page->openProductChooser(false);
    XzcpForm* f = page->productChooser();
    ASSERT_TRUE(page->setCurrentCustomerByName(u("乙公司")));
    const int b20 = chooserRow(f, "B20");
    EXPECT_DOUBLE_EQ(f->grid()->value(b20, u("售价")).toDouble(), 9.9);
    EXPECT_EQ(f->grid()->value(b20, u("客户名称")).toString(), u("乙公司"));
}

// The column customisation is set once and expected to run at each of the two openings; its title
// change is what the grid shows afterwards.
TEST_F(PickingWindowTest, TheCustomisationRunsAtEveryOpening) {
    int runs = 0;
    XzcpForm* f = page->productChooser();
    f->setCustomiseColumns([&](DataGrid* g) {
        ++runs;
        g->setColumnTitle(u("售价"), u("客户单价"));
    });
    page->openProductChooser(false);
    f->hide();
    page->openProductChooser(false);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(f->grid()->titleOf(u("售价")), u("客户单价"));
}

// The model tester aborts on the first inconsistent signal or index while ticking, filtering and
// toggling all ticks twice. A number typed into 长 is stored in xzcp, while text in 宽 and an edit
// of 名称 are refused.
TEST_F(PickingWindowTest, TheChooserListStaysAConsistentModel) {
    page->openProductChooser(false);
    XzcpForm* f = page->productChooser();
    QAbstractItemModelTester tester(f->grid()->sourceModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    tick(f, "B10");
    QTest::keyClicks(f->searchBox(), u("2"));
    f->toggleAllTicks();
    f->toggleAllTicks();
    f->grid()->setValue(chooserRow(f, "K20"), u("长"), u("1200"));
    EXPECT_DOUBLE_EQ(t.db().scalar(u("SELECT 长 FROM xzcp WHERE 商品编号 = 'K20'")).toDouble(), 1200.0);
    EXPECT_FALSE(f->grid()->setValue(chooserRow(f, "K20"), u("宽"), u("宽度")));
    EXPECT_FALSE(f->grid()->setValue(chooserRow(f, "K20"), u("名称"), u("改名")));
}

// Writes screenshots of the chooser and the quick-entry panel only when TRFP_SHOTS names a folder;
// otherwise the test is skipped.
TEST_F(PickingWindowTest, Screenshot) {
    const QByteArray out = qgetenv("TRFP_SHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "set TRFP_SHOTS to a folder to write screenshots";
    page->openProductChooser(false);
    XzcpForm* f = page->productChooser();
    tick(f, "B20");
    tick(f, "K10");
    // Source row 2 is made current so the picture shows a highlighted row.
    f->grid()->setCurrentSourceRow(2);
    f->grab().save(QDir(QString::fromLocal8Bit(out)).filePath(u("xzcp_form.png")));
    f->hide();
    box()->setFocus();
    QTest::keyClicks(box(), u("m"));
    page->grab().save(QDir(QString::fromLocal8Bit(out)).filePath(u("quick_entry.png")));
}

namespace {

// A document of its own that takes products from the chooser: it keeps what it is handed and
// refuses while told to.
class QuoteLines : public GoodsChoiceSink {
public:
    // Takes products only; map adds no columns of its own.
    bool serves(GoodsKind kind) const override { return kind == GoodsKind::Products; }
    ChosenColumns map(GoodsKind, const Row&, const ChooserTarget&) const override { return {}; }
    // Keeps every choice it is handed, and reports success only while accept is set.
    bool take(const GoodsChoice& choice, ChooserMessages&) override {
        offered << choice;
        return accept;
    }
    QList<GoodsChoice> offered;
    bool accept = false;
};

} // namespace

// A chooser built for another document hands its choice to that document's sink instead of the
// working list. When the sink refuses, the chooser stays open and the ticks stay. When it accepts,
// the ticked rows arrive in goods-code order and the ticks are cleared. A double click hands over
// one unticked row priced for the named customer, 8.5 for B20.
TEST_F(PickingWindowTest, AnotherDocumentsSinkTakesTheChoiceAtItsCustomersPrices) {
    // The maker is bound to the database, and the page is given to the maker as the chooser's
    // parent.
    ProductChooser* chooser = xzcpChooserMaker(t.db())(page.get());
    QuoteLines quote;
    const qsizetype before = lines().size();
    auto confirmTicked = [&](QDialog* d) {
        auto* f = qobject_cast<XzcpForm*>(d);
        EXPECT_TRUE(f);
        if (!f)
            return int(QDialog::Rejected);
        EXPECT_EQ(f->mode(), u("bj"));
        // Only codes not already ticked from the refused try are ticked again.
        for (const char* code : {"K20", "B10"})
            if (!f->grid()->value(chooserRow(f, code), u("选择")).toBool())
                tick(f, code);
        f->findChild<QPushButton*>(u("qdbtn"))->click();
        // A refused choice leaves the form open, so it is rejected here to end the modal loop.
        if (f->isVisible())
            f->reject();
        return f->result();
    };

    // Refused: the chooser stays open and the ticks stay for the next try.
    dialogs.onModal(confirmTicked);
    EXPECT_EQ(chooser->chooseFor(u("bj"), u("甲公司"), quote), int(QDialog::Rejected));
    ASSERT_EQ(quote.offered.size(), 1);
    EXPECT_EQ(ticked(), 2);

    quote.accept = true;
    EXPECT_EQ(chooser->chooseFor(u("bj"), u("甲公司"), quote), int(QDialog::Accepted));
    ASSERT_EQ(quote.offered.size(), 2);
    const GoodsChoice& c = quote.offered.last();
    EXPECT_TRUE(c.ticked);
    EXPECT_EQ(c.mode, u("bj"));
    ASSERT_EQ(c.rows.size(), 2);
    EXPECT_EQ(c.rows[0].text(u("商品编号")), u("B10")); // in goods-code order
    EXPECT_EQ(c.rows[1].text(u("商品编号")), u("K20"));
    EXPECT_EQ(ticked(), 0);

    // A double click hands one row over, at the document's customer's price.
    dialogs.onModal([&](QDialog* d) {
        auto* f = qobject_cast<XzcpForm*>(d);
        // Emitting the grid's signal directly stands in for a mouse double click on B20's name
        // cell.
        Q_EMIT f->grid()->doubleClicked(chooserRow(f, "B20"), u("名称"));
        return f->result();
    });
    EXPECT_EQ(chooser->chooseFor(u("bj"), u("甲公司"), quote), int(QDialog::Accepted));
    ASSERT_EQ(quote.offered.size(), 3);
    EXPECT_FALSE(quote.offered.last().ticked);
    ASSERT_EQ(quote.offered.last().rows.size(), 1);
    EXPECT_EQ(quote.offered.last().goods().text(u("商品编号")), u("B20"));
    EXPECT_DOUBLE_EQ(quote.offered.last().goods().num(u("售价")), 8.5);
    // The working list is not the chooser's to fill here.
    EXPECT_EQ(lines().size(), before);
}
