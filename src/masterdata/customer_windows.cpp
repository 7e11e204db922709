/*
 * Hooks the customer window and the customer import into the window host and the customer tree
 * panel. The registered launcher fetches or creates the kept custForm through customerWindow and
 * brings it forward. The tree's import handler runs runCustomerImport, rebuilds the tree, and
 * reopens a visible customer window that has no unsaved changes.
 */
#include "masterdata/customer_windows.h"

#include "data/app_context.h"
#include "data/db.h"
#include "masterdata/cust_form.h"
#include "masterdata/customer_list.h"
#include "masterdata/customer_tree_panel.h"
#include "masterdata/workbook_import_dialog.h"
#include "platform/dialogs.h"
#include "platform/window_host.h"

CustForm* customerWindow(WindowHost& host, AppContext& ctx, CustomerTreePanel* tree) {
    // A window already kept under this name is reused, so the tree connection below is made only
    // when the form is first created.
    auto* form = host.keptWindow<CustForm>(QStringLiteral("custForm"));
    if (!form) {
        form = new CustForm(ctx, host.hostWidget());
        if (tree)
            QObject::connect(form, &CustForm::customersChanged, tree, [tree] { tree->rebuild(); });
    }
    return form;
}

void installCustomerWindows(WindowHost& host, AppContext& ctx, CustomerTreePanel* tree) {
    // The lambda holds host and ctx by reference, so both must outlive every later launch of the
    // window.
    host.registerWindow(QStringLiteral("custForm"), [&host, &ctx, tree] {
        CustForm* form = customerWindow(host, ctx, tree);
        // A hidden or minimised window is shown maximised. One already visible keeps its size and
        // is only raised and activated.
        if (!form->isVisible() || form->isMinimized())
            form->showMaximized();
        form->raise();
        form->activateWindow();
    });
    if (!tree)
        return;
    tree->setImportHandler([&host, &ctx, tree] {
        // A cancelled file dialog or a declined beforeImport returns false here, and nothing is
        // rebuilt.
        if (!runCustomerImport(ctx.db, host.hostWidget()))
            return;
        tree->rebuild();
        // An open customer window shows the new customers too, unless it holds edits of its own.
        auto* form = host.keptWindow<CustForm>(QStringLiteral("custForm"));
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
    // beforeImport runs only after a file was picked, so a caller can still refuse once a path is
    // known. An empty function skips the question.
    if (beforeImport && !beforeImport())
        return false;

    RunWorkbookImport(db, path, CustomerImportSpec(), QStringLiteral("导入客户"),
                      QStringLiteral("导入客户操作成功！"), parent);
    return true;
}
