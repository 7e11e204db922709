/*
 * The editing window for one purchase document kind: a toolbar, an upper stack that switches
 * between a searchable document list and the header boxes, a tab with the line grid, and a
 * quick-entry bar. A list row reaches the window through openListRow, which lets settlePending
 * save or drop pending edits, then loadDocument reads the header and lines and fillBoxes shows
 * them and locks an approved document. Edits go back through readBoxes into m_header before the
 * purchasing operations (save, approve, reverse, delete, quick entry) run. m_loading marks filling
 * done by code, so the list, calendar and focus handlers ignore it. Focus entering the line grid
 * stores the header, and focus leaving it writes the pending lines.
 */
#include "purchasing/purchase_form.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCursor>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "data/app_context.h"
#include "data/dictionaries.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/header_panel.h"
#include "platform/report/report_preview.h"
#include "purchasing/purchase_goods.h"
#include "purchasing/purchase_printing.h"

using namespace purchasing;

namespace {

// Caption of the message boxes this window shows.
const QString kInfo = QStringLiteral("信息");

// One grid column; the title comes in as UTF-8 so that Chinese literals keep their characters.
// FooterKind::Sum gives the column a total in the grid's footer.
DataGridColumn col(const QString& field, const char* title, int width, bool visible = true,
                   FooterKind footer = FooterKind::None) {
    DataGridColumn c;
    c.field = field;
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.visible = visible;
    c.footer = footer;
    return c;
}

// Overload for literal field names, which are also UTF-8 and are converted the same way before the
// column is built.
DataGridColumn col(const char* field, const char* title, int width, bool visible = true,
                   FooterKind footer = FooterKind::None) {
    return col(QString::fromUtf8(field), title, width, visible, footer);
}

// Goods purchases book into the products catalogue; every other kind is treated as a material
// receipt.
bool isPurchase(const PurchaseKind& k) {
    return k.goods == GoodsKind::Products;
}

// The header boxes: goods purchase and material receipt show different boxes and captions.
QList<HeaderField> headerFields(const PurchaseKind& k) {
    using F = HeaderField;
    // The third argument is the stored column a box edits, which is what boxText, fillBoxes and
    // readBoxes look up. "cgno" edits 单据编号 here and 订单号 for receipts, matching kind.number. The 状态
    // and 订单金额 boxes are read-only because only approval and saving set them.
    if (isPurchase(k))
        return {F::text("gysno", "供应商编号", "供应商编号", 0, 0).atLeast(110),
                F::text("gys", "供应商名称", "供应商名称", 0, 2, 3).atLeast(220),
                F::text("zt", "状 态", "状态", 0, 6).readOnlyBox().atLeast(80),
                F::text("cgno", "采购单号", "单据编号", 1, 0).atLeast(110),
                F::text("ddrq", "采购日期", "订单日期", 1, 2).atLeast(100),
                F::text("ddje", "入库金额", "订单金额", 1, 4).readOnlyBox().atLeast(90),
                F::pickList("czy", "操作员", "采购员", 1, 6).atLeast(80),
                F::text("bz", "备 注", "备注", 2, 0, 7)};
    // Material receipts add pick lists for 付款方式 and 物料类别, so 备注 is moved to the third row and
    // spans fewer cells.
    return {F::text("gysno", "供应商编号", "供应商编号", 0, 0).atLeast(110),
            F::text("gys", "供应商名称", "供应商名称", 0, 2, 3).atLeast(220),
            F::text("zt", "状 态", "状态", 0, 6).readOnlyBox().atLeast(80),
            F::text("cgno", "单号", "订单号", 1, 0).atLeast(110),
            F::text("ddrq", "进货日期", "订单日期", 1, 2).atLeast(100),
            F::text("ddje", "进货金额", "订单金额", 1, 4).readOnlyBox().atLeast(90),
            F::pickList("czy", "采购员", "采购员", 1, 6).atLeast(80),
            F::pickList("fkfs", "付款方式", "付款方式", 2, 0).atLeast(110),
            F::pickList("wllb", "物料类别", "物料类别", 2, 2).atLeast(100),
            F::text("bz", "备 注", "备注", 2, 4, 3)};
}

// The list grid's columns. 订单金额 gets a footer total; the purchase list keeps 付款方式 (captioned 仓库)
// and 物料类别 hidden.
QList<DataGridColumn> listColumns(const PurchaseKind& k) {
    if (isPurchase(k))
        return {col("状态", "状态", 60),
                col("单据编号", "采购单号", 90),
                col("订单日期", "采购日期", 100),
                col("供应商名称", "供应商名称", 200),
                col("付款方式", "仓库", 80, false),
                col("采购员", "操作员", 80),
                col("订单金额", "入库金额", 100, true, FooterKind::Sum),
                col("备注", "备注", 200),
                col("物料类别", "物料类别", 80, false),
                col("供应商编号", "供应商编号", 90)};
    return {col("状态", "状态", 60),
            col("订单号", "单号", 90),
            col("订单日期", "入库日期", 100),
            col("供应商编号", "供应商编号", 90),
            col("供应商名称", "供应商名称", 200),
            col("采购员", "采购员", 80),
            col("付款方式", "付款方式", 80),
            col("物料类别", "物料类别", 80),
            col("订单金额", "入库金额", 100, true, FooterKind::Sum),
            col("备注", "备注", 200)};
}

// The line grid's columns. The code column is 商品编号 or 产品编号, matching kind.code, which addLine
// opens for editing. 数量 and 金额 show totals, as do the hidden 重量 and 件数 columns.
QList<DataGridColumn> lineColumns(const PurchaseKind& k) {
    const FooterKind sum = FooterKind::Sum;
    if (isPurchase(k))
        return {col("商品编号", "商品编号", 120),
                col("产品名称", "产品名称", 150),
                col("规格", "规格", 110),
                col("颜色", "颜色", 60),
                col("产地", "产地", 60),
                col("类别", "类别", 60),
                col("单位", "单位", 50),
                col("数量", "数量", 70, true, sum),
                col("重量", "重量", 60, false, sum),
                col("件数", "件数", 60, false, sum),
                col("折扣", "折扣", 50),
                col("单价", "单价", 70),
                col("金额", "金额", 90, true, sum),
                col("备注", "备注", 120),
                col("送货数量", "送货数量", 70),
                col("剩余数量", "剩余数量", 70),
                col("长", "长", 50),
                col("宽", "宽", 50),
                col("高", "高", 50),
                col("面积", "面积", 60)};
    return {col("产品编号", "材料编号", 90),
            col("产品名称", "材料名称", 150),
            col("规格", "规格", 90),
            col("颜色", "颜色", 60),
            col("类别", "类别", 60),
            col("产地", "产地", 60),
            col("单位", "单位", 50),
            col("数量", "数量", 70, true, sum),
            col("件数", "件数", 60, false, sum),
            col("重量", "重量", 60, false, sum),
            col("单价", "单价", 70),
            col("折扣", "折扣(%)", 60),
            col("金额", "金额", 90, true, sum),
            col("备注", "备注", 120),
            col("送货数量", "送货数量", 70, false),
            col("剩余数量", "剩余数量", 70, false)};
}

// autoDefault is off so that Return pressed in a box is not taken by the dialog as a click on a
// toolbar button; the quick-entry boxes use Return to move focus.
QPushButton* button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

PurchaseForm::PurchaseForm(AppContext& ctx, const PurchaseKind& kind, PurchaseFormHooks hooks,
                           QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_kind(kind), m_hooks(std::move(hooks)) {
    // The object name identifies the window by its kind, e.g. cpinForm or cginForm.
    setObjectName(kind.window);
    setWindowTitle(kind.caption);
    // Set before anything calls number() or setNumber(), which read and write the header's values
    // under this column.
    m_header.numberColumn = kind.number;
    // The lines model must exist before buildLines hands it to the grid.
    m_lines = std::make_unique<purchasing::PurchaseLinesModel>(ctx.db, kind);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("cgtool"));
    buildButtons(bar);

    m_upper = new QStackedWidget(this);
    m_mxpan = new QWidget(m_upper);
    m_mxpan->setObjectName(QStringLiteral("mxpan"));
    m_search = new QLineEdit(m_mxpan);
    m_search->setObjectName(QStringLiteral("lcd"));
    auto* searchLabel = new QLabel(QStringLiteral("智能查找"), m_mxpan);
    searchLabel->setBuddy(m_search);
    m_list = new QSqlQueryModel(this);
    m_listGrid = new DataGrid(QStringLiteral("cinmxgrid"), m_mxpan);
    m_listGrid->setColumns(listColumns(kind));
    m_listGrid->setReadOnly(true);
    m_listGrid->setRowSelect(true);
    m_listGrid->setSourceModel(m_list);
    // Rows of approved documents are tinted light yellow; others keep the grid's default colour.
    m_listGrid->setRowColorFunction([this](int row) {
        return m_listGrid->value(row, QStringLiteral("状态")).toString().trimmed() == purchasing::kApproved
                   ? QColor(0xFF, 0xFF, 0xAA)
                   : QColor();
    });
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search, 1);
    auto* listLayout = new QVBoxLayout(m_mxpan);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addLayout(searchRow);
    listLayout->addWidget(m_listGrid, 1);
    connect(m_search, &QLineEdit::textChanged, this, &PurchaseForm::search);
    // Selecting a row opens that document, except while search() moves the current row itself
    // under m_loading.
    connect(m_listGrid, &DataGrid::currentRowChanged, this, [this](int row) {
        if (!m_loading && row >= 0)
            openListRow(row);
    });
    // A double-click opens the row and also switches the upper part to the header boxes.
    connect(m_listGrid, &DataGrid::doubleClicked, this, [this](int row, const QString&) {
        openListRow(row);
        showHeader(true);
    });

    m_ckpan = new QWidget(m_upper);
    m_ckpan->setObjectName(QStringLiteral("ckpan"));
    buildHeader();
    m_upper->addWidget(m_mxpan);
    m_upper->addWidget(m_ckpan);

    m_pages = new QTabWidget(this);
    auto* linePage = new QWidget(m_pages);
    m_pages->addTab(linePage, kind.linePage);
    m_lineGrid = new DataGrid(QStringLiteral("cgingrid"), linePage);
    auto* pageLayout = new QVBoxLayout(linePage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(m_lineGrid);
    buildLines();

    m_kjpan = new QWidget(this);
    m_kjpan->setObjectName(QStringLiteral("kjpan"));
    buildQuickEntry(m_kjpan);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(bar);
    outer->addWidget(m_upper);
    outer->addWidget(m_pages, 1);
    outer->addWidget(m_kjpan);
    resize(980, 640);
    // Needs m_browse and m_kjpan, which buildButtons and buildQuickEntry create above.
    showHeader(true);
    // Tracks whether keyboard focus is inside the line grid. Going in stores the header so that
    // the lines have a stored number to belong to; going out writes the pending lines.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const bool inLines = now && m_lineGrid->isAncestorOf(now);
        // Only a change between inside and outside counts; a hidden window reacts to nothing.
        if (inLines == m_inLines || !isVisible())
            return;
        // A message box or the chooser over the window is not leaving the lines.
        if (!inLines && (!now || !isAncestorOf(now)))
            return;
        m_inLines = inLines;
        if (inLines)
            storeHeaderForLines();
        else
            writeLines();
    });
}

PurchaseForm::~PurchaseForm() {
    // Cut before the members go, so that focus changes during teardown do not reach the lambda,
    // which uses the grids and the lines model.
    disconnect(m_focusWatch);
}

void PurchaseForm::buildButtons(QWidget* bar) {
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    // slot may be a member-function pointer or a lambda; the button is returned so that the 编辑
    // button can be kept.
    auto add = [&](const char* name, const char* caption, auto slot) {
        QPushButton* b = button(bar, name, caption);
        layout->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    add("zj", "增加&A", &PurchaseForm::addDocument);
    add("xg", "修改&E", &PurchaseForm::editDocument);
    add("bc", "保存&S", [this] { saveDocument(); });
    add("qx", "取消&C", &PurchaseForm::cancelChanges);
    add("xc", "删除&D", &PurchaseForm::deleteDocument);
    auto* approveMenu = new QMenu(this);
    approveMenu->setObjectName(QStringLiteral("shmenu"));
    approveMenu->addAction(QStringLiteral("审核"), this, &PurchaseForm::approve);
    approveMenu->addAction(QStringLiteral("取消审核"), this, &PurchaseForm::reverse);
    // 审核 pops up a menu at the mouse offering approval and its reversal.
    add("sh", "审核&H", [approveMenu] { approveMenu->popup(QCursor::pos()); });
    auto* printMenu = new QMenu(this);
    printMenu->setObjectName(QStringLiteral("dymenu"));
    printMenu->addAction(QStringLiteral("打印入库单"), this, &PurchaseForm::print);
    add("dy", "打印&P", [printMenu] { printMenu->popup(QCursor::pos()); });
    add("gb", "关闭&X", &QDialog::close);
    // The caption of this button doubles as the browse state: toggleBrowse reads it to choose the
    // other view.
    m_browse = add("ll", "编辑", &PurchaseForm::toggleBrowse);
    layout->addStretch(1);
}

void PurchaseForm::buildHeader() {
    m_headerPanel = new HeaderPanel(QStringLiteral("hpan"), headerFields(m_kind), m_ckpan);
    // The supplier finder button sits beside the supplier name box.
    m_supplierButton = button(m_ckpan, "sgys", "...");
    m_supplierButton->setToolTip(QStringLiteral("供应商查找"));
    m_supplierButton->setMaximumWidth(30);
    m_headerPanel->addBeside(QStringLiteral("gys"), m_supplierButton);
    connect(m_supplierButton, &QPushButton::clicked, this, [this] { chooseSupplier(QCursor::pos()); });
    // The date picker: a calendar under a small button; the picked date goes into the box as text.
    m_picker = new QToolButton(m_ckpan);
    m_picker->setObjectName(QStringLiteral("sdd"));
    m_picker->setArrowType(Qt::DownArrow);
    m_picker->setPopupMode(QToolButton::InstantPopup);
    m_picker->setToolTip(QStringLiteral("选择日期"));
    auto* calendarMenu = new QMenu(m_picker);
    m_calendar = new QCalendarWidget(calendarMenu);
    m_calendar->setObjectName(QStringLiteral("sddcalendar"));
    auto* calendarAction = new QWidgetAction(calendarMenu);
    calendarAction->setDefaultWidget(m_calendar);
    calendarMenu->addAction(calendarAction);
    m_picker->setMenu(calendarMenu);
    m_headerPanel->addBeside(QStringLiteral("ddrq"), m_picker);
    // The picked date goes in as yyyy-MM-dd, a form ParseDocumentDate accepts. It is ignored while
    // boxes are filled by code and on an approved document.
    connect(m_calendar, &QCalendarWidget::clicked, this, [this, calendarMenu](const QDate& d) {
        calendarMenu->close();
        if (!m_loading && !approved())
            setBoxText(QStringLiteral("订单日期"), d.toString(QStringLiteral("yyyy-MM-dd")));
    });
    // Only material receipts have the wllb box, so for goods purchases this finds no pick list and
    // adds nothing.
    if (QComboBox* kinds = m_headerPanel->pickList(QStringLiteral("wllb")))
        kinds->addItems({QStringLiteral("原材料"), QStringLiteral("辅料"), QStringLiteral("成品")});
    auto* layout = new QVBoxLayout(m_ckpan);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_headerPanel);
    layout->addStretch(1);
}

void PurchaseForm::buildLines() {
    m_lineGrid->setColumns(lineColumns(m_kind));
    // 金额 is read-only because the lines model computes it from 数量, 单价 and 折扣. The delivered and
    // remaining quantities are not edited here either.
    for (const char* readOnly : {"金额", "送货数量", "剩余数量"})
        m_lineGrid->setColumnReadOnly(QString::fromUtf8(readOnly), true);
    m_lineGrid->setSourceModel(m_lines.get());
    // Lines stay in model order, so the grid's current source row can be compared with the model's
    // last row in eventFilter.
    m_lineGrid->setSortingEnabled(false);
    m_lineGrid->setSkipReadOnlyColumns(true);
    m_lineGrid->setParenMovesNext(true);
    m_lineGrid->setAppendOnLastRow(true);
    m_lineGrid->setToolTip(QStringLiteral("双击选择物料资料。\n鼠标右键、下箭头 \n增加。"));
    connect(m_lineGrid, &DataGrid::doubleClicked, this,
            [this](int, const QString&) { chooseGoodsForLine(); });
    m_lineMenu = new QMenu(this);
    m_lineMenu->setObjectName(QStringLiteral("linemenu"));
    m_lineMenu->addAction(QStringLiteral("增加&A"), this, &PurchaseForm::addLine);
    m_lineMenu->addAction(QStringLiteral("删除&D"), this, &PurchaseForm::removeLine);
    m_lineMenu->addSeparator();
    m_lineMenu->addAction(QStringLiteral("全部删除&L"), this, &PurchaseForm::removeAllLines);
    m_lineGrid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_lineGrid->view(), &QWidget::customContextMenuRequested, this,
            [this] { m_lineMenu->popup(QCursor::pos()); });
    // The view's key presses pass through eventFilter, where Down on the last line adds a line.
    m_lineGrid->view()->installEventFilter(this);
}

void PurchaseForm::buildQuickEntry(QWidget* panel) {
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_cisp = new QLineEdit(panel);
    m_cisp->setObjectName(QStringLiteral("cisp"));
    m_cisp->setPlaceholderText(QStringLiteral("编号、条码、名称、拼音码、五笔码"));
    m_cisp->setToolTip(m_cisp->placeholderText());
    m_tempedit = new QLineEdit(panel);
    m_tempedit->setObjectName(QStringLiteral("tempedit"));
    m_tempedit->setMaximumWidth(90);
    auto* codeLabel = new QLabel(QStringLiteral("快捷输入"), panel);
    codeLabel->setBuddy(m_cisp);
    auto* quantityLabel = new QLabel(QStringLiteral("数量"), panel);
    quantityLabel->setBuddy(m_tempedit);
    layout->addWidget(codeLabel);
    layout->addWidget(m_cisp, 1);
    layout->addWidget(quantityLabel);
    layout->addWidget(m_tempedit);
    layout->addWidget(new QLabel(QStringLiteral("(支持条码扫描)"), panel));
    layout->addStretch(1);
    // Return in the code box moves to the quantity box. Return there moves back to the code box,
    // and that focus-out runs the quick entry through eventFilter, so a barcode scan followed by
    // Return and a quantity followed by Return books a line.
    connect(m_cisp, &QLineEdit::returnPressed, m_tempedit, [this] { m_tempedit->setFocus(); });
    connect(m_tempedit, &QLineEdit::returnPressed, m_cisp, [this] { m_cisp->setFocus(); });
    m_tempedit->installEventFilter(this);
}

// Leaving the quantity box with a code typed runs the quick entry. In the line grid, an unmodified
// Down on the last line appends a line and consumes the key: with 3 lines and row 2 current, 2 ==
// 3 - 1, so addLine runs.
bool PurchaseForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tempedit && event->type() == QEvent::FocusOut) {
        if (!m_cisp->text().trimmed().isEmpty())
            quickEntry();
    } else if (watched == m_lineGrid->view() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down && m_lineGrid->currentSourceRow() == m_lines->rowCount() - 1 &&
            key->modifiers() == Qt::NoModifier) {
            addLine();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PurchaseForm::showEvent(QShowEvent* event) {
    // Each showing refills the pick lists from the dictionaries. A database error is reported, and
    // the window still opens with whatever the lists held.
    QDialog::showEvent(event);
    try {
        if (isPurchase(m_kind)) {
            if (QComboBox* c = m_headerPanel->pickList(QStringLiteral("czy"))) {
                c->clear();
                c->addItems(dictionaries::entries(m_ctx.db, QStringLiteral("操作员")));
            }
        } else {
            if (QComboBox* c = m_headerPanel->pickList(QStringLiteral("fkfs"))) {
                c->clear();
                c->addItems(dictionaries::entries(m_ctx.db, QStringLiteral("付款方式")));
            }
            if (QComboBox* c = m_headerPanel->pickList(QStringLiteral("czy"))) {
                c->clear();
                c->addItems(dictionaries::entries(m_ctx.db, QStringLiteral("采购员")));
            }
        }
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
    // Then the window shows the header, reloads the list (which opens a row when nothing is loaded
    // yet) and puts focus in the supplier code box.
    applyPriceColumns();
    m_calendar->setSelectedDate(QDate::currentDate());
    showHeader(true);
    reloadList();
    if (QWidget* first = m_headerPanel->box(QStringLiteral("gysno")))
        first->setFocus();
}

void PurchaseForm::applyPriceColumns() {
    // shown is computed first but applied only when the 不显示单价 setting is on; in that case whether
    // 单价, 金额 and 订单金额 are shown depends on the user's right, through PurchasePricesShown.
    const bool shown = PurchasePricesShown(m_ctx.settings, m_ctx.session.right());
    // Only a setting that hides them changes the columns; otherwise the layout decides.
    if (!m_ctx.settings.flag(QStringLiteral("不显示单价")))
        return;
    for (const char* field : {"单价", "金额"})
        m_lineGrid->setColumnVisible(QString::fromUtf8(field), shown);
    m_listGrid->setColumnVisible(QStringLiteral("订单金额"), shown);
    // The amount box's label is looked up by object name and by buddy, and either match is hidden
    // with the box.
    if (QWidget* amount = m_headerPanel->box(QStringLiteral("ddje")))
        amount->setVisible(shown);
    if (QWidget* label = m_headerPanel->findChild<QLabel*>(QStringLiteral("ddje_label")))
        label->setVisible(shown);
    for (QLabel* label : m_headerPanel->findChildren<QLabel*>())
        if (label->buddy() == m_headerPanel->box(QStringLiteral("ddje")))
            label->setVisible(shown);
}

// The header view is 152 pixels high and the list 240; quick entry is offered only with the
// header. The button then names the other view: 浏览 while the header is shown.
void PurchaseForm::showHeader(bool header) {
    m_upper->setCurrentWidget(header ? m_ckpan : m_mxpan);
    m_upper->setFixedHeight(header ? 152 : 240);
    m_kjpan->setVisible(header);
    m_browse->setText(header ? QStringLiteral("浏览") : QStringLiteral("编辑"));
}

void PurchaseForm::toggleBrowse() {
    showHeader(m_browse->text() != QStringLiteral("浏览"));
}

// Text of the box editing that column, whether a line edit or a combo box; empty when the kind has
// no box for it, e.g. 付款方式 on a goods purchase.
QString PurchaseForm::boxText(const QString& column) const {
    QWidget* box = m_headerPanel->boxOfColumn(column);
    if (auto* e = qobject_cast<QLineEdit*>(box))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(box))
        return c->currentText();
    return {};
}

void PurchaseForm::setBoxText(const QString& column, const QString& text) {
    QWidget* box = m_headerPanel->boxOfColumn(column);
    if (auto* e = qobject_cast<QLineEdit*>(box))
        e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(box))
        c->setCurrentText(text);
}

// m_loading is set while the boxes are filled, so the calendar and other handlers do not treat the
// new text as an edit. The date is shown as DateText gives it, and the number as number() gives it
// (trimmed) rather than as stored. The lock is applied after every fill.
void PurchaseForm::fillBoxes() {
    m_loading = true;
    const auto columns = m_headerPanel->columnsByBox();
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        const QVariant v = m_header.values.value(it.value());
        QString text;
        if (it.value() == QLatin1String("订单日期"))
            text = purchasing::DateText(v);
        else if (it.value() == m_kind.number)
            text = m_header.number();
        else
            text = v.toString();
        setBoxText(it.value(), text);
    }
    m_loading = false;
    applyLock();
}

// The boxes into the header; false (with the message) when a box holds what its column cannot.
bool PurchaseForm::readBoxes() {
    bool ok = true;
    // The date is checked before any box is copied, so a bad date leaves m_header untouched and
    // focus goes back to the date box.
    const std::optional<QDate> date = purchasing::ParseDocumentDate(boxText(QStringLiteral("订单日期")), &ok);
    if (!ok) {
        Dialogs::warn(kInfo, purchasing::kBadDate, this);
        if (QWidget* box = m_headerPanel->boxOfColumn(QStringLiteral("订单日期")))
            box->setFocus();
        return false;
    }
    const auto columns = m_headerPanel->columnsByBox();
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        const QString& column = it.value();
        // 状态 and 订单金额 are never taken from the boxes; approval and saving set them.
        if (column == QLatin1String("状态") || column == QLatin1String("订单金额"))
            continue;
        if (column == QLatin1String("订单日期")) {
            // An empty date box stores a null date variant rather than an empty string. Every
            // other box is stored trimmed.
            m_header.values.insert(column, date ? QVariant(*date) : QVariant(QMetaType(QMetaType::QDate)));
            continue;
        }
        m_header.values.insert(column, boxText(column).trimmed());
    }
    return true;
}

bool PurchaseForm::approved() const {
    // Trimmed, so a stored 状态 padded with spaces still counts as approved.
    return m_header.values.value(QStringLiteral("状态")).toString().trimmed() == purchasing::kApproved;
}

// Read-only fields stay read-only either way. Line edits become read-only and combo boxes are
// disabled, and the supplier finder, date picker and line grid follow the same lock.
void PurchaseForm::applyLock() {
    const bool locked = approved();
    for (HeaderField f : m_headerPanel->fields()) {
        QWidget* box = m_headerPanel->box(f.name);
        if (f.readOnly || !box)
            continue;
        if (auto* e = qobject_cast<QLineEdit*>(box))
            e->setReadOnly(locked);
        else
            box->setEnabled(!locked);
    }
    m_supplierButton->setEnabled(!locked);
    m_picker->setEnabled(!locked);
    m_lineGrid->setReadOnly(locked);
}

// A document not stored yet always counts as changed. The number box is compared with storedNumber
// rather than values, since values may already hold a number typed over: stored "000007" with
// "000008" in the box is a change.
bool PurchaseForm::headerChanged() const {
    if (m_header.isNew())
        return true;
    const auto columns = m_headerPanel->columnsByBox();
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        const QString& column = it.value();
        if (column == QLatin1String("状态") || column == QLatin1String("订单金额"))
            continue;
        const QVariant v = m_header.values.value(column);
        const QString stored = column == QLatin1String("订单日期") ? purchasing::DateText(v)
                               : column == m_kind.number           ? m_header.storedNumber
                                                                   : v.toString();
        if (boxText(column).trimmed() != stored.trimmed())
            return true;
    }
    return false;
}

// Before the window moves to another document: what is pending is saved or dropped as the
// operator says.
bool PurchaseForm::settlePending() {
    // The open cell editor is committed first, so a value still being typed makes the lines dirty.
    m_lineGrid->commitOpenEditor();
    // Nothing is asked for an approved document, for one with no pending lines and an unchanged
    // header, or for a new document with no lines and no pending line edits, which is dropped
    // without a question.
    if (approved() ||
        (!m_lines->isDirty() && (!headerChanged() || (m_header.isNew() && m_lines->rowCount() == 0))))
        return true;
    // Answering yes returns the save's result, so a failed save keeps the window on the current
    // document. Answering no returns true and lets the next load drop the edits.
    if (Dialogs::ask(kInfo, QStringLiteral("当前单据尚未保存，是否保存？"), this))
        return saveDocument();
    return true;
}

void PurchaseForm::loadDocument(const QVariant& key) {
    try {
        // On a database error the boxes are still refilled from whatever m_header holds.
        m_header = LoadHeader(m_ctx.db, m_kind, key);
        m_lines->showDocument(m_header.storedNumber);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
    fillBoxes();
}

void PurchaseForm::reloadList() {
    search(m_search->text());
}

void PurchaseForm::search(const QString& text) {
    // The key of the open document is kept so that it can stay current after the list is filled
    // again.
    const QVariant current = m_header.key;
    m_loading = true;
    try {
        // Filled under m_loading so that rows moving under the selection do not open documents.
        m_ctx.db.fill(*m_list, purchasing::SearchDocuments(m_kind, m_ctx.db.dialect(), text));
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
    m_loading = false;
    if (m_list->rowCount() == 0)
        return;
    // The document being edited stays current; otherwise the first of the list.
    int row = 0;
    // The last row whose rid equals the open document's key becomes current; row 0 is used
    // otherwise.
    for (int r = 0; r < m_list->rowCount() && !current.isNull(); ++r)
        if (m_list->record(r).value(QStringLiteral("rid")) == current)
            row = r;
    m_loading = true;
    m_listGrid->setCurrentSourceRow(row);
    m_loading = false;
    // Only a window whose header holds no values yet, as on first showing or after a deletion,
    // opens the selected row; a document already open stays open.
    if (current.isNull() && !m_header.isNew())
        openListRow(row);
    else if (m_header.values.isEmpty())
        openListRow(row);
}

void PurchaseForm::openListRow(int row) {
    // Out-of-range rows are ignored, and reselecting the stored document already open does not
    // read it again.
    if (row < 0 || row >= m_list->rowCount())
        return;
    const QVariant key = m_list->record(row).value(QStringLiteral("rid"));
    if (key == m_header.key && !m_header.isNew())
        return;
    // A failed save of pending edits keeps the current document open.
    if (!settlePending())
        return;
    loadDocument(key);
}

void PurchaseForm::addDocument() {
    if (!settlePending())
        return;
    showHeader(true);
    try {
        // A fresh header with today's date and the next number. Its lines are shown by that
        // number, which a new number normally has none of.
        m_header = NewHeader(m_ctx.db, m_kind, QDate::currentDate());
        m_lines->showDocument(m_header.number());
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
    fillBoxes();
    // Focus goes to the number box so the drawn number can be typed over.
    if (QWidget* no = m_headerPanel->box(QStringLiteral("cgno")))
        no->setFocus();
}

void PurchaseForm::editDocument() {
    // Only switches to the header; an approved document stays locked and the user is told so.
    showHeader(true);
    if (approved())
        Dialogs::info(kInfo, m_kind.editApproved, this);
}

bool PurchaseForm::saveDocument() {
    // Refused for an approved document, and stopped with its own message by a date that cannot be
    // read. The save can draw the number again, so the boxes are refilled and the list reloaded
    // before the outcome's message is shown.
    m_lineGrid->commitOpenEditor();
    if (approved()) {
        Dialogs::info(kInfo, m_kind.editApproved, this);
        return false;
    }
    if (!readBoxes())
        return false;
    const purchasing::Outcome out = SaveDocument(m_ctx.db, m_kind, m_header, *m_lines);
    if (!out.done) {
        Dialogs::warn(kInfo, out.message, this);
        return false;
    }
    fillBoxes();
    reloadList();
    Dialogs::info(kInfo, out.message, this);
    return true;
}

void PurchaseForm::cancelChanges() {
    m_lineGrid->commitOpenEditor();
    // A new document drops its pending lines and gets its boxes back from m_header, undoing what
    // was typed. A stored one is read again.
    if (m_header.isNew()) {
        m_lines->revertAll();
        fillBoxes();
        return;
    }
    loadDocument(m_header.key);
}

void PurchaseForm::deleteDocument() {
    // A document not stored yet only loses its pending lines; its header boxes stay as they are.
    if (m_header.isNew()) {
        m_lines->revertAll();
        return;
    }
    if (approved()) {
        Dialogs::warn(kInfo, m_kind.deleteApproved, this);
        return;
    }
    if (!Dialogs::ask(kInfo, m_kind.deleteQuestion, this))
        return;
    try {
        const purchasing::Outcome out = DeleteDocument(m_ctx.db, m_kind, m_header.storedNumber);
        if (!out.done) {
            Dialogs::warn(kInfo, out.message, this);
            return;
        }
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return;
    }
    // A default header has no number column, so it is set again before number() or fillBoxes reads
    // the header. The list reload then opens another document.
    m_header = PurchaseHeader();
    m_header.numberColumn = m_kind.number;
    m_lines->showDocument(QString());
    fillBoxes();
    reloadList();
}

void PurchaseForm::approve() {
    // The boxes are read because ApproveDocument saves whatever is pending in the same
    // transaction. When the document was approved meanwhile elsewhere, it is read again to show
    // its stored state.
    m_lineGrid->commitOpenEditor();
    if (approved()) {
        Dialogs::info(kInfo, purchasing::kAlreadyApproved, this);
        return;
    }
    if (!readBoxes())
        return;
    const purchasing::Outcome out = ApproveDocument(m_ctx.db, m_kind, m_header, *m_lines);
    if (!out.done) {
        Dialogs::warn(kInfo, out.message, this);
        if (out.message == purchasing::kAlreadyApproved)
            loadDocument(m_header.key);
        return;
    }
    loadDocument(m_header.key);
    reloadList();
}

void PurchaseForm::reverse() {
    // The window checks the session's right before anything else; ReverseApproval checks it again
    // inside its transaction. A refusal for lack of right is a warning, any other refusal only
    // information.
    if (!rightAdmits(m_ctx.session.right(), RightClass::A)) {
        Dialogs::warn(kInfo, purchasing::kNoRight, this);
        return;
    }
    if (m_header.isNew()) {
        Dialogs::info(kInfo, purchasing::kNotApproved, this);
        return;
    }
    try {
        const purchasing::Outcome out =
            ReverseApproval(m_ctx.db, m_kind, m_header.storedNumber, m_ctx.session.right());
        if (!out.done) {
            if (out.message == purchasing::kNoRight)
                Dialogs::warn(kInfo, out.message, this);
            else
                Dialogs::info(kInfo, out.message, this);
            return;
        }
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return;
    }
    loadDocument(m_header.key);
    reloadList();
}

void PurchaseForm::print() {
    // What is printed is what is stored: pending changes are saved first.
    m_lineGrid->commitOpenEditor();
    // An approved document is printed as stored; for any other the pending edits are saved first,
    // and a failed save stops the print.
    if (!approved() && (m_lines->isDirty() || headerChanged())) {
        if (!readBoxes())
            return;
        const purchasing::Outcome out = SaveDocument(m_ctx.db, m_kind, m_header, *m_lines);
        if (!out.done) {
            Dialogs::warn(kInfo, out.message, this);
            return;
        }
        fillBoxes();
        reloadList();
    }
    // A new document whose save did not store it has nothing to print.
    if (m_header.isNew())
        return;
    // When m_preview is set it is given the stored number and replaces the built-in preview.
    if (m_preview) {
        m_preview(m_header.storedNumber);
        return;
    }
    report::PreparedReport pages;
    try {
        const QString message =
            PreparePurchasePrintout(m_ctx.db, m_ctx.settings, m_kind, m_header.storedNumber,
                                    PurchasePricesShown(m_ctx.settings, m_ctx.session.right()), &pages);
        if (!message.isEmpty()) {
            Dialogs::warn(kInfo, message, this);
            return;
        }
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return;
    }
    ReportPreview preview(pages, ReportPreview::exportAndZoom() | ReportPreview::Button::Print,
                          m_ctx.dataFolder, this);
    preview.setWindowTitle(m_kind.formatName);
    Dialogs::showModal(&preview);
}

void PurchaseForm::chooseSupplier(const QPoint& mouse) {
    // Nothing happens on an approved document or when no supplier finder was supplied; the finder
    // gets the kind's mode and the mouse position, and its choice fills both supplier boxes.
    if (approved() || !m_hooks.findSupplier)
        return;
    const std::optional<PurchaseFormHooks::Supplier> s = m_hooks.findSupplier(m_kind.supplierMode, mouse);
    if (!s)
        return;
    setBoxText(QStringLiteral("供应商编号"), s->code);
    setBoxText(QStringLiteral("供应商名称"), s->name);
}

// Runs when focus enters the line grid. Nothing is stored for an approved document, while boxes
// are filled by code, with no number typed, or when the header is unchanged. False when the boxes
// cannot be read or the number belongs to another document.
bool PurchaseForm::storeHeaderForLines() {
    if (approved() || m_loading)
        return true;
    if (boxText(m_kind.number).trimmed().isEmpty() || !headerChanged())
        return true;
    if (!readBoxes())
        return false;
    const purchasing::Outcome out = StoreHeader(m_ctx.db, m_kind, m_header);
    if (!out.done) {
        if (!out.message.isEmpty())
            Dialogs::warn(kInfo, out.message, this);
        return false;
    }
    // The lines typed so far follow the stored number.
    m_lines->renumber(m_header.number());
    fillBoxes();
    reloadList();
    return true;
}

// Runs when focus leaves the line grid. A new document first tries to store its header; still new
// afterwards means no number was typed, so the lines stay pending until 保存. A write-back error is
// shown only as the general save failure.
bool PurchaseForm::writeLines() {
    m_lineGrid->commitOpenEditor();
    if (!m_lines->isDirty() || approved())
        return true;
    if (m_header.isNew() && !storeHeaderForLines())
        return false;
    if (m_header.isNew())
        return true; // no number yet: the lines wait for 保存
    const QString error = m_lines->writeBack();
    if (!error.isEmpty()) {
        Dialogs::warn(kInfo, purchasing::kSaveFailed, this);
        return false;
    }
    return true;
}

void PurchaseForm::addLine() {
    if (approved()) {
        Dialogs::info(kInfo, m_kind.addApproved, this);
        return;
    }
    // The rows shown take the header's current number first, so the new row and the existing ones
    // agree.
    m_lines->renumber(m_header.number());
    // The new row's code cell opens for editing when a row was added.
    const int row = m_lineGrid->appendRow();
    if (row >= 0)
        m_lineGrid->editCell(row, m_kind.code);
}

void PurchaseForm::removeLine() {
    if (approved()) {
        Dialogs::info(kInfo, m_kind.removeApproved, this);
        return;
    }
    const int row = m_lineGrid->currentSourceRow();
    // Only the row current in the grid is removed; with no current row nothing happens.
    if (row >= 0)
        m_lines->deleteRow(row);
}

void PurchaseForm::removeAllLines() {
    if (approved()) {
        Dialogs::info(kInfo, purchasing::kRemoveAllApproved, this);
        return;
    }
    if (!Dialogs::ask(kInfo, purchasing::kRemoveAllQuestion, this))
        return;
    // A document not stored yet only drops its pending lines. A stored one has its lines deleted
    // in the database and read again, even when the deletion was refused.
    if (m_header.isNew()) {
        m_lines->revertAll();
        return;
    }
    try {
        const purchasing::Outcome out = DeleteAllLines(m_ctx.db, m_kind, m_header.storedNumber);
        if (!out.done)
            Dialogs::info(kInfo, out.message, this);
        m_lines->showDocument(m_header.storedNumber);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
}

void PurchaseForm::chooseGoodsForLine() {
    if (approved() || !m_hooks.chooseGoods)
        return;
    // The chooser is given the number in the box, which may not be stored yet.
    ChooserTarget target;
    target.documentNumber = boxText(m_kind.number).trimmed();
    // The row current when the chooser opens receives the choice; without a valid row a line is
    // appended, and returning false tells the chooser nothing was placed.
    const int current = m_lineGrid->currentSourceRow();
    m_hooks.chooseGoods(m_kind.goods, target, [this, current](const GoodsChoice& choice) {
        int row = current;
        if (row < 0 || row >= m_lines->rowCount())
            row = m_lineGrid->appendRow();
        if (row < 0)
            return false;
        // PurchaseLineValues maps the chosen goods to the line's column values, which are set one
        // by one on the model.
        for (const auto& [column, value] : PurchaseLineValues(m_kind.goods, choice.goods(), choice.target))
            m_lines->setValue(row, column, value);
        return true;
    });
}

void PurchaseForm::quickEntry() {
    const QString code = m_cisp->text();
    if (code.trimmed().isEmpty() || approved())
        return;
    m_lineGrid->commitOpenEditor();
    // The boxes are read because QuickEntry saves the pending header and lines in its transaction;
    // a bad date stops it.
    if (!readBoxes())
        return;
    const purchasing::Outcome out =
        QuickEntry(m_ctx.db, m_kind, m_header, *m_lines, code, m_tempedit->text());
    // A refusal with a message, such as a quantity that is not a number, keeps both texts and
    // selects the quantity for retyping. No match returns silently.
    if (!out.done) {
        if (!out.message.isEmpty()) {
            Dialogs::warn(kInfo, out.message, this);
            m_tempedit->selectAll();
        }
        return;
    }
    // On success both boxes are cleared for the next scan and the header boxes are refilled, since
    // the entry may have stored the document under a new number.
    m_cisp->clear();
    m_tempedit->clear();
    fillBoxes();
}
