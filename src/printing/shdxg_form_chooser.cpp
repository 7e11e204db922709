// The record editor's product chooser: the goods chosen there become lines of the note.
#include <QComboBox>
#include <QLineEdit>

#include "data/app_context.h"
#include "data/db.h"
#include "delivery/product_picking.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "printing/note_editing.h"
#include "printing/shdxg_form.h"

using namespace editing;

namespace {

const QString kCodeField = QStringLiteral("商品编号");

} // namespace

ProductChooser* ShdxgForm::productChooser() {
    if (!m_chooser && m_makeChooser) {
        m_chooser = m_makeChooser(this);
        m_chooser->setServesRecordEditor(true);
    }
    return m_chooser;
}

void ShdxgForm::openProductChooser(int row) {
    if (!linesMayChange(kNotUnprintedLines))
        return;
    ProductChooser* chooser = productChooser();
    if (!chooser)
        return;
    setLinesReadOnly(false);
    // The chooser offers the note's customer's remembered prices; ticked products become new
    // lines, a double-clicked one is written into the line the chooser was opened on.
    GoodsChoiceFunction sink([this, row](const GoodsChoice& choice, ChooserMessages& messages) {
        if (choice.ticked) {
            const int first = AddGoodsLines(*m_lines, choice.rows, m_shdno->text().trimmed(),
                                            m_custname->currentText().trimmed());
            if (first >= 0) {
                m_grid->setCurrentCell(first, QStringLiteral("数量"));
                messages.info(QStringLiteral("产品已加入!"));
            }
            return true;
        }
        const Row goods = choice.goods();
        if (HasGoods(*m_lines, goods.text(kCodeField)) && !messages.ask(kDuplicateGoodsQuestion))
            return false;
        const int line = WriteGoodsIntoLine(*m_lines, row, goods, m_shdno->text().trimmed(),
                                            m_custname->currentText().trimmed());
        m_grid->setCurrentCell(line, QStringLiteral("数量"));
        return true;
    });
    chooser->setServesRecordEditor(true);
    chooser->chooseFor(QStringLiteral("xg"), m_custname->currentText().trimmed(), sink);
}
