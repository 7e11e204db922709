/*
 * Checks that two main-window launchers reuse a single window each. The scripted responder records
 * the object name of every dialog run modally and rejects it, so "B4" can be launched twice
 * without input while the test counts the SkForm children left behind. "Label33" is launched twice
 * as well; exactly one visible KhzkForm with its title must result, and no message may have been
 * shown. The clock is fixed before start and cleared at the end.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QTemporaryDir>

#include "app/app_info.h"
#include "app/application.h"
#include "app/main_window.h"
#include "data/app_context.h"
#include "documents/khzk_form.h"
#include "documents/sk_form.h"
#include "platform/clock.h"
#include "support/scripted_dialogs.h"

// 收款 opens the receipts window modally and 客户账款统计 the accounts window beside the frame;
// each is made once and kept.
TEST(ReceiptWindows, TheLaunchersOpenTheKeptWindows) {
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    Application app;
    ASSERT_TRUE(app.start({QStringLiteral("trfp"), QStringLiteral("--data-dir"), dir.path()}, QString()));
    ASSERT_TRUE(app.loginAs(QStringLiteral("Admin"), QString(), AppInfo::modePro()));
    MainWindow* main = app.mainWindow();

    QStringList modal;
    // Each modal run is recorded by object name and rejected at once, so launch returns without a
    // user.
    dialogs.onModal([&](QDialog* d) {
        modal << d->objectName();
        return int(QDialog::Rejected);
    });
    main->launch(QStringLiteral("B4"));
    main->launch(QStringLiteral("B4"));
    EXPECT_EQ(modal, (QStringList{QStringLiteral("SkForm"), QStringLiteral("SkForm")}));
    // Two modal runs but one child proves the second launch showed the kept form again instead of
    // building another.
    EXPECT_EQ(main->findChildren<SkForm*>(QStringLiteral("SkForm")).size(), 1);

    main->launch(QStringLiteral("Label33"));
    main->launch(QStringLiteral("Label33"));
    const QList<KhzkForm*> accounts = main->findChildren<KhzkForm*>(QStringLiteral("khzkForm"));
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_TRUE(accounts[0]->isVisible());
    EXPECT_EQ(accounts[0]->windowTitle(), QStringLiteral("客户账款统计"));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.lastText().toStdString();
    Clock::clearFixed();
}
