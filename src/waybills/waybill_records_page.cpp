/*
 * Builds the records page: a search row with an edit, three pay boxes and a delete button, above a
 * read-only grid fed by a RecordListModel. Each keystroke in the edit and each box click builds a
 * SearchQuery and passes it through showQuery, which clears the grid's sort mark before the model
 * reads the new list. A title click is sorted by the model, not by the grid, and a double click
 * emits the row's courier. Deletion removes the kdjl row first, and the grid row only after that
 * succeeded.
 */
#include "waybills/waybill_records_page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/app_context.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"

namespace {

const QString kCaption = QStringLiteral("信息");

// Picks a column width from its title, and the order of the tests matters. 快递公司 also ends with 公司,
// so it would get 170 if it were not checked first. 寄方付 ends with 付 and gets 64, the width the
// constructor uses to centre a column.
int widthOf(const QString& column) {
    if (column == QStringLiteral("打印日期"))
        return 86;
    if (column == QStringLiteral("快递公司"))
        return 76;
    if (column.endsWith(QStringLiteral("地址")) || column.endsWith(QStringLiteral("公司")) ||
        column == QStringLiteral("备注"))
        return 170;
    if (column.endsWith(QStringLiteral("电话")))
        return 196;
    if (column == QStringLiteral("短信") || column.endsWith(QStringLiteral("付")))
        return 64;
    return 76;
}

} // namespace

WaybillRecordsPage::WaybillRecordsPage(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("p6Content"));
    auto* top = new QWidget(this);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(6, 4, 6, 4);
    auto* label = new QLabel(QStringLiteral("智能查询:"), top);
    m_cedit = new QLineEdit(top);
    m_cedit->setObjectName(QStringLiteral("cedit"));
    m_cedit->setMinimumWidth(220);
    m_cedit->setToolTip(QStringLiteral("寄件、收件的编码、公司、联系人、地址、区号、电话和备注"));
    label->setBuddy(m_cedit);
    m_cjf = new QCheckBox(QStringLiteral("寄方付"), top);
    m_cjf->setObjectName(QStringLiteral("cjf"));
    m_csf = new QCheckBox(QStringLiteral("收方付"), top);
    m_csf->setObjectName(QStringLiteral("csf"));
    m_cdsf = new QCheckBox(QStringLiteral("第三方付"), top);
    m_cdsf->setObjectName(QStringLiteral("cdsf"));
    auto* remove = new QPushButton(QStringLiteral("删除"), top);
    remove->setObjectName(QStringLiteral("BitBtn2"));
    row->addWidget(label);
    row->addWidget(m_cedit);
    row->addSpacing(12);
    row->addWidget(m_cjf);
    row->addWidget(m_csf);
    row->addWidget(m_cdsf);
    row->addSpacing(12);
    row->addWidget(remove);
    row->addStretch(1);

    m_model = new waybill::RecordListModel(ctx.db, this);
    m_grid = new DataGrid(QStringLiteral("kdgrid"), this);
    QList<DataGridColumn> columns;
    for (const QString& c : waybill::RecordColumns()) {
        DataGridColumn col;
        col.field = c;
        col.width = widthOf(c);
        col.readOnly = true;
        if (col.width == 64)
            col.alignment = Qt::AlignCenter; // the ticks of the yes/no columns
        columns << col;
    }
    m_grid->setColumns(columns);
    m_grid->setSourceModel(m_model);
    m_grid->setReadOnly(true);
    m_grid->setRowSelect(true);
    // The grid only reports title clicks and the model does the sorting, so rows not yet read are
    // read and sorted as well.
    m_grid->setSortHandledExternally(true);
    // Every second row money green.
    m_grid->setRowColorFunction([](int row) { return row % 2 ? QColor(0xC0, 0xDC, 0xC0) : QColor(); });
    connect(m_grid, &DataGrid::sortRequested, this, [this](const QString& field, Qt::SortOrder order) {
        // A column outside IsSortable gets no sort, and clearing removes the sort mark the click
        // had set.
        if (!waybill::IsSortable(field)) {
            m_grid->clearSort();
            return;
        }
        m_model->sortBy(field, order);
    });
    connect(m_grid, &DataGrid::doubleClicked, this, [this](int row, const QString&) {
        const QString courier = m_model->value(row, QStringLiteral("快递公司")).toString();
        Q_EMIT courierOpened(courier);
    });

    // Every keystroke and every box click runs a new search, and the text is passed untrimmed.
    connect(m_cedit, &QLineEdit::textChanged, this, &WaybillRecordsPage::search);
    for (QCheckBox* box : {m_cjf, m_csf, m_cdsf})
        connect(box, &QCheckBox::clicked, this, &WaybillRecordsPage::search);
    connect(remove, &QPushButton::clicked, this, &WaybillRecordsPage::deleteCurrent);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(m_grid, 1);
}

void WaybillRecordsPage::showQuery(const waybill::RecordQuery& query) {
    // A new list arrives newest first, so the previous sort mark would no longer match it.
    m_grid->clearSort();
    try {
        m_model->show(query);
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
    }
}

void WaybillRecordsPage::showNewest() {
    showQuery(waybill::NewestQuery());
}

void WaybillRecordsPage::search() {
    waybill::PayFilter filter;
    filter.sender = m_cjf->isChecked();
    filter.receiver = m_csf->isChecked();
    filter.thirdParty = m_cdsf->isChecked();
    showQuery(waybill::SearchQuery(m_ctx.db.dialect(), m_cedit->text(), filter));
}

void WaybillRecordsPage::deleteCurrent() {
    // The right is checked before the row, so a user without it gets the message even when the
    // list is empty.
    if (!waybill::MayDeleteRecords(m_ctx.session.right())) {
        Dialogs::info(kCaption, QStringLiteral("要管理权限才可以删除！"), this);
        return;
    }
    const int row = m_grid->currentSourceRow();
    const qint64 id = m_model->idAt(row);
    if (id <= 0)
        return; // an empty list: nothing to delete
    try {
        waybill::DeleteRecord(m_ctx.db, id);
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
        return;
    }
    // This runs only after the database delete succeeded, so the grid never drops a row that kdjl
    // still holds.
    m_model->removeRowAt(row);
}

void WaybillRecordsPage::addPrinted(qint64 id) {
    try {
        // appendStored reads the row from kdjl and can throw, which shows the engine's message.
        m_model->appendStored(id);
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
    }
}
