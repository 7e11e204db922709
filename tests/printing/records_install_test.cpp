#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>

#include "platform/grid_registry.h"
#include "app/main_window.h"
#include "delivery/xzcp_form.h"
#include "delivery/entry_page.h"
#include "platform/datagrid.h"
#include "platform/inifile.h"
#include "printing/records_install.h"
#include "printing/sprn_form.h"
#include "records_fixture.h"

namespace {

TEST(RecordsInstallTest, PageInTheMainWindowPrintsThroughTheFormatWindow) {
    RecordsFixture f;
    f.note(QStringLiteral("M1"), QStringLiteral("甲公司"), QStringLiteral("未打印"), QStringLiteral("2026-03-09"), 20);
    f.line(QStringLiteral("M1"), QStringLiteral("A1"), 2, 20);
    GridRegistry grids(QDir(f.t.folder()).filePath(QStringLiteral("kvjxc.ini")));
    MainWindow main(f.ctx, grids);
    QStringList opened;
    installRecordsPage(main, f.ctx, main.entryPage(), xzcpChooserMaker(f.t.db()), [&](const QString& n) { opened << n; }, [&] { opened << QStringLiteral("batch"); });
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
    page->findChild<QPushButton*>(QStringLiteral("BitBtn7"))->click();
    EXPECT_EQ(modalName, QStringLiteral("SprnForm"));
    EXPECT_EQ(storedNote, QStringLiteral("records"));
    EXPECT_EQ(f.state(QStringLiteral("M1")), QStringLiteral("已打印"));

    page->findChild<QPushButton*>(QStringLiteral("BitBtn13"))->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("M1")});

    // Both grids keep their layouts in the sections of the layout file.
    ASSERT_TRUE(grids.saveAtClose());
    IniFile ini(grids.iniPath());
    ASSERT_TRUE(ini.load());
    EXPECT_FALSE(ini.value(QStringLiteral("shd"), QStringLiteral("shdgrid.送货单号")).isEmpty());
    EXPECT_FALSE(ini.value(QStringLiteral("cp"), QStringLiteral("cpgrid.数量")).isEmpty());
}

// The pick lists of the detailed search are filled when the page is first shown in the running
// program, and follow notes saved since.
TEST(RecordsInstallTest, PickListsAreFilledWhenThePageIsShown) {
    RecordsFixture f;
    f.note(QStringLiteral("M1"), QStringLiteral("甲公司"), QStringLiteral("未打印"), QStringLiteral("2026-03-09"), 20,
           QStringLiteral("张三|现金|李四"));
    GridRegistry grids(QDir(f.t.folder()).filePath(QStringLiteral("kvjxc.ini")));
    MainWindow main(f.ctx, grids);
    installRecordsPage(main, f.ctx, main.entryPage(), xzcpChooserMaker(f.t.db()), [](const QString&) {}, [] {});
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
    const struct {
        const char* combo;
        QStringList expected;
    } lists[] = {
        {"khedit", {QStringLiteral("甲公司")}}, {"szt", {QStringLiteral("未打印")}},
        {"syw", {QStringLiteral("张三")}},     {"skloc", {QStringLiteral("现金")}},
        {"sqh", {QStringLiteral("李四")}},
    };
    for (const auto& l : lists)
        EXPECT_EQ(items(l.combo), l.expected) << l.combo;

    // A note saved since: a list offers its values when it drops down.
    f.note(QStringLiteral("M2"), QStringLiteral("乙商行"), QStringLiteral("已打印"), QStringLiteral("2026-03-10"), 30,
           QStringLiteral("王五|转账|赵六"));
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
