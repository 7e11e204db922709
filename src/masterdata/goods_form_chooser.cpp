#include "masterdata/goods_form.h"

#include <QLabel>

#include "data/app_context.h"
#include "data/db.h"
#include "delivery/entry_page.h"
#include "delivery/working_list_model.h"
#include "masterdata/goods_list_model.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"

// The goods window as a chooser: what a double click writes for the mode set by the opener.

namespace {

const QString kCaption = QStringLiteral("信息");

} // namespace

void GoodsForm::prepareChooser(const QString& mode, const ChooserTarget& target, GoodsChoiceSink sink) {
    m_onlyKeys.clear();
    m_cz->setText(mode);
    m_target = target;
    m_sink = std::move(sink);
    m_written = false;
}

bool GoodsForm::chooseIn(const QString& mode, const ChooserTarget& target, GoodsChoiceSink sink) {
    prepareChooser(mode, target, std::move(sink));
    Dialogs::showModal(this);
    return m_written;
}

bool GoodsForm::chooseRow(int row) {
    const QString mode = this->mode();
    if (mode.isEmpty() || row < 0 || row >= m_list->rowCount())
        return false; // management: a double click writes nothing
    const Row goods(m_list->record(row));
    if (m_sink) {
        if (!m_sink(GoodsChoice{m_kind, mode, goods, ChosenValues(m_kind, mode, goods, m_target)}))
            return false;
    } else if (ChooserTable(m_kind, mode).isEmpty()) {
        return false;
    } else if (mode == ChooserMode::workingList) {
        if (!writeToWorkingList(goods))
            return false;
    } else {
        if (mode == ChooserMode::bom && m_kind == GoodsKind::Materials && m_target.bomId == 0) {
            Dialogs::warn(kCaption, QStringLiteral("请先选择BOM产品！"), this);
            return false;
        }
        try {
            WriteChosenGoods(m_ctx.db, m_kind, mode, goods, m_target);
        } catch (const DbError& e) {
            Dialogs::error(kCaption, e.message(), this);
            return false;
        }
    }
    m_written = true;
    accept();
    return true;
}

bool GoodsForm::writeToWorkingList(const Row& goods) {
    ChooserTarget target = m_target;
    if (target.customerName.isEmpty() && m_entry) {
        target.customerName = m_entry->currentCustomerName();
        target.psid = m_entry->currentPsid();
    }
    if (target.customerName.isEmpty()) {
        Dialogs::warn(kCaption, QStringLiteral("请先选择客户！"), this);
        return false;
    }
    const bool sameCustomer = m_entry && m_entry->currentCustomerName() == target.customerName;
    if (sameCustomer && target.psid == 0)
        target.psid = m_entry->currentPsid();
    try {
        if (IsInWorkingList(m_ctx.db, goods.text(QStringLiteral("商品编号")), target.customerName) &&
            !Dialogs::ask(kCaption, kDuplicateGoodsQuestion, this))
            return false;

        WorkingListModel* lines = sameCustomer ? m_entry->workingList() : nullptr;
        if (lines && target.workingRow >= 0 && target.workingRow < lines->rowCount()) {
            // The opener's current line takes the goods item; the working list is written back
            // with its next write-back.
            for (const auto& [field, value] : ChosenValues(m_kind, ChooserMode::workingList, goods, target))
                lines->setData(lines->index(target.workingRow, lines->fieldColumn(field)), value);
            m_entry->refreshTotals();
            return true;
        }
        // A new line: pending line edits go first, so that reading the list again keeps them.
        if (sameCustomer && !m_entry->writeBackWorkingList())
            return false;
        WriteChosenGoods(m_ctx.db, m_kind, ChooserMode::workingList, goods, target);
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
        return false;
    }
    if (sameCustomer && target.psid != 0 && m_entry->setCurrentCustomer(target.psid)) {
        const int last = m_entry->workingList()->rowCount() - 1;
        if (last >= 0)
            m_entry->grid()->setCurrentCell(last, QStringLiteral("商品编号"));
    }
    return true;
}
