// The record editor's product chooser: the goods chosen there become lines of the note.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>

#include "data/app_context.h"
#include "data/db.h"
#include "delivery/working_list_model.h"
#include "delivery/xzcp_form.h"
#include "masterdata/customer_lookup.h"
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
        m_priceList = new WorkingListModel(m_ctx.db, this);
        m_chooser->setTarget(m_priceList, nullptr);
        m_chooser->setServesRecordEditor(true);
        // Serving the editor, the chooser's own buttons leave the delivery working list alone;
        // its choice becomes lines of this note here.
        if (auto* ok = m_chooser->findChild<QPushButton*>(QStringLiteral("qdbtn")))
            connect(ok, &QPushButton::clicked, this, &ShdxgForm::chooserConfirmed);
        connect(m_chooser->grid(), &DataGrid::doubleClicked, this,
                [this](int row, const QString&) { chooserDoubleClicked(row); });
    }
    return m_chooser;
}

void ShdxgForm::openProductChooser(int row) {
    if (!linesMayChange(kNotUnprintedLines))
        return;
    setLinesReadOnly(false);
    XzcpForm* chooser = productChooser();
    const QString customer = m_custname->currentText().trimmed();
    try {
        // The chooser offers the note's customer's remembered prices.
        m_priceList->setCustomer(customer, psidOfCustomer(m_ctx.db, customer));
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
        return;
    }
    m_chooserLine = row;
    chooser->setServesRecordEditor(true);
    chooser->openModal(QStringLiteral("xg"));
}

void ShdxgForm::chooserConfirmed() {
    QList<Row> goods;
    try {
        goods = TakeTickedGoods(m_ctx.db);
    } catch (const DbError& e) {
        Dialogs::error(kCaption, kSaveFailed + QLatin1Char('\n') + e.message(), m_chooser);
        return;
    }
    const int first =
        AddGoodsLines(*m_lines, goods, m_shdno->text().trimmed(), m_custname->currentText().trimmed());
    if (first >= 0) {
        m_grid->setCurrentCell(first, QStringLiteral("数量"));
        Dialogs::info(kCaption, QStringLiteral("产品已加入!"), m_chooser);
    }
    m_chooser->accept();
}

void ShdxgForm::chooserDoubleClicked(int chooserRow) {
    auto* model = qobject_cast<QSqlQueryModel*>(m_chooser->grid()->sourceModel());
    if (!model || chooserRow < 0 || chooserRow >= model->rowCount())
        return;
    const Row goods(model->record(chooserRow));
    if (HasGoods(*m_lines, goods.text(kCodeField)) &&
        !Dialogs::ask(kCaption, QStringLiteral("送货清单已存在此商品,是否确定输入重复商品?"), m_chooser))
        return;
    const int line = WriteGoodsIntoLine(*m_lines, m_chooserLine, goods, m_shdno->text().trimmed(),
                                        m_custname->currentText().trimmed());
    m_grid->setCurrentCell(line, QStringLiteral("数量"));
    m_chooser->accept();
}
