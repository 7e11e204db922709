#include "printing/printing_windows.h"

#include "app/app_context.h"
#include "app/grid_registry.h"
#include "app/main_window.h"
#include "data/db.h"
#include "delivery/entry_page.h"
#include "platform/datagrid.h"
#include "printing/sprn_form.h"

namespace {

// Until the records page exists, the stored note of the records and settings modes is the
// newest one.
QString newestNote(Db& db) {
    try {
        return db.scalar(QStringLiteral("SELECT 送货单号 FROM shd ORDER BY psid DESC") + db.dialect().limit(1)).toString();
    } catch (const DbError&) {
        return {};
    }
}

} // namespace

SprnForm* formatWindow(MainWindow& main, AppContext& ctx) {
    auto* form = main.findChild<SprnForm*>(QStringLiteral("SprnForm"), Qt::FindDirectChildrenOnly);
    if (!form) {
        form = new SprnForm(ctx, &main);
        form->setEntryPage(main.entryPage());
        form->setStoredNoteProvider([&ctx] { return newestNote(ctx.db); });
    }
    return form;
}

void installPrintingWindows(MainWindow& main, AppContext& ctx, GridRegistry* grids) {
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
