/*
 * Builds and drives the returns window: the entry tab edits one return, held in `m_header` and the
 * `m_lines` model, and the browse tab shows every return with the current one's lines in two query
 * models. `showReturn` loads a header and its lines, and `showHeader` writes the header into the
 * boxes and keeps a copy in `m_shown`. `readBoxes` copies the boxes back into `m_header`, and
 * `hasUnsavedChanges` compares the two. `settle` asks about pending changes before anything
 * replaces the current return. Save, audit and delete go through the returns functions and report
 * through `showOutcome`, and `applyLock` runs after each header change. `m_loading` stays true
 * while code fills the boxes or pick lists, so handlers that would react to the user do nothing.
 */
#include "documents/th_form.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "data/app_context.h"
#include "data/dictionaries.h"
#include "documents/return_goods.h"
#include "documents/returns_printing.h"
#include "documents/xzth_form.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/form_widgets.h"
#include "platform/goods_code_delegate.h"
#include "platform/header_panel.h"
#include "platform/report/report_preview.h"
#include "platform/short_date.h"
#include "printing/note_editing.h"

using namespace returns;

namespace {

const QString kInfo = QStringLiteral("信息");
const QString kCode = QStringLiteral("商品编号");

// Builds one grid column; `field` is the model's column name, and the footer kind defaults to
// none, so only the columns given `FooterKind::Sum` are totalled.
DataGridColumn col(const char* field, const char* title, int width, FooterKind footer = FooterKind::None) {
    DataGridColumn c;
    c.field = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.footer = footer;
    return c;
}

// The header boxes of the entry tab; the number box is read-only, and `atLeast` gives each box a
// minimum width.
QList<HeaderField> headerFields() {
    using F = HeaderField;
    return {
        F::text("thdh", "退货单号", "单据编号", 0, 0).atLeast(130).readOnlyBox(),
        F::pickList("ckmc", "仓库", "仓库名称", 0, 2).atLeast(120),
        F::text("czy", "操作员", "工号", 0, 4).atLeast(90),
        F::text("rq", "日期", "日期", 1, 0).atLeast(100),
        F::pickList("khmc", "客户", "客户名称", 1, 2, 3).atLeast(240),
    };
}

} // namespace

ThForm::ThForm(AppContext& ctx, MaterialChooser chooseMaterial, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_chooseMaterial(std::move(chooseMaterial)) {
    setObjectName(QStringLiteral("thForm"));
    setWindowTitle(QStringLiteral("送货退货"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // The lines model must exist before `buildEntryTab`, which makes it the lines grid's source.
    m_lines = new ReturnLinesModel(ctx.db, this);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    auto* entry = new QWidget(m_tabs);
    entry->setObjectName(QStringLiteral("TabSheet1"));
    auto* browse = new QWidget(m_tabs);
    browse->setObjectName(QStringLiteral("TabSheet2"));
    m_tabs->addTab(entry, QStringLiteral("录入退货"));
    m_tabs->addTab(browse, QStringLiteral("退货浏览"));
    buildEntryTab(entry);
    buildBrowseTab(browse);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->addWidget(m_tabs, 1);
    outer->addWidget(buildButtons());
    FormWidgets::resizeWithinScreen(this, QSize(980, 600));

    // By default a laid-out return opens modally in a preview with export, zoom and print buttons;
    // `setPreviewHandler` replaces this.
    m_preview = [this](const report::PreparedReport& pages) {
        ReportPreview preview(pages, ReportPreview::exportAndZoom() | ReportPreview::Button::Print,
                              m_ctx.dataFolder, this);
        preview.exec();
    };
    m_runChooser = [](QDialog* d) { Dialogs::showModal(d); };
    // With no return yet, `applyLock` leaves the header panel disabled and the lines grid
    // read-only.
    applyLock();
}

void ThForm::buildEntryTab(QWidget* tab) {
    m_panel = new HeaderPanel(QStringLiteral("thpan"), headerFields(), tab);
    m_panel->setStyleSheet(QStringLiteral("QWidget#thpan { background:#eef4fb; border:1px solid #c6d6ea; }"));
    m_number = m_panel->lineEdit(QStringLiteral("thdh"));
    m_number->setStyleSheet(QStringLiteral("color:#b00000; font-weight:bold;"));
    m_warehouse = m_panel->pickList(QStringLiteral("ckmc"));
    m_operator = m_panel->lineEdit(QStringLiteral("czy"));
    m_date = m_panel->lineEdit(QStringLiteral("rq"));
    m_datePick = new QDateEdit(m_panel);
    m_datePick->setObjectName(QStringLiteral("rqpick"));
    m_datePick->setCalendarPopup(true);
    m_datePick->setAccessibleName(QStringLiteral("选择日期"));
    m_datePick->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_panel->addBeside(QStringLiteral("rq"), m_datePick);
    // Picking a day writes it into the date box as a short date.
    const auto write = [this](const QDate& d) {
        // `showHeader` moves the picker while `m_loading` is true, so the box keeps the header's
        // own date text instead of a reformatted one.
        if (!m_loading)
            m_date->setText(ShortDate::text(d));
    };
    connect(m_datePick, &QDateEdit::dateChanged, this, write);
    // A click on the day already shown emits no `dateChanged`, so the calendar's click is also
    // connected, so that picking that day still writes it into the box.
    connect(m_datePick->calendarWidget(), &QCalendarWidget::clicked, this, write);
    m_customer = m_panel->pickList(QStringLiteral("khmc"));
    m_chooseBtn = new QPushButton(QStringLiteral("选择已送货产品"), m_panel);
    m_chooseBtn->setObjectName(QStringLiteral("xzbtn"));
    m_chooseBtn->setAutoDefault(false);
    connect(m_chooseBtn, &QPushButton::clicked, this, &ThForm::chooseDelivered);
    m_panel->addBeside(QStringLiteral("khmc"), m_chooseBtn);
    QGridLayout* g = m_panel->grid();
    g->setContentsMargins(6, 4, 6, 4);
    g->setColumnStretch(5, 1);

    m_grid = new DataGrid(QStringLiteral("thgrid"), tab);
    DataGridColumn unit = col("单位", "", 60);
    unit.footerLabel = QStringLiteral("合计：");
    DataGridColumn amount = col("金额", "", 90, FooterKind::Sum);
    amount.decimals = 2;
    DataGridColumn code = col("商品编号", "", 120);
    // The code column is widened to at least what the delegate needs, so its button fits beside
    // the code.
    code.width = std::max(120, GoodsCodeDelegate::fittingWidth(fontMetrics()));
    m_grid->setColumns({code, col("名称", "", 160), col("规格型号", "", 110), unit,
                        col("数量", "", 70, FooterKind::Sum), col("售价", "单价", 70),
                        col("折扣", "折扣(%)", 64), amount, col("备注", "", 160)});
    m_grid->setSourceModel(m_lines);
    m_grid->setSortingEnabled(false);
    m_grid->setAlternatingRowColors(true);
    m_grid->setEnterMovesNext(true);
    m_grid->setParenMovesNext(true);
    m_grid->setAppendOnLastRow(true);
    m_grid->setAccessibleText(QStringLiteral("退货商品"));
    m_grid->setToolTip(QStringLiteral("鼠标右键选择弹出菜单功能进行增加进货货品"));
    // The button in the code column (and a double click there) chooses the line's raw material.
    m_grid->view()->setItemDelegateForColumn(
        0, new GoodsCodeDelegate(
               [this] { return !m_grid->isReadOnly(); },
               [this](int viewRow) { chooseMaterialFor(m_grid->sourceRowOfViewRow(viewRow)); }, this));
    // A double click chooses a material only in the code column; other columns keep the grid's own
    // double-click behaviour.
    connect(m_grid, &DataGrid::doubleClicked, this, [this](int row, const QString& field) {
        if (field == kCode)
            chooseMaterialFor(row);
    });
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    connect(m_menu->addAction(QStringLiteral("增加 &A")), &QAction::triggered, this, &ThForm::addLine);
    // Opens the current cell for editing, or the code cell when no column is current; it does
    // nothing on an audited return or with no current row.
    connect(m_menu->addAction(QStringLiteral("修改 &E")), &QAction::triggered, this, [this] {
        const int row = m_grid->currentSourceRow();
        if (row >= 0 && !m_header.audited())
            m_grid->editCell(row, m_grid->currentField().isEmpty() ? kCode : m_grid->currentField());
    });
    connect(m_menu->addAction(QStringLiteral("删除 &D")), &QAction::triggered, this, &ThForm::deleteLine);
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates, so the viewport maps it to the screen for the
    // pop-up.
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menu->popup(m_grid->view()->viewport()->mapToGlobal(pos)); });

    auto* hint =
        new QLabel(QStringLiteral("鼠标右键选择弹出菜单功能进行增加进货货品；双击商品编号选择原材料。"), tab);
    hint->setObjectName(QStringLiteral("Label7"));
    hint->setStyleSheet(QStringLiteral("color:#555;"));

    auto* v = new QVBoxLayout(tab);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(m_panel);
    v->addWidget(m_grid, 1);
    v->addWidget(hint);
}

void ThForm::buildBrowseTab(QWidget* tab) {
    m_browseModel = new QSqlQueryModel(this);
    m_browse = new DataGrid(QStringLiteral("thmgrid"), tab);
    // Field names must match the columns of `ReturnList`, because `value(row, "单据编号")` reads the
    // list by the name of that column.
    m_browse->setColumns({col("日期", "", 100), col("单据编号", "退货单号", 130), col("客户名称", "", 220),
                          col("仓库名称", "仓库", 100), col("工号", "操作员", 90), col("状态", "", 80)});
    m_browse->setReadOnly(true);
    m_browse->setRowSelect(true);
    m_browse->setSortingEnabled(false);
    m_browse->setAccessibleText(QStringLiteral("退货单列表"));
    m_browse->setSourceModel(m_browseModel);
    // A row chosen by the user can replace the current return; code that moves this grid blocks
    // its signals so this handler does not run.
    connect(m_browse, &DataGrid::currentRowChanged, this, &ThForm::browseRowChanged);

    m_browseLinesModel = new QSqlQueryModel(this);
    m_browseLines = new DataGrid(QStringLiteral("thdgrid"), tab);
    DataGridColumn unit = col("单位", "", 60);
    unit.footerLabel = QStringLiteral("合计：");
    DataGridColumn amount = col("金额", "", 90, FooterKind::Sum);
    amount.decimals = 2;
    // The same lines as the entry grid plus 类别 and 产地, read-only and filled from `ReturnLinesList`
    // for the return that is current.
    m_browseLines->setColumns({col("商品编号", "", 110), col("名称", "", 150), col("规格型号", "", 100),
                               col("类别", "", 70), col("产地", "", 70), unit,
                               col("数量", "", 70, FooterKind::Sum), col("售价", "单价", 70),
                               col("折扣", "折扣(%)", 64), amount, col("备注", "", 140)});
    m_browseLines->setReadOnly(true);
    m_browseLines->setSortingEnabled(false);
    m_browseLines->setAccessibleText(QStringLiteral("退货单商品"));
    m_browseLines->setSourceModel(m_browseLinesModel);

    auto* split = new QSplitter(Qt::Vertical, tab);
    split->addWidget(m_browse);
    split->addWidget(m_browseLines);
    auto* v = new QVBoxLayout(tab);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(split);
}

QWidget* ThForm::buildButtons() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("bpan"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    const auto button = [bar, h](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), bar);
        b->setObjectName(QString::fromUtf8(name));
        // No button becomes the dialog's default, so Enter in a box or the grid never triggers a
        // button.
        b->setAutoDefault(false);
        h->addWidget(b);
        return b;
    };
    connect(button("addbtn", "增加 &A"), &QPushButton::clicked, this, &ThForm::addReturn);
    QPushButton* copy = button("copybtn", "复制 &C");
    copy->setToolTip(QStringLiteral("复制当前记录，生成新的进货记录。"));
    connect(copy, &QPushButton::clicked, this, &ThForm::copyReturn);
    connect(button("editbtn", "修改 &E"), &QPushButton::clicked, this, &ThForm::editReturn);
    connect(button("delbtn", "删除 &D"), &QPushButton::clicked, this, &ThForm::deleteReturn);
    connect(button("closebtn", "关闭 &X"), &QPushButton::clicked, this, &QDialog::close);
    // The lambda drops `save`'s result; failures are already shown by `showOutcome`.
    connect(button("savebtn", "保存 &S"), &QPushButton::clicked, this, [this] { save(); });
    // Kept so that `applyLock` can hide it on an audited return.
    m_auditBtn = button("auditbtn", "审核&U");
    connect(m_auditBtn, &QPushButton::clicked, this, &ThForm::audit);
    connect(button("printbtn", "打印退货单&P"), &QPushButton::clicked, this, &ThForm::print);
    h->addStretch(1);
    m_state = new QLabel(bar);
    m_state->setObjectName(QStringLiteral("ztlabel"));
    m_state->setMinimumWidth(70);
    m_state->setStyleSheet(QStringLiteral("color:#b00000; font-weight:bold;"));
    m_state->setAccessibleName(QStringLiteral("状态"));
    h->addWidget(m_state);
    return bar;
}

// ---------------------------------------------------------------- reading and showing

void ThForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system (a restore, for example) and leaves the
    // window as it is; only a show requested by code reads everything again.
    if (!event->spontaneous())
        reload();
}

void ThForm::fillPickLists() {
    // The outer value of `m_loading` is put back afterwards, so a call made while loading does not
    // end the loading early.
    const bool loading = m_loading;
    m_loading = true;
    try {
        const QString w = m_warehouse->currentText();
        m_warehouse->clear();
        m_warehouse->addItems(dictionaries::entries(m_ctx.db, QStringLiteral("仓库")));
        // `clear` empties the edit text too, so the text typed or shown before is put back after
        // the list is refilled.
        m_warehouse->setEditText(w);
        const QString c = m_customer->currentText();
        m_customer->clear();
        m_customer->addItems(editing::CustomerNames(m_ctx.db));
        m_customer->setEditText(c);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
    m_loading = loading;
}

void ThForm::reload() {
    fillPickLists();
    // The number is kept before `refreshBrowse`, which selects that return's row again.
    const QString keep = m_header.number;
    refreshBrowse(keep);
    // A stored return with no pending changes is read again; while changes are pending the boxes
    // stay as they are, and with no return the first row of the list is shown.
    if (!hasUnsavedChanges() && !keep.isEmpty() && m_header.stored)
        showReturn(keep);
    else if (keep.isEmpty() && m_browse->rowCount() > 0) {
        // The newest return is shown first.
        {
            // Signals are blocked so that selecting the row does not also run `browseRowChanged`,
            // and with it `settle`.
            const QSignalBlocker block(m_browse);
            m_browse->setCurrentSourceRow(0);
        }
        showReturn(m_browse->value(0, QStringLiteral("单据编号")).toString());
    }
    // While the window is hidden, or when there is no return, the lock is set here, because
    // `showHeader` did not run.
    if (!isVisible() || m_header.number.isEmpty())
        applyLock();
}

void ThForm::refreshBrowse(const QString& current) {
    try {
        // Blocked signals keep the row set below from reaching `browseRowChanged`.
        const QSignalBlocker block(m_browse);
        m_ctx.db.fill(*m_browseModel, ReturnList(m_ctx.db.dialect()));
        // Every row is fetched, so the search below covers the whole list and not only the first
        // batch.
        while (m_browseModel->canFetchMore())
            m_browseModel->fetchMore();
        int row = -1;
        // The loop keeps the last matching row; with an empty number no row is chosen. For
        // example, if the number sits at row 5, row 5 becomes current.
        for (int r = 0; r < m_browseModel->rowCount() && !current.isEmpty(); ++r)
            if (m_browse->value(r, QStringLiteral("单据编号")).toString() == current)
                row = r;
        if (row >= 0)
            m_browse->setCurrentSourceRow(row);
        // The lower grid shows the lines of the number passed in, whether or not a row matched it.
        m_ctx.db.fill(*m_browseLinesModel, ReturnLinesList(current));
        m_browseLines->refreshFooter();
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
}

void ThForm::browseRowChanged(int row) {
    // Rows selected while `m_loading` is true, and a cleared selection, leave the current return
    // alone.
    if (m_loading || row < 0)
        return;
    const QString number = m_browse->value(row, QStringLiteral("单据编号")).toString();
    if (number == m_header.number)
        return;
    // When the user keeps the current return (or its save fails), the list is moved back to that
    // return's row.
    if (!settle()) {
        refreshBrowse(m_header.number);
        return;
    }
    showReturn(number);
}

bool ThForm::showReturn(const QString& number) {
    try {
        // An unknown number returns false and leaves the current return and the boxes unchanged.
        const std::optional<ReturnHeader> h = LoadReturn(m_ctx.db, number);
        if (!h)
            return false;
        m_header = *h;
        // The editable lines and the browse tab's lines are both read for the same number before
        // the boxes are filled.
        m_lines->open(number);
        m_ctx.db.fill(*m_browseLinesModel, ReturnLinesList(number));
        m_browseLines->refreshFooter();
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return false;
    }
    showHeader();
    return true;
}

void ThForm::showHeader() {
    // `m_loading` stops the picker's `dateChanged` from writing into the date box while the header
    // is shown.
    m_loading = true;
    m_number->setText(m_header.number);
    m_warehouse->setEditText(m_header.warehouse);
    m_operator->setText(m_header.operatorName);
    m_date->setText(m_header.date);
    // A date that does not parse leaves the picker on its previous day; the box still shows the
    // stored text.
    if (const std::optional<QDate> d = ShortDate::parse(m_header.date))
        m_datePick->setDate(*d);
    m_customer->setEditText(m_header.customer);
    m_loading = false;
    // The baseline that `hasUnsavedChanges` compares against.
    m_shown = m_header;
    m_grid->refreshFooter();
    applyLock();
}

void ThForm::readBoxes() {
    if (m_header.number.isEmpty())
        return;
    // Commits a cell still being typed in, so the lines model already holds it when callers
    // compare or save.
    m_grid->commitOpenEditor();
    m_header.warehouse = m_warehouse->currentText().trimmed();
    m_header.operatorName = m_operator->text().trimmed();
    m_header.date = m_date->text().trimmed();
    m_header.customer = m_customer->currentText().trimmed();
}

void ThForm::applyLock() {
    // `none` is true when there is no return; then the panel is disabled and the grid read-only,
    // as for an audited return.
    const bool none = m_header.number.isEmpty();
    const bool locked = m_header.audited();
    // An audited return: nothing of it changes here any more.
    m_panel->setEnabled(!locked && !none);
    m_grid->setReadOnly(locked || none);
    m_auditBtn->setVisible(!locked);
    m_state->setText(m_header.state);
}

bool ThForm::hasUnsavedChanges() {
    if (m_header.number.isEmpty())
        return false;
    // Reading the boxes first means this call also updates `m_header` from what is on screen.
    readBoxes();
    const ReturnHeader& a = m_header;
    const ReturnHeader& b = m_shown;
    // A return never stored always counts as changed. The number box is not compared, because it
    // cannot be edited.
    return !a.stored || m_lines->isDirty() || a.warehouse != b.warehouse ||
           a.operatorName != b.operatorName || a.date != b.date || a.customer != b.customer;
}

bool ThForm::settle() {
    if (!hasUnsavedChanges())
        return true;
    // A "yes" returns whatever the save returns, so a refused or failed save keeps the current
    // return.
    if (Dialogs::ask(kInfo, QStringLiteral("您修改了这笔记录,要保存吗?"), this))
        return save();
    // Not saved: a return never written is dropped, a stored one shows as it is stored.
    m_lines->revertAll();
    if (m_header.stored)
        m_header = m_shown;
    else
        m_header = ReturnHeader();
    return true;
}

// Returns true only for `Done`. A refusal naming 日期 or 客户 switches to the entry tab and puts the
// focus in that box; the `done` text is shown only when it is not empty.
bool ThForm::showOutcome(const Outcome& o, const QString& done) {
    switch (o.kind) {
    case Outcome::Kind::Done:
        if (!done.isEmpty())
            Dialogs::info(kInfo, done, this);
        return true;
    case Outcome::Kind::Refused:
        Dialogs::warn(kInfo, o.message, this);
        if (o.box == QStringLiteral("日期")) {
            m_tabs->setCurrentIndex(0);
            m_date->setFocus();
            m_date->selectAll();
        } else if (o.box == QStringLiteral("客户")) {
            m_tabs->setCurrentIndex(0);
            m_customer->setFocus();
        }
        return false;
    case Outcome::Kind::Failed:
        Dialogs::error(kInfo, o.message, this);
        return false;
    }
    return false;
}

// ---------------------------------------------------------------- the buttons

void ThForm::addReturn() {
    // Pending changes are settled first, so the new return never silently replaces an edited one.
    if (!settle())
        return;
    try {
        // `NewReturn` gives the header its number, operator and date; the lines model is opened on
        // that number, and with nothing written yet it has no lines.
        m_header = NewReturn(m_ctx.db, m_ctx.session.userName, Clock::today());
        m_lines->open(m_header.number);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return;
    }
    // The pick lists are read again so that the new return offers the current warehouses and
    // customers.
    fillPickLists();
    m_tabs->setCurrentIndex(0);
    showHeader();
    m_shown = ReturnHeader(); // a new return is unsaved until written
    // The number box takes the focus; it is read-only, so the user tabs on to the boxes that can
    // be edited.
    m_number->setFocus();
}

void ThForm::copyReturn() {
    // Only a stored return has lines to copy.
    if (m_header.number.isEmpty() || !settle() || !m_header.stored)
        return;
    const QString source = m_header.number;
    try {
        const ReturnHeader copy = CopyReturn(m_ctx.db, source, m_ctx.session.userName, Clock::today());
        m_tabs->setCurrentIndex(0);
        // The list is refreshed before `showReturn`, so the copy's row is already selected while
        // that grid's signals are blocked.
        refreshBrowse(copy.number);
        showReturn(copy.number);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return;
    }
    Dialogs::info(kInfo, QStringLiteral("退货单资料已复制"), this);
}

void ThForm::editReturn() {
    // Editing needs no separate mode; this only brings the entry tab forward and puts the focus in
    // the customer box when the return is not locked.
    if (m_header.number.isEmpty() || m_header.audited())
        return;
    m_tabs->setCurrentIndex(0);
    m_customer->setFocus();
}

bool ThForm::save() {
    // With no return there is nothing to write, and that counts as success.
    if (m_header.number.isEmpty())
        return true;
    readBoxes();
    // An audited return is written only when its lines changed; its header boxes are disabled.
    if (m_header.audited() && !m_lines->isDirty())
        return true;
    const Outcome o = SaveReturn(m_ctx.db, m_header, *m_lines, Clock::today());
    if (!showOutcome(o, QStringLiteral("退货资料已经保存！")))
        return false;
    // After a successful write the list row is selected again, and `showHeader` makes the saved
    // header the new baseline.
    refreshBrowse(m_header.number);
    showHeader();
    return true;
}

void ThForm::deleteReturn() {
    if (m_header.number.isEmpty())
        return;
    // Deleting an audited return needs the 管理 right; any other right is refused before the
    // question is asked.
    if (m_header.audited() && m_ctx.session.right() != QStringLiteral("管理")) {
        Dialogs::warn(kInfo, QStringLiteral("退货单已审核，要管理员才可以删除！"), this);
        return;
    }
    if (!Dialogs::ask(QStringLiteral("提示信息"), QStringLiteral("您确定要删除这笔退货单吗?"), this))
        return;
    // A return never stored has nothing in the database; it is dropped only from the window.
    if (m_header.stored) {
        const Outcome o = DeleteReturn(m_ctx.db, m_header.number, m_ctx.session.right());
        if (!showOutcome(o, QString()))
            return;
    }
    m_header = ReturnHeader();
    m_shown = ReturnHeader();
    m_lines->open(QString());
    // The list is refreshed with no return selected; then the current row, or row 0 when there is
    // none, becomes the shown return.
    refreshBrowse(QString());
    if (m_browse->rowCount() > 0)
        showReturn(m_browse
                       ->value(m_browse->currentSourceRow() >= 0 ? m_browse->currentSourceRow() : 0,
                               QStringLiteral("单据编号"))
                       .toString());
    else
        showHeader();
}

void ThForm::audit() {
    if (m_header.number.isEmpty())
        return;
    // The boxes are read first, so the audit uses what is on screen, not the last saved header.
    readBoxes();
    if (m_header.audited()) {
        Dialogs::warn(kInfo, QStringLiteral("此退货单已审核,如数量有修改请重新开新退货单!"), this);
        return;
    }
    const Outcome o = AuditReturn(m_ctx.db, m_header, *m_lines, Clock::today());
    // A successful audit shows the outcome's own message.
    if (!showOutcome(o, o.message))
        return;
    refreshBrowse(m_header.number);
    showHeader();
}

void ThForm::print() {
    if (m_header.number.isEmpty())
        return;
    // The note is laid out by number from stored data, so pending changes are saved first and a
    // failed save stops the print.
    if (hasUnsavedChanges() && !save())
        return;
    report::PreparedReport pages;
    QString message;
    try {
        // An empty message means the pages were prepared; an error from the database takes the
        // same path as a refused note.
        message = PrepareReturnNote(m_ctx.db, m_header.number,
                                    m_ctx.settings.text(QStringLiteral("中文名称")), &pages);
    } catch (const DbError& e) {
        message = e.message();
    }
    if (!message.isEmpty()) {
        Dialogs::warn(kInfo, message, this);
        return;
    }
    m_preview(pages);
}

void ThForm::chooseDelivered() {
    if (m_header.number.isEmpty() || m_header.audited())
        return;
    // The header is written first, so that the lines picked belong to a stored return.
    if (hasUnsavedChanges()) {
        readBoxes();
        if (!showOutcome(SaveReturn(m_ctx.db, m_header, *m_lines, Clock::today()), QString()))
            return;
        refreshBrowse(m_header.number);
        showHeader();
    }
    XzthForm chooser(m_ctx.db, this);
    // The chooser gets the customer and the return's number, to which its lines are added.
    chooser.open(m_header.customer, m_header.number);
    // Lines added while the chooser is open are read again at once, so the grid and its footer
    // follow them.
    connect(&chooser, &XzthForm::linesAdded, this, [this] {
        m_lines->open(m_header.number);
        m_grid->refreshFooter();
    });
    m_runChooser(&chooser);
    // The lines are read again once the chooser returns, whatever it did.
    m_lines->open(m_header.number);
    m_grid->refreshFooter();
}

void ThForm::addLine() {
    if (m_header.number.isEmpty() || m_header.audited())
        return;
    // The new row becomes the current one in the code column, and the material chooser opens for
    // it straight away.
    const int row = m_lines->appendRow();
    m_grid->setCurrentCell(row, kCode);
    chooseMaterialFor(row);
}

void ThForm::deleteLine() {
    const int row = m_grid->currentSourceRow();
    // The row must be a row of the lines model; with no current row nothing happens.
    if (row < 0 || row >= m_lines->rowCount())
        return;
    if (!Dialogs::ask(kInfo, QStringLiteral("您确定要删除这笔退货记录吗?"), this))
        return;
    if (m_header.audited()) {
        Dialogs::warn(kInfo, QStringLiteral("退货货品已经过账,不能删除!"), this);
        return;
    }
    m_lines->deleteRow(row);
    m_grid->refreshFooter();
}

void ThForm::chooseMaterialFor(int row) {
    // No chooser was given, the return is audited, or the row is out of range: the call does
    // nothing.
    if (!m_chooseMaterial || m_header.audited() || row < 0 || row >= m_lines->rowCount())
        return;
    ChooserTarget target;
    target.documentNumber = m_header.number;
    // The chosen raw material fills the line; it is written with the return.
    m_chooseMaterial(target, [this, row, target](const GoodsChoice& choice) {
        // The lines may have been read again before the choice arrives; a row that no longer
        // exists refuses the choice.
        if (row >= m_lines->rowCount())
            return false;
        for (const auto& [field, value] : ReturnLineValues(choice.goods(), target))
            m_lines->setValue(row, field, value);
        // After the material fills the line, the focus moves to 数量 and the footer totals are
        // recomputed.
        m_grid->setCurrentCell(row, QStringLiteral("数量"));
        m_grid->refreshFooter();
        return true;
    });
}

// ---------------------------------------------------------------- closing

void ThForm::closeEvent(QCloseEvent* event) {
    // When the user keeps the return, or its save fails, the close is ignored and the window stays
    // open.
    if (!settle()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ThForm::reject() {
    // Escape and 关闭 go through the same question as the window's close box.
    if (!settle())
        return;
    QDialog::reject();
}
