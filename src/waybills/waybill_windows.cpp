/*
 * Builds the two waybill pages inside the frame's named pages kddy and p6, and connects them to
 * each other and to the courier window. The lookup functions find an installed page by searching
 * the children of the named page.
 */
#include "waybills/waybill_windows.h"

#include <QVBoxLayout>

#include "data/app_context.h"
#include "platform/dialogs.h"
#include "platform/window_host.h"
#include "waybills/waybill_page.h"
#include "waybills/waybill_records_page.h"
#include "waybills/zkd_form.h"

namespace {

// Reuses the page's vertical layout, or gives the page a new one without margins so the content
// fills it.
QVBoxLayout* layoutOf(QWidget* page) {
    if (auto* l = qobject_cast<QVBoxLayout*>(page->layout()))
        return l;
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    return l;
}

} // namespace

WaybillPage* waybillPage(WindowHost& host) {
    QWidget* page = host.page(QStringLiteral("kddy"));
    return page ? page->findChild<WaybillPage*>() : nullptr;
}

WaybillRecordsPage* waybillRecordsPage(WindowHost& host) {
    QWidget* page = host.page(QStringLiteral("p6"));
    return page ? page->findChild<WaybillRecordsPage*>() : nullptr;
}

void installWaybillPages(WindowHost& host, AppContext& ctx, DeliveryEntry* entry) {
    QWidget* kddy = host.page(QStringLiteral("kddy"));
    QWidget* p6 = host.page(QStringLiteral("p6"));
    // Returns early when a host page is missing or the waybill page is already installed, so a
    // second call adds nothing twice.
    if (!kddy || !p6 || waybillPage(host))
        return;
    auto* page = new WaybillPage(ctx, entry, kddy);
    layoutOf(kddy)->addWidget(page);
    auto* records = new WaybillRecordsPage(ctx, p6);
    layoutOf(p6)->addWidget(records);
    records->showNewest();

    // Pointers are captured because the lambdas outlive this call.
    WindowHost* frame = &host;
    AppContext* context = &ctx;
    page->setCourierWindowOpener([frame, context, page] {
        auto* form = frame->keptWindow<ZkdForm>(QStringLiteral("zkdForm"));
        // The form is made and connected only when the host keeps none, so reloadCouriers is
        // connected once per form.
        if (!form) {
            form = new ZkdForm(*context, frame->hostWidget());
            form->setWindowFlag(Qt::Window);
            QObject::connect(form, &ZkdForm::couriersChanged, page, &WaybillPage::reloadCouriers);
        }
        Dialogs::showModal(form);
    });
    page->setCustomerPanelToggle([frame](bool on) {
        if (QWidget* panel = frame->hostWidget()->findChild<QWidget*>(QStringLiteral("khpan")))
            panel->setVisible(on);
    });
    QObject::connect(page, &WaybillPage::waybillPrinted, records, &WaybillRecordsPage::addPrinted);
    QObject::connect(records, &WaybillRecordsPage::courierOpened, page,
                     [frame, page](const QString& courier) {
                         // The waybill page is brought to the front before the courier is opened
                         // on it.
                         frame->showPage(QStringLiteral("kddy"));
                         page->openRecordCourier(courier);
                     });
}
