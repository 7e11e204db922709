/*
 * Edits customer orders in one modal dialog. It has a toolbar, an upper area that switches between
 * the searchable order list and the header boxes, the line grid, and a quick-entry bar. The header
 * is held in m_header and the lines in m_lines: fillBoxes copies the header into the boxes,
 * readBoxes copies the boxes back, and each database step goes through an orders function whose
 * Outcome chooses the message shown. Focus moving into the line grid stores the header, and focus
 * leaving it writes the pending lines; moving to another order passes through settlePending.
 * m_loading is raised while code fills the boxes or the list, so their signals are not taken as
 * operator input.
 */
#include "orders/xsdd_form.h"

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
#include <QProgressBar>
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
#include "orders/order_import.h"
#include "orders/order_printing.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/header_panel.h"
#include "platform/report/report_preview.h"
#include "platform/task_progress.h"

using namespace orders;

namespace {

const QString kInfo = QStringLiteral("信息");

// Builds one grid column description; the overload below only converts the field name from UTF-8
// and forwards it.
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

DataGridColumn col(const char* field, const char* title, int width, bool visible = true,
                   FooterKind footer = FooterKind::None) {
    return col(QString::fromUtf8(field), title, width, visible, footer);
}

// The box names given here (cgno, khno, kh, ddrq, shrq, fkfs, ywy) are the ones the form looks up
// later. 订单金额 and 状态 are read-only boxes because saving and auditing set them, and readBoxes never
// reads them back.
QList<HeaderField> headerFields() {
    using F = HeaderField;
    return {F::text("cgno", "单号", "订单号", 0, 0).atLeast(110),
            F::text("khno", "客户编号", "客户编号", 0, 2).atLeast(110),
            F::text("kh", "客户名称", "客户名称", 0, 4, 3).atLeast(220),
            F::text("ddrq", "订单日期", "订单日期", 1, 0).atLeast(100),
            F::text("shrq", "送货日期", "送货日期", 1, 2).atLeast(100),
            F::pickList("fkfs", "收款方式", "付款方式", 1, 4).atLeast(110),
            F::pickList("ywy", "业务员", "业务员", 1, 6).atLeast(90),
            F::text("ddje", "订单金额", "订单金额", 2, 0).readOnlyBox().atLeast(100),
            F::text("zt", "状 态", "状态", 2, 2).readOnlyBox().atLeast(80),
            F::text("bz", "备 注", "备注", 2, 4, 3)};
}

// 物料类别 is hidden but still part of the list query; only 订单金额 is summed in the footer.
QList<DataGridColumn> listColumns() {
    return {col("状态", "状态", 60),
            col("订单号", "订单号", 90),
            col("订单日期", "订单日期", 100),
            col("送货日期", "送货日期", 100),
            col("客户编号", "客户编号", 90),
            col("客户名称", "客户名称", 200),
            col("业务员", "业务员", 80),
            col("付款方式", "付款方式", 80),
            col("物料类别", "物料类别", 80, false),
            col("订单金额", "订单金额", 100, true, FooterKind::Sum),
            col("备注", "备注", 200)};
}

// The grid binds by field, so for 项次 and 产品料号 only the title differs from the stored column. 件数,
// 重量, 数量 and 金额 are summed in the footer, including the hidden ones.
QList<DataGridColumn> lineColumns() {
    const FooterKind sum = FooterKind::Sum;
    return {col("送货日期", "送货日期", 100),
            col("产品编号", "产品编号", 130),
            col("产品名称", "产品名称", 150),
            col("规格", "规格", 120),
            col("单位", "单位", 50),
            col("件数", "件数", 60, false, sum),
            col("重量", "重量", 60, false, sum),
            col("数量", "数量", 70, true, sum),
            col("单价", "单价", 70),
            col("折扣", "折扣", 50),
            col("金额", "金额", 90, true, sum),
            col("备注", "备注", 120),
            col("送货数量", "送货数量", 70),
            col("剩余数量", "剩余数量", 70),
            col("项次", "色号", 60, false),
            col("产品料号", "OK办", 80, false),
            col("颜色", "颜色", 60, false),
            col("长", "长", 50),
            col("宽", "宽", 50),
            col("高", "高", 50),
            col("产地", "产地", 60),
            col("类别", "类别", 60),
            col("面积", "面积", 60)};
}

// These two columns are shown and compared as date text, not as their raw values.
const QStringList kDateColumns = {QStringLiteral("订单日期"), QStringLiteral("送货日期")};

// autoDefault is off so that pressing Enter in a box of the dialog does not click a focused
// button.
QPushButton* button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

XsddForm::XsddForm(AppContext& ctx, XsddFormHooks hooks, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_kind(CustomerOrder()), m_hooks(std::move(hooks)) {
    const PurchaseKind& kind = m_kind;
    setObjectName(kind.window);
    setWindowTitle(kind.caption);
    // The header needs to know which value is its number; deleteDocument sets this again after
    // resetting the header.
    m_header.numberColumn = kind.number;
    m_lines = std::make_unique<OrderLinesModel>(ctx.db, kind);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("xsddtool"));
    buildButtons(bar);

    m_upper = new QStackedWidget(this);
    m_mxpan = new QWidget(m_upper);
    m_mxpan->setObjectName(QStringLiteral("mxpan"));
    m_search = new QLineEdit(m_mxpan);
    m_search->setObjectName(QStringLiteral("lcd"));
    auto* searchLabel = new QLabel(QStringLiteral("智能查找"), m_mxpan);
    searchLabel->setBuddy(m_search);
    m_list = new QSqlQueryModel(this);
    m_listGrid = new DataGrid(QStringLiteral("xsddmxgrid"), m_mxpan);
    m_listGrid->setColumns(listColumns());
    m_listGrid->setReadOnly(true);
    m_listGrid->setRowSelect(true);
    m_listGrid->setSourceModel(m_list);
    // Audited orders are painted light yellow in the list; any other row keeps the default colour.
    m_listGrid->setRowColorFunction([this](int row) {
        return m_listGrid->value(row, QStringLiteral("状态")).toString().trimmed() == orders::kAudited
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
    connect(m_search, &QLineEdit::textChanged, this, &XsddForm::search);
    // search moves the current row with m_loading raised, so only a move made by the operator
    // opens an order.
    connect(m_listGrid, &DataGrid::currentRowChanged, this, [this](int row) {
        if (!m_loading && row >= 0)
            openListRow(row);
    });
    // Opens the order and also switches the upper area to its header.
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
    m_lineGrid = new DataGrid(QStringLiteral("xsddgrid"), linePage);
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
    showHeader(true);
    // Tracks whether focus is inside the line grid. On entering it, the header is stored so the
    // lines have a stored order number. On leaving it for another widget of this window, the
    // pending lines are written. m_inLines changes only when one of these runs, and nothing
    // happens while the window is hidden.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const bool inLines = now && m_lineGrid->isAncestorOf(now);
        if (inLines == m_inLines || !isVisible())
            return;
        // A message box or the chooser over the window is not leaving the lines.
        if (!inLines && (!now || !isAncestorOf(now)))
            return;
        // Because m_inLines stays true while a message box or chooser is up, returning to the grid
        // afterwards does not store the header a second time.
        m_inLines = inLines;
        if (inLines)
            storeHeaderForLines();
        else
            writeLines();
    });
}

// Disconnected first: focus can change while child widgets are being destroyed, after this
// object's own part is gone but before QObject's destructor would drop the connection, and the
// lambda reads m_lineGrid.
XsddForm::~XsddForm() {
    disconnect(m_focusWatch);
}

void XsddForm::buildButtons(QWidget* bar) {
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    auto add = [&](const char* name, const char* caption, auto slot) {
        QPushButton* b = button(bar, name, caption);
        layout->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    add("zj", "增加&A", &XsddForm::addDocument);
    add("xg", "修改&E", &XsddForm::editDocument);
    add("bc", "保存&S", [this] { saveDocument(); });
    add("qx", "取消&C", &XsddForm::cancelChanges);
    add("xc", "删除&D", &XsddForm::deleteDocument);
    auto* approveMenu = new QMenu(this);
    approveMenu->setObjectName(QStringLiteral("shmenu"));
    approveMenu->addAction(QStringLiteral("审核"), this, &XsddForm::audit);
    approveMenu->addAction(QStringLiteral("取消审核"), this, &XsddForm::unaudit);
    // The 审核 button only pops up a menu at the cursor; the menu offers 审核 and 取消审核.
    add("sh", "审核&H", [approveMenu] { approveMenu->popup(QCursor::pos()); });
    auto* printMenu = new QMenu(this);
    printMenu->setObjectName(QStringLiteral("dymenu"));
    printMenu->addAction(QStringLiteral("打印订单"), this, &XsddForm::print);
    add("dy", "打印&P", [printMenu] { printMenu->popup(QCursor::pos()); });
    add("gb", "关闭&X", &QDialog::close);
    // The caption of this button is also the view state that toggleBrowse reads.
    m_browse = add("ll", "编辑", &XsddForm::toggleBrowse);
    layout->addStretch(1);
}

void XsddForm::buildHeader() {
    m_headerPanel = new HeaderPanel(QStringLiteral("hpan"), headerFields(), m_ckpan);
    m_customerButton = button(m_ckpan, "skh", "...");
    m_customerButton->setToolTip(QStringLiteral("客户查找"));
    m_customerButton->setMaximumWidth(30);
    // The customer finder button sits beside the 客户名称 box. It fills both 客户编号 and 客户名称 through
    // chooseCustomer.
    m_headerPanel->addBeside(QStringLiteral("kh"), m_customerButton);
    connect(m_customerButton, &QPushButton::clicked, this, [this] { chooseCustomer(QCursor::pos()); });
    // The date pickers: a calendar under a small button; the picked date goes into the box as text.
    const auto picker = [this](const char* name, const QString& box, const QString& column,
                               QCalendarWidget** calendar) {
        auto* b = new QToolButton(m_ckpan);
        b->setObjectName(QString::fromUtf8(name));
        b->setArrowType(Qt::DownArrow);
        b->setPopupMode(QToolButton::InstantPopup);
        b->setToolTip(QStringLiteral("选择日期"));
        auto* menu = new QMenu(b);
        *calendar = new QCalendarWidget(menu);
        (*calendar)->setObjectName(QString::fromUtf8(name) + QStringLiteral("calendar"));
        auto* action = new QWidgetAction(menu);
        action->setDefaultWidget(*calendar);
        menu->addAction(action);
        b->setMenu(menu);
        m_headerPanel->addBeside(box, b);
        connect(*calendar, &QCalendarWidget::clicked, this, [this, menu, column](const QDate& d) {
            menu->close();
            // A click is ignored while loading or when the order is audited. The yyyy-MM-dd text
            // is what readBoxes later parses with ParseDocumentDate.
            if (!m_loading && !approved())
                setBoxText(column, d.toString(QStringLiteral("yyyy-MM-dd")));
        });
        return b;
    };
    // The calendars are handed back through the pointer argument; showEvent sets both of them to
    // today.
    m_picker = picker("ddrqpick", QStringLiteral("ddrq"), QStringLiteral("订单日期"), &m_calendar);
    m_picker2 = picker("shrqpick", QStringLiteral("shrq"), QStringLiteral("送货日期"), &m_calendar2);
    auto* layout = new QVBoxLayout(m_ckpan);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_headerPanel);
    layout->addStretch(1);
}

void XsddForm::buildLines() {
    m_lineGrid->setColumns(lineColumns());
    // The operator cannot type in these columns.
    for (const char* readOnly : {"金额", "送货数量", "剩余数量"})
        m_lineGrid->setColumnReadOnly(QString::fromUtf8(readOnly), true);
    m_lineGrid->setSourceModel(m_lines.get());
    m_lineGrid->setSortingEnabled(false);
    m_lineGrid->setSkipReadOnlyColumns(true);
    m_lineGrid->setParenMovesNext(true);
    // appendOnLastRow and the Down-key filter give two ways to add a line below the last one.
    m_lineGrid->setAppendOnLastRow(true);
    m_lineGrid->setToolTip(QStringLiteral("双击选择物料资料。\n鼠标右键、下箭头 \n增加。"));
    connect(m_lineGrid, &DataGrid::doubleClicked, this,
            [this](int, const QString&) { chooseGoodsForLine(); });
    m_lineMenu = new QMenu(this);
    m_lineMenu->setObjectName(QStringLiteral("linemenu"));
    m_lineMenu->addAction(QStringLiteral("增加&A"), this, &XsddForm::addLine);
    m_lineMenu->addAction(QStringLiteral("删除&D"), this, &XsddForm::removeLine);
    m_lineMenu->addSeparator();
    m_lineMenu->addAction(QStringLiteral("全部删除&L"), this, &XsddForm::removeAllLines);
    m_lineGrid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_lineGrid->view(), &QWidget::customContextMenuRequested, this,
            [this] { m_lineMenu->popup(QCursor::pos()); });
    // The filter handles the Down key on the last row; see eventFilter.
    m_lineGrid->view()->installEventFilter(this);
}

void XsddForm::buildQuickEntry(QWidget* panel) {
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* importButton = button(panel, "drdd", "导入订单");
    connect(importButton, &QPushButton::clicked, this, &XsddForm::importOrder);
    layout->addWidget(importButton);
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
    layout->addWidget(new QLabel(QStringLiteral("(支持条码扫描)"), panel));
    layout->addWidget(m_cisp, 1);
    layout->addWidget(quantityLabel);
    layout->addWidget(m_tempedit);
    m_progress = new QProgressBar(panel);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setMaximumWidth(160);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    // Enter passes focus from the code box to the quantity box and back again. For example, a
    // scanned code plus Enter moves to quantity, and typing 3 plus Enter leaves the quantity box,
    // whose focus-out runs quickEntry with that code and 3.
    connect(m_cisp, &QLineEdit::returnPressed, m_tempedit, [this] { m_tempedit->setFocus(); });
    connect(m_tempedit, &QLineEdit::returnPressed, m_cisp, [this] { m_cisp->setFocus(); });
    // Entry happens on focus-out rather than on Enter, so tabbing or clicking away from the
    // quantity box also enters the product.
    m_tempedit->installEventFilter(this);
}

// The event is still passed on, so the focus-out is handled normally after quickEntry has run.
bool XsddForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tempedit && event->type() == QEvent::FocusOut) {
        if (!m_cisp->text().trimmed().isEmpty())
            quickEntry();
    } else if (watched == m_lineGrid->view() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Down with no modifier on the last source row appends a line instead of moving; returning
        // true swallows the key.
        if (key->key() == Qt::Key_Down && m_lineGrid->currentSourceRow() == m_lines->rowCount() - 1 &&
            key->modifiers() == Qt::NoModifier) {
            addLine();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The 付款方式 and 业务员 pick lists are refilled from the dictionaries each time the window is shown.
// The current text is set again afterwards, so the shown order's value is kept where the combo
// accepts it.
void XsddForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    try {
        for (const auto& [box, category] : {std::pair{"fkfs", "付款方式"}, std::pair{"ywy", "业务员"}})
            if (QComboBox* c = m_headerPanel->pickList(QString::fromUtf8(box))) {
                const QString kept = c->currentText();
                c->clear();
                c->addItems(dictionaries::entries(m_ctx.db, QString::fromUtf8(category)));
                c->setCurrentText(kept);
            }
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
    // Each opening starts both calendars on today, in the header view, with the list refreshed and
    // focus on 客户编号.
    m_calendar->setSelectedDate(QDate::currentDate());
    m_calendar2->setSelectedDate(QDate::currentDate());
    showHeader(true);
    reloadList();
    if (QWidget* first = m_headerPanel->box(QStringLiteral("khno")))
        first->setFocus();
}

// The header view shows the boxes at height 152 together with the quick-entry bar. The list view
// shows the list at height 240 and hides that bar. The toggle button always names the other view,
// 浏览 while the header is shown.
void XsddForm::showHeader(bool header) {
    m_upper->setCurrentWidget(header ? m_ckpan : m_mxpan);
    m_upper->setFixedHeight(header ? 152 : 240);
    m_kjpan->setVisible(header);
    m_browse->setText(header ? QStringLiteral("浏览") : QStringLiteral("编辑"));
}

// A caption of 浏览 means the header is shown, so the click switches to the list; any other caption
// switches to the header.
void XsddForm::toggleBrowse() {
    showHeader(m_browse->text() != QStringLiteral("浏览"));
}

// The box is found by its column; a line edit gives its text, a combo its current text, and
// anything else an empty string.
QString XsddForm::boxText(const QString& column) const {
    QWidget* box = m_headerPanel->boxOfColumn(column);
    if (auto* e = qobject_cast<QLineEdit*>(box))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(box))
        return c->currentText();
    return {};
}

void XsddForm::setBoxText(const QString& column, const QString& text) {
    QWidget* box = m_headerPanel->boxOfColumn(column);
    if (auto* e = qobject_cast<QLineEdit*>(box))
        e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(box))
        c->setCurrentText(text);
}

// m_loading keeps the calendar and list handlers from treating this filling as operator input. The
// number box shows m_header.number() rather than the raw value, and the date columns show
// DateText. The lock is applied last.
void XsddForm::fillBoxes() {
    m_loading = true;
    const auto columns = m_headerPanel->columnsByBox();
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        const QVariant v = m_header.values.value(it.value());
        QString text;
        if (kDateColumns.contains(it.value()))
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
bool XsddForm::readBoxes() {
    // Both dates are parsed before anything is written. A bad date therefore returns with m_header
    // untouched and focus on the faulty box.
    QMap<QString, QVariant> dates;
    for (const QString& column : kDateColumns) {
        bool ok = true;
        const std::optional<QDate> date = purchasing::ParseDocumentDate(boxText(column), &ok);
        if (!ok) {
            Dialogs::warn(kInfo, column + QStringLiteral("：") + purchasing::kBadDate, this);
            if (QWidget* box = m_headerPanel->boxOfColumn(column))
                box->setFocus();
            return false;
        }
        // When no date is given but the text is accepted, a null QDate value is stored instead of
        // an empty string.
        dates.insert(column, date ? QVariant(*date) : QVariant(QMetaType(QMetaType::QDate)));
    }
    const auto columns = m_headerPanel->columnsByBox();
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        const QString& column = it.value();
        // 状态 and 订单金额 are only ever set by audit and save, never from the boxes.
        if (column == QLatin1String("状态") || column == QLatin1String("订单金额"))
            continue;
        if (dates.contains(column)) {
            m_header.values.insert(column, dates.value(column));
            continue;
        }
        m_header.values.insert(column, boxText(column).trimmed());
    }
    return true;
}

// Trailing blanks are ignored, so "已审核 " also locks the order; every edit path checks this.
bool XsddForm::approved() const {
    return m_header.values.value(QStringLiteral("状态")).toString().trimmed() == orders::kAudited;
}

// Read-only fields are skipped. Line edits become read-only and other boxes are disabled, together
// with the customer and date buttons, the quick-entry bar and the line grid.
void XsddForm::applyLock() {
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
    m_customerButton->setEnabled(!locked);
    m_picker->setEnabled(!locked);
    m_picker2->setEnabled(!locked);
    m_kjpan->setEnabled(!locked);
    m_lineGrid->setReadOnly(locked);
}

// A new header always counts as changed. Otherwise the trimmed box texts are compared with the
// stored values, and the number with storedNumber, so a retyped number counts as a change.
bool XsddForm::headerChanged() const {
    if (m_header.isNew())
        return true;
    const auto columns = m_headerPanel->columnsByBox();
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        const QString& column = it.value();
        if (column == QLatin1String("状态") || column == QLatin1String("订单金额"))
            continue;
        const QVariant v = m_header.values.value(column);
        const QString stored = kDateColumns.contains(column) ? purchasing::DateText(v)
                               : column == m_kind.number     ? m_header.storedNumber
                                                             : v.toString();
        if (boxText(column).trimmed() != stored.trimmed())
            return true;
    }
    return false;
}

// Before the window moves to another document: what is pending is saved or dropped as the
// operator says.
bool XsddForm::settlePending() {
    m_lineGrid->commitOpenEditor();
    // Nothing is asked when the order is audited, or when no line is dirty and either the header
    // is unchanged or a new order has no lines at all. For example, pressing 增加 and then picking
    // another order drops the fresh header silently.
    if (approved() ||
        (!m_lines->isDirty() && (!headerChanged() || (m_header.isNew() && m_lines->rowCount() == 0))))
        return true;
    // A failed save returns false and keeps the window on this order. Answering no returns true,
    // and the load that follows discards the pending changes.
    if (Dialogs::ask(kInfo, QStringLiteral("当前单据尚未保存，是否保存？"), this))
        return saveDocument();
    return true;
}

// When LoadOrder throws, m_header keeps its previous value; the boxes are refilled from it either
// way.
void XsddForm::loadDocument(const QVariant& key) {
    try {
        m_header = LoadOrder(m_ctx.db, key);
        m_lines->showDocument(m_header.storedNumber);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
    fillBoxes();
}

void XsddForm::reloadList() {
    search(m_search->text());
}

// The current key is taken before the fill, which raises m_loading so that the model reset and the
// row move below do not open orders.
void XsddForm::search(const QString& text) {
    const QVariant current = m_header.key;
    m_loading = true;
    try {
        m_ctx.db.fill(*m_list, orders::SearchOrders(m_ctx.db.dialect(), text));
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
    m_loading = false;
    if (m_list->rowCount() == 0)
        return;
    // The document being edited stays current; otherwise the first of the list.
    int row = 0;
    // The row whose rid equals the edited order's key becomes current; without a key, or without a
    // match, the first row does.
    for (int r = 0; r < m_list->rowCount() && !current.isNull(); ++r)
        if (m_list->record(r).value(QStringLiteral("rid")) == current)
            row = r;
    m_loading = true;
    m_listGrid->setCurrentSourceRow(row);
    m_loading = false;
    // The current row becomes the open order only in these cases. One is when m_header holds no
    // values, as on first show or after a delete, where row 0 is loaded. Otherwise the order being
    // edited, new or stored, stays open.
    if (current.isNull() && !m_header.isNew())
        openListRow(row);
    else if (m_header.values.isEmpty())
        openListRow(row);
}

// The same stored order is not reloaded, and settlePending can stop the switch.
void XsddForm::openListRow(int row) {
    if (row < 0 || row >= m_list->rowCount())
        return;
    const QVariant key = m_list->record(row).value(QStringLiteral("rid"));
    if (key == m_header.key && !m_header.isNew())
        return;
    if (!settlePending())
        return;
    loadDocument(key);
}

// Pending work is settled first. The new order gets the next number and today's dates, and an
// empty line set under that number. If NewOrder throws, the previous header is shown again.
void XsddForm::addDocument() {
    if (!settlePending())
        return;
    showHeader(true);
    try {
        m_header = NewOrder(m_ctx.db, QDate::currentDate());
        m_lines->showDocument(m_header.number());
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
    fillBoxes();
    if (QWidget* no = m_headerPanel->box(QStringLiteral("cgno")))
        no->setFocus();
}

void XsddForm::editDocument() {
    showHeader(true);
    if (approved())
        Dialogs::info(kInfo, m_kind.editApproved, this);
}

// The open cell editor is committed first so the value being typed reaches the model. After a
// successful save the boxes are refilled, because the number may have been drawn again. The result
// also drives settlePending.
bool XsddForm::saveDocument() {
    m_lineGrid->commitOpenEditor();
    if (approved()) {
        Dialogs::info(kInfo, m_kind.editApproved, this);
        return false;
    }
    if (!readBoxes())
        return false;
    const orders::Outcome out = SaveOrder(m_ctx.db, m_header, *m_lines);
    if (!out.done) {
        Dialogs::warn(kInfo, out.message, this);
        return false;
    }
    fillBoxes();
    reloadList();
    Dialogs::info(kInfo, out.message, this);
    return true;
}

// For a new order the pending lines are reverted and the boxes are refilled from m_header, which
// drops what was typed in them. A stored order is read again from the database.
void XsddForm::cancelChanges() {
    m_lineGrid->commitOpenEditor();
    if (m_header.isNew()) {
        m_lines->revertAll();
        fillBoxes();
        return;
    }
    loadDocument(m_header.key);
}

void XsddForm::deleteDocument() {
    // A new order only loses its pending lines here; its header boxes are left as they are.
    if (m_header.isNew()) {
        m_lines->revertAll();
        return;
    }
    // Refused locally as well, although DeleteOrder checks the stored state again.
    if (approved()) {
        Dialogs::warn(kInfo, m_kind.deleteApproved, this);
        return;
    }
    if (!Dialogs::ask(kInfo, m_kind.deleteQuestion, this))
        return;
    try {
        const orders::Outcome out = DeleteOrder(m_ctx.db, m_header.storedNumber);
        if (!out.done) {
            Dialogs::warn(kInfo, out.message, this);
            return;
        }
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return;
    }
    // After the delete the form holds an empty header. The reloadList below then opens the first
    // order of the list, since the header values are empty.
    m_header = OrderHeader();
    m_header.numberColumn = m_kind.number;
    m_lines->showDocument(QString());
    fillBoxes();
    reloadList();
}

void XsddForm::audit() {
    m_lineGrid->commitOpenEditor();
    if (approved()) {
        Dialogs::info(kInfo, orders::kAlreadyAudited, this);
        return;
    }
    // The boxes are read because AuditOrder also writes the pending header and lines.
    if (!readBoxes())
        return;
    const orders::Outcome out = AuditOrder(m_ctx.db, m_header, *m_lines);
    if (!out.done) {
        Dialogs::warn(kInfo, out.message, this);
        // When another workstation audited the order meanwhile, reloading shows its locked state.
        if (out.message == orders::kAlreadyAudited)
            loadDocument(m_header.key);
        return;
    }
    loadDocument(m_header.key);
    reloadList();
}

void XsddForm::unaudit() {
    // The right is checked here, and UnauditOrder checks it again with the session's right.
    if (!rightAdmits(m_ctx.session.right(), RightClass::A)) {
        Dialogs::warn(kInfo, orders::kNoRight, this);
        return;
    }
    if (m_header.isNew()) {
        Dialogs::info(kInfo, orders::kNotAudited, this);
        return;
    }
    try {
        const orders::Outcome out = UnauditOrder(m_ctx.db, m_header.storedNumber, m_ctx.session.right());
        if (!out.done) {
            // Only the missing-right refusal shows as a warning; other refusals, such as an order
            // that is not audited, show as information.
            if (out.message == orders::kNoRight)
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

void XsddForm::print() {
    // What is printed is what is stored: pending changes are saved first.
    m_lineGrid->commitOpenEditor();
    // Audited orders are never saved here, since save would refuse them; they are printed as
    // stored.
    if (!approved() && (m_lines->isDirty() || headerChanged())) {
        if (!readBoxes())
            return;
        const orders::Outcome out = SaveOrder(m_ctx.db, m_header, *m_lines);
        if (!out.done) {
            Dialogs::warn(kInfo, out.message, this);
            return;
        }
        fillBoxes();
        reloadList();
    }
    // A new order that was never stored has nothing to print.
    if (m_header.isNew())
        return;
    // A preview hook, when set, replaces the built-in report preview.
    if (m_preview) {
        m_preview(m_header.storedNumber);
        return;
    }
    report::PreparedReport pages;
    try {
        const QString message = PrepareOrderPrintout(m_ctx.db, m_ctx.settings, m_header.storedNumber, &pages);
        // A non-empty message from PrepareOrderPrintout means nothing is shown but that message.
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

// Nothing happens when the order is audited, there is no finder, or the finder returns no name.
void XsddForm::chooseCustomer(const QPoint& mouse) {
    if (approved() || !m_hooks.findCustomer)
        return;
    const QString name = m_hooks.findCustomer(mouse);
    if (name.isEmpty())
        return;
    try {
        // When none matches, 客户编号 is emptied. The name is set even when the code lookup fails.
        setBoxText(QStringLiteral("客户编号"), orders::CustomerCode(m_ctx.db, name));
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
    setBoxText(QStringLiteral("客户名称"), name);
}

void XsddForm::importOrder() {
    if (approved())
        return;
    m_lineGrid->commitOpenEditor();
    // The number and customer are checked on the box texts, before readBoxes, and focus goes to
    // the empty box.
    if (boxText(m_kind.number).trimmed().isEmpty()) {
        Dialogs::error(kInfo, orders::kNoNumber, this);
        if (QWidget* box = m_headerPanel->box(QStringLiteral("cgno")))
            box->setFocus();
        return;
    }
    if (boxText(QStringLiteral("客户名称")).trimmed().isEmpty()) {
        Dialogs::error(kInfo, orders::kNoCustomer, this);
        if (QWidget* box = m_headerPanel->box(QStringLiteral("kh")))
            box->setFocus();
        return;
    }
    // The lines go to the stored order: header and pending lines are written first.
    if (!readBoxes())
        return;
    // The import writes to the stored number, so the header and pending lines are saved first; a
    // refused save stops before the file is chosen.
    const orders::Outcome saved = SaveOrder(m_ctx.db, m_header, *m_lines);
    if (!saved.done) {
        Dialogs::warn(kInfo, saved.message, this);
        return;
    }
    fillBoxes();
    const QString path = Dialogs::openFile(
        QStringLiteral("导入订单"),
        QStringLiteral("订单 (*.xls *.xlsx *.csv);;Excel 工作簿 (*.xls *.xlsx);;CSV 文件 (*.csv)"), this);
    if (path.isEmpty())
        return;
    ImportResult result;
    {
        TaskProgress progress(QStringLiteral("importProgress"), QStringLiteral("导入订单"),
                              QStringLiteral("正在读取文件……"), this);
        try {
            result = ImportOrderLines(
                m_ctx.db, path, m_header.storedNumber, [&](ImportStage stage, qint64 done, qint64 total) {
                    // Only the writing stage drives the bar in the quick-entry panel. The dialog
                    // is updated only when due(), and its update result is passed back to
                    // ImportOrderLines.
                    if (stage == ImportStage::Writing) {
                        m_progress->setMaximum(int(total));
                        m_progress->setValue(int(done));
                    }
                    if (!progress.due())
                        return true;
                    if (stage == ImportStage::Reading)
                        return progress.update(QStringLiteral("正在读取文件……"), done, total);
                    return progress.update(QStringLiteral("正在导入：%1 / %2").arg(done).arg(total), done,
                                           total);
                });
        } catch (const DbError& e) {
            // A database error becomes a failed result, so it is reported through the same
            // ImportFailureText path.
            result = ImportResult();
            result.databaseFailed = true;
            result.detail = e.message();
        }
        progress.finish();
    }
    m_progress->setValue(0);
    if (result.cancelled)
        Dialogs::info(QStringLiteral("操作提示"), ImportCancelledText(), this);
    else if (result.ok)
        Dialogs::info(QStringLiteral("操作提示"), orders::kImported, this);
    else
        Dialogs::error(QStringLiteral("错误提示"), ImportFailureText(result), this);
    // The order and list are read again whatever the outcome, so the lines show whatever the
    // import stored.
    loadDocument(m_header.key);
    reloadList();
}

// Returns true when there is nothing to do: the order is audited, the form is loading, the number
// box is empty, or the header is unchanged. It returns false only for an unreadable box or a
// refused StoreOrderHeader, whose message may be empty.
bool XsddForm::storeHeaderForLines() {
    if (approved() || m_loading)
        return true;
    if (boxText(m_kind.number).trimmed().isEmpty() || !headerChanged())
        return true;
    if (!readBoxes())
        return false;
    const orders::Outcome out = StoreOrderHeader(m_ctx.db, m_header);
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

// Runs when focus leaves the line grid; it writes nothing when no line is dirty or the order is
// audited.
bool XsddForm::writeLines() {
    m_lineGrid->commitOpenEditor();
    if (!m_lines->isDirty() || approved())
        return true;
    // A new order first tries to store its header to get a stored number; while it is still new,
    // for example with an empty number box, the lines stay pending.
    if (m_header.isNew() && !storeHeaderForLines())
        return false;
    if (m_header.isNew())
        return true; // no number yet: the lines wait for 保存
    const QString error = m_lines->writeBack();
    // Only the generic save-failed message is shown; the error text from writeBack is not.
    if (!error.isEmpty()) {
        Dialogs::warn(kInfo, purchasing::kSaveFailed, this);
        return false;
    }
    return true;
}

void XsddForm::addLine() {
    if (approved()) {
        Dialogs::info(kInfo, m_kind.addApproved, this);
        return;
    }
    // Renumbering before the append gives the new row, like the earlier pending rows, the header's
    // current number; editing then starts in the goods code column.
    m_lines->renumber(m_header.number());
    const int row = m_lineGrid->appendRow();
    if (row >= 0)
        m_lineGrid->editCell(row, m_kind.code);
}

void XsddForm::removeLine() {
    if (approved()) {
        Dialogs::info(kInfo, m_kind.removeApproved, this);
        return;
    }
    // Only the current source row is removed, and nothing happens when no row is current.
    const int row = m_lineGrid->currentSourceRow();
    if (row >= 0)
        m_lines->deleteRow(row);
}

void XsddForm::removeAllLines() {
    if (approved()) {
        Dialogs::info(kInfo, m_kind.removeApproved, this);
        return;
    }
    if (!Dialogs::ask(kInfo, orders::kRemoveAllQuestion, this))
        return;
    // A new order has no stored lines, so only the pending ones are dropped.
    if (m_header.isNew()) {
        m_lines->revertAll();
        return;
    }
    try {
        const orders::Outcome out = DeleteAllOrderLines(m_ctx.db, m_header.storedNumber);
        if (!out.done)
            Dialogs::info(kInfo, out.message, this);
        // The lines are read again even after a refusal; either way, unsaved pending lines are
        // dropped.
        m_lines->showDocument(m_header.storedNumber);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
}

void XsddForm::chooseGoodsForLine() {
    if (approved() || !m_hooks.chooseProducts)
        return;
    // The chooser gets the trimmed customer name. Each chosen row is numbered with the text in the
    // number box, not m_header, and appended. A failed append stops the loop and returns false to
    // the chooser.
    m_hooks.chooseProducts(boxText(QStringLiteral("客户名称")).trimmed(), [this](const GoodsChoice& choice) {
        // Each chosen product becomes a line of this order.
        for (const Row& goods : choice.rows) {
            m_lines->renumber(boxText(m_kind.number).trimmed());
            const int row = m_lineGrid->appendRow();
            if (row < 0)
                return false;
            for (const auto& [column, value] : orders::OrderLineValues(goods))
                m_lines->setValue(row, column, value);
        }
        return true;
    });
}

// Reached from the focus-out of the quantity box with a non-empty code.
void XsddForm::quickEntry() {
    const QString code = m_cisp->text();
    if (code.trimmed().isEmpty() || approved())
        return;
    m_lineGrid->commitOpenEditor();
    // The boxes are read because OrderQuickEntry writes the pending header along with the lines.
    if (!readBoxes())
        return;
    const orders::Outcome out = OrderQuickEntry(m_ctx.db, m_header, *m_lines, code, m_tempedit->text());
    if (!out.done) {
        // A refusal with a message, such as a quantity that is not a number, selects the quantity
        // for retyping. When no product matches, nothing is shown and the code stays in its box.
        if (!out.message.isEmpty()) {
            Dialogs::warn(kInfo, out.message, this);
            m_tempedit->selectAll();
        }
        return;
    }
    // Both boxes are cleared for the next scan, and the header boxes are refilled so 订单金额 shows
    // the new total.
    m_cisp->clear();
    m_tempedit->clear();
    fillBoxes();
}
