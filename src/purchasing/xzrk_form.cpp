/*
 * The purchased-goods chooser reads purchases through ChooserPurchasesModel, filtered by ledit and
 * sorted by m_sortField and m_descending. The current purchase row feeds ChooserLinesModel through
 * showLines. A click on the tick column's title ticks or clears the shown lines. confirm passes
 * the ticked keys and the current purchase to TakePurchaseLines for the entry page's working list,
 * refreshes the page totals and closes. reopen runs on every show the program makes, on each
 * change of the search text and on each sort. installPurchaseChoosers hooks up a menu action that
 * makes the window once and reuses it.
 */
#include "purchasing/xzrk_form.h"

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
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/grid_registry.h"
#include "platform/window_host.h"
#include "purchasing/purchased_goods_chooser.h"

namespace {

const QString kCaption = QStringLiteral("信息");
// kTick is the tick column's field. Its title alternates between kTickAll and kClearAll and is
// read back as the toggle state.
const QString kTick = QStringLiteral("选择");
const QString kTickAll = QStringLiteral("全选");
const QString kClearAll = QStringLiteral("反选");

DataGridColumn column(const char* field, const char* title, int width, bool readOnly = true) {
    DataGridColumn c;
    c.field = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.readOnly = readOnly;
    return c;
}

} // namespace

XzrkForm::XzrkForm(Db& db, DeliveryEntry& entry, QWidget* parent)
    : QDialog(parent), m_db(db), m_entry(entry) {
    setObjectName(QStringLiteral("xzrkform"));
    setWindowTitle(QStringLiteral("选择采购商品"));

    m_ledit = new QLineEdit(this);
    m_ledit->setObjectName(QStringLiteral("ledit"));
    m_ledit->setToolTip(QStringLiteral("采购单号、供应商名称"));
    auto* label = new QLabel(QStringLiteral("订单号查找："), this);
    label->setBuddy(m_ledit);

    m_purchases = new ChooserPurchasesModel(db, this);
    m_mgrid = new DataGrid(QStringLiteral("rkmgrid"), this);
    m_mgrid->setColumns({column("订单日期", "采购日期", 100), column("单据编号", "采购单号", 90),
                         column("供应商名称", "供应商名称", 200), column("付款方式", "付款方式", 90),
                         column("采购员", "采购员", 80), column("状态", "状态", 70)});
    m_mgrid->setReadOnly(true);
    m_mgrid->setRowSelect(true);
    // A title click does not sort inside the grid. It emits sortRequested, and sortPurchases
    // re-queries with that field and direction.
    m_mgrid->setSortHandledExternally(true);
    m_mgrid->setAccessibleText(QStringLiteral("尚有未送货数量的采购单"));
    m_mgrid->setSourceModel(m_purchases);

    m_lines = new ChooserLinesModel(db, this);
    m_rkgrid = new DataGrid(QStringLiteral("rkgrid"), this);
    // Only the tick column is editable. Its title starts as 全选.
    m_rkgrid->setColumns({column("选择", "全选", 50, false), column("商品编号", "产品编号", 90),
                          column("产品名称", "产品名称", 150), column("规格", "规格", 90),
                          column("颜色", "颜色", 60), column("类别", "类别", 70), column("产地", "产地", 70),
                          column("单位", "单位", 50), column("数量", "入库数量", 70),
                          column("送货数量", "送货数量", 70), column("剩余数量", "剩余数量", 70),
                          column("备注", "备注", 120)});
    m_rkgrid->setSortHandledExternally(true);
    m_rkgrid->setAccessibleText(QStringLiteral("采购单的产品，勾选要送货的产品"));
    m_rkgrid->setSourceModel(m_lines);

    auto* ok = new QPushButton(QStringLiteral("确定&T"), this);
    ok->setObjectName(QStringLiteral("qdbtn"));
    auto* close = new QPushButton(QStringLiteral("关闭&X"), this);
    close->setObjectName(QStringLiteral("gbbtn"));
    for (QPushButton* b : {ok, close})
        b->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &XzrkForm::confirm);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ledit, &QLineEdit::textChanged, this, &XzrkForm::search);
    // Each change of the current purchase reloads the lower grid.
    connect(m_mgrid, &DataGrid::currentRowChanged, this, [this](int) { showLines(); });
    connect(m_mgrid, &DataGrid::sortRequested, this, &XzrkForm::sortPurchases);
    // The lines grid never sorts. The sort indicator is cleared at once, and only a click on the
    // tick column's title does something: it toggles the ticks.
    connect(m_rkgrid, &DataGrid::sortRequested, this, [this](const QString& field, Qt::SortOrder) {
        m_rkgrid->clearSort();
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
    split->addWidget(m_rkgrid);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(split, 1);
    resize(1000, 560);
}

// Returns an empty string when no purchase is current. showLines passes that on as it is, and
// confirm then does nothing.
QString XzrkForm::currentPurchase() const {
    const int row = m_mgrid->currentSourceRow();
    return row < 0 ? QString() : m_purchases->value(row, QStringLiteral("单据编号")).toString();
}

// If the search leaves no current row but finds rows, the first becomes current. For example,
// three purchases found and none current makes row 0 current, so its lines show. The lines are
// reloaded even after a failed search.
void XzrkForm::reopen() {
    if (!m_purchases->search(m_ledit->text(), m_sortField, m_descending))
        Dialogs::error(kCaption, m_purchases->errorText(), this);
    if (m_purchases->rowCount() > 0 && m_mgrid->currentSourceRow() < 0)
        m_mgrid->setCurrentSourceRow(0);
    showLines();
}

// On a database error the lower grid is emptied and the error shown.
void XzrkForm::showLines() {
    try {
        m_lines->showPurchase(currentPurchase());
    } catch (const DbError& e) {
        m_lines->clearRows();
        Dialogs::error(kCaption, e.message(), this);
    }
}

void XzrkForm::search(const QString&) {
    reopen();
}

void XzrkForm::sortPurchases(const QString& field, Qt::SortOrder order) {
    m_sortField = field;
    m_descending = order == Qt::DescendingOrder;
    reopen();
}

// An open editor is committed first, so a tick just typed is not lost. With the title at 反选, all
// ticks are cleared. With it at 全选, only the keys of the lines now shown are ticked.
void XzrkForm::toggleTicks() {
    m_rkgrid->commitOpenEditor();
    if (m_rkgrid->titleOf(kTick) != kTickAll) {
        m_rkgrid->setColumnTitle(kTick, kTickAll);
        m_lines->clearTicks();
    } else {
        m_rkgrid->setColumnTitle(kTick, kClearAll);
        m_lines->tick(m_lines->shownKeys());
    }
}

// The customer is checked before the purchase. A missing working list or customer name gets a
// warning, while a missing purchase returns silently.
void XzrkForm::confirm() {
    m_rkgrid->commitOpenEditor();
    const QString purchase = currentPurchase();
    WorkingListModel* list = m_entry.workingList();
    if (!list || m_entry.currentCustomerName().isEmpty()) {
        Dialogs::warn(kCaption, QStringLiteral("请先选择客户！"), this);
        return;
    }
    if (purchase.isEmpty())
        return;
    try {
        // On failure the ticks and caption are left unchanged.
        TakePurchaseLines(m_db, *list, purchase, m_lines->tickedKeys());
    } catch (const DbError& e) {
        // Nothing was taken: the ticks stay for another try.
        Dialogs::error(kCaption, QStringLiteral("数据保存不成功！\n") + e.message(), this);
        return;
    }
    // Only after a successful take are the ticks cleared, the caption reset, the page totals
    // refreshed and the list re-read, and then the dialog accepts.
    m_lines->clearTicks();
    m_rkgrid->setColumnTitle(kTick, kTickAll);
    m_entry.refreshTotals();
    reopen();
    accept();
}

// Shows that come from the window system, such as a restore, are spontaneous and do not re-read.
// Only shows the program makes refresh the lists, and ticks kept in the model stay.
void XzrkForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        reopen();
}

// The lambda captures host, ctx and entry by reference, so they must outlive the entry page's menu
// chooser.
void installPurchaseChoosers(WindowHost& host, AppContext& ctx, DeliveryEntry& entry) {
    entry.setMenuChooser(QStringLiteral("选择采购商品"), [&host, &ctx, &entry] {
        // The lookup is by the object name the constructor sets. On first use the form is made
        // with the host widget as parent, and its lines grid is attached to section "xzrk" only
        // then.
        auto* form = host.keptWindow<XzrkForm>(QStringLiteral("xzrkform"));
        if (!form) {
            form = new XzrkForm(ctx.db, entry, host.hostWidget());
            if (GridRegistry* grids = host.grids())
                grids->attach(form->linesGrid(), QStringLiteral("xzrk"));
        }
        Dialogs::showModal(form);
    });
}
