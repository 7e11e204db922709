#include "masterdata/customer_windows.h"

#include <QPushButton>

#include "data/app_context.h"
#include "app/main_window.h"
#include "data/db.h"
#include "masterdata/cust_form.h"
#include "masterdata/customer_list.h"
#include "masterdata/customer_tree_panel.h"
#include "masterdata/workbook_import_dialog.h"
#include "platform/dialogs.h"

CustForm* customerWindow(MainWindow& main, AppContext& ctx) {
    auto* form = main.findChild<CustForm*>(QStringLiteral("custForm"), Qt::FindDirectChildrenOnly);
    if (!form) {
        form = new CustForm(ctx, &main);
        QObject::connect(form, &CustForm::customersChanged, &main, [&main] {
            if (CustomerTreePanel* tree = main.customerTree())
                tree->rebuild();
        });
    }
    return form;
}

void installCustomerWindows(MainWindow& main, AppContext& ctx) {
    main.registerWindow(QStringLiteral("custForm"), [&main, &ctx] {
        CustForm* form = customerWindow(main, ctx);
        if (!form->isVisible() || form->isMinimized())
            form->showMaximized();
        form->raise();
        form->activateWindow();
    });

    CustomerTreePanel* tree = main.customerTree();
    auto* importButton = tree ? tree->findChild<QPushButton*>(QStringLiteral("drbtn")) : nullptr;
    if (!importButton)
        return;
    importButton->setEnabled(true);
    importButton->setToolTip(QStringLiteral("从Excel工作簿导入客户资料"));
    QObject::connect(importButton, &QPushButton::clicked, tree, [&main, &ctx, tree] {
        if (!runCustomerImport(ctx.db, &main))
            return;
        tree->rebuild();
        // An open customer window shows the new customers too, unless it holds edits of its own.
        auto* form = main.findChild<CustForm*>(QStringLiteral("custForm"), Qt::FindDirectChildrenOnly);
        if (form && form->isVisible() && !form->hasUnsavedChanges())
            form->reopen();
    });
}

bool runCustomerImport(Db& db, QWidget* parent, const std::function<bool()>& beforeImport) {
    const QString path = Dialogs::openFile(
        QStringLiteral("导入客户"),
        QStringLiteral("客户资料 (*.xlsx *.xls *.csv);;Excel 工作簿 (*.xlsx *.xls);;CSV 文件 (*.csv)"),
        parent);
    if (path.isEmpty())
        return false;
    if (beforeImport && !beforeImport())
        return false;

    RunWorkbookImport(db, path, CustomerImportSpec(), QStringLiteral("导入客户"),
                      QStringLiteral("导入客户操作成功！"), parent);
    return true;
}
