// Correcting the lines of an unprinted note on the records page: the menu of the line grid and
// leaving the grid with unsaved edits. Kept apart from the page's layout and lists.
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include "data/app_context.h"
#include "data/db.h"
#include "delivery/product_picking.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "printing/note_editing.h"
#include "printing/note_states.h"
#include "printing/records_lines.h"
#include "printing/records_page.h"

namespace {

const QString kInfo = QStringLiteral("信息");

bool isInside(const QWidget* w, const QWidget* container) {
    return w && container && (w == container || container->isAncestorOf(w));
}

} // namespace

bool RecordsPage::currentIsUnprinted(const QString& refusal) {
    if (m_linesOf.isEmpty())
        return false;
    QString state;
    try {
        state = notes::StateOf(m_ctx.db, m_linesOf);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return false;
    }
    if (state != notes::kUnprinted) {
        m_cpgrid->setReadOnly(true);
        Dialogs::warn(kInfo, refusal, this);
        return false;
    }
    return true;
}

void RecordsPage::beginLineEdit() {
    if (currentIsUnprinted(QStringLiteral("送货单不是未打印状态，不能再修改!")))
        m_cpgrid->setReadOnly(false);
}

void RecordsPage::addLine() {
    if (!currentIsUnprinted(QStringLiteral("送货单不是未打印状态，不能再修改!")))
        return;
    m_cpgrid->setReadOnly(false);
    if (!m_chooser && m_makeChooser)
        m_chooser = m_makeChooser(this);
    if (!m_chooser)
        return;
    // The chooser offers the note's customer's remembered prices; its choice becomes lines of
    // the note, the working list stays as it is.
    GoodsChoiceFunction sink([this](const GoodsChoice& choice, ChooserMessages& messages) {
        if (choice.ticked) {
            const int first = m_lines->addGoods(choice.rows);
            if (first >= 0)
                messages.info(QStringLiteral("产品已加入!"));
            showChosenLine(first);
            return true;
        }
        const Row goods = choice.goods();
        if (m_lines->hasGoods(goods.text(QStringLiteral("商品编号"))) &&
            !messages.ask(kDuplicateGoodsQuestion))
            return false;
        showChosenLine(m_lines->addGoods({goods}));
        return true;
    });
    m_choosing = true;
    m_chooser->chooseFor(QStringLiteral("jl"), m_lines->customer(), sink);
    m_choosing = false;
}

void RecordsPage::showChosenLine(int row) {
    if (row < 0)
        return;
    m_cpgrid->setReadOnly(false);
    m_cpgrid->setCurrentCell(row, QStringLiteral("数量"));
    m_cpgrid->setFocus();
}

void RecordsPage::deleteLine() {
    if (!currentIsUnprinted(QStringLiteral("送货单不是未打印状态，不能删除商品!")))
        return;
    const int row = m_cpgrid->currentSourceRow();
    if (row < 0)
        return;
    if (!Dialogs::ask(kInfo, QStringLiteral("您真的要删除这个商品吗?"), this))
        return;
    m_lines->removeRows(row, 1);
    saveLines();
}

bool RecordsPage::saveLines() {
    if (m_linesOf.isEmpty())
        return false;
    if (!currentIsUnprinted(QStringLiteral("送货单不是未打印状态，不能再修改!")))
        return false;
    // A text too long for its column is refused with its own message; the edits stay.
    const QString refusal = editing::LineTextRefusal(m_lines->changes());
    if (!refusal.isEmpty()) {
        Dialogs::warn(kInfo, refusal, this);
        return false;
    }
    const QString failure = records::SaveCorrectedLines(m_ctx.db, *m_lines, m_linesOf);
    if (!failure.isEmpty()) {
        Dialogs::error(kInfo, QStringLiteral("数据保存不成功！"), this);
        return false;
    }
    // The total, the capitals and the debt moved with the lines.
    const QString number = m_linesOf;
    rerun();
    selectNumber(number);
    Q_EMIT notesChanged();
    return true;
}

void RecordsPage::leaveLines() {
    if (m_leaving || !m_lines->isDirty())
        return;
    m_leaving = true;
    if (Dialogs::ask(kInfo, QStringLiteral("您修改了这笔记录,要保存吗?"), this)) {
        const QString failure = records::SaveCorrectedLines(m_ctx.db, *m_lines, m_linesOf);
        if (!failure.isEmpty())
            Dialogs::error(kInfo, QStringLiteral("数据保存不成功！"), this);
        else
            Q_EMIT notesChanged();
    } else {
        m_lines->revertAll();
    }
    m_cpgrid->setReadOnly(true);
    m_leaving = false;
}

void RecordsPage::onFocusChanged(QWidget* old, QWidget* now) {
    if (!now || m_choosing || qobject_cast<QMenu*>(now) || qobject_cast<QMenu*>(now->window()))
        return;
    // Entering the records grid ends a correction of the lines.
    if (isInside(now, m_shdgrid))
        m_cpgrid->setReadOnly(true);
    if (isInside(old, m_cpgrid) && !isInside(now, m_cpgrid) && m_lines->isDirty())
        QTimer::singleShot(0, this, [this] { leaveLines(); });
}
