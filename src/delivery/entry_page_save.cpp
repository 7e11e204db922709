// Saving a note from the entry page: gathers what the page shows, runs the save, and shows the
// outcome. Kept apart from the page's layout code.
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

#include "data/app_context.h"
#include "data/db.h"
#include "delivery/entry_page.h"
#include "delivery/numbering.h"
#include "delivery/save_note.h"
#include "delivery/working_list_model.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/form_widgets.h"

// Fills a NoteInput from what the page shows. The header map holds one entry per bound box, keyed
// by that box's cust column. The printing flag is read back from the hidden prn label right after
// it is set.
NoteInput DeliveryEntryPage::gatherNoteInput(bool printing) {
    // The marker tells the save whether it runs for a print ("t") or for a save ("f").
    auto* prn = findChild<QLabel*>(QStringLiteral("prn"));
    // The label is made on the first call only; later calls find it again by its object name.
    if (!prn) {
        prn = new QLabel(this);
        prn->setObjectName(QStringLiteral("prn"));
        prn->hide();
    }
    prn->setText(printing ? QStringLiteral("t") : QStringLiteral("f"));

    NoteInput in;
    in.shownNumber = m_shdno->text();
    in.customerName = currentCustomerName();
    for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it)
        in.header.insert(it.value(), FormWidgets::textOf(it.key()));
    in.date = m_kp->date();
    in.dateText = m_kpdate->text();
    in.previousDebt = m_sqje->text();
    in.delivered = m_bcje->text();
    in.received = m_bcsk->text();
    in.debtAfter = m_ljqk->text();
    in.capitals = m_jedx->text();
    in.userName = m_ctx.session.userName;
    // This reads the label that was just set, so it always matches the printing argument.
    in.printing = prn->text() == QLatin1String("t");
    return in;
}

bool DeliveryEntryPage::applySaveResult(const SaveResult& r, bool announce) {
    // The number box takes the next number when the result brings one. On success it takes it even
    // when empty, which blanks the box; a refused save with no next number keeps what the user
    // typed.
    if (!r.next.number.isEmpty() || r.ok())
        m_shdno->setText(r.next.number);
    if (r.next.otherBox)
        setOtherBox(*r.next.otherBox);
    // Saved carries on. Failed shows an error. Any other outcome is a refusal shown as a warning,
    // and the two number refusals move the cursor to the number box for correction.
    switch (r.outcome) {
    case SaveResult::Outcome::Saved:
        break;
    case SaveResult::Outcome::Failed:
        Dialogs::error(QStringLiteral("信息"), r.message, this);
        return false;
    default:
        Dialogs::warn(QStringLiteral("信息"), r.message, this);
        if (r.outcome == SaveResult::Outcome::EmptyNumber || r.outcome == SaveResult::Outcome::NumberTaken)
            m_shdno->setFocus();
        return false;
    }
    // The customer's new debt, an empty receipt box, the blanked list and today's date for the
    // next note.
    m_bcsk->clear();
    setDeliveryDate(Clock::today());
    m_list->setCustomer(currentCustomerName(), m_psid);
    showCustomer();
    // The stored number is emitted, not r.next.number, which is the next note's number already
    // shown in the box.
    Q_EMIT noteSaved(r.storedNumber);
    if (announce)
        Dialogs::warn(QStringLiteral("信息"), r.message, this);
    focusQuickEntry();
    return true;
}

bool DeliveryEntryPage::saveNote() {
    // Nothing happens without a current customer. Pending line edits are written back first so the
    // save reads the current lines.
    if (m_psid == 0)
        return false;
    if (!writeBackWorkingList())
        return false;
    const SaveResult r = SaveNote(m_ctx.db, gatherNoteInput(false), SaveSettings::fromRecord(m_ctx.settings));
    return applySaveResult(r, true);
}

double DeliveryEntryPage::gridTotal() {
    return m_grid->footerValue(QStringLiteral("金额"));
}

bool DeliveryEntryPage::printNote() {
    if (m_psid == 0)
        return false;
    const SaveSettings settings = SaveSettings::fromRecord(m_ctx.settings);
    try {
        // Printing saves nothing here: it only checks. A taken number is swapped for the fresh
        // one, so pressing print again can pass.
        const NumberCheck check = CheckNumberFree(m_ctx.db, m_shdno->text(), settings.numbering);
        if (!check.isFree()) {
            if (check.outcome == NumberCheck::Outcome::Taken) {
                m_shdno->setText(check.fresh.number);
                if (check.fresh.otherBox)
                    setOtherBox(*check.fresh.otherBox);
            }
            Dialogs::warn(QStringLiteral("信息"), check.message, this);
            m_shdno->setFocus();
            return false;
        }
        if (!writeBackWorkingList())
            return false;
        // This counts only after the write-back, so it sees the lines as edited.
        const int lines = LinesToSave(m_ctx.db, currentCustomerName(), settings.onlyWithQuantity);
        if (lines == 0) {
            Dialogs::warn(QStringLiteral("信息"), QStringLiteral("送货产品不能为空!"), this);
            return false;
        }
    } catch (const DbError& e) {
        Dialogs::error(QStringLiteral("信息"), e.message(), this);
        return false;
    }
    // With no handler installed, all checks still run and the result is true.
    if (m_printHandler)
        m_printHandler();
    return true;
}
