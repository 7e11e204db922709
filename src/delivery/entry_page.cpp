/*
 * Builds and runs the delivery entry page: the note's header boxes, the customer's boxes, a
 * toolbar with quick entry and the print, save and add buttons, the working-list grid, and a
 * bottom panel with the amount in capitals and the debt figures. setCurrentCustomer fills the
 * boxes from the customer's record. Leaving a bound box, or pressing Enter in it, writes that
 * customer column back at once, and leaving the grid writes the working list back. Totals follow
 * the list model's signals, starting from the grid footer's 金额. The product chooser is made on
 * first use and opens only for a current customer.
 */
#include "delivery/entry_page.h"

#include "delivery/note_line_columns.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/app_context.h"
#include "data/db.h"
#include "data/dictionaries.h"
#include "delivery/amount_in_capitals.h"
#include "delivery/line_arithmetic.h"
#include "delivery/quick_entry.h"
#include "delivery/working_list_choice.h"
#include "delivery/working_list_model.h"
#include "delivery/xzcp_form.h"
#include "masterdata/customer_lookup.h"
#include "platform/clock.h"
#include "platform/data_files.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/form_widgets.h"
#include "platform/header_panel.h"

using FormWidgets::labelFor;
using FormWidgets::lineEdit;

DeliveryEntryPage::DeliveryEntryPage(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("p2"));
    // On a narrow screen the page scrolls rather than squeezing or clipping its boxes.
    auto* layout = new QVBoxLayout(FormWidgets::scrollingBody(this, QStringLiteral("p2body")));
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    buildHeader();
    buildToolbar();
    buildGrid();
    buildBottom();
    buildMenu();
    // QuickEntryBox takes m_sp, m_list and m_grid, so it can only be made after the builders above
    // have created them.
    m_quick = new QuickEntryBox(m_ctx.db, m_sp, m_list, m_grid, this);
    layout->addWidget(m_titlepan);
    layout->addWidget(m_kpan);
    // The toolbar and bottom panels are found again by the object names their builders gave them.
    layout->addWidget(findChild<QWidget*>(QStringLiteral("Panel10")));
    layout->addWidget(m_grid, 1);
    layout->addWidget(findChild<QWidget*>(QStringLiteral("Panel6")));
    // This also records the day the date was set, which renewDateAfterMidnight compares with
    // today.
    setDeliveryDate(Clock::today());
}

DeliveryEntryPage::~DeliveryEntryPage() {
    // The application's focus signal must not reach a page that is being taken down.
    disconnect(qApp, nullptr, this, nullptr);
}

namespace {

// The note's own boxes: number, date, and how it is delivered, paid and invoiced.
QList<HeaderField> titleFields() {
    using F = HeaderField;
    return {
        F::text("shdno", "送货单号", "", 0, 0).atLeast(130),
        F::date("kp", "送货日期", 0, 2),
        F::unlabelled("kpdate", "送货日期文字", 0, 4),
        F::pickList("fhedit", "发货方式", "发货方式", 0, 5).labelled("fhfs"),
        F::pickList("shcp", "送货车牌", "送货车牌", 0, 7).labelled("lshcp"),
        F::pickList("skfs", "付款方式", "收款方式", 1, 0).labelled("lskfs"),
        F::pickList("kpfs", "开票方式", "开票方式", 1, 2, 2).labelled("lkdr"),
        F::pickList("ywy", "业务员", "业务员", 1, 5).labelled("lywy"),
        F::text("ddno", "其它", "订单号码", 1, 7).labelled("lddno"),
    };
}

// The customer's boxes, filled from the customer's record.
QList<HeaderField> customerFields() {
    using F = HeaderField;
    return {
        F::text("khno", "客户编号", "客户编号", 0, 0).labelled("kfbh"),
        F::text("custname", "客户名称", "", 0, 2).atLeast(200).readOnlyBox(),
        F::text("lxr", "联系人", "联系人", 0, 4).labelled("llxr"),
        F::text("lxdh", "电话", "联系电话", 0, 6).labelled("llxdh"),
        F::text("shdz", "送货地址", "送货地址", 1, 0, 3).labelled("lshdz"),
        F::text("sjedit", "手机", "手机", 1, 4).labelled("lsj"),
        F::text("cz", "传真", "传真", 1, 6),
        F::text("bz", "备  注", "备注", 2, 0, 7).labelled("lbz"),
    };
}

} // namespace

void DeliveryEntryPage::buildHeader() {
    auto* title = new HeaderPanel(QStringLiteral("titlepan"), titleFields(), this);
    m_titlepan = title;
    m_shdno = title->lineEdit(QStringLiteral("shdno"));
    QFont bold = m_shdno->font();
    bold.setBold(true);
    m_shdno->setFont(bold);
    m_shdno->setStyleSheet(QStringLiteral("color:#b00000;"));
    m_kp = title->dateEdit(QStringLiteral("kp"));
    m_kp->setDisplayFormat(QStringLiteral("yyyy年M月d日 dddd"));
    m_kpdate = title->lineEdit(QStringLiteral("kpdate"));
    // The text box is as wide as the widest date it shows plus room for its frame, and it may grow
    // by at most 20 pixels.
    m_kpdate->setMinimumWidth(m_kpdate->fontMetrics().horizontalAdvance(QStringLiteral("2026年12月31日")) +
                              14);
    m_kpdate->setMaximumWidth(m_kpdate->minimumWidth() + 20);
    // Every date change rewrites the text box in zero-padded form (5 January 2026 gives
    // 2026年01月05日) and records today as the day the date was set.
    connect(m_kp, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        m_kpdate->setText(d.toString(QStringLiteral("yyyy年MM月dd日")));
        m_dateSetOn = Clock::today();
    });
    m_fhedit = title->pickList(QStringLiteral("fhedit"));
    m_shcp = title->pickList(QStringLiteral("shcp"));
    m_skfs = title->pickList(QStringLiteral("skfs"));
    m_kpfs = title->pickList(QStringLiteral("kpfs"));
    m_ywy = title->pickList(QStringLiteral("ywy"));
    m_ddno = title->lineEdit(QStringLiteral("ddno"));
    QGridLayout* tg = title->grid();
    tg->setContentsMargins(4, 2, 4, 2);
    tg->setHorizontalSpacing(6);
    tg->setVerticalSpacing(3);
    tg->setColumnStretch(9, 1);

    auto* customer = new HeaderPanel(QStringLiteral("kpan"), customerFields(), this);
    m_kpan = customer;
    m_kpan->setStyleSheet(QStringLiteral("QWidget#kpan { background:#eef4fb; border:1px solid #c6d6ea; }"));
    m_khno = customer->lineEdit(QStringLiteral("khno"));
    m_custname = customer->lineEdit(QStringLiteral("custname"));
    m_custname->setStyleSheet(QStringLiteral("font-weight:bold; color:#1d3f72;"));
    m_finder = new QToolButton(m_kpan);
    m_finder->setObjectName(QStringLiteral("SpeedButton11"));
    m_finder->setText(QStringLiteral("…"));
    m_finder->setToolTip(QStringLiteral("查找客户"));
    m_finder->setAccessibleName(QStringLiteral("查找客户"));
    // The finder only emits the cursor position; whoever handles the signal chooses the customer.
    connect(m_finder, &QToolButton::clicked, this,
            [this] { Q_EMIT customerFinderRequested(QCursor::pos()); });
    customer->addBeside(QStringLiteral("custname"), m_finder);
    m_lxr = customer->lineEdit(QStringLiteral("lxr"));
    m_shdz = customer->lineEdit(QStringLiteral("shdz"));
    m_lxdh = customer->lineEdit(QStringLiteral("lxdh"));
    m_sjedit = customer->lineEdit(QStringLiteral("sjedit"));
    m_cz = customer->lineEdit(QStringLiteral("cz"));
    m_bz = customer->lineEdit(QStringLiteral("bz"));
    QGridLayout* kg = customer->grid();
    kg->setContentsMargins(4, 3, 4, 3);
    kg->setHorizontalSpacing(6);
    kg->setVerticalSpacing(3);
    kg->setColumnStretch(3, 2);
    kg->setColumnStretch(1, 1);

    // The customer's columns behind the header boxes.
    m_bound = customer->columnsByBox();
    m_bound.insert(title->columnsByBox());
    for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it) {
        it.key()->installEventFilter(this);
        // A combo's inner line edit is the widget that receives the keys and the focus, so it is
        // filtered too; eventFilter maps it back to the combo.
        if (auto* c = qobject_cast<QComboBox*>(it.key()))
            c->lineEdit()->installEventFilter(this);
    }
    // The number, the name and the date text have no column, but they are filtered so that Enter
    // moves on from them.
    for (QWidget* w :
         {static_cast<QWidget*>(m_shdno), static_cast<QWidget*>(m_custname), static_cast<QWidget*>(m_kpdate)})
        w->installEventFilter(this);
}

void DeliveryEntryPage::buildToolbar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Panel10"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 2, 4, 2);
    m_sp = lineEdit(QStringLiteral("sp"), bar);
    m_sp->setMinimumWidth(180);
    auto* spLabel = labelFor(QStringLiteral("编号/条码\n快捷输入"), m_sp, bar);
    auto* note = new QLabel(QStringLiteral("(支持条码扫描)"), bar);
    note->setStyleSheet(QStringLiteral("color:#666;"));
    m_prnbtn = new QPushButton(QStringLiteral("打印&P"), bar);
    m_prnbtn->setObjectName(QStringLiteral("prnbtn"));
    connect(m_prnbtn, &QPushButton::clicked, this, [this] { printNote(); });
    m_save = new QPushButton(QStringLiteral("保存&S"), bar);
    m_save->setObjectName(QStringLiteral("BitBtn17"));
    connect(m_save, &QPushButton::clicked, this, [this] { saveNote(); });
    m_add = new QPushButton(QStringLiteral("增加&A"), bar);
    m_add->setObjectName(QStringLiteral("BitBtn1"));
    // The add button pops up the same line menu as a right click on the grid.
    connect(m_add, &QPushButton::clicked, this, [this] { m_menu->popup(QCursor::pos()); });
    m_bdydj = new QCheckBox(QStringLiteral("不打印单价、金额"), bar);
    m_bdydj->setObjectName(QStringLiteral("bdydj"));
    // Ticking the box stores it at once in the customer's 是否打印单价 column. showCustomer's setChecked
    // does not emit clicked, so loading a customer writes nothing.
    connect(m_bdydj, &QCheckBox::clicked, this,
            [this](bool on) { saveCustomerField(QStringLiteral("是否打印单价"), on); });
    m_bdydj->installEventFilter(this);
    for (QPushButton* b : {m_prnbtn, m_save, m_add})
        b->setMinimumHeight(30);
    h->addWidget(spLabel);
    h->addWidget(m_sp);
    h->addWidget(note);
    h->addSpacing(12);
    h->addWidget(m_prnbtn);
    h->addWidget(m_save);
    h->addWidget(m_add);
    h->addSpacing(12);
    h->addWidget(m_bdydj);
    h->addStretch(1);

    // Enter moves through the boxes in this order. 传真 (m_cz) is not in the list, and
    // focusNextInFlow sends it to 手机.
    m_flow = {m_shdno, m_khno,   m_custname, m_lxr,  m_shdz, m_lxdh, m_sjedit, m_bz,
              m_bdydj, m_kpdate, m_fhedit,   m_shcp, m_skfs, m_kpfs, m_ywy,    m_ddno};
}

void DeliveryEntryPage::buildGrid() {
    m_list = new WorkingListModel(m_ctx.db, this);
    // The line amount formula is read from the 金额公式 setting once, when the grid is built.
    m_list->setFormula(formulaFromSetting(m_ctx.settings.value(QStringLiteral("金额公式"))));
    m_grid = new DataGrid(QStringLiteral("hgrid"), this);
    m_grid->setToolTip(QStringLiteral("可保留送货清单，下次输入数量即可，有数量才会打印送货单。"));
    m_grid->setAccessibleText(QStringLiteral("送货清单"));
    QList<DataGridColumn> cols = NoteLineColumns();
    // Only the grid's titles change; the fields stay 名称 and 售价.
    findColumn(cols, QStringLiteral("名称"))->title = QStringLiteral("商品名称");
    findColumn(cols, QStringLiteral("售价"))->title = QStringLiteral("单价");
    m_grid->setColumns(cols);
    m_grid->setSourceModel(m_list);
    m_grid->setAlternatingRowColors(true);
    m_grid->setEnterMovesNext(true);
    m_grid->setParenMovesNext(true);
    m_grid->setAppendOnLastRow(true);
    m_grid->setSortingEnabled(false);
    m_grid->view()->setStyleSheet(QString());
    // Leaving the grid (not into one of its own editors) writes the list back.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old && m_grid->isAncestorOf(old) && (!now || !m_grid->isAncestorOf(now)))
            writeBackWorkingList();
    });
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_menu->popup(m_grid->view()->viewport()->mapToGlobal(p)); });
    // A double click anywhere on the grid, an empty one too, opens the product chooser.
    m_grid->view()->viewport()->installEventFilter(this);
    // Any change, reset or removal of list rows recomputes the capitals and the debt.
    connect(m_list, &QAbstractItemModel::dataChanged, this, [this] { refreshTotals(); });
    connect(m_list, &QAbstractItemModel::modelReset, this, [this] { refreshTotals(); });
    connect(m_list, &QAbstractItemModel::rowsRemoved, this, [this] { refreshTotals(); });
}

void DeliveryEntryPage::buildBottom() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel6"));
    m_jedx = lineEdit(QStringLiteral("jedx"), panel);
    // The box is wide enough for the words of -123456.78, a six-digit negative amount with jiao
    // and fen.
    m_jedx->setMinimumWidth(
        m_jedx->fontMetrics().horizontalAdvance(QStringLiteral("人民币负壹拾贰万叁仟肆佰伍拾陆圆柒角捌分")) +
        14);
    m_sqje = lineEdit(QStringLiteral("sqje"), panel);
    // 上欠金额 comes from the customer's record and 本次发货 from the grid total, so neither can be typed
    // into.
    m_sqje->setReadOnly(true);
    m_bcje = lineEdit(QStringLiteral("bcje"), panel);
    m_bcje->setReadOnly(true);
    m_bcsk = lineEdit(QStringLiteral("bcsk"), panel);
    m_ljqk = lineEdit(QStringLiteral("ljqk"), panel);
    // Twelve digits, the cents and a sign.
    const int moneyWidth = m_sqje->fontMetrics().horizontalAdvance(QStringLiteral("-999999999999.99")) + 14;
    for (QLineEdit* e : {m_sqje, m_bcje, m_bcsk, m_ljqk}) {
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(moneyWidth);
    }
    // The running debt follows the received and previous amounts. 本次发货 is set only by
    // refreshTotals, which calls refreshDebt itself.
    connect(m_bcsk, &QLineEdit::textChanged, this, [this] { refreshDebt(); });
    connect(m_sqje, &QLineEdit::textChanged, this, [this] { refreshDebt(); });
    // A non-number in 本次收款 is warned about once editing ends. The text stays, and while it is
    // there refreshDebt leaves 累计欠款 as it was.
    connect(m_bcsk, &QLineEdit::editingFinished, this, [this] {
        bool ok = true;
        parseNumber(m_bcsk->text(), &ok);
        if (!ok)
            Dialogs::warn(QStringLiteral("信息"), QStringLiteral("“本次收款”必须是数字，请重新输入。"), this);
    });
    // The capitals beside the debt boxes where the page is wide enough, above them where not.
    m_bottomLayout = new QBoxLayout(QBoxLayout::LeftToRight, panel);
    m_bottomLayout->setContentsMargins(4, 2, 4, 2);
    auto* words = new QHBoxLayout;
    words->addWidget(labelFor(QStringLiteral("金额(大写)："), m_jedx, panel));
    words->addWidget(m_jedx, 1);
    m_bottomLayout->addLayout(words, 1);
    auto* h = new QHBoxLayout;
    m_bottomLayout->addLayout(h);
    h->addWidget(labelFor(QStringLiteral("上欠金额"), m_sqje, panel));
    h->addWidget(m_sqje);
    h->addWidget(labelFor(QStringLiteral("本次发货"), m_bcje, panel));
    h->addWidget(m_bcje);
    h->addWidget(labelFor(QStringLiteral("本次收款"), m_bcsk, panel));
    h->addWidget(m_bcsk);
    h->addWidget(labelFor(QStringLiteral("累计欠款"), m_ljqk, panel));
    h->addWidget(m_ljqk);
    h->addStretch();
}

void DeliveryEntryPage::buildMenu() {
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    connect(m_menu->addAction(QStringLiteral("增加")), &QAction::triggered, this,
            &DeliveryEntryPage::appendLine);
    // 修改 opens the editor of the grid's current cell and does nothing when no cell is current.
    connect(m_menu->addAction(QStringLiteral("修改")), &QAction::triggered, this, [this] {
        const QModelIndex i = m_grid->view()->currentIndex();
        if (i.isValid())
            m_grid->view()->edit(i);
    });
    connect(m_menu->addAction(QStringLiteral("删除")), &QAction::triggered, this,
            &DeliveryEntryPage::deleteLine);
    connect(m_menu->addAction(QStringLiteral("全部删除")), &QAction::triggered, this,
            &DeliveryEntryPage::deleteAllLines);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("选择产品资料")), &QAction::triggered, this,
            [this] { openProductChooser(true); });
    // The choosers of customer orders and purchases: enabled by their subsystems.
    for (const char* later : {"选择订单商品", "选择采购商品"})
        m_menu->addAction(QString::fromUtf8(later))->setEnabled(false);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("保存")), &QAction::triggered, this,
            [this] { writeBackWorkingList(); });
}

// The entry is found by its exact text, and an unknown entry changes nothing. The action's earlier
// connections to this page are dropped first, so a second call replaces open. An empty open
// disables the entry again.
void DeliveryEntryPage::setMenuChooser(const QString& entry, std::function<void()> open) {
    for (QAction* action : m_menu->actions()) {
        if (action->text() != entry)
            continue;
        action->disconnect(this);
        action->setEnabled(bool(open));
        if (open)
            connect(action, &QAction::triggered, this, [open = std::move(open)] { open(); });
        return;
    }
}

QString DeliveryEntryPage::currentCustomerName() const {
    return m_list->customerName();
}

void DeliveryEntryPage::setSeveralMatchesHandler(SeveralMatchesHandler handler) {
    m_quick->setSeveralMatchesHandler(std::move(handler));
}

XzcpForm* DeliveryEntryPage::productChooser() {
    if (!m_chooser) {
        // The chooser is made once and kept. It fills m_list directly, and m_listSink, made
        // alongside it, receives the chosen goods on each open.
        m_chooser = new XzcpForm(m_ctx.db, this);
        m_chooser->setTarget(m_list);
        m_listSink = std::make_unique<ProductsToWorkingList>(m_ctx.db, *this);
        m_chooser->setLayoutFile(DataFiles::iniFile(m_ctx.dataFolder));
    }
    return m_chooser;
}

void DeliveryEntryPage::openProductChooser(bool modal) {
    if (m_psid == 0)
        return; // the chosen goods would belong to no customer
    XzcpForm* chooser = productChooser();
    // Every open empties the session's pzt (set to "dl" at login), and listeners hear
    // productChooserOpened before the chooser is shown.
    m_ctx.session.pzt.clear();
    Q_EMIT productChooserOpened();
    if (modal)
        chooser->openModal(QStringLiteral("shd"), *m_listSink);
    else
        chooser->openModeless(QStringLiteral("shd"), *m_listSink);
}

bool DeliveryEntryPage::setCurrentCustomer(qint64 psid) {
    // The shown list is written back before the lookup, even when psid turns out unknown, and then
    // the page keeps its previous customer. A failed write-back is shown but does not stop the
    // switch.
    writeBackWorkingList();
    const Row r = CustomerRecord(m_ctx.db, psid);
    // A row without psid means no customer has that key.
    if (!r.has(QStringLiteral("psid")))
        return false;
    m_psid = psid;
    m_list->setCustomer(r.text(QStringLiteral("客户名称")), psid);
    showCustomer();
    return true;
}

bool DeliveryEntryPage::setCurrentCustomerByName(const QString& name) {
    const qint64 psid = psidOfCustomer(m_ctx.db, name);
    // The code treats psid 0 as no customer of that name.
    return psid != 0 && setCurrentCustomer(psid);
}

void DeliveryEntryPage::showCustomer() {
    const Row r = CustomerRecord(m_ctx.db, m_psid);
    m_custname->setText(r.text(QStringLiteral("客户名称")));
    // Line edits get their column's text with setText and combos with setEditText; boxes of any
    // other kind are left as they are.
    for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it) {
        const QString value = r.text(it.value());
        if (auto* e = qobject_cast<QLineEdit*>(it.key()))
            e->setText(value);
        else if (auto* c = qobject_cast<QComboBox*>(it.key()))
            c->setEditText(value);
    }
    m_bdydj->setChecked(r.boolean(QStringLiteral("是否打印单价")));
    // A customer without a recorded debt owes nothing: never the previous customer's figure.
    m_sqje->setText(shortestGeneral(r.num(QStringLiteral("上欠金额"))));
    refreshTotals();
}

void DeliveryEntryPage::saveCustomerField(const QString& column, const QVariant& value) {
    // With no current customer nothing is written. A database failure is shown in a dialog and
    // goes no further.
    if (m_psid == 0)
        return;
    try {
        SaveCustomerField(m_ctx.db, m_psid, column, value);
    } catch (const DbError& e) {
        Dialogs::error(QStringLiteral("信息"), e.message(), this);
    }
}

void DeliveryEntryPage::saveBoundWidget(QWidget* w) {
    const auto it = m_bound.constFind(w);
    if (it == m_bound.constEnd())
        return;
    // The box's text, as FormWidgets::textOf reads it, is written into the column the box is bound
    // to.
    saveCustomerField(it.value(), FormWidgets::textOf(w));
}

void DeliveryEntryPage::fillPickLists() {
    const std::pair<QComboBox*, const char*> lists[] = {
        {m_shcp, "送货车牌"}, {m_kpfs, "开票方式"}, {m_fhedit, "发货方式"},
        {m_skfs, "付款方式"}, {m_ywy, "业务员"},
    };
    for (const auto& [combo, category] : lists) {
        // The text shown in the combo is kept across the refill, since clear() would otherwise
        // drop it.
        const QString text = combo->currentText();
        combo->clear();
        combo->addItems(dictionaries::entries(m_ctx.db, QString::fromUtf8(category), false,
                                              dictionaries::NullEntries::AsEmptyLine));
        combo->setEditText(text);
    }
    m_grid->setColumnPickList(QStringLiteral("单位"),
                              dictionaries::entries(m_ctx.db, QStringLiteral("单位"), true));
    m_grid->setColumnPickList(QStringLiteral("颜色"),
                              dictionaries::entries(m_ctx.db, QStringLiteral("颜色"), true));
}

void DeliveryEntryPage::applyNumberingMode() {
    // The value read at load is used, not a change made since, so a new numbering mode takes
    // effect only at the next start. In manual mode the number box can be typed into.
    const bool manual = m_ctx.settings.flagAtLoad(QStringLiteral("是否生成单号"));
    m_shdno->setReadOnly(!manual);
    m_shdno->setToolTip(manual ? QStringLiteral("手工输入送货单号") : QStringLiteral("送货单号自动生成"));
}

void DeliveryEntryPage::applyPanels() {
    m_kpan->setVisible(!m_ctx.settings.flag(QStringLiteral("是否显示客户")));
}

void DeliveryEntryPage::setDeliveryDate(const QDate& date) {
    // QDateEdit emits dateChanged only for a new date, so for the same date the text box is
    // written here. Either path ends with the padded text.
    if (m_kp->date() == date)
        m_kpdate->setText(date.toString(QStringLiteral("yyyy年MM月dd日")));
    m_kp->setDate(date);
    m_dateSetOn = Clock::today();
}

void DeliveryEntryPage::renewDateAfterMidnight() {
    // Any date set today, one the user picked included, is replaced by the new day's date once the
    // day has turned.
    if (m_dateSetOn != Clock::today())
        setDeliveryDate(Clock::today());
}

QString DeliveryEntryPage::deliveryDateText() const {
    return m_kpdate->text();
}

void DeliveryEntryPage::setShownNumber(const QString& number) {
    m_shdno->setText(number);
}

void DeliveryEntryPage::setOtherBox(const QString& text) {
    // The text is both shown and stored in the customer's 订单号码 column.
    m_ddno->setText(text);
    saveCustomerField(QStringLiteral("订单号码"), text);
}

QString DeliveryEntryPage::shownNumber() const {
    return m_shdno->text();
}

bool DeliveryEntryPage::writeBackWorkingList() {
    // A list with nothing pending counts as written.
    if (!m_list->isDirty())
        return true;
    const QString error = m_list->writeBack();
    if (!error.isEmpty()) {
        // The model's error text follows the standard failure message.
        Dialogs::error(QStringLiteral("信息"), QStringLiteral("数据保存不成功！\n") + error, this);
        return false;
    }
    refreshTotals();
    return true;
}

void DeliveryEntryPage::refreshTotals() {
    // The total is the grid footer's sum of 金额. For example, -12.5 gives 人民币负壹拾贰圆伍角整 here and 12.5
    // less a sign in 本次发货 through shortestGeneral.
    const double total = m_grid->footerValue(QStringLiteral("金额"));
    m_jedx->setText(SignedAmountInCapitals(total));
    m_bcje->setText(shortestGeneral(total));
    refreshDebt();
}

bool DeliveryEntryPage::refreshDebt() {
    bool okA = true, okB = true, okS = true;
    const std::optional<double> a = parseNumber(m_sqje->text(), &okA);
    const std::optional<double> b = parseNumber(m_bcsk->text(), &okB);
    const std::optional<double> s = parseNumber(m_bcje->text(), &okS);
    // Any box holding text that is no number leaves 累计欠款 as it was and returns false.
    if (!okA || !okB || !okS)
        return false;
    // A box for which parseNumber gives no value counts as 0.
    m_ljqk->setText(shortestGeneral(debtAfter(a.value_or(0), b.value_or(0), s.value_or(0))));
    return true;
}

void DeliveryEntryPage::appendLine() {
    if (m_psid == 0)
        return;
    QString error;
    // appendLine returns the new line's row, or a negative value with error set. On success the
    // cursor goes into the new line's 商品编号 cell.
    const int row = m_list->appendLine(&error);
    if (row < 0) {
        Dialogs::error(QStringLiteral("信息"), QStringLiteral("数据保存不成功！\n") + error, this);
        return;
    }
    m_grid->editCell(row, QStringLiteral("商品编号"));
}

void DeliveryEntryPage::deleteLine() {
    // The row is the model's row as the grid reports it, so deletion is unaffected by how the view
    // shows the lines.
    const int row = m_grid->currentSourceRow();
    if (row < 0)
        return;
    if (!Dialogs::ask(QStringLiteral("提示信息"), QStringLiteral("您是否确定要删除这笔记录吗?"), this))
        return;
    m_list->removeRows(row, 1);
    // The removal is written back at once rather than waiting for focus to leave the grid.
    writeBackWorkingList();
}

void DeliveryEntryPage::deleteAllLines() {
    if (m_psid == 0)
        return;
    if (!Dialogs::ask(QStringLiteral("信息"), QStringLiteral("您是否确定要删除这客户的所有送货清单记录吗?"),
                      this))
        return;
    try {
        // deleteAll reports failure by throwing DbError. The totals are refreshed either way.
        m_list->deleteAll();
    } catch (const DbError& e) {
        Dialogs::error(QStringLiteral("信息"), e.message(), this);
    }
    refreshTotals();
}

void DeliveryEntryPage::focusNextInFlow(QWidget* from) {
    // 传真 is outside m_flow, so Enter there goes to 手机.
    if (from == m_cz) {
        m_sjedit->setFocus();
        return;
    }
    const int i = m_flow.indexOf(from);
    if (i < 0 || i + 1 >= m_flow.size())
        return; // Enter in the last box stays there
    QWidget* next = m_flow[i + 1];
    next->setFocus();
    // The text is selected so that typing replaces it.
    if (auto* e = qobject_cast<QLineEdit*>(next))
        e->selectAll();
}

void DeliveryEntryPage::focusQuickEntry() {
    m_sp->setFocus(Qt::OtherFocusReason);
}

void DeliveryEntryPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    int wide = 0;
    // The loop sums each part's minimum width plus the spacing. With 16 pixels kept for margins, a
    // page at least that wide puts the capitals beside the debt boxes, and a narrower one puts
    // them above.
    for (int i = 0; i < m_bottomLayout->count(); ++i)
        wide += m_bottomLayout->itemAt(i)->minimumSize().width() + m_bottomLayout->spacing();
    m_bottomLayout->setDirection(event->size().width() - 16 >= wide ? QBoxLayout::LeftToRight
                                                                    : QBoxLayout::TopToBottom);
}

bool DeliveryEntryPage::eventFilter(QObject* watched, QEvent* event) {
    // The modeless chooser is queued so that it opens after the view has handled the click, and
    // the event still goes on to the view.
    if (event->type() == QEvent::MouseButtonDblClick && m_grid && watched == m_grid->view()->viewport()) {
        // After the grid has had its own double click.
        QMetaObject::invokeMethod(
            this, [this] { openProductChooser(false); }, Qt::QueuedConnection);
        return QWidget::eventFilter(watched, event);
    }
    QWidget* w = qobject_cast<QWidget*>(watched);
    // A combo's inner line edit stands for the combo.
    if (w && w->parentWidget() && qobject_cast<QComboBox*>(w->parentWidget()) &&
        m_bound.contains(w->parentWidget()))
        w = w->parentWidget();
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter in a flow box or in 传真 writes a bound box's column, moves focus on and is
        // consumed, so no default button or combo acts on it.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && w &&
            (m_flow.contains(w) || w == m_cz)) {
            if (m_bound.contains(w))
                saveBoundWidget(w);
            focusNextInFlow(w);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && w && m_bound.contains(w)) {
        // Leaving a header box writes the customer's column back at once.
        const auto* fe = static_cast<QFocusEvent*>(event);
        // A popup taking focus, such as a combo's list dropping down, is not leaving the box. The
        // choice is written when focus really leaves or on Enter.
        if (fe->reason() != Qt::PopupFocusReason)
            saveBoundWidget(w);
    }
    return QWidget::eventFilter(watched, event);
}

int DeliveryEntryPage::currentLine() const {
    return m_grid->currentSourceRow();
}

void DeliveryEntryPage::setCurrentLine(int row, const QString& field) {
    // With an empty field, the current column stays as it is.
    if (field.isEmpty())
        m_grid->setCurrentSourceRow(row);
    else
        m_grid->setCurrentCell(row, field);
}

void DeliveryEntryPage::onNoteSaved(QObject* context, std::function<void(const QString& number)> fn) {
    // fn runs for every noteSaved of the page. It is connected with context as receiver, so it
    // stops once context is destroyed.
    connect(this, &DeliveryEntryPage::noteSaved, context, std::move(fn));
}
