/*
 * A modal window that manages products or materials: a search box and two rows of buttons above a
 * splitter holding the read-only goods grid (spgrid) and a GoodsDetailTabs that follows the grid's
 * current row. Typing, sorting or showing the window reopens the list, and every reopen first
 * settles pending edits by asking whether to save. Saving writes supplier prices, customer prices
 * and then the goods list, each on its own, and the grid leaves edit mode only when the goods were
 * written. Enter is rerouted: as a chooser it picks the current row, inside the grid it wraps
 * along the row, and elsewhere it moves the focus. Closing settles edits the same way before the
 * window goes.
 */
#include "masterdata/goods_form.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include "data/app_context.h"
#include "data/db.h"
#include "masterdata/goods_detail_tabs.h"
#include "masterdata/goods_list_model.h"
#include "masterdata/tm_form.h"
#include "masterdata/workbook_import_dialog.h"
#include "masterdata/xzgys_form.h"
#include "masterdata/xzkh_form.h"
#include "platform/data_files.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/grid_export.h"

namespace {

const QString kCaption = QStringLiteral("信息");
const QString kExportName = QStringLiteral("产品资料");

DataGridColumn column(const QString& field, int width, const QString& title = QString(),
                      bool visible = true) {
    DataGridColumn c;
    c.field = field;
    c.title = title;
    c.width = width;
    c.visible = visible;
    return c;
}

// The designed columns of spgrid, in the order of the window.
QList<DataGridColumn> goodsColumns(GoodsKind kind) {
    // Materials add a hidden 类别2, a visible 进价 and a 货号 before 供货单位; products add 颜色, the four
    // size columns and a hidden 货号 at the end.
    const bool products = kind == GoodsKind::Products;
    QList<DataGridColumn> c;
    c << column(QStringLiteral("选择"), 40);
    if (!products)
        c << column(QStringLiteral("类别2"), 80, {}, false);
    c << column(QStringLiteral("商品编号"), 120,
                products ? QStringLiteral("商品编号/条码") : QStringLiteral("材料编号/条码"))
      << column(QStringLiteral("名称"), 170) << column(QStringLiteral("规格型号"), 110);
    if (products)
        c << column(QStringLiteral("颜色"), 60);
    c << column(QStringLiteral("单位"), 50)
      << column(QStringLiteral("单位数量"), 0)
      // The purchase price is shown by the launcher of the product window.
      << column(QStringLiteral("进价"), 0, {}, !products) << column(QStringLiteral("售价"), 0)
      << column(QStringLiteral("库存"), 0)
      << column(QStringLiteral("折扣"), 0, products ? QString() : QStringLiteral("折扣(%)"))
      << column(QStringLiteral("含税单价"), 0) << column(QStringLiteral("库存下限"), 0)
      << column(QStringLiteral("库存上限"), 0) << column(QStringLiteral("产地"), 80)
      << column(QStringLiteral("类别"), 80) << column(QStringLiteral("拼音码"), 90)
      << column(QStringLiteral("五笔码"), 0) << column(QStringLiteral("其它1"), 0)
      << column(QStringLiteral("其它2"), 0) << column(QStringLiteral("其它3"), 0);
    if (!products)
        c << column(QStringLiteral("货号"), 80);
    c << column(QStringLiteral("供货单位"), 120) << column(QStringLiteral("生产厂家"), 120)
      << column(QStringLiteral("生产产地"), 100, {}, false);
    if (products)
        c << column(QStringLiteral("长"), 0) << column(QStringLiteral("宽"), 0)
          << column(QStringLiteral("高"), 0) << column(QStringLiteral("面积"), 0)
          << column(QStringLiteral("货号"), 80, {}, false);
    return c;
}

// The first or last column of the grid's visual order that is shown.
int shownEnd(const QTableView* view, bool last) {
    // Walks the visual positions from the chosen end and maps each to its logical column, so moved
    // columns are judged by where they appear; with no columns, or all hidden, the result is -1.
    const QHeaderView* h = view->horizontalHeader();
    for (int i = 0; i < h->count(); ++i) {
        const int logical = h->logicalIndex(last ? h->count() - 1 - i : i);
        if (!h->isSectionHidden(logical))
            return logical;
    }
    return -1;
}

} // namespace

GoodsForm::GoodsForm(AppContext& ctx, GoodsKind kind, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_kind(kind) {
    const bool products = kind == GoodsKind::Products;
    setObjectName(products ? QStringLiteral("cpForm") : QStringLiteral("SpForm"));
    setWindowTitle(products ? QStringLiteral("商品资料----导入Excel资料格式请参考标准导入格式或者请看帮助")
                            : QStringLiteral("原材料----导入Excel资料格式请参考标准导入格式或者请看帮助"));
    setModal(true);
    setSizeGripEnabled(true);

    m_list = new GoodsListModel(ctx.db, this);
    m_list->setTable(goodsTable(kind), QStringLiteral("编号"), {kGoodsPicture});
    // ApplyGoodsPinyin runs on each row just before that row is written back.
    m_list->setBeforeWrite([this](int row) { ApplyGoodsPinyin(*m_list, row); });

    // Never shown; prepareManagement clears its text.
    m_cz = new QLabel(this);
    m_cz->setObjectName(QStringLiteral("cz"));
    m_cz->hide();

    m_locedit = new QLineEdit(this);
    m_locedit->setObjectName(QStringLiteral("locedit"));
    m_locedit->setClearButtonEnabled(true);
    m_locedit->setMinimumWidth(160);
    auto* findLabel =
        new QLabel(products ? QStringLiteral("智能查找产品:") : QStringLiteral("智能查找材料:"), this);
    findLabel->setBuddy(m_locedit);
    // Each keystroke reopens the list through search, so pending edits are settled before the
    // filter changes.
    connect(m_locedit, &QLineEdit::textChanged, this, &GoodsForm::search);

    auto* top = new QHBoxLayout;
    top->addWidget(findLabel);
    top->addWidget(m_locedit, 1);
    // The object names are how the connections further down find each button.
    const std::pair<const char*, QString> buttons[] = {
        {"zjbtn", QStringLiteral("&A增加")},
        {"xgbtn", QStringLiteral("&E修改")},
        {"bcbtn", QStringLiteral("&S保存")},
        {"scbtn", QStringLiteral("&D删除")},
        {"gbbtn", QStringLiteral("&X关闭")},
        {"drbtn", products ? QStringLiteral("&I导入产品") : QStringLiteral("&I导入材料")},
        {"dcbtn", QStringLiteral("&O导出Excel")},
        {"tmbtn", QStringLiteral("&B打印条码")},
        {"qbscbtn", QStringLiteral("&Q全部删除")},
        {"wpsbtn", QStringLiteral("导出&WPS")},
        {"dc2btn", QStringLiteral("导出Excel2")},
    };
    // Two rows, so that the window fits a screen 1024 pixels wide.
    auto* second = new QHBoxLayout;
    // The first five buttons (增加 to 关闭) go on the top row beside the search box, the rest on the
    // second row.
    int placed = 0;
    for (const auto& [name, caption] : buttons)
        (placed++ < 5 ? top : second)->addWidget(addButton(QString::fromLatin1(name), caption));
    m_szsp = addButton(QStringLiteral("szsp"), QStringLiteral("选择客户产品&P"));
    m_szsp->hide(); // no action of its own; the launchers hide it
    second->addWidget(m_szsp);
    second->addStretch(1);

    // Looks the button up by the object name addButton gave it, so the names here must match the
    // table above.
    const auto on = [this](const char* name, void (GoodsForm::*slot)()) {
        connect(findChild<QPushButton*>(QString::fromLatin1(name)), &QPushButton::clicked, this, slot);
    };
    on("zjbtn", &GoodsForm::addRow);
    on("xgbtn", &GoodsForm::editRow);
    // A lambda, so that the clicked signal's checked flag is not passed on as save's quiet
    // argument.
    connect(findChild<QPushButton*>(QStringLiteral("bcbtn")), &QPushButton::clicked, this,
            [this] { save(); });
    on("scbtn", &GoodsForm::deleteRow);
    // Rejecting goes through done(), which settles pending edits before the window closes.
    connect(findChild<QPushButton*>(QStringLiteral("gbbtn")), &QPushButton::clicked, this, &QDialog::reject);
    on("drbtn", &GoodsForm::importWorkbook);
    on("dcbtn", &GoodsForm::exportSpreadsheet);
    on("qbscbtn", &GoodsForm::deleteAll);
    on("wpsbtn", &GoodsForm::exportWps);
    on("dc2btn", &GoodsForm::exportFile);
    on("tmbtn", &GoodsForm::printLabels);
    findChild<QPushButton*>(QStringLiteral("wpsbtn"))
        ->setToolTip(QStringLiteral("将WPS最小化到任务栏，可以加快导出速度！"));

    buildGrid();

    // Created for both kinds, because save and done use its grids and choosers; only products show
    // it.
    m_details = new GoodsDetailTabs(ctx, kind, this);
    m_details->setGoodsList(m_list);
    m_details->setVisible(products);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("goodsSplitter"));
    split->addWidget(m_grid);
    split->addWidget(m_details);
    // The grid takes three parts of the height for each part the tabs take.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    status->addWidget(new QLabel(QStringLiteral("在客户产品价格表格上鼠标右键选择商品"), status), 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 0);
    outer->addLayout(top);
    outer->addLayout(second);
    outer->addWidget(split, 1);
    outer->addWidget(status);
    resize(1000, 680);
}

GoodsForm::~GoodsForm() = default;

QPushButton* GoodsForm::addButton(const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false); // Enter moves the focus, it never presses a button
    return b;
}

void GoodsForm::buildGrid() {
    m_grid = new DataGrid(QStringLiteral("spgrid"), this);
    m_grid->setColumns(goodsColumns(m_kind));
    // Read-only while browsing; 增加 and 修改 lift this, and save or settling edits restores it.
    m_grid->setReadOnly(true);
    m_grid->setAlternatingRowColors(true);
    // Header clicks only report the field and order; the list is then queried again in that order
    // rather than sorted in memory.
    m_grid->setSortHandledExternally(true);
    m_grid->setToolTip(QStringLiteral("从送货清单表格打开，才可以用鼠标双击选择商品！"));
    m_grid->setAccessibleText(m_kind == GoodsKind::Products ? QStringLiteral("商品资料")
                                                            : QStringLiteral("原材料"));
    m_grid->setSourceModel(m_list);
    // Told once the editor has closed, not from inside its commit.
    connect(
        m_list, &GoodsListModel::textRefused, this,
        [this](const QString& message) { Dialogs::warn(QStringLiteral("提示信息"), message, this); },
        Qt::QueuedConnection);
    connect(m_grid, &DataGrid::sortRequested, this, [this](const QString& field, Qt::SortOrder order) {
        // The chosen order is kept and goes into this and every later list query.
        m_orderField = field;
        m_order = order;
        reopenList();
    });
    connect(m_grid, &DataGrid::doubleClicked, this, [this](int row, const QString&) { chooseRow(row); });
    connect(m_grid, &DataGrid::currentRowChanged, this, &GoodsForm::currentRowChanged);

    // Enter moves along the row and from its last column back to its first.
    QTableView* view = m_grid->view();
    // The filter sees Enter on the view when no editor is open.
    view->installEventFilter(this);
    // The previous cell is remembered so wrapEnterWithinRow can tell a move that came from the
    // last column of the row above.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex&, const QModelIndex& previous) { m_movedFrom = previous; });
    connect(view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // EditNextItem is the hint of an editor closed by moving on, as with Enter; other
                // ways of closing leave the position alone.
                if (hint == QAbstractItemDelegate::EditNextItem)
                    wrapEnterWithinRow();
            });
}

void GoodsForm::wrapEnterWithinRow() {
    // Runs after the grid moved on: from the last column it went to the next row (or nowhere).
    QTableView* view = m_grid->view();
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return;
    const int last = shownEnd(view, true);
    const int first = shownEnd(view, false);
    int row = -1;
    // The move stayed on the last column (nothing lay beyond it), so the same row starts again at
    // its first column.
    if (current.column() == last)
        row = current.row();
    else if (current.column() == first && m_movedFrom.isValid() && m_movedFrom.column() == last &&
             m_movedFrom.row() == current.row() - 1)
        row = m_movedFrom.row();
    // A first column of -1 means every column is hidden, and nothing is moved.
    if (row >= 0 && first >= 0)
        view->setCurrentIndex(view->model()->index(row, first));
}

bool GoodsForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The keypad flag is ignored, so the numeric-keypad Enter counts like Return.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        QTableView* view = m_grid->view();
        const QModelIndex current = view->currentIndex();
        // As a chooser, Enter on a row chooses it as a double click does (unless the row is
        // being edited after 增加 or 修改).
        if (enter && plain && !mode().isEmpty() && m_grid->isReadOnly() && current.isValid()) {
            // Returning true swallows the key so the view does not move on as well.
            chooseRow(m_grid->currentSourceRow());
            return true;
        }
        // Outside an editor, Enter on the last shown column goes to the first shown column of the
        // same row rather than to the next row.
        if (enter && plain && current.isValid() && current.column() == shownEnd(view, true)) {
            view->setCurrentIndex(view->model()->index(current.row(), shownEnd(view, false)));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void GoodsForm::keyPressEvent(QKeyEvent* event) {
    // Enter outside the grid moves the focus to the next control.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Accepted here so QDialog's own Enter handling, which presses a default button, never
        // sees the key.
        focusNextChild();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString GoodsForm::mode() const {
    // Empty while managing goods; eventFilter treats any non-empty mode as a chooser.
    return m_mode;
}

// The keys go into the next list query, limiting it to those goods.
void GoodsForm::restrictTo(const QList<qint64>& keys) {
    m_onlyKeys = keys;
    // An earlier search would hide some of them.
    const QSignalBlocker quiet(m_locedit);
    m_locedit->clear();
    m_searchText.clear();
}

void GoodsForm::prepareManagement() {
    // Drops every trace of an earlier chooser opening: the key limit, the mode, the target and
    // handler and the written flag.
    m_onlyKeys.clear();
    m_mode.clear();
    m_cz->clear();
    m_target = {};
    m_handler = {};
    m_written = false;
    // A chooser opened before may have hidden the purchase price (a return, a purchase for a
    // user who may not see prices): managing goods shows it again.
    m_grid->setColumnVisible(QStringLiteral("进价"), true);
    if (m_kind == GoodsKind::Materials)
        m_grid->setColumnVisible(QStringLiteral("单位数量"), true);
    // The 选择 column is hidden while managing goods.
    m_grid->setColumnVisible(QStringLiteral("选择"), false);
    m_szsp->hide();
}

void GoodsForm::openForManagement() {
    // Resets first, so the list opened by showEvent is the full one.
    prepareManagement();
    Dialogs::showModal(this);
}

void GoodsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show requested by the program, not one the system restores, reopens the list.
    if (!event->spontaneous()) {
        reopenList();
        // Listing the goods a typed text matched: the clerk picks with the arrows and Enter.
        if (m_onlyKeys.isEmpty())
            m_locedit->setFocus();
        else
            m_grid->view()->setFocus();
    }
}

// ---------------------------------------------------------------- the list

void GoodsForm::search(const QString& text) {
    m_searchText = text;
    reopenList();
}

bool GoodsForm::reopenList() {
    // False only when the user chose to save and the save failed; the list is then left as it was.
    if (!settleEdits())
        return false;
    const Statement s = GoodsListQuery(m_ctx.db.dialect(), m_searchText, m_orderField, m_order, m_onlyKeys);
    // On a failed query the error is shown and the grid still takes the state that follows.
    if (!m_list->showFilter(s))
        Dialogs::error(kCaption, m_list->errorText(), this);
    // The first row becomes current; an empty list has no current row, so the tabs are told -1
    // directly.
    if (m_list->rowCount() > 0)
        m_grid->setCurrentSourceRow(0);
    else
        m_details->followRow(-1);
    return true;
}

void GoodsForm::currentRowChanged(int row) {
    m_details->followRow(row);
}

bool GoodsForm::hasUnsavedChanges() const {
    // Pending price rows, a remark or a picture count as much as pending goods rows.
    return m_list->isDirty() || m_details->isDirty();
}

bool GoodsForm::settleEdits() {
    // The value still in an open editor is committed first so it counts as a change.
    m_grid->commitOpenEditor();
    if (!hasUnsavedChanges())
        return true;
    // Yes saves quietly and returns the save's result; No throws away the pending changes of the
    // tabs and the list and returns to browsing.
    if (Dialogs::ask(kCaption, QStringLiteral("您修改了这笔记录,要保存吗?"), this))
        return save(true);
    m_details->revert();
    m_list->revertAll();
    m_grid->setReadOnly(true);
    return true;
}

// ---------------------------------------------------------------- buttons

void GoodsForm::addRow() {
    m_grid->commitOpenEditor();
    m_grid->setReadOnly(false);
    // A negative row means no row was appended, and nothing is edited.
    const int row = m_grid->appendRow();
    if (row < 0)
        return;
    // Editing starts at the code column, the first field a new row needs.
    m_grid->editCell(row, QStringLiteral("商品编号"));
}

void GoodsForm::editRow() {
    m_grid->setReadOnly(false);
    QTableView* view = m_grid->view();
    // With no current cell the first row becomes current, so 修改 on an empty selection edits row 0.
    if (!view->currentIndex().isValid() && m_grid->rowCount() > 0)
        m_grid->setCurrentSourceRow(0);
    view->setFocus();
    if (view->currentIndex().isValid())
        view->edit(view->currentIndex());
}

bool GoodsForm::writeGoods() {
    // Nothing pending counts as written.
    if (!m_list->isDirty())
        return true;
    int row = m_grid->currentSourceRow();
    // The current row is passed in and comes back adjusted by writeBack; a negative value below
    // falls back to the first row.
    const QString error = m_list->writeBack(&row);
    if (!error.isEmpty()) {
        Dialogs::error(kCaption, QStringLiteral("数据保存不成功！\n") + error, this);
        return false;
    }
    // An emptied list leaves the tabs on no row; otherwise a current row is set again after the
    // write.
    if (m_list->rowCount() == 0)
        m_details->followRow(-1);
    else
        m_grid->setCurrentSourceRow(row >= 0 ? row : 0);
    return true;
}

bool GoodsForm::save(bool quiet) {
    // All three grids commit their open editors, so values being typed in any of them are saved.
    m_grid->commitOpenEditor();
    m_details->customerGrid()->commitOpenEditor();
    m_details->supplierGrid()->commitOpenEditor();
    // Each write stands on its own: a failure does not stop the ones after it.
    bool ok = true;
    if (m_details->supplierPrices()->isDirty())
        ok = m_details->writeSupplierPrices() && ok;
    if (m_details->customerPrices()->isDirty())
        ok = m_details->writeCustomerPrices() && ok;
    const bool goods = writeGoods();
    ok = goods && ok;
    // A list that could not be written stays editable, so the offending value can be mended.
    if (goods)
        m_grid->setReadOnly(true);
    // quiet is used when saving is part of settling edits, where no success message is shown.
    if (ok && !quiet)
        Dialogs::info(kCaption, QStringLiteral("资料已保存!"), this);
    return ok;
}

void GoodsForm::deleteRow() {
    m_grid->commitOpenEditor();
    const int row = m_grid->currentSourceRow();
    if (row < 0)
        return;
    // No removes nothing; the row stays as it was.
    if (!Dialogs::ask(kCaption, QStringLiteral("您是否真的要删除这笔商品记录吗?"), this))
        return;
    m_list->deleteRow(row);
    // The tabs follow whatever row the grid has current once the row is removed.
    m_details->followRow(m_grid->currentSourceRow());
}

void GoodsForm::deleteAll() {
    m_grid->commitOpenEditor();
    if (!Dialogs::ask(kCaption, QStringLiteral("您是否真的要删除全部商品记录吗?"), this))
        return;
    // The list's query is released before every goods row of this kind is deleted in the database.
    m_list->releaseQuery();
    try {
        DeleteAllGoods(m_ctx.db, m_kind);
    } catch (const DbError& e) {
        // A failed delete is reported, and the list is still reverted and reopened below.
        Dialogs::error(kCaption, e.message(), this);
    }
    // What was pending referred to rows that are gone.
    m_list->revertAll();
    m_grid->setReadOnly(true);
    reopenList();
}

void GoodsForm::importWorkbook() {
    const bool products = m_kind == GoodsKind::Products;
    // The file is chosen before edits are settled, so cancelling the file dialog asks nothing.
    const QString path = Dialogs::openFile(
        products ? QStringLiteral("导入产品") : QStringLiteral("导入材料"),
        (products ? QStringLiteral("商品资料") : QStringLiteral("原材料")) +
            QStringLiteral(" (*.xlsx *.xls *.csv);;Excel 工作簿 (*.xlsx *.xls);;CSV 文件 (*.csv)"),
        this);
    if (path.isEmpty())
        return;
    // If pending edits could not be saved, the import does not run.
    if (!settleEdits())
        return;
    m_list->releaseQuery();

    RunWorkbookImport(m_ctx.db, path, GoodsImportSpec(goodsTable(m_kind)),
                      products ? QStringLiteral("导入产品") : QStringLiteral("导入材料"),
                      QStringLiteral("导入操作成功！"), this);
    // Shows the imported rows, in the current search and order.
    reopenList();
}

namespace {

QString exportFolder(const AppContext& ctx) {
    return DataFiles::exportFolder(ctx.dataFolder);
}

} // namespace

void GoodsForm::exportSpreadsheet() {
    m_grid->commitOpenEditor();
    // Every row is fetched first, so the export covers rows the grid had not yet loaded.
    m_grid->fetchAll();
    GridExport::toSpreadsheet(m_grid, exportFolder(m_ctx), kExportName, GridExport::Options(), this);
}

void GoodsForm::exportWps() {
    m_grid->commitOpenEditor();
    m_grid->fetchAll();
    GridExport::toWps(m_grid, exportFolder(m_ctx), kExportName, this);
}

void GoodsForm::exportFile() {
    m_grid->commitOpenEditor();
    m_grid->fetchAll();
    // Unlike the two exports above, this one is given no export folder.
    GridExport::toFile(m_grid, kExportName, this);
}

void GoodsForm::printLabels() {
    m_grid->commitOpenEditor();
    const int row = m_grid->currentSourceRow();
    // Covers no current row, a row past the end, and a row already deleted but not yet written.
    if (row < 0 || row >= m_list->rowCount() || m_list->isDeleted(row)) {
        Dialogs::info(kCaption, QStringLiteral("请先选择商品"), this);
        return;
    }
    // The label window gets the record of the current goods row and runs modally over this one.
    TmForm labels(m_ctx, m_list->record(row), this);
    Dialogs::showModal(&labels);
}

void GoodsForm::done(int result) {
    // m_closing keeps a second close that arrives while settling (from its dialogs) from settling
    // again.
    if (!m_closing) {
        m_closing = true;
        const bool settled = settleEdits();
        m_closing = false;
        if (!settled)
            return; // the edits could not be written: the window stays open with them
    }
    // The customer chooser is closed along with the window.
    if (XzkhForm* chooser = m_details->customerChooser(); chooser && chooser->isVisible())
        chooser->close();
    // The supplier chooser hides with the window; its ticks wait for the next opening.
    if (XzgysForm* chooser = m_details->supplierChooser(); chooser && chooser->isVisible())
        chooser->hide();
    // The next opening starts in browsing mode.
    m_grid->setReadOnly(true);
    QDialog::done(result);
}
