/*
 * Checks how the records page and the printing windows are installed into a host window. TestFrame
 * and TestEntry implement the frame and entry interfaces with just enough behaviour to record what
 * the installer registers and what the page asks of them: launchers by name, pages shown,
 * write-backs and the print handler. The other two tests install into the real MainWindow. They
 * check that printing goes through the format window, that both grid layouts are saved to the
 * layout file, and that the search pick lists fill on first show and refresh when dropped down.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>

#include "app/main_window.h"
#include "delivery/entry_page.h"
#include "delivery/xzcp_form.h"
#include "platform/datagrid.h"
#include "platform/grid_registry.h"
#include "platform/inifile.h"
#include "platform/window_host.h"
#include "printing/printing_windows.h"
#include "printing/records_install.h"
#include "printing/records_page.h"
#include "printing/sprn_form.h"
#include "records_fixture.h"

namespace {

// A frame of the test's own: two pages, launchers kept by name, no grid layouts.
class TestFrame : public QWidget, public WindowHost {
public:
    TestFrame() {
        // The children named p2 and p3 are what page() finds; the installer places the records
        // page under p3, and a copy asks for p2.
        for (const char* name : {"p2", "p3"}) {
            auto* p = new QWidget(this);
            p->setObjectName(QString::fromLatin1(name));
        }
    }
    QWidget* hostWidget() override { return this; }
    // Launchers are kept instead of run, so a test can check which window names were registered.
    void registerWindow(const QString& windowName, std::function<void()> open) override {
        launchers.insert(windowName, std::move(open));
    }
    QWidget* page(const QString& name) const override {
        return findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
    }
    // Only records the requested page name; nothing is actually switched.
    void showPage(const QString& name) override { shown << name; }
    DataGrid* grid(const QString&) const override { return nullptr; }
    GridRegistry* grids() const override { return nullptr; }

    QHash<QString, std::function<void()>> launchers;
    QStringList shown;
};

// An entry page of the test's own, with its customer and what the records page asked of it.
class TestEntry : public DeliveryEntry {
public:
    // Any id is accepted; the copy in the first test lands on the customer given by psid and name.
    bool setCurrentCustomer(qint64 id) override {
        psid = id;
        return true;
    }
    qint64 currentPsid() const override { return psid; }
    QString currentCustomerName() const override { return name; }
    WorkingListModel* workingList() const override { return nullptr; }
    int currentLine() const override { return -1; }
    void setCurrentLine(int, const QString&) override {}
    // Counted so the test can check that a copy writes the entry's working list back exactly once.
    bool writeBackWorkingList() override {
        ++writeBacks;
        return true;
    }
    void refreshTotals() override {}
    double gridTotal() override { return 0; }
    NoteInput gatherNoteInput(bool) override { return {}; }
    bool applySaveResult(const SaveResult&, bool) override { return true; }
    // Kept so the test can press the entry's print action by calling the handler directly.
    void setPrintHandler(std::function<void()> handler) override { print = std::move(handler); }
    void onNoteSaved(QObject*, std::function<void(const QString&)>) override {}

    qint64 psid = 0;
    QString name;
    int writeBacks = 0;
    std::function<void()> print;
};

// The printing windows need a frame and an entry page only as the interfaces they are.
TEST(RecordsInstallTest, AnyFrameAndEntryWillDo) {
    RecordsFixture f;
    f.note(QStringLiteral("M1"), QStringLiteral("甲公司"), QStringLiteral("已打印"),
           QStringLiteral("2026-03-09"), 20);
    f.line(QStringLiteral("M1"), QStringLiteral("A1"), 2, 20);
    TestFrame frame;
    TestEntry entry;
    entry.name = QStringLiteral("乙商行");
    // The entry stands on 乙商行, not on the note's 甲公司, so the copy shows that it goes to the
    // entry's customer.
    entry.psid =
        f.t.db().scalar(QStringLiteral("SELECT psid FROM cust WHERE 客户名称 = '乙商行'")).toLongLong();
    installPrintingWindows(frame, f.ctx, &entry);

    RecordsPage* page = recordsPage(frame);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(frame.page(QStringLiteral("p3"))->isAncestorOf(page));
    EXPECT_TRUE(frame.launchers.contains(QStringLiteral("SprnForm")));

    // A copy goes to the entry's customer and brings its page to the front.
    page->showNewest();
    // Answers yes to the question that copyCurrent asks before copying.
    f.dialogs.answerNext(true);
    page->copyCurrent();
    EXPECT_EQ(f.dialogs.lastText(), QStringLiteral("送货单记录已复制"));
    EXPECT_EQ(entry.writeBacks, 1);
    EXPECT_EQ(frame.shown, QStringList{QStringLiteral("p2")});
    // M1 has one line, so exactly one row appears in cust_sp for 乙商行.
    EXPECT_EQ(
        f.t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM cust_sp WHERE 客户名称 = '乙商行'")).toInt(), 1);

    // "打印&P" of the entry opens the format window, kept by the frame.
    ASSERT_TRUE(entry.print);
    QDialog* opened = nullptr;
    // Intercepts the modal format window and rejects it at once, so the test never blocks on a
    // real dialog.
    f.dialogs.onModal([&](QDialog* d) {
        opened = d;
        return int(QDialog::Rejected);
    });
    entry.print();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->objectName(), QStringLiteral("SprnForm"));
    EXPECT_EQ(opened->parentWidget(), &frame);
    // keptWindow returns that same dialog, so the frame holds on to the window it opened under its
    // name.
    EXPECT_EQ(frame.keptWindow<SprnForm>(QStringLiteral("SprnForm")), opened);
}

TEST(RecordsInstallTest, PageInTheMainWindowPrintsThroughTheFormatWindow) {
    RecordsFixture f;
    f.note(QStringLiteral("M1"), QStringLiteral("甲公司"), QStringLiteral("未打印"),
           QStringLiteral("2026-03-09"), 20);
    f.line(QStringLiteral("M1"), QStringLiteral("A1"), 2, 20);
    // The layout file lives in the temporary folder, so saveAtClose writes there and not beside
    // the program.
    GridRegistry grids(QDir(f.t.folder()).filePath(QStringLiteral("kvjxc.ini")));
    MainWindow main(f.ctx, grids);
    QStringList opened;
    // The last two arguments are the editor opener and the batch opener; here both only record
    // into opened.
    installRecordsPage(
        main, f.ctx, main.entryPage(), xzcpChooserMaker(f.t.db()), [&](const QString& n) { opened << n; },
        [&] { opened << QStringLiteral("batch"); });
    RecordsPage* page = recordsPage(main);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(main.page(QStringLiteral("p3"))->isAncestorOf(page));

    page->showNewest();
    ASSERT_EQ(page->currentNumber(), QStringLiteral("M1"));
    QString modalName;
    QString storedNote;
    f.dialogs.onModal([&](QDialog* d) {
        modalName = d->objectName();
        if (auto* form = qobject_cast<SprnForm*>(d))
            storedNote = form->mode() == SprnForm::Mode::Records ? QStringLiteral("records") : QString();
        return int(QDialog::Rejected);
    });
    // BitBtn7 is the print button: it opens SprnForm in Records mode and moves M1 from 未打印 to 已打印.
    page->findChild<QPushButton*>(QStringLiteral("BitBtn7"))->click();
    EXPECT_EQ(modalName, QStringLiteral("SprnForm"));
    EXPECT_EQ(storedNote, QStringLiteral("records"));
    EXPECT_EQ(f.state(QStringLiteral("M1")), QStringLiteral("已打印"));

    // BitBtn13 hands the current note number to the editor opener.
    page->findChild<QPushButton*>(QStringLiteral("BitBtn13"))->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("M1")});

    // Both grids keep their layouts in the sections of the layout file.
    ASSERT_TRUE(grids.saveAtClose());
    IniFile ini(grids.iniPath());
    ASSERT_TRUE(ini.load());
    // Each grid saves under its table's section, with keys made of the grid name and the column.
    EXPECT_FALSE(ini.value(QStringLiteral("shd"), QStringLiteral("shdgrid.送货单号")).isEmpty());
    EXPECT_FALSE(ini.value(QStringLiteral("cp"), QStringLiteral("cpgrid.数量")).isEmpty());
}

// The pick lists of the detailed search are filled when the page is first shown in the running
// program, and follow notes saved since.
TEST(RecordsInstallTest, PickListsAreFilledWhenThePageIsShown) {
    RecordsFixture f;
    f.note(QStringLiteral("M1"), QStringLiteral("甲公司"), QStringLiteral("未打印"),
           QStringLiteral("2026-03-09"), 20, QStringLiteral("张三|现金|李四"));
    GridRegistry grids(QDir(f.t.folder()).filePath(QStringLiteral("kvjxc.ini")));
    MainWindow main(f.ctx, grids);
    installRecordsPage(
        main, f.ctx, main.entryPage(), xzcpChooserMaker(f.t.db()), [](const QString&) {}, [] {});
    // Showing the main window with p3 current is what makes the page visible and fills the pick
    // lists.
    main.afterLogin();
    main.show();
    main.pages()->setCurrentWidget(main.page(QStringLiteral("p3")));
    RecordsPage* page = recordsPage(main);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());
    auto items = [&](const char* name) {
        QStringList out;
        auto* c = page->findChild<QComboBox*>(QString::fromLatin1(name));
        for (int i = 0; c && i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    };
    // Each combo holds the single value that M1 offers: customer, state, salesman, payment way and
    // signer.
    const struct {
        const char* combo;
        QStringList expected;
    } lists[] = {
        {"khedit", {QStringLiteral("甲公司")}}, {"szt", {QStringLiteral("未打印")}},
        {"syw", {QStringLiteral("张三")}},      {"skloc", {QStringLiteral("现金")}},
        {"sqh", {QStringLiteral("李四")}},
    };
    for (const auto& l : lists)
        EXPECT_EQ(items(l.combo), l.expected) << l.combo;

    // A note saved since: a list offers its values when it drops down.
    f.note(QStringLiteral("M2"), QStringLiteral("乙商行"), QStringLiteral("已打印"),
           QStringLiteral("2026-03-10"), 30, QStringLiteral("王五|转账|赵六"));
    // Only these two lists are dropped down, which is when a list reloads; sqh is left alone to
    // show it keeps its old values.
    for (const char* name : {"khedit", "syw"}) {
        auto* c = page->findChild<QComboBox*>(QString::fromLatin1(name));
        c->showPopup();
        c->hidePopup();
    }
    EXPECT_EQ(items("khedit"), (QStringList{QStringLiteral("乙商行"), QStringLiteral("甲公司")}));
    EXPECT_EQ(items("syw"), (QStringList{QStringLiteral("张三"), QStringLiteral("王五")}));
    EXPECT_EQ(items("sqh"), QStringList{QStringLiteral("李四")}); // not dropped down yet
}

} // namespace
