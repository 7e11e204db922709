/*
 * Builds the records page into the frame's page "p3" and connects it to the rest of the program.
 * recordsPage finds the page by searching p3's children, and installRecordsPage uses that lookup
 * as a guard, so a second call adds nothing. The page reaches other windows only through callbacks
 * set here: the two openers, a print handler that goes through formatWindow, and a callback that
 * switches to page "p2". With an entry page present, note changes on the records page make the
 * entry page read its customer again, and notes saved on the entry page rerun the visible list.
 */
#include "printing/records_install.h"

#include <QVBoxLayout>

#include "data/app_context.h"
#include "delivery/delivery_entry.h"
#include "platform/datagrid.h"
#include "platform/grid_registry.h"
#include "platform/window_host.h"
#include "printing/printing_windows.h"
#include "printing/records_page.h"
#include "printing/sprn_form.h"

RecordsPage* recordsPage(WindowHost& host) {
    QWidget* p3 = host.page(QStringLiteral("p3"));
    return p3 ? p3->findChild<RecordsPage*>() : nullptr;
}

void installRecordsPage(WindowHost& host, AppContext& ctx, DeliveryEntry* entry,
                        ProductChooserMaker makeChooser,
                        std::function<void(const QString& number)> openEditor,
                        std::function<void()> openBatch) {
    QWidget* p3 = host.page(QStringLiteral("p3"));
    // Returns when p3 is absent or already holds a RecordsPage, so repeated installation leaves
    // one page and one set of connections.
    if (!p3 || recordsPage(host))
        return;
    // An existing layout of p3 is reused and a vertical one is made only when there is none; zero
    // margins let the page fill p3.
    auto* layout = p3->layout() ? p3->layout() : new QVBoxLayout(p3);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new RecordsPage(ctx, p3);
    layout->addWidget(page);

    page->setEntryPage(entry);
    // The callback captures host by reference, so host must outlive the page; without an entry
    // page it does nothing.
    page->setShowEntryPage([&host, entry] {
        if (entry)
            host.showPage(QStringLiteral("p2"));
    });
    page->setProductChooserMaker(std::move(makeChooser));
    page->setEditorOpener(std::move(openEditor));
    page->setBatchOpener(std::move(openBatch));

    // The format window (made on first use) prints and previews the note this page hands it.
    page->setPrintHandler([&host, &ctx, entry](const QString& number) {
        formatWindow(host, ctx, entry)->openIn(SprnForm::Mode::Records, number);
    });

    // A state change, deletion or correction moves debts: the entry page shows its customer's
    // again; a saved note appears in the list.
    if (entry) {
        // The entry page's customer is set again only when its psid is positive, which makes it
        // show the debts the change moved.
        QObject::connect(page, &RecordsPage::notesChanged, page, [entry] {
            if (entry->currentPsid() > 0)
                entry->setCurrentCustomer(entry->currentPsid());
        });
        // A hidden page is not rerun here.
        entry->onNoteSaved(page, [page](const QString&) {
            if (page->isVisible())
                page->rerun();
        });
    }

    // The customer columns are hidden only when the settings are loaded and the flag is set;
    // unloaded settings leave them shown.
    page->setCustomerColumnsHidden(ctx.settings.isLoaded() &&
                                   ctx.settings.flag(QStringLiteral("是否显示客户")));
    if (GridRegistry* grids = host.grids()) {
        grids->attach(page->notesGrid(), QStringLiteral("shd"));
        grids->attach(page->linesGrid(), QStringLiteral("cp"));
    }
}
