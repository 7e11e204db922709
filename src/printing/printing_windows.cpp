#include "printing/printing_windows.h"

#include "data/app_context.h"
#include "data/db.h"
#include "delivery/delivery_entry.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/grid_registry.h"
#include "platform/window_host.h"
#include "printing/pcl_form.h"
#include "printing/records_install.h"
#include "printing/records_page.h"
#include "printing/shdxg_form.h"
#include "printing/sprn_form.h"

SprnForm* formatWindow(WindowHost& host, AppContext& ctx, DeliveryEntry* entry) {
    auto* form = host.keptWindow<SprnForm>(QStringLiteral("SprnForm"));
    if (!form) {
        form = new SprnForm(ctx, host.hostWidget());
        form->setEntryPage(entry);
        // The settings' preview and the designer show the note current on the records page, which
        // reads its lines again when the window closes.
        if (RecordsPage* page = recordsPage(host)) {
            form->setStoredNoteProvider([page] { return page->currentNumber(); });
            QObject::connect(form, &SprnForm::formClosed, page, [page] { page->reloadLines(); });
        }
    }
    return form;
}

// The record editor and the batch window: made on first use and kept, shown modally.
template <typename Window> Window* keptWindow(WindowHost& host, AppContext& ctx, const QString& name) {
    auto* w = host.keptWindow<Window>(name);
    return w ? w : new Window(ctx, host.hostWidget());
}

void installPrintingWindows(WindowHost& host, AppContext& ctx, DeliveryEntry* entry,
                            ProductChooserMaker makeChooser) {
    installRecordsPage(
        host, ctx, entry, makeChooser,
        [&host, &ctx, makeChooser](const QString& number) {
            auto* editor = host.keptWindow<ShdxgForm>(QStringLiteral("ShdxgForm"));
            if (!editor) {
                editor = new ShdxgForm(ctx, host.hostWidget());
                editor->setProductChooserMaker(makeChooser);
                // Its line grid keeps its layout in section "xg" like the page's own grids.
                if (GridRegistry* grids = host.grids())
                    grids->attach(editor->grid(), QStringLiteral("xg"));
            }
            if (!editor->loadNote(number)) {
                Dialogs::warn(QStringLiteral("信息"), QStringLiteral("找不到这张送货单，可能已被删除。"),
                              host.hostWidget());
                return;
            }
            Dialogs::showModal(editor);
        },
        [&host, &ctx] {
            PclForm* batch = keptWindow<PclForm>(host, ctx, QStringLiteral("pclForm"));
            batch->reload();
            Dialogs::showModal(batch);
        });
    host.registerWindow(QStringLiteral("SprnForm"), [&host, &ctx, entry] {
        formatWindow(host, ctx, entry)->openIn(SprnForm::Mode::Settings);
    });
    if (!entry)
        return;
    entry->setPrintHandler([&host, &ctx, entry] {
        // The column layouts of the note grids go into the settings file before printing.
        if (GridRegistry* grids = host.grids()) {
            for (const char* name : {"hgrid", "cpgrid", "shdgrid"})
                if (DataGrid* grid = host.grid(QString::fromUtf8(name)))
                    grids->saveOne(grid);
        }
        formatWindow(host, ctx, entry)->openIn(SprnForm::Mode::EntryPrint);
    });
}
