/*
 * Builds the records page, a top bar, a filter box and a splitter with the note list above and the
 * current note's lines below, and carries out the actions on the current note. The constructor
 * runs buildTop, buildFilters, buildGrids, buildMenus and wire in that order; each build step
 * appends to the vertical layout made first, and wire connects widgets the others created. Notes
 * come from a QSqlQueryModel whose footer sums and sorting the page supplies itself, lines from a
 * NoteLineTable. Each action that may change notes reruns the list and emits notesChanged; other
 * windows are reached only through callbacks set from outside.
 */
#include "printing/records_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/app_context.h"
#include "data/db.h"
#include "delivery/delivery_entry.h"
#include "delivery/line_arithmetic.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/form_widgets.h"
#include "printing/note_printing.h"
#include "printing/note_states.h"
#include "printing/records_lines.h"

namespace {

const QString kInfo = QStringLiteral("信息");
const QString kAsk = QStringLiteral("提示信息");

// Source literals are UTF-8, so captions with Chinese text pass through fromUtf8 rather than
// Latin-1.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Every column built here starts read-only; with no title the column gets a null QString, and a
// width of 0 is passed on as given.
DataGridColumn col(const char* field, const char* title = nullptr, int width = 0) {
    DataGridColumn c;
    c.field = u(field);
    c.title = title ? u(title) : QString();
    c.width = width;
    c.readOnly = true;
    return c;
}

// Money columns show two decimals; footer chooses whether the column adds to the sum row.
DataGridColumn money(const char* field, const char* title = nullptr, FooterKind footer = FooterKind::None) {
    DataGridColumn c = col(field, title);
    c.decimals = 2;
    c.footer = footer;
    return c;
}

// A drop-down whose list is read again each time it drops down, so notes saved since the page
// was first shown are offered too.
class RefreshedList : public QComboBox {
public:
    RefreshedList(std::function<void(QComboBox*)> refill, QWidget* parent)
        : QComboBox(parent), m_refill(std::move(refill)) {}
    // m_refill runs on this same combo before the base popup opens, so the items shown are the
    // ones just read.
    void showPopup() override {
        m_refill(this);
        QComboBox::showPopup();
    }

private:
    std::function<void(QComboBox*)> m_refill;
};

} // namespace

using FormWidgets::labelFor;

// The vertical layout must exist before the build steps, which cast layout() to QVBoxLayout and
// append to it in call order, top to bottom.
RecordsPage::RecordsPage(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("p3page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    buildTop();
    buildFilters();
    buildGrids();
    buildMenus();
    wire();
}

RecordsPage::~RecordsPage() {
    // The children go after this object's own part: focus moving among them must not reach it.
    disconnect(qApp, nullptr, this, nullptr);
}

void RecordsPage::buildTop() {
    auto* bar = new QHBoxLayout;
    m_locedit = new QLineEdit(this);
    m_locedit->setObjectName(QStringLiteral("locedit"));
    m_locedit->setMinimumWidth(180);
    bar->addWidget(labelFor(QStringLiteral("智能查询"), m_locedit, this));
    bar->addWidget(m_locedit);
    // Each button gets a Latin-1 object name and a UTF-8 caption and is appended to the bar in
    // call order, so the calls below fix the button order.
    auto button = [this, bar](const char* name, const char* caption) {
        auto* b = new QPushButton(u(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        bar->addWidget(b);
        return b;
    };
    m_copy = button("BitBtn12", "复制送货单");
    m_edit = button("BitBtn13", "修改送货单");
    m_batch = button("BitBtn6", "批量打印/处理");
    m_printBtn = button("BitBtn7", "送货单记录打印");
    m_jlcx = new QCheckBox(QStringLiteral("详细查询"), this);
    m_jlcx->setObjectName(QStringLiteral("jlcx"));
    m_jlsp = new QCheckBox(QStringLiteral("显示商品"), this);
    m_jlsp->setObjectName(QStringLiteral("jlsp"));
    bar->addWidget(m_jlcx);
    bar->addWidget(m_jlsp);
    m_aloc = button("aloc", "全部");
    bar->addStretch(1);
    // The cast relies on the constructor having installed a QVBoxLayout before buildTop runs.
    static_cast<QVBoxLayout*>(layout())->addLayout(bar);
}

void RecordsPage::buildFilters() {
    m_filters = new QGroupBox(QStringLiteral("送货单记录查询"), this);
    m_filters->setObjectName(QStringLiteral("cxpan"));
    auto* g = new QGridLayout(m_filters);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(6);

    // Edits default to a minimum width of 110 pixels unless a width is given.
    auto edit = [this](const char* name, int width = 110) {
        auto* e = new QLineEdit(m_filters);
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumWidth(width);
        return e;
    };
    // The small choosers are 26 pixels wide with a 140-pixel popup view, and each refills itself
    // through fillPickList, which receives the combo being opened.
    auto chooser = [this](const char* name, const char* accessible) {
        auto* c = new RefreshedList([this](QComboBox* list) { fillPickList(list); }, m_filters);
        c->setObjectName(QString::fromLatin1(name));
        c->setAccessibleName(u(accessible));
        c->setFixedWidth(26);
        c->view()->setMinimumWidth(140);
        return c;
    };

    // The customer box is editable with NoInsert, so typed text drives the search without being
    // added to the list.
    m_khedit = new RefreshedList([this](QComboBox* list) { fillPickList(list); }, m_filters);
    m_khedit->setObjectName(QStringLiteral("khedit"));
    m_khedit->setEditable(true);
    m_khedit->setInsertPolicy(QComboBox::NoInsert);
    m_khedit->setMinimumWidth(200);
    m_ztedit = edit("ztedit", 70);
    m_szt = chooser("szt", "状态列表");
    m_rqedit = edit("rqedit", 90);
    m_sfd = FormWidgets::datePicker(QStringLiteral("sfd"), QStringLiteral("选择开始日期"), m_rqedit, 0);
    m_tqedit = edit("TqEdit", 90);
    m_std = FormWidgets::datePicker(QStringLiteral("std"), QStringLiteral("选择结束日期"), m_tqedit, 0);
    m_ywedit = edit("ywedit", 80);
    m_syw = chooser("syw", "业务员列表");
    m_skedit = edit("skedit", 80);
    m_skloc = chooser("skloc", "收款方式列表");
    m_qhedit = edit("qhedit", 80);
    m_sqh = chooser("sqh", "签回人列表");

    // pair places an edit with stretch 1 and its chooser beside it with no spacing.
    auto pair = [](QWidget* a, QWidget* b) {
        auto* h = new QHBoxLayout;
        h->setSpacing(0);
        h->addWidget(a, 1);
        h->addWidget(b);
        return h;
    };
    g->addWidget(labelFor(QStringLiteral("客户名称"), m_khedit, m_filters), 0, 0);
    g->addWidget(m_khedit, 0, 1);
    g->addWidget(labelFor(QStringLiteral("状态"), m_ztedit, m_filters), 0, 2);
    g->addLayout(pair(m_ztedit, m_szt), 0, 3);
    g->addWidget(labelFor(QStringLiteral("日期从"), m_rqedit, m_filters), 0, 4);
    g->addLayout(pair(m_rqedit, m_sfd), 0, 5);
    g->addWidget(labelFor(QStringLiteral("日期到"), m_tqedit, m_filters), 0, 6);
    g->addLayout(pair(m_tqedit, m_std), 0, 7);
    QLabel* salesman = labelFor(QStringLiteral("业务员"), m_ywedit, m_filters);
    salesman->setObjectName(QStringLiteral("slywy")); // its text follows the interface settings
    g->addWidget(salesman, 1, 0);
    g->addLayout(pair(m_ywedit, m_syw), 1, 1);
    QLabel* payment = labelFor(QStringLiteral("收款方式"), m_skedit, m_filters);
    payment->setObjectName(QStringLiteral("sskfs"));
    g->addWidget(payment, 1, 2);
    g->addLayout(pair(m_skedit, m_skloc), 1, 3);
    g->addWidget(labelFor(QStringLiteral("签回人"), m_qhedit, m_filters), 1, 4);
    g->addLayout(pair(m_qhedit, m_sqh), 1, 5);
    // Column 8 takes the spare width, so the fields stay packed to the left.
    g->setColumnStretch(8, 1);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_filters);
}

void RecordsPage::buildGrids() {
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("jlsplit"));

    m_shdgrid = new DataGrid(QStringLiteral("shdgrid"), split);
    DataGridColumn name = col("客户名称", nullptr, 180);
    name.footerLabel = QStringLiteral("合计：");
    m_shdgrid->setColumns({col("状态", nullptr, 60),
                           col("日期", nullptr, 110),
                           col("送货单号", nullptr, 100),
                           name,
                           money("上欠金额"),
                           money("总金额", "本次发货", FooterKind::Sum),
                           money("本次收款", nullptr, FooterKind::Sum),
                           money("累计欠款"),
                           col("签回人员"),
                           col("签回时间", nullptr, 140),
                           col("送货车牌"),
                           col("送货地址", nullptr, 160),
                           col("收款方式"),
                           col("发货方式"),
                           col("联系电话", nullptr, 110),
                           col("开票方式"),
                           col("业务员"),
                           col("录入人员", "开单人员"),
                           col("录入时间", "开单时间", 140),
                           col("客户编号"),
                           col("订单号码"),
                           col("备注", nullptr, 140)});
    m_shdgrid->setReadOnly(true);
    m_shdgrid->setRowSelect(true);
    m_shdgrid->setToolTip(QStringLiteral("按 每栏标题 可以排序"));
    m_shdgrid->setAccessibleText(QStringLiteral("送货单记录"));
    m_notes = new QSqlQueryModel(this);
    m_shdgrid->setSourceModel(m_notes);
    // Each row's colour is asked of stateColour with the row index.
    m_shdgrid->setRowColorFunction([this](int row) { return stateColour(row); });
    // A list may hold every note: its sums come from one statement and a title click orders the
    // statement, so neither fetches the rows the grid has not shown yet.
    m_shdgrid->setFooterSums([this] { return m_sums; });
    m_shdgrid->setSortHandledExternally(true);
    // Any sort request reruns the list; the signal's arguments are not used by this connection.
    connect(m_shdgrid, &DataGrid::sortRequested, this, [this] { rerun(); });

    m_linePanel = new QWidget(split);
    m_linePanel->setObjectName(QStringLiteral("sppan"));
    auto* lv = new QVBoxLayout(m_linePanel);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(2);
    auto* find = new QHBoxLayout;
    m_sploc = new QLineEdit(m_linePanel);
    m_sploc->setObjectName(QStringLiteral("sploc"));
    m_sploc->setMaximumWidth(220);
    find->addWidget(labelFor(QStringLiteral("查找商品"), m_sploc, m_linePanel));
    find->addWidget(m_sploc);
    find->addStretch(1);
    lv->addLayout(find);

    m_cpgrid = new DataGrid(QStringLiteral("cpgrid"), m_linePanel);
    DataGridColumn unit = col("单位");
    unit.footerLabel = QStringLiteral("合计：");
    DataGridColumn quantity = col("数量");
    quantity.footer = FooterKind::Sum;
    auto hidden = [](DataGridColumn c) {
        c.visible = false;
        return c;
    };
    m_cpgrid->setColumns({col("订单号码"),
                          col("商品编号", "编号/条码", 115),
                          col("名称", "产品名称", 140),
                          col("产地"),
                          col("类别"),
                          col("规格型号", nullptr, 100),
                          unit,
                          quantity,
                          col("售价", "单价"),
                          col("散数"),
                          col("折扣"),
                          col("税率"),
                          col("含税单价"),
                          col("税额"),
                          money("金额", nullptr, FooterKind::Sum),
                          col("备注", nullptr, 120),
                          col("其它1"),
                          col("其它2"),
                          col("其它3"),
                          col("长"),
                          col("宽"),
                          col("高"),
                          col("面积"),
                          col("颜色"),
                          hidden(col("散数单价")),
                          hidden(col("单位数量")),
                          hidden(col("散数单位")),
                          hidden(col("货号"))});
    // Designed read-only; the menu's 修改 opens the lines of an unprinted note for correction.
    for (const DataGridColumn& c : m_cpgrid->columns())
        m_cpgrid->setColumnReadOnly(c.field, false);
    // Every column was made writable just above, so the grid-wide read-only flag alone keeps the
    // lines from being edited.
    m_cpgrid->setReadOnly(true);
    m_cpgrid->setAccessibleText(QStringLiteral("送货单商品"));
    // The line model shares the context's database and is owned by the page.
    m_lines = new records::NoteLineTable(m_ctx.db, this);
    m_cpgrid->setSourceModel(m_lines);
    lv->addWidget(m_cpgrid, 1);

    split->addWidget(m_shdgrid);
    split->addWidget(m_linePanel);
    // The note list gets three parts of the height for every two given to the lines.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    static_cast<QVBoxLayout*>(layout())->addWidget(split, 1);
}

void RecordsPage::buildMenus() {
    m_stateMenu = new QMenu(this);
    m_stateMenu->setObjectName(QStringLiteral("shdpop"));
    // Each caption points at a notes:: state constant; the text is copied into s before capture,
    // so the action holds the value rather than the pointer.
    const std::pair<const char*, const QString*> entries[] = {
        {"未打印 &W", &notes::kUnprinted}, {"已打印 &Y", &notes::kPrinted}, {"已签回 &Q", &notes::kSigned},
        {"已收款 &S", &notes::kPaid},      {"已作废 &F", &notes::kVoid},    {"外发单 &E", &notes::kSentOut}};
    for (const auto& [caption, state] : entries) {
        const QString s = *state;
        m_stateMenu->addAction(u(caption), this, [this, s] { changeState(s); });
    }
    m_stateMenu->addAction(QStringLiteral("删除   &D"), this, [this] { deleteCurrent(); });

    m_lineMenu = new QMenu(this);
    m_lineMenu->setObjectName(QStringLiteral("sppop"));
    m_lineMenu->addAction(QStringLiteral("增加"), this, [this] { addLine(); });
    m_lineMenu->addAction(QStringLiteral("修改"), this, [this] { beginLineEdit(); });
    m_lineMenu->addAction(QStringLiteral("删除"), this, [this] { deleteLine(); });
    m_lineMenu->addAction(QStringLiteral("保存"), this, [this] { saveLines(); });

    // Both grids get the same custom menu wiring; the click position arrives in viewport
    // coordinates and is mapped to global before the popup.
    for (auto [grid, menu] : {std::pair{m_shdgrid, m_stateMenu}, std::pair{m_cpgrid, m_lineMenu}}) {
        QTableView* view = grid->view();
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [view, menu = menu](const QPoint& pos) { menu->popup(view->viewport()->mapToGlobal(pos)); });
    }
}

void RecordsPage::wire() {
    // Every text change in these edits reruns the search on each keystroke, including text set by
    // the choosers below.
    for (QLineEdit* e : {m_locedit, m_ztedit, m_qhedit, m_ywedit, m_skedit, m_rqedit, m_tqedit})
        connect(e, &QLineEdit::textChanged, this, [this] { runSearch(); });
    connect(m_khedit, &QComboBox::editTextChanged, this, [this] { runSearch(); });
    // Picking an entry from a chooser writes it into the paired edit, which through the connection
    // above reruns the search.
    for (auto [from, to] : {std::pair{m_szt, m_ztedit}, std::pair{m_syw, m_ywedit},
                            std::pair{m_skloc, m_skedit}, std::pair{m_sqh, m_qhedit}})
        connect(from, &QComboBox::textActivated, to, &QLineEdit::setText);
    // Enter in the start date moves the focus to the end date.
    connect(m_rqedit, &QLineEdit::returnPressed, m_tqedit, [this] { m_tqedit->setFocus(); });
    connect(m_sploc, &QLineEdit::textChanged, this, [this] { runProductSearch(); });
    connect(m_aloc, &QPushButton::clicked, this, [this] { showAll(); });
    connect(m_copy, &QPushButton::clicked, this, [this] { copyCurrent(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { editCurrent(); });
    connect(m_batch, &QPushButton::clicked, this, [this] { openBatch(); });
    connect(m_printBtn, &QPushButton::clicked, this, [this] { printCurrent(); });
    // Both check boxes edit the settings row directly.
    connect(m_jlcx, &QCheckBox::toggled, this, [this](bool on) {
        // The panel follows the box at once; the setting is written only when loaded and
        // different, so setting the box to its stored value saves nothing.
        m_filters->setVisible(on);
        if (m_ctx.settings.isLoaded() && m_ctx.settings.flag(QStringLiteral("显示查询")) != on) {
            m_ctx.settings.setValue(QStringLiteral("显示查询"), on);
            m_ctx.settings.save(m_ctx.db);
        }
    });
    connect(m_jlsp, &QCheckBox::toggled, this, [this](bool on) {
        m_linePanel->setVisible(on);
        if (m_ctx.settings.isLoaded() && m_ctx.settings.flag(QStringLiteral("显示商品")) != on) {
            m_ctx.settings.setValue(QStringLiteral("显示商品"), on);
            m_ctx.settings.save(m_ctx.db);
        }
    });
    connect(m_shdgrid, &DataGrid::currentRowChanged, this, [this] { onCurrentNoteChanged(); });
    // A double click on a row opens the editor; a row of -1 does nothing.
    connect(m_shdgrid, &DataGrid::doubleClicked, this, [this](int row) {
        if (row >= 0)
            editCurrent();
    });
    // The page follows focus changes across the whole application; the destructor drops this
    // connection first.
    connect(qApp, &QApplication::focusChanged, this, &RecordsPage::onFocusChanged);
}

// ---------------------------------------------------------------- actions on the current note

void RecordsPage::changeState(const QString& newState) {
    // Without a current note nothing happens.
    const QString number = currentNumber();
    if (number.isEmpty())
        return;
    // The user's right is checked against the target state before any database work; a non-empty
    // refusal text stops here with a warning.
    const QString refusal = notes::RefusalFor(m_ctx.session.right(), newState);
    if (!refusal.isEmpty()) {
        Dialogs::warn(kInfo, refusal, this);
        return;
    }
    // On a database error the list is not rerun and notesChanged is not emitted.
    try {
        notes::ChangeNoteState(m_ctx.db, number, newState, m_ctx.session.userName);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return;
    }
    rerun();
    Q_EMIT notesChanged();
}

void RecordsPage::deleteCurrent() {
    const QString number = currentNumber();
    if (number.isEmpty())
        return;
    try {
        // The state is checked before asking, so a printed note is refused without a question;
        // DeleteNote then checks again because another workstation may print it meanwhile.
        if (notes::StateOf(m_ctx.db, number) != notes::kUnprinted) {
            Dialogs::warn(kInfo, notes::kNotUnprintedDelete, this);
            return;
        }
        if (!Dialogs::ask(kAsk, QStringLiteral("您是否真的要删除这笔送货单记录吗?"), this))
            return;
        if (notes::DeleteNote(m_ctx.db, number) == notes::DeleteOutcome::NotUnprinted) {
            // Another workstation printed it in between.
            Dialogs::warn(kInfo, notes::kNotUnprintedDelete, this);
        }
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
    // The list is rerun and notesChanged emitted after a delete, a refused delete or a database
    // error alike; only the early returns inside the try skip them.
    rerun();
    Q_EMIT notesChanged();
}

void RecordsPage::copyCurrent() {
    const QString number = currentNumber();
    // Copying needs both a current note and an entry page to receive it.
    if (number.isEmpty() || !m_entry)
        return;
    if (!Dialogs::ask(kAsk, QStringLiteral("您是否确定要复制当前送货单记录吗?"), this))
        return;
    const QString customer = m_entry->currentCustomerName();
    const qint64 psid = m_entry->currentPsid();
    // The working list is keyed by customer name, so an empty name would have no list to replace.
    if (customer.isEmpty()) {
        Dialogs::warn(kInfo, QStringLiteral("请先在“打印送货单”页选择客户！"), this);
        return;
    }
    // Edits still pending in the entry page's list go first, so none lands on a copied row.
    if (!m_entry->writeBackWorkingList())
        return;
    try {
        records::CopyNoteToWorkingList(m_ctx.db, number, customer, psid);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return;
    }
    // Setting the customer again by psid makes the entry page read the replaced working list
    // before it is shown.
    m_entry->setCurrentCustomer(psid);
    if (m_showEntry)
        m_showEntry();
    Dialogs::info(kInfo, QStringLiteral("送货单记录已复制"), this);
}

void RecordsPage::editCurrent() {
    const QString number = currentNumber();
    if (number.isEmpty() || !m_openEditor)
        return;
    // rerun and notesChanged follow every use of the editor, whether or not it changed anything.
    m_openEditor(number);
    rerun();
    Q_EMIT notesChanged();
}

void RecordsPage::openBatch() {
    if (!m_openBatch)
        return;
    // As with the editor, the list is rerun and notesChanged emitted after the batch window in
    // every case.
    m_openBatch();
    rerun();
    Q_EMIT notesChanged();
}

void RecordsPage::printCurrent() {
    const QString number = currentNumber();
    if (number.isEmpty())
        return;
    // marked is true only when MarkNotePrinted reports that it changed the note; only then are the
    // list rerun and notesChanged emitted.
    bool marked = false;
    try {
        // An unprinted note becomes printed before a format is chosen, and stays so.
        marked = MarkNotePrinted(m_ctx.db, number);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return;
    }
    if (marked) {
        rerun();
        Q_EMIT notesChanged();
    }
    // The print handler may be unset; the note is still marked printed then.
    if (m_print)
        m_print(number);
    // The lines are read again after every print, whether or not the note was marked.
    reloadLines();
}

// ---------------------------------------------------------------- line correction
