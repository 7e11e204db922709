#include "printing/records_install.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "data/app_context.h"
#include "app/grid_registry.h"
#include "app/main_window.h"
#include "delivery/entry_page.h"
#include "platform/datagrid.h"
#include "printing/printing_windows.h"
#include "printing/records_page.h"
#include "printing/sprn_form.h"

RecordsPage* recordsPage(MainWindow& main) {
    QWidget* p3 = main.page(QStringLiteral("p3"));
    return p3 ? p3->findChild<RecordsPage*>() : nullptr;
}

void installRecordsPage(MainWindow& main, AppContext& ctx, GridRegistry* grids,
                        std::function<void(const QString& number)> openEditor, std::function<void()> openBatch) {
    QWidget* p3 = main.page(QStringLiteral("p3"));
    if (!p3 || recordsPage(main))
        return;
    auto* layout = p3->layout() ? p3->layout() : new QVBoxLayout(p3);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new RecordsPage(ctx, p3);
    layout->addWidget(page);

    DeliveryEntryPage* entry = main.entryPage();
    page->setEntryPage(entry);
    page->setShowEntryPage([&main, entry] {
        if (entry)
            main.pages()->setCurrentWidget(entry);
    });
    page->setEditorOpener(std::move(openEditor));
    page->setBatchOpener(std::move(openBatch));

    // The format window (made on first use) prints and previews the note this page hands it.
    page->setPrintHandler(
        [&main, &ctx](const QString& number) { formatWindow(main, ctx)->openIn(SprnForm::Mode::Records, number); });

    // A state change, deletion or correction moves debts: the entry page shows its customer's
    // again; a saved note appears in the list.
    if (entry) {
        QObject::connect(page, &RecordsPage::notesChanged, entry, [entry] {
            if (entry->currentPsid() > 0)
                entry->setCurrentCustomer(entry->currentPsid());
        });
        QObject::connect(entry, &DeliveryEntryPage::noteSaved, page, [page] {
            if (page->isVisible())
                page->rerun();
        });
    }

    page->setCustomerColumnsHidden(ctx.settings.isLoaded() && ctx.settings.flag(QStringLiteral("是否显示客户")));
    if (grids) {
        grids->attach(page->notesGrid(), QStringLiteral("shd"));
        grids->attach(page->linesGrid(), QStringLiteral("cp"));
    }
}
