/*
 * Drives the order window (XsddForm), its printout and the order-line chooser (XzspForm) against a
 * temporary database that holds one customer, K01, and order 000002 with two lines.
 * OrderWindowTest seeds that data in SetUp. logIn() puts a user with a given right into the
 * session, and open() builds the form with hooks: the customer finder always answers 甲商行, and the
 * product chooser hands over every cp row. Calling logIn again on an open form changes the right
 * that form sees, as the audit test does. Messages the window shows are read back through
 * ScriptedDialogs. TestEntry and TestFrame are minimal DeliveryEntry and WindowHost
 * implementations, so the chooser and its menu hookup can run without a delivery page.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include "data/app_context.h"
#include "delivery/delivery_entry.h"
#include "delivery/working_list_model.h"
#include "orders/order_chooser.h"
#include "orders/order_printing.h"
#include "orders/xsdd_form.h"
#include "orders/xzsp_form.h"
#include "platform/datagrid.h"
#include "platform/header_panel.h"
#include "platform/report/prepared_report.h"
#include "platform/report/report_output.h"
#include "platform/window_host.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

using namespace orders;

namespace {

// Screenshots and the PDF are copied under this folder only when it can be created; if it cannot,
// the copies are skipped and the test still runs.
const QString kShots = QStringLiteral("/work/shots/dd");

class OrderWindowTest : public ::testing::Test {
protected:
    // Settings are loaded from the fresh database before any form is built. Line A1 has 4 of 12
    // delivered and A2 has no delivery, so order 000002 still has quantities left for the chooser
    // test.
    void SetUp() override {
        ctx = std::make_unique<AppContext>(t.db(), t.folder());
        ctx->settings.load(t.db());
        t.db().exec(QStringLiteral(
            "INSERT INTO cust (客户编号, 客户名称, 联系电话) VALUES ('K01', '甲商行', '020-66668888')"));
        // The single :d binding fills both 订单日期 and 送货日期, so both are 2026-12-13, the date the PDF
        // test expects to find printed.
        t.db().exec(
            QStringLiteral("INSERT INTO xdm (订单号, 客户编号, 客户名称, 订单日期, 送货日期, 业务员) VALUES"
                           " ('000002', 'K01', '甲商行', :d, :d, '张三')"),
            {{QStringLiteral("d"), QDate(2026, 12, 13)}});
        // A1's amount 24 is 12 × 2.5 at discount 80 (30 × 0.8), and A2's 25 is 100 × 0.25 with no
        // discount; their sum, 49, is the total the printout shows.
        t.db().exec(QStringLiteral(
            "INSERT INTO xdd (订单号, 产品编号, 产品名称, 规格, 单位, 数量, 单价, 折扣, 金额, 送货数量)"
            " VALUES ('000002', 'A1', '不锈钢六角螺栓', 'M6×30', '个', 12, 2.5, 80, 24, 4),"
            " ('000002', 'A2', '平垫圈', 'M6', '个', 100, 0.25, NULL, 25, NULL)"));
    }
    // Adds a user named 'U' plus the right, then reloads that row as the session user. Calling it
    // twice with different rights leaves two users, with the later one in session.
    void logIn(const QString& right) {
        t.db().exec(QStringLiteral("INSERT INTO usertable (用户, 权限) VALUES (:u, :r)"),
                    {{QStringLiteral("u"), QStringLiteral("U") + right}, {QStringLiteral("r"), right}});
        ctx->session.user = t.db().first(QStringLiteral("SELECT * FROM usertable WHERE 用户 = :u"),
                                         {{QStringLiteral("u"), QStringLiteral("U") + right}});
    }
    XsddForm& open() {
        XsddFormHooks hooks;
        // Any point returns 甲商行, and the window is expected to fill code K01 from that name.
        hooks.findCustomer = [](const QPoint&) { return QStringLiteral("甲商行"); };
        // The product chooser hands over the products ticked there.
        hooks.chooseProducts = [this](const QString& customer, std::function<bool(const GoodsChoice&)> take) {
            chooserCustomers << customer;
            GoodsChoice choice;
            choice.mode = QStringLiteral("xsd");
            choice.ticked = true;
            // Every cp row, ordered by 商品编号, is handed over ticked in xsd mode.
            choice.rows = t.db().rows(QStringLiteral("SELECT * FROM cp ORDER BY 商品编号"));
            take(choice);
        };
        form = std::make_unique<XsddForm>(*ctx, hooks);
        // A fixed size and a processEvents pass let layout settle before tests read widgets or
        // grab the window.
        form->resize(1100, 660);
        form->show();
        QApplication::processEvents();
        return *form;
    }
    // Looks up a header box, such as cgno or shrq, by its name in the form's header panel.
    QLineEdit* box(const char* name) { return form->headerPanel()->lineEdit(QString::fromUtf8(name)); }

    // Members are destroyed in reverse order, so form goes first, then ctx, and t is destroyed
    // last: the database outlives the context and the window that use it.
    TempDb t;
    // Collects the messages the window shows, so tests can check the last one.
    ScriptedDialogs dialogs;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<XsddForm> form;
    QStringList chooserCustomers;
};

// Answers the DeliveryEntry calls from a WorkingListModel. The customer psid and name come from
// the list, there is no current line, and menu choosers are kept by entry name so a test can check
// that one was registered.
class TestEntry : public DeliveryEntry {
public:
    explicit TestEntry(WorkingListModel& l) : list(l) {}
    bool setCurrentCustomer(qint64) override { return true; }
    qint64 currentPsid() const override { return list.customerPsid(); }
    QString currentCustomerName() const override { return list.customerName(); }
    WorkingListModel* workingList() const override { return &list; }
    int currentLine() const override { return -1; }
    void setCurrentLine(int, const QString&) override {}
    // Write-back counts as done only when writeBack() returns an empty result.
    bool writeBackWorkingList() override { return list.writeBack().isEmpty(); }
    void refreshTotals() override {}
    double gridTotal() override { return 0; }
    NoteInput gatherNoteInput(bool) override { return {}; }
    bool applySaveResult(const SaveResult&, bool) override { return true; }
    void setPrintHandler(std::function<void()>) override {}
    void onNoteSaved(QObject*, std::function<void(const QString&)>) override {}
    void setMenuChooser(const QString& entry, std::function<void()> open) override { menu[entry] = open; }
    WorkingListModel& list;
    QMap<QString, std::function<void()>> menu;
};

// Hosts windows on a plain widget and reports no pages or grids; installOrderChooser needs only
// this.
class TestFrame : public WindowHost {
public:
    QWidget* hostWidget() override { return &widget; }
    void registerWindow(const QString&, std::function<void()>) override {}
    QWidget* page(const QString&) const override { return nullptr; }
    void showPage(const QString&) override {}
    DataGrid* grid(const QString&) const override { return nullptr; }
    GridRegistry* grids() const override { return nullptr; }
    QWidget widget;
};

// Runs pdftotext with -layout and '-' so the text comes on standard output, waiting up to 30
// seconds. If the tool is missing or fails, the text is empty and the caller's assert reports
// that.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// An order entered in the window: number, customer through the finder with its code, a bad date
// refused by name, saved with the message.
TEST_F(OrderWindowTest, EntersAndSavesAnOrder) {
    logIn(QStringLiteral("一般"));
    XsddForm& f = open();
    // With 000002 stored, the new document draws the next all-digit number, 000003.
    f.addDocument();
    EXPECT_EQ(box("cgno")->text(), QStringLiteral("000003"));
    f.chooseCustomer(QPoint(300, 300));
    EXPECT_EQ(box("khno")->text(), QStringLiteral("K01"));
    EXPECT_EQ(box("kh")->text(), QStringLiteral("甲商行"));
    // A word in place of a date makes the save fail with a message naming 送货日期, and xdm still
    // holds only the seeded order.
    box("shrq")->setText(QStringLiteral("下周"));
    EXPECT_FALSE(f.saveDocument());
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.messages().last().text.contains(QStringLiteral("送货日期")));
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM xdm")).toInt(), 1);
    box("shrq")->setText(QStringLiteral("2026-12-20"));
    // One line of 3 at 2.5 with no discount gives the saved 订单金额 of 7.5.
    const int r = f.lines()->appendRow();
    f.lines()->setValue(r, QStringLiteral("产品编号"), QStringLiteral("B1"));
    f.lines()->setValue(r, QStringLiteral("数量"), 3);
    f.lines()->setValue(r, QStringLiteral("单价"), 2.5);
    EXPECT_TRUE(f.saveDocument());
    EXPECT_EQ(dialogs.messages().last().text, kSaved);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT 订单金额 FROM xdm WHERE 订单号 = '000003'")).toDouble(),
              7.5);
    // The import needs a customer: the message, nothing changes.
    f.addDocument();
    f.importOrder();
    EXPECT_EQ(dialogs.messages().last().text, kNoCustomer);
    // With the number cleared as well, kNoNumber is shown rather than kNoCustomer, so the number
    // is checked before the customer.
    box("cgno")->clear();
    f.importOrder();
    EXPECT_EQ(dialogs.messages().last().text, kNoNumber);
    // Neither refused import stored a header; xdm holds just 000002 and 000003.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM xdm")).toInt(), 2);
}

// An audited order shows every box read-only and refuses 修改 and 删除; only 管理 takes the audit
// back. The windows are grabbed for a look.
TEST_F(OrderWindowTest, AuditedOrderIsLockedAndGrabbed) {
    logIn(QStringLiteral("一般"));
    XsddForm& f = open();
    // Row 0 of the list is the seeded order 000002.
    f.openListRow(0);
    QApplication::processEvents();
    EXPECT_EQ(box("cgno")->text(), QStringLiteral("000002"));
    const bool keep = QDir().mkpath(kShots);
    if (keep)
        f.grab().save(kShots + QStringLiteral("/xsddForm_edit.png"));
    // The 一般 user may audit. Afterwards the header boxes, the line grid and the import button drdd
    // are all locked.
    f.audit();
    EXPECT_EQ(box("zt")->text(), kAudited);
    for (const char* name : {"cgno", "khno", "kh", "ddrq", "shrq", "bz"})
        EXPECT_TRUE(box(name)->isReadOnly()) << name;
    EXPECT_TRUE(f.lineGrid()->isReadOnly());
    EXPECT_FALSE(f.findChild<QPushButton*>(QStringLiteral("drdd"))->isEnabled());
    f.editDocument();
    EXPECT_EQ(dialogs.messages().last().text, kEditAudited);
    f.deleteDocument();
    EXPECT_EQ(dialogs.messages().last().text, kDeleteAudited);
    // Taking the audit back with right 一般 is refused, and the stored state stays kAudited.
    f.unaudit();
    EXPECT_EQ(dialogs.messages().last().text, kNoRight);
    EXPECT_EQ(StoredOrderState(t.db(), QStringLiteral("000002")), kAudited);
    // Browse mode switches the caption of the ll button to 编辑.
    f.toggleBrowse();
    QApplication::processEvents();
    EXPECT_EQ(f.findChild<QPushButton*>(QStringLiteral("ll"))->text(), QStringLiteral("编辑"));
    if (keep)
        f.grab().save(kShots + QStringLiteral("/xsddForm_browse.png"));
    // Logging in as 管理 replaces the session user, so the same open form can now take the audit
    // back and the stored state becomes empty.
    logIn(QStringLiteral("管理"));
    f.unaudit();
    EXPECT_TRUE(StoredOrderState(t.db(), QStringLiteral("000002")).isEmpty());
}

// A stored order printed to PDF reads back with its customer, lines and amounts.
TEST_F(OrderWindowTest, PrintsAnOrderToPdf) {
    report::PreparedReport pages;
    // Preparation and export each return an empty string on success, or a message otherwise.
    ASSERT_EQ(PrepareOrderPrintout(t.db(), ctx->settings, QStringLiteral("000002"), &pages), QString());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("order.pdf"));
    ASSERT_EQ(report::exportPdf(pages, pdf), QString());
    const QString text = pdfText(pdf);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext gave nothing";
    // 24.00 is A1's amount, and 49.00 is the order total, 24 + 25.
    for (const char* expected : {"客户订单", "甲商行", "020-66668888", "000002", "2026-12-13",
                                 "不锈钢六角螺栓", "平垫圈", "24.00", "49.00", "张三"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    if (QDir().mkpath(kShots))
        QFile::copy(pdf, kShots + QStringLiteral("/order.pdf"));
    // Once bc of the 客户订单 row in bbmc is NULL, preparation returns MissingOrderFormatMessage()
    // instead of an empty string.
    t.db().exec(QStringLiteral("UPDATE bbmc SET bc = NULL WHERE 报表名称 = '客户订单'"));
    EXPECT_EQ(PrepareOrderPrintout(t.db(), ctx->settings, QStringLiteral("000002"), &pages),
              MissingOrderFormatMessage());
}

// The chooser lists the customer's open order, ticks by the title and takes the ticked lines.
TEST_F(OrderWindowTest, ChooserTakesTickedLines) {
    // psid of the single seeded customer.
    const qint64 psid = t.db().scalar(QStringLiteral("SELECT psid FROM cust")).toLongLong();
    WorkingListModel list(t.db());
    list.setCustomer(QStringLiteral("甲商行"), psid);
    TestEntry entry(list);
    XzspForm chooser(t.db(), entry);
    chooser.show();
    QApplication::processEvents();
    // The one open order is 000002, and both of its lines are listed.
    ASSERT_EQ(chooser.orders()->rowCount(), 1);
    EXPECT_EQ(chooser.lines()->rowCount(), 2);
    // Ticking all through the column title flips the 选择 title to 反选.
    chooser.toggleTicks();
    EXPECT_EQ(chooser.linesGrid()->titleOf(QStringLiteral("选择")), QStringLiteral("反选"));
    if (QDir().mkpath(kShots))
        chooser.grab().save(kShots + QStringLiteral("/xzspform.png"));
    // Confirming adds the two ticked lines to the working list.
    chooser.confirm();
    EXPECT_EQ(list.rowCount(), 2);
    // The entry page's menu entry opens it.
    TestFrame frame;
    // installOrderChooser registers the chooser on the entry under 选择订单商品.
    installOrderChooser(frame, *ctx, entry);
    ASSERT_TRUE(entry.menu.value(QStringLiteral("选择订单商品")));
    // A1 comes in at what is left, 12 − 4 = 8, at 2.5 with discount 80: 8 × 2.5 × 0.8 = 16.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT 金额 FROM cust_sp WHERE 商品编号 = 'A1'")).toDouble(),
              16.0);
}
