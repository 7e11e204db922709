/*
 * Drives the returns windows through their widgets in an app context whose clock is fixed on
 * kToday. ThForm is taken through entry, save, audit, locking and delete, and the tests also cover
 * its code-cell button, refusal of bad boxes, the close prompt, taking delivered lines and
 * copying. The statement window ThdzForm is tested for filtering, printing and export. Dialogs are
 * scripted, so answers are queued and shown texts recorded. The raw-material chooser is a lambda,
 * and preview and spreadsheet opening go to handlers the tests capture.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "data/app_context.h"
#include "documents/returns_fixture.h"
#include "documents/th_form.h"
#include "documents/thdz_form.h"
#include "documents/xzth_form.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "platform/goods_code_delegate.h"
#include "platform/grid_export.h"
#include "platform/header_panel.h"
#include "platform/report/prepared_report.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

using namespace returns;
using namespace returnstest;

namespace {

// With TRFP_SHOTS=<folder>: the window as it looks, for a look at it.
void shoot(QWidget* w, const char* name) {
    // Does nothing unless TRFP_SHOTS names a folder. Events are processed first, so the grab shows
    // the laid-out window.
    const QByteArray dir = qgetenv("TRFP_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromUtf8(name))));
}

// Every text a prepared report prints, one string.
QString printedText(const report::PreparedReport& pages) {
    // Texts are joined with '|' so that texts of neighbouring items cannot run together into a
    // false match.
    QString out;
    for (const report::PreparedPage& p : pages.pages)
        for (const report::PreparedItem& i : p.items)
            out += i.text + QLatin1Char('|');
    return out;
}

class ReturnWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixed clock gives every new return the same number and date box. TearDown clears it,
        // so later tests see the real clock.
        Clock::setFixed(QDateTime(kToday, QTime(10, 0)));
        ctx = std::make_unique<AppContext>(t.db(), t.folder());
        ctx->settings.load(t.db());
        login(u("操作"));
        addCustomer(t.db(), u("佛山明辉五金建材店"));
        addStock(t.db(), u("sp"), u("M1"), 10);
        // Every sp row gets these fields. With price 10 and discount 90, a chosen M1 line of
        // quantity 3 comes to 27.
        t.db().exec(
            u("UPDATE sp SET 名称 = '塑料粒', 规格型号 = 'PP-20', 单位 = '包', 售价 = 10, 折扣 = 90"));
        addStock(t.db(), u("cp"), u("P1"), 5);
    }
    void TearDown() override { Clock::clearFixed(); }
    // Replaces the only user row and the session's copy of it, so a test can change the right
    // midway, as the delete with 管理 does.
    void login(const QString& right) {
        t.db().exec(u("DELETE FROM usertable"));
        t.db().exec(u("INSERT INTO usertable (用户, 权限) VALUES ('张三', :r)"), {{u("r"), right}});
        ctx->session.userName = u("张三");
        ctx->session.user = t.db().first(u("SELECT * FROM usertable"));
    }
    // The raw-material window as the tests choose in it: the row of code goes to the handler.
    MaterialChooser chooser(const QString& code) {
        // Counts each opening and hands the form's handler one sp row of the given code with the
        // target the form passed. The chooser returns whatever that handler returns.
        return [this, code](const ChooserTarget& target, std::function<bool(const GoodsChoice&)> take) {
            ++chooserOpened;
            GoodsChoice c;
            c.kind = GoodsKind::Materials;
            c.mode = u("thxz");
            c.target = target;
            c.rows = {t.db().first(u("SELECT * FROM sp WHERE 商品编号 = :c"), {{u("c"), code}})};
            return take(c);
        };
    }
    QPushButton* button(QWidget* w, const char* name) { return w->findChild<QPushButton*>(u(name)); }
    QLineEdit* box(ThForm& f, const char* name) { return f.headerPanel()->lineEdit(u(name)); }

    TempDb t;
    std::unique_ptr<AppContext> ctx;
    ScriptedDialogs dialogs;
    int chooserOpened = 0;
};

TEST_F(ReturnWindows, AReturnIsEnteredSavedAuditedAndThenLocked) {
    ThForm f(*ctx, chooser(u("M1")));
    f.resize(1000, 600);
    f.show();
    f.addReturn();
    // The new return shows the month's first number, the logged-in user and the fixed day.
    EXPECT_EQ(box(f, "thdh")->text(), u("TH2026120001"));
    EXPECT_EQ(box(f, "czy")->text(), u("张三"));
    EXPECT_EQ(box(f, "rq")->text(), u("2026/12/13"));
    f.headerPanel()->pickList(u("khmc"))->setEditText(u("佛山明辉五金建材店"));
    // addLine opens the chooser exactly once, and the chosen material fills the line's name.
    f.addLine();
    EXPECT_EQ(chooserOpened, 1);
    ASSERT_EQ(f.lines()->rowCount(), 1);
    EXPECT_EQ(f.lines()->value(0, u("名称")).toString(), u("塑料粒"));
    f.lines()->setValue(0, u("数量"), 3);
    // Setting the quantity recomputes the amount from the chosen price and discount: 3 × 10 × 90%
    // = 27.
    EXPECT_DOUBLE_EQ(f.lines()->value(0, u("金额")).toDouble(), 27);
    shoot(&f, "thForm_entry.png");

    ASSERT_TRUE(f.save());
    EXPECT_EQ(dialogs.lastText(), u("退货资料已经保存！"));
    EXPECT_EQ(countOf(t.db(), u("SELECT COUNT(*) FROM thd WHERE 单据编号 = 'TH2026120001' AND 金额 = 27")),
              1);

    f.audit();
    EXPECT_EQ(dialogs.lastText(), u("退货产品数量已经更新到库存!"));
    // M1 goes 10 + 3 = 13. The form then locks: the header is disabled, the grid read-only, the
    // audit button hidden, and the label shows the audited state.
    EXPECT_DOUBLE_EQ(stockOf(t.db(), u("sp"), u("M1")).toDouble(), 13);
    EXPECT_FALSE(f.headerPanel()->isEnabled());
    EXPECT_TRUE(f.linesGrid()->isReadOnly());
    EXPECT_FALSE(button(&f, "auditbtn")->isVisible());
    EXPECT_EQ(f.findChild<QLabel*>(u("ztlabel"))->text(), u("已审核"));

    // Its lines stay, and a user without "管理" cannot delete it.
    f.linesGrid()->setCurrentSourceRow(0);
    // The confirmation is answered yes, so the refusal that follows comes from the audited state
    // and not from the user declining.
    dialogs.answerNext(true);
    f.deleteLine();
    EXPECT_EQ(dialogs.lastText(), u("退货货品已经过账,不能删除!"));
    EXPECT_EQ(f.lines()->rowCount(), 1);
    f.deleteReturn();
    EXPECT_EQ(dialogs.lastText(), u("退货单已审核，要管理员才可以删除！"));
    EXPECT_EQ(countOf(t.db(), u("SELECT COUNT(*) FROM thm")), 1);

    // The browse tab lists the one stored return.
    f.tabs()->setCurrentIndex(1);
    EXPECT_EQ(f.browseGrid()->rowCount(), 1);
    shoot(&f, "thForm_browse.png");

    // 管理 deletes it, and the stock goes back.
    login(u("管理"));
    dialogs.answerNext(true);
    f.deleteReturn();
    EXPECT_EQ(countOf(t.db(), u("SELECT COUNT(*) FROM thm")) + countOf(t.db(), u("SELECT COUNT(*) FROM thd")),
              0);
    EXPECT_DOUBLE_EQ(stockOf(t.db(), u("sp"), u("M1")).toDouble(), 10);
}

TEST_F(ReturnWindows, TheButtonInTheCodeCellChoosesTheLinesRawMaterial) {
    ThForm f(*ctx, chooser(u("M1")));
    f.resize(1000, 600);
    f.show();
    f.addReturn();
    f.lines()->appendRow();
    QApplication::processEvents();
    QTableView* view = f.linesGrid()->view();
    // Clicks the centre of the delegate's button rect inside the first row's code cell, column 0.
    const auto clickButton = [&] {
        const QRect cell = view->visualRect(view->model()->index(0, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, GoodsCodeDelegate::buttonRect(cell).center());
    };
    clickButton();
    EXPECT_EQ(chooserOpened, 1);
    EXPECT_EQ(f.lines()->value(0, u("商品编号")).toString(), u("M1"));
    EXPECT_EQ(f.lines()->value(0, u("规格型号")).toString(), u("PP-20"));

    // An audited return shows no button and chooses nothing.
    f.headerPanel()->pickList(u("khmc"))->setEditText(u("佛山明辉五金建材店"));
    // The customer is set so the audit can go through; after it, the same click must not open the
    // chooser.
    f.audit();
    ASSERT_TRUE(f.current().audited());
    clickButton();
    EXPECT_EQ(chooserOpened, 1);
}

TEST_F(ReturnWindows, BadBoxesAreNamedFocusedAndNothingIsWritten) {
    ThForm f(*ctx, chooser(u("M1")));
    f.show();
    f.addReturn();
    struct Case {
        const char* date;
        const char* customer;
        const char* box;
    } cases[] = {{"2026年13月1日", "佛山明辉五金建材店", "rq"}, {"2026/12/13", "佛山明辉", "khmc"}};
    // A date the form cannot read and a prefix of the known customer are each refused with a
    // warning, with focus on the box named by its header-panel key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        box(f, "rq")->setText(u(c.date));
        f.headerPanel()->pickList(u("khmc"))->setEditText(u(c.customer));
        EXPECT_FALSE(f.save());
        EXPECT_EQ(dialogs.messages().last().icon, Dialogs::Icon::Warning);
        QWidget* focused = f.focusWidget();
        ASSERT_NE(focused, nullptr);
        // Focus may sit on the box itself or on a child of it, such as the edit inside a combo
        // box.
        EXPECT_TRUE(focused == f.headerPanel()->box(u(c.box)) ||
                    f.headerPanel()->box(u(c.box))->isAncestorOf(focused));
        EXPECT_EQ(countOf(t.db(), u("SELECT COUNT(*) FROM thm")), 0);
    }
}

TEST_F(ReturnWindows, ClosingWithUnsavedRowsAsks) {
    ThForm f(*ctx, chooser(u("M1")));
    f.show();
    f.addReturn();
    f.headerPanel()->pickList(u("khmc"))->setEditText(u("佛山明辉五金建材店"));
    f.addLine();
    // The return with one line is unsaved; answering yes saves it, and the close still goes
    // through.
    dialogs.answerNext(true); // save them
    EXPECT_TRUE(f.close());
    EXPECT_TRUE(dialogs.texts().contains(u("您修改了这笔记录,要保存吗?")));
    EXPECT_EQ(countOf(t.db(), u("SELECT COUNT(*) FROM thd")), 1);

    ThForm g(*ctx, chooser(u("M1")));
    g.show();
    // A freshly added return without lines still asks exactly once. Answering no leaves only the
    // first return in thm.
    g.addReturn();
    dialogs.clear();
    dialogs.answerNext(false); // drop it
    EXPECT_TRUE(g.close());
    EXPECT_EQ(dialogs.texts(), QStringList{u("您修改了这笔记录,要保存吗?")});
    EXPECT_EQ(countOf(t.db(), u("SELECT COUNT(*) FROM thm")), 1);
}

TEST_F(ReturnWindows, DeliveredLinesArePickedInTheChooserAndPrinted) {
    const QString customer = u("佛山明辉五金建材店");
    // Three notes of the same customer; only the printed one should be offered.
    addNote(t.db(), u("2026120001"), customer, u("已打印"), {{u("P1"), 4, 10}, {u("P2"), 1, 3}});
    addNote(t.db(), u("2026120002"), customer, u("未打印"), {{u("P1"), 9, 10}});
    addNote(t.db(), u("2026120003"), customer, u("已作废"), {{u("P1"), 9, 10}});
    ThForm f(*ctx, chooser(u("M1")));
    f.show();
    f.addReturn();
    f.headerPanel()->pickList(u("khmc"))->setEditText(customer);
    int listed = -1;
    // The runner replaces running the dialog. It checks the dialog's type and name, ticks row 0
    // and takes it, expecting one line taken.
    f.setChooserRunner([&](QDialog* d) {
        auto* x = qobject_cast<XzthForm*>(d);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->objectName(), u("xzthForm"));
        listed = x->notesGrid()->rowCount();
        x->resize(900, 520);
        x->show();
        x->setTicked(0, true);
        shoot(x, "xzthForm.png");
        EXPECT_EQ(x->take(), 1);
        x->close();
    });
    f.chooseDelivered();
    EXPECT_EQ(listed, 1); // neither the unprinted nor the voided note
    EXPECT_TRUE(dialogs.texts().contains(u("退货商品已加入")));
    ASSERT_EQ(f.lines()->rowCount(), 1);
    EXPECT_EQ(f.lines()->value(0, u("送货单号")).toString(), u("2026120001"));
    EXPECT_DOUBLE_EQ(f.lines()->value(0, u("数量")).toDouble(), 4);
    // Ticking in the dialog never sets shdsp's tick column.
    EXPECT_EQ(countOf(t.db(), u("SELECT COUNT(*) FROM shdsp WHERE 选择 = :t"), {{u("t"), true}}), 0);

    report::PreparedReport printed;
    // The handler receives the prepared pages in place of a preview window.
    f.setPreviewHandler([&](const report::PreparedReport& p) { printed = p; });
    f.print();
    const QString text = printedText(printed);
    EXPECT_TRUE(text.contains(u("TH2026120001"))) << text.toStdString();
    EXPECT_TRUE(text.contains(u("P1名")));

    // Audited, the picked goods line goes back into the goods' stock.
    f.audit();
    // 5 + 4 = 9: the picked line is booked into cp.
    EXPECT_DOUBLE_EQ(stockOf(t.db(), u("cp"), u("P1")).toDouble(), 9);

    // With the return format's row gone from bbmc, printing shows a message naming that format.
    t.db().exec(u("DELETE FROM bbmc WHERE 报表名称 = '退货单'"));
    dialogs.clear();
    f.print();
    EXPECT_TRUE(dialogs.lastText().contains(u("退货单")));
}

TEST_F(ReturnWindows, CopyMakesTheNextNumberWithTheSameLines) {
    // The counter says 3, but today's highest stored sequence is 7, so the copy must get 8. The
    // older unaudited return is dated three days back.
    setCounter(t.db(), 3, u("202612"));
    addReturn(t.db(), u("TH2026120007"), kToday, u("佛山明辉五金建材店"), u("已审核"), {{u("M1"), 2, 5, {}}});
    addReturn(t.db(), u("TH2026120002"), kToday.addDays(-3), u("佛山明辉五金建材店"), QString(), {});
    ThForm f(*ctx, chooser(u("M1")));
    f.show();
    // Opening shows the newest return.
    EXPECT_EQ(f.current().number, u("TH2026120007"));
    EXPECT_EQ(f.browseGrid()->currentSourceRow(), 0);
    ASSERT_TRUE(f.showReturn(u("TH2026120007")));
    f.copyReturn();
    EXPECT_EQ(dialogs.lastText(), u("退货单资料已复制"));
    // The copy gets the next number, is unaudited with the header editable again, and has the
    // source's one line.
    EXPECT_EQ(f.current().number, u("TH2026120008"));
    EXPECT_FALSE(f.current().audited());
    EXPECT_TRUE(f.headerPanel()->isEnabled());
    EXPECT_EQ(f.lines()->rowCount(), 1);
}

TEST_F(ReturnWindows, TheStatementFiltersPrintsAndExports) {
    addReturn(t.db(), u("TH2026110001"), QDate(2026, 11, 20), u("佛山明辉五金建材店"), QString(),
              {{u("M1"), 1, 2, {}}});
    addReturn(t.db(), u("TH2026120001"), kToday, u("佛山明辉五金建材店"), u("已审核"),
              {{u("M1"), 3, 10, {}}, {u("M1"), 3, 10, {}}});
    ThdzForm f(*ctx);
    f.resize(1300, 560);
    f.show();
    // The start date picked in the calendar beside its box.
    Q_EMIT f.findChild<QCalendarWidget*>(u("rqpick1_calendar"))->clicked(QDate(2026, 12, 1));
    // The calendar's clicked signal is emitted directly, as a pick would, and the box shows the
    // day as year/month/day without zero padding.
    EXPECT_EQ(f.fromEdit()->text(), u("2026/12/1"));
    // From that day on, only the two equal lines remain; the footers sum 3 + 3 = 6 and 30 + 30 =
    // 60.
    ASSERT_TRUE(f.run());
    EXPECT_EQ(f.grid()->rowCount(), 2);
    EXPECT_DOUBLE_EQ(f.grid()->footerValue(u("金额")), 60);
    EXPECT_DOUBLE_EQ(f.grid()->footerValue(u("数量")), 6);
    shoot(&f, "thdzForm.png");

    // An unreadable end date makes run fail, warns with the 到： label and focuses that box.
    // Clearing it leaves the end open for printing.
    f.toEdit()->setText(u("12月"));
    EXPECT_FALSE(f.run());
    EXPECT_TRUE(dialogs.lastText().contains(u("到：")));
    EXPECT_EQ(f.focusWidget(), f.toEdit());
    f.toEdit()->clear();

    report::PreparedReport printed;
    f.setPreviewHandler([&](const report::PreparedReport& p) { printed = p; });
    f.print();
    const QString text = printedText(printed);
    // The printed period shows the start with an open end. The two equal lines print twice and the
    // earlier return not at all.
    EXPECT_TRUE(text.contains(u("2026/12/1 到 "))) << text.toStdString();
    EXPECT_EQ(text.count(u("TH2026120001")), 2);
    EXPECT_FALSE(text.contains(u("TH2026110001")));

    QStringList opened;
    // The opener is replaced so that no application is launched, and it is cleared afterwards.
    GridExport::setOpener([&](const QString& path) {
        opened << path;
        return true;
    });
    f.exportSpreadsheet();
    GridExport::setOpener({});
    // Exactly one file is handed to the opener, and it exists on disk.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(QFile::exists(opened.first()));
}

} // namespace
