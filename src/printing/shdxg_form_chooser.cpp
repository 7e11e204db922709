// The record editor's product chooser: the goods chosen there become lines of the note.
#include <QComboBox>
#include <QLineEdit>

#include "data/app_context.h"
#include "data/db.h"
#include "delivery/product_picking.h"
#include "delivery/xzcp_form.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "printing/note_editing.h"
#include "printing/shdxg_form.h"

using namespace editing;

namespace {

const QString kCaption = QStringLiteral("信息");
const QString kCodeField = QStringLiteral("商品编号");

} // namespace

XzcpForm* ShdxgForm::productChooser() {
    if (!m_chooser) {
        m_chooser = new XzcpForm(m_ctx.db, this);
        m_chooser->setServesRecordEditor(true);
    }
    return m_chooser;
}

void ShdxgForm::openProductChooser(int row) {
    if (!linesMayChange(kNotUnprintedLines))
        return;
    setLinesReadOnly(false);
    XzcpForm* chooser = productChooser();
    // The chooser offers the note's customer's remembered prices; ticked products become new
    // lines, a double-clicked one is written into the line the chooser was opened on.
    ProductChoiceSink sink;
    sink.ticked = [this](const QList<Row>& goods) {
        const int first =
            AddGoodsLines(*m_lines, goods, m_shdno->text().trimmed(), m_custname->currentText().trimmed());
        if (first >= 0) {
            m_grid->setCurrentCell(first, QStringLiteral("数量"));
            Dialogs::info(kCaption, QStringLiteral("产品已加入!"), m_chooser);
        }
        return true;
    };
    sink.chosen = [this, row](const Row& goods) {
        if (HasGoods(*m_lines, goods.text(kCodeField)) &&
            !Dialogs::ask(kCaption, kDuplicateGoodsQuestion, m_chooser))
            return false;
        const int line = WriteGoodsIntoLine(*m_lines, row, goods, m_shdno->text().trimmed(),
                                            m_custname->currentText().trimmed());
        m_grid->setCurrentCell(line, QStringLiteral("数量"));
        return true;
    };
    chooser->setServesRecordEditor(true);
    chooser->chooseFor(QStringLiteral("xg"), m_custname->currentText().trimmed(), std::move(sink));
}
