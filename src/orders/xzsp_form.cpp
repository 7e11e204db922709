/*
 * A dialog for picking lines of open orders into the delivery entry's working list. The search
 * text, sort field and direction all feed reopen, which requeries the orders of the entry's
 * current customer, makes row 0 current if no row is, and loads that order's lines into the lower
 * grid. Ticks live in the line model. confirm hands the ticked keys to TakeOrderLines, and only
 * when that succeeds does it clear the ticks, refresh the entry's totals and close.
 * installOrderChooser registers the menu action that builds the dialog once and reuses it
 * afterwards.
 */
#include "orders/xzsp_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include "data/app_context.h"
#include "data/db.h"
#include "delivery/delivery_entry.h"
#include "delivery/working_list_model.h"
#include "orders/order_chooser.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/grid_registry.h"
#include "platform/window_host.h"

namespace {

// kTick is the tick column's field name. kTickAll and kClearAll are the two titles that column
// alternates between, and the title currently shown decides what the next click does.
const QString kCaption = QStringLiteral("信息");
const QString kTick = QStringLiteral("选择");
const QString kTickAll = QStringLiteral("全选");
const QString kClearAll = QStringLiteral("反选");

// Columns are read-only unless told otherwise, so the tick column is the only one that passes
// false and can be edited.
DataGridColumn column(const char* field, const char* title, int width, bool readOnly = true) {
    DataGridColumn c;
    c.field = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.readOnly = readOnly;
    return c;
}

} // namespace

XzspForm::XzspForm(Db& db, DeliveryEntry& entry, QWidget* parent)
    : QDialog(parent), m_db(db), m_entry(entry) {
    setObjectName(QStringLiteral("xzspform"));
    setWindowTitle(QStringLiteral("选择销售订单商品"));

    m_ledit = new QLineEdit(this);
    m_ledit->setObjectName(QStringLiteral("ledit"));
    m_ledit->setToolTip(QStringLiteral("订单号、日期、付款方式、业务员、备注"));
    auto* label = new QLabel(QStringLiteral("查找："), this);
    label->setBuddy(m_ledit);

    m_orders = new ChooserOrdersModel(db, this);
    m_mgrid = new DataGrid(QStringLiteral("ddmgrid"), this);
    m_mgrid->setColumns({column("订单日期", "订单日期", 100), column("送货日期", "送货日期", 100),
                         column("订单号", "订单号", 90), column("客户名称", "客户名称", 200),
                         column("付款方式", "付款方式", 90), column("业务员", "业务员", 80),
                         column("状态", "状态", 70), column("备注", "备注", 150)});
    m_mgrid->setReadOnly(true);
    m_mgrid->setRowSelect(true);
    // A title click emits sortRequested, and sortOrders requeries in the new order instead of the
    // grid sorting rows itself.
    m_mgrid->setSortHandledExternally(true);
    m_mgrid->setAccessibleText(QStringLiteral("尚有未送货数量的订单"));
    m_mgrid->setSourceModel(m_orders);

    m_lines = new ChooserOrderLinesModel(db, this);
    m_ddgrid = new DataGrid(QStringLiteral("ddgrid"), this);
    m_ddgrid->setColumns({column("选择", "全选", 50, false), column("产品编号", "产品编号", 130),
                          column("产品名称", "产品名称", 150), column("规格", "规格", 120),
                          column("颜色", "颜色", 60), column("单位", "单位", 50), column("单价", "单价", 70),
                          column("数量", "订单数量", 70), column("送货数量", "送货数量", 70),
                          column("剩余数量", "剩余数量", 70), column("备注", "备注", 120)});
    m_ddgrid->setSortHandledExternally(true);
    m_ddgrid->setAccessibleText(QStringLiteral("订单的产品，勾选要送货的产品"));
    m_ddgrid->setSourceModel(m_lines);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("qdbtn"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("gbbtn"));
    for (QPushButton* b : {ok, close})
        b->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &XzspForm::confirm);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ledit, &QLineEdit::textChanged, this, &XzspForm::search);
    // Any change of the current order row reloads the lower grid, so the lines always belong to
    // the selected order.
    connect(m_mgrid, &DataGrid::currentRowChanged, this, [this](int) { showLines(); });
    connect(m_mgrid, &DataGrid::sortRequested, this, &XzspForm::sortOrders);
    // The lower grid never sorts: clearSort drops the indicator, and a click on the tick column's
    // title is reused as the tick-all or clear-all switch.
    connect(m_ddgrid, &DataGrid::sortRequested, this, [this](const QString& field, Qt::SortOrder) {
        m_ddgrid->clearSort();
        if (field == kTick)
            toggleTicks();
    });

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_ledit, 1);
    top->addWidget(ok);
    top->addWidget(close);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_mgrid);
    split->addWidget(m_ddgrid);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(split, 1);
    resize(1000, 560);
}

// An empty string means no row is current; showLines passes it on, and confirm treats it as
// nothing to take.
QString XzspForm::currentOrder() const {
    const int row = m_mgrid->currentSourceRow();
    return row < 0 ? QString() : m_orders->value(row, QStringLiteral("订单号")).toString();
}

void XzspForm::reopen() {
    // A failed query shows an error but still falls through, so the selection and the lines are
    // refreshed from whatever the model holds.
    if (!m_orders->search(m_entry.currentCustomerName(), m_ledit->text(), m_sortField, m_descending))
        Dialogs::error(kCaption, m_orders->errorText(), this);
    // A row that was already current survives the requery. For example, if a search leaves 3 rows
    // and none is current, row 0 becomes current.
    if (m_orders->rowCount() > 0 && m_mgrid->currentSourceRow() < 0)
        m_mgrid->setCurrentSourceRow(0);
    showLines();
}

void XzspForm::showLines() {
    // After a database error the lower grid is left empty rather than showing lines of another
    // order.
    try {
        m_lines->showOrder(currentOrder());
    } catch (const DbError& e) {
        m_lines->clearRows();
        Dialogs::error(kCaption, e.message(), this);
    }
}

void XzspForm::search(const QString&) {
    reopen();
}

void XzspForm::sortOrders(const QString& field, Qt::SortOrder order) {
    m_sortField = field;
    m_descending = order == Qt::DescendingOrder;
    reopen();
}

// The open editor is committed first, so a checkbox being edited reaches the model before the
// ticks change. The initial title is "全选": a click ticks every shown key and sets the title to
// "反选", and the next click clears the ticks and restores "全选".
void XzspForm::toggleTicks() {
    m_ddgrid->commitOpenEditor();
    if (m_ddgrid->titleOf(kTick) != kTickAll) {
        m_ddgrid->setColumnTitle(kTick, kTickAll);
        m_lines->clearTicks();
    } else {
        m_ddgrid->setColumnTitle(kTick, kClearAll);
        m_lines->tick(m_lines->shownKeys());
    }
}

void XzspForm::confirm() {
    // Committing here makes the last tick the user edited count toward the keys that are taken.
    m_ddgrid->commitOpenEditor();
    const QString order = currentOrder();
    WorkingListModel* list = m_entry.workingList();
    if (!list || m_entry.currentCustomerName().isEmpty()) {
        Dialogs::warn(kCaption, QStringLiteral("请先选择客户！"), this);
        return;
    }
    // If a customer is set but no order is current, the dialog returns without a message.
    if (order.isEmpty())
        return;
    try {
        TakeOrderLines(m_db, *list, order, m_lines->tickedKeys());
    } catch (const DbError& e) {
        // Nothing was taken: the ticks stay for another try.
        Dialogs::error(kCaption, QStringLiteral("数据保存不成功！\n") + e.message(), this);
        return;
    }
    // Resetting the title to "全选" keeps it matching the now-empty ticks. reopen then requeries
    // both lists before the dialog closes.
    m_lines->clearTicks();
    m_ddgrid->setColumnTitle(kTick, kTickAll);
    m_entry.refreshTotals();
    reopen();
    accept();
}

void XzspForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only shows requested by the application trigger a requery, so each opening of the kept
    // dialog reloads the data for the entry's current customer. Shows raised by the window system
    // keep the current state.
    if (!event->spontaneous())
        reopen();
}

void installOrderChooser(WindowHost& host, AppContext& ctx, DeliveryEntry& entry) {
    // The lambda captures host, ctx and entry by reference, so all three must outlive the entry's
    // menu chooser. keptWindow finds the dialog by the object name "xzspform" set in the
    // constructor. The grid is attached to the registry only when the dialog is created, so that
    // happens once.
    entry.setMenuChooser(QStringLiteral("选择订单商品"), [&host, &ctx, &entry] {
        auto* form = host.keptWindow<XzspForm>(QStringLiteral("xzspform"));
        if (!form) {
            form = new XzspForm(ctx.db, entry, host.hostWidget());
            if (GridRegistry* grids = host.grids())
                grids->attach(form->linesGrid(), QStringLiteral("xzsp"));
        }
        Dialogs::showModal(form);
    });
}
