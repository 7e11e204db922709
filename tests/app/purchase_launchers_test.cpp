/*
 * Checks that the purchase launchers differ in whether they apply the renamed column title from
 * setlm. Every modal window is recorded by object name and rejected at once, so each launch
 * returns, and the grid's titles are read afterwards from the same purchase window.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/app_info.h"
#include "app/application.h"
#include "app/main_window.h"
#include "data/app_context.h"
#include "data/db.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "purchasing/purchase_windows.h"
#include "support/scripted_dialogs.h"

// The start-page tile 采购单(商品) applies the interface customisation to the purchase lines before
// the window shows; the toolbar button opens the same window as it is. 采购单(材料) opens the
// material receipts.
TEST(PurchaseLaunchers, TileCustomisesTheLinesAndTheToolbarButtonDoesNot) {
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    QStringList shown;
    // Rejecting each modal closes the window straight away; the list keeps the order in which the
    // windows opened.
    dialogs.onModal([&](QDialog* d) {
        shown << d->objectName();
        return int(QDialog::Rejected);
    });
    Application app;
    ASSERT_TRUE(app.start({QStringLiteral("trfp"), QStringLiteral("--data-dir"), dir.path()}, QString()));
    ASSERT_TRUE(app.loginAs(QStringLiteral("Admin"), QString(), AppInfo::modeJxc()));
    // Renames the 商品编号 column title to 物品代码 in the interface customisation.
    app.context()->db.exec(QStringLiteral("UPDATE setlm SET 商品编号s = '物品代码'"));

    // jh opens cpinForm with the grid title left as 商品编号.
    app.mainWindow()->launch(QStringLiteral("jh"));
    ASSERT_EQ(shown, QStringList{QStringLiteral("cpinForm")});
    // The lines grid of the goods purchase window; the later launches are checked against this
    // same grid.
    DataGrid* lines = purchaseWindow(GoodsPurchase())->lineGrid();
    EXPECT_EQ(lines->titleOf(QStringLiteral("商品编号")), QStringLiteral("商品编号"));

    // B5 opens the window a second time and applies the rename, so the title becomes 物品代码.
    app.mainWindow()->launch(QStringLiteral("B5"));
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(lines->titleOf(QStringLiteral("商品编号")), QStringLiteral("物品代码"));

    // ycjh opens the material receipts window cginForm, and no launch shows a message.
    app.mainWindow()->launch(QStringLiteral("ycjh"));
    EXPECT_EQ(shown.last(), QStringLiteral("cginForm"));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.lastText().toStdString();
    Clock::clearFixed();
}
