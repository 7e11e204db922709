#include "printing/printing_windows.h"

#include "data/app_context.h"
#include "app/grid_registry.h"
#include "app/main_window.h"
#include "data/db.h"
#include "delivery/entry_page.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "printing/pcl_form.h"
#include "printing/records_install.h"
#include "printing/records_page.h"
#include "printing/shdxg_form.h"
#include "printing/sprn_form.h"


SprnForm* formatWindow(MainWindow& main, AppContext& ctx) {
    auto* form = main.findChild<SprnForm*>(QStringLiteral("SprnForm"), Qt::FindDirectChildrenOnly);
    if (!form) {
        form = new SprnForm(ctx, &main);
        form->setEntryPage(main.entryPage());
        // The settings' preview and the designer show the note current on the records page, which
        // reads its lines again when the window closes.
        if (RecordsPage* page = recordsPage(main)) {
            form->setStoredNoteProvider([page] { return page->currentNumber(); });
            QObject::connect(form, &SprnForm::formClosed, page, [page] { page->reloadLines(); });
        }
    }
    return form;
}

// The record editor and the batch window: made on first use and kept, shown modally.
template <typename Window> Window* keptWindow(MainWindow& main, AppContext& ctx, const QString& name) {
    auto* w = main.findChild<Window*>(name, Qt::FindDirectChildrenOnly);
    return w ? w : new Window(ctx, &main);
}

void installPrintingWindows(MainWindow& main, AppContext& ctx, GridRegistry* grids) {
    installRecordsPage(
        main, ctx, grids,
        [&main, &ctx, grids](const QString& number) {
            auto* editor =
                main.findChild<ShdxgForm*>(QStringLiteral("ShdxgForm"), Qt::FindDirectChildrenOnly);
            if (!editor) {
                editor = new ShdxgForm(ctx, &main);
                // Its line grid keeps its layout in section "xg" like the page's own grids.
                if (grids)
                    grids->attach(editor->grid(), QStringLiteral("xg"));
            }
            if (!editor->loadNote(number)) {
                Dialogs::warn(QStringLiteral("信息"), QStringLiteral("找不到这张送货单，可能已被删除。"), &main);
                return;
            }
            Dialogs::showModal(editor);
        },
        [&main, &ctx] {
            PclForm* batch = keptWindow<PclForm>(main, ctx, QStringLiteral("pclForm"));
            batch->reload();
            Dialogs::showModal(batch);
        });
    main.registerWindow(QStringLiteral("SprnForm"), [&main, &ctx] { formatWindow(main, ctx)->openIn(SprnForm::Mode::Settings); });
    DeliveryEntryPage* entry = main.entryPage();
    if (!entry)
        return;
    entry->setPrintHandler([&main, &ctx, grids] {
        // The column layouts of the note grids go into the settings file before printing.
        if (grids) {
            for (const char* name : {"hgrid", "cpgrid", "shdgrid"})
                if (auto* grid = main.findChild<DataGrid*>(QString::fromUtf8(name)))
                    grids->saveOne(grid);
        }
        formatWindow(main, ctx)->openIn(SprnForm::Mode::EntryPrint);
    });
}
