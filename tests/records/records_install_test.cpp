/*
 * Installs the records page into a main window over a fixture note M1 with one line, then drives
 * the page through its buttons. The page must sit inside page p3. BitBtn7 must open an SprnForm in
 * records mode and leave M1 as 已打印, though the form is rejected. BitBtn13 must hand the current
 * number to the open callback. Saving at close must write both grids' columns into the shd and cp
 * sections of kvjxc.ini.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>

#include "app/grid_registry.h"
#include "app/main_window.h"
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
    // Of the two callbacks only the first may run here: the final check expects exactly M1 in the
    // list, with no "batch" entry.
    installRecordsPage(main, f.ctx, &grids, [&](const QString& n) { opened << n; }, [&] { opened << QStringLiteral("batch"); });
    RecordsPage* page = recordsPage(main);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(main.page(QStringLiteral("p3"))->isAncestorOf(page));

    page->showNewest();
    ASSERT_EQ(page->currentNumber(), QStringLiteral("M1"));
    QString modalName;
    QString storedNote;
    // Every modal dialog the page opens comes to this hook, which answers Rejected at once so the
    // click returns without user input.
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

} // namespace
