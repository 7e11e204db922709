/*
 * A product chooser dialog lists the scratch table xzcp, rebuilt for one customer, and lets the
 * user tick rows or edit a few columns before handing ticked or double-clicked rows to a
 * GoodsChoiceSink. Each opening (openModal, openModeless, chooseFor) sets the sink and whether it
 * serves another document's customer; prepare then rebuilds the table with BuildChooserTable and
 * refills the grid through chooserFilter with the search text. ChooserListModel writes each tick
 * or edit straight into the table, so confirm reads the ticks back with TickedGoods, hands them
 * over, clears them with SetAllTicks and saves the grid layout. handOver wraps every sink call,
 * turning a DbError into a message.
 */
#include "delivery/xzcp_form.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

#include "data/db.h"
#include "data/pending_rows_model.h"
#include "delivery/line_arithmetic.h"
#include "delivery/product_picking.h"
#include "delivery/working_list_model.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"

namespace {

// Field name of the tick column; flags, setData and the title click all compare against it, so it
// must match the field of the grid's first column.
const QString kTick = QStringLiteral("选择");

// The columns a user may change in the chooser besides the tick (the table's types tell the
// numbers among them).
const QStringList kEditable = {QStringLiteral("颜色"), QStringLiteral("其它3"), QStringLiteral("长"),
                               QStringLiteral("宽"),   QStringLiteral("高"),    QStringLiteral("面积")};

} // namespace

// The chooser table as the window lists it. The chooser table is this workstation's own scratch
// table, rebuilt at every opening, and the tick-all title, a search and the confirm button act on
// the table itself: a tick or an edited cell is therefore written to it at once (by its key 编号)
// rather than held for a save.
class ChooserListModel : public PendingRowsModel {
public:
    ChooserListModel(Db& db, QObject* parent) : PendingRowsModel(db, parent) {}

    // A DbError from setting the table or running the filter empties the list instead of
    // propagating, so typing a search never throws out of the dialog.
    void reload(const Statement& filter) {
        try {
            // The table is built anew for each customer: its columns are read again.
            setTable(QStringLiteral("xzcp"), QStringLiteral("编号"));
            setQuery(filter.sql, filter.params);
        } catch (const DbError&) {
            clearRows();
        }
    }

    // Only the tick column is checkable and only the kEditable columns are editable; every other
    // cell stays read-only whatever the grid's column settings say.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        const QString field = fields().value(index.column());
        if (field == kTick)
            f |= Qt::ItemIsUserCheckable;
        else if (kEditable.contains(field))
            f |= Qt::ItemIsEditable;
        return f;
    }

    // A change passes only when its role fits its column: CheckStateRole for the tick, EditRole
    // for a kEditable column. When the base model has marked a pending change, it is written in
    // one transaction and then kept as written; with nothing pending the call simply succeeds.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        const QString field = fields().value(index.column());
        const bool allowed = (field == kTick && role == Qt::CheckStateRole) ||
                             (kEditable.contains(field) && role == Qt::EditRole);
        if (!allowed || !PendingRowsModel::setData(index, value, role))
            return false;
        if (!isDirty())
            return true;
        try {
            db().transaction([&](Transaction& tx) { write(tx); });
        } catch (const DbError&) {
            revertAll(); // the list shows the table as it is
            return false;
        }
        keepWritten();
        return true;
    }
};

namespace {

// Columns default to read-only and visible; only the tick and the kEditable columns are built with
// editable set to true.
DataGridColumn column(const char* field, const char* title, int width, bool editable = false,
                      bool visible = true) {
    DataGridColumn c;
    c.field = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.readOnly = !editable;
    c.visible = visible;
    return c;
}

} // namespace

XzcpForm::XzcpForm(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("xzcpForm"));
    setWindowTitle(QStringLiteral("选择产品"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    // The mode stays "shd" until an opening's prepare sets another; the hidden label cop shows the
    // same text.
    m_mode = QStringLiteral("shd");
    m_cop = new QLabel(m_mode, this);
    m_cop->setObjectName(QStringLiteral("cop"));
    m_cop->hide();
    m_xglb = new QLabel(this);
    m_xglb->setObjectName(QStringLiteral("xglb"));
    m_xglb->hide();

    m_cploc = new QLineEdit(this);
    m_cploc->setObjectName(QStringLiteral("cploc"));
    m_cploc->setAccessibleName(QStringLiteral("查找"));
    m_cploc->setToolTip(QStringLiteral("编号、名称、规格型号、客户名称、备注"));
    auto* label = new QLabel(QStringLiteral("查找"), this);
    label->setBuddy(m_cploc);
    m_ok = new QPushButton(QStringLiteral("确定&T"), this);
    m_ok->setObjectName(QStringLiteral("qdbtn"));
    m_ok->setAutoDefault(false);
    m_close = new QPushButton(QStringLiteral("关闭&X"), this);
    m_close->setObjectName(QStringLiteral("gbbtn"));
    m_close->setAutoDefault(false);

    m_model = new ChooserListModel(db, this);
    m_grid = new DataGrid(QStringLiteral("xzgrid"), this);
    // 售价 is shown under the title 单价, and 货号 is loaded but hidden.
    m_grid->setColumns({
        column("选择", "选择", 44, true), column("商品编号", "", 120),  column("名称", "", 150),
        column("规格型号", "", 110),      column("颜色", "", 55, true), column("单位", "", 50),
        column("售价", "单价", 70),       column("客户名称", "", 130),  column("产地", "", 70),
        column("类别", "", 70),           column("其它1", "", 70),      column("其它2", "", 70),
        column("其它3", "", 70, true),    column("备注", "", 120),      column("货号", "", 70, false, false),
        column("长", "", 55, true),       column("宽", "", 55, true),   column("高", "", 55, true),
        column("面积", "", 60, true),
    });
    m_grid->setSortingEnabled(false);
    m_grid->setEnterMovesNext(true);
    m_grid->setAlternatingRowColors(true);
    m_grid->setAccessibleText(QStringLiteral("产品列表，勾选后按确定加入送货清单，双击选择一个产品"));
    m_grid->setToolTip(QStringLiteral("勾选产品后按“确定”加入送货清单；双击产品写入送货清单的当前行"));
    m_grid->setSourceModel(m_model);
    // A double click chooses; cells are edited by typing or a second click.
    m_grid->view()->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::AnyKeyPressed);
    // The tick column's yellow title acts as a button.
    QHeaderView* header = m_grid->view()->horizontalHeader();
    header->setSectionsClickable(true); // the grid makes titles inert while it does not sort
    // The :first selector colours the first section, which is the tick column only while 选择 stays
    // first in the column list.
    header->setStyleSheet(
        QStringLiteral("QHeaderView::section:first { background-color: #ffe35a; color: #202020;"
                       " border: 1px solid #c9a800; padding: 2px; }"));
    connect(header, &QHeaderView::sectionClicked, this, &XzcpForm::onHeaderClicked);
    connect(m_grid, &DataGrid::doubleClicked, this, [this](int row, const QString&) { chooseRow(row); });

    auto* hint =
        new QLabel(QStringLiteral("点击“选择”标题全选或清除勾选；双击产品写入送货清单的当前行"), this);
    hint->setStyleSheet(QStringLiteral("color:#555;"));

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_cploc, 1);
    top->addSpacing(12);
    top->addWidget(m_ok);
    top->addWidget(m_close);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 4);
    outer->addLayout(top);
    outer->addWidget(m_grid, 1);
    outer->addWidget(hint);
    resize(960, 560);

    connect(m_cploc, &QLineEdit::textChanged, this, &XzcpForm::search);
    // At the counter: search, tick, Enter.
    connect(m_cploc, &QLineEdit::returnPressed, this, &XzcpForm::confirm);
    connect(m_ok, &QPushButton::clicked, this, &XzcpForm::confirm);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

XzcpForm::~XzcpForm() = default;

// The reset handler rebuilds only when the chooser is showing, serves the working list, and the
// list's customer differs from m_builtFor, so reloading the same customer costs no rebuild.
void XzcpForm::setTarget(WorkingListModel* list) {
    m_list = list;
    // Another customer while the chooser stays open: its prices, not the last customer's.
    connect(list, &QAbstractItemModel::modelReset, this, [this] {
        if (isVisible() && !m_forOther && m_list->customerName() != m_builtFor)
            rebuild();
    });
}

QString XzcpForm::mode() const {
    return m_mode;
}

void XzcpForm::setServesRecordEditor(bool on) {
    m_servesEditor = on;
    m_xglb->setText(on ? QStringLiteral("xg") : QString());
}

// The customer comes from chooseFor's argument when opened for another document, else from the
// target list, or is empty with no list set. A failed BuildChooserTable is reported and the refill
// still runs, so the grid shows whatever the table now holds.
void XzcpForm::rebuild() {
    if (m_forOther)
        m_builtFor = m_otherCustomer;
    else
        m_builtFor = m_list ? m_list->customerName() : QString();
    try {
        BuildChooserTable(m_db, m_builtFor);
    } catch (const DbError& e) {
        Dialogs::error(QStringLiteral("信息"), e.message(), this);
    }
    refill();
}

void XzcpForm::prepare(const QString& mode) {
    m_mode = mode;
    m_cop->setText(mode);
    rebuild();
    if (m_customise)
        m_customise(m_grid);
    // Centres on the parent's screen, or on the primary screen when there is no parent; rect() is
    // the current size, so the dialog is centred at whatever size it has.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
    m_cploc->setFocus();
}

// m_sink is cleared after the modal loop, so a later confirm or double click outside any opening
// hands nothing over; m_forOther stays true until the next opening sets it.
int XzcpForm::chooseFor(const QString& mode, const QString& customer, GoodsChoiceSink& sink) {
    m_sink = &sink;
    m_forOther = true;
    m_otherCustomer = customer;
    if (isVisible())
        hide();
    prepare(mode);
    const int result = Dialogs::showModal(this);
    m_sink = nullptr;
    return result;
}

int XzcpForm::openModal(const QString& mode, GoodsChoiceSink& sink) {
    m_sink = &sink;
    m_forOther = false;
    if (isVisible())
        hide(); // a window shown without waiting becomes modal only when shown again
    prepare(mode);
    return Dialogs::showModal(this);
}

// When the window is already visible the sink, mode and chooser table stay as they are, and the
// sink passed in is not used; the call only brings the window forward.
void XzcpForm::openModeless(const QString& mode, GoodsChoiceSink& sink) {
    if (!isVisible()) {
        m_sink = &sink;
        m_forOther = false;
        prepare(mode);
        setModal(false);
        show();
    }
    raise();
    activateWindow();
}

// Every refill reads the table again through chooserFilter with the trimmed search text, so ticks
// written by setData or SetAllTicks show up at once.
void XzcpForm::refill() {
    m_model->reload(chooserFilter(m_db, m_cploc->text().trimmed()));
}

void XzcpForm::search(const QString&) {
    refill();
}

void XzcpForm::onHeaderClicked(int section) {
    const QList<DataGridColumn> cols = m_grid->columns();
    if (section >= 0 && section < cols.size() && cols.at(section).field == kTick)
        toggleAllTicks();
}

// m_nextTickAll holds what the next click does: starting false, the first click clears every tick,
// titles the column 全选 and flips the flag to true; the second ticks all and shows 反选. On a DbError
// the title and flag stay unchanged.
void XzcpForm::toggleAllTicks() {
    try {
        SetAllTicks(m_db, m_nextTickAll, m_cploc->text());
    } catch (const DbError& e) {
        Dialogs::error(QStringLiteral("信息"), e.message(), this);
        return;
    }
    m_grid->setColumnTitle(kTick, m_nextTickAll ? QStringLiteral("反选") : QStringLiteral("全选"));
    m_nextTickAll = !m_nextTickAll;
    refill();
}

namespace {

// A sink's questions and messages, shown over the chooser.
class ChooserDialogs : public ChooserMessages {
public:
    explicit ChooserDialogs(QWidget* over) : m_over(over) {}
    bool ask(const QString& text) override { return Dialogs::ask(QStringLiteral("信息"), text, m_over); }
    void info(const QString& text) override { Dialogs::info(QStringLiteral("信息"), text, m_over); }
    void warn(const QString& text) override { Dialogs::warn(QStringLiteral("信息"), text, m_over); }
    void error(const QString& text) override { Dialogs::error(QStringLiteral("信息"), text, m_over); }

private:
    QWidget* m_over;
};

} // namespace

// Rows always go over as GoodsKind::Products with the customer the table was built for; a DbError
// from the sink is shown as a failed save and counts as not taken, so the dialog stays open.
bool XzcpForm::handOver(const QList<Row>& rows, bool ticked) {
    if (!m_sink)
        return false;
    GoodsChoice choice;
    choice.kind = GoodsKind::Products;
    choice.mode = m_mode;
    choice.rows = rows;
    choice.ticked = ticked;
    choice.target.customerName = m_builtFor;
    ChooserDialogs messages(this);
    try {
        return m_sink->take(choice, messages);
    } catch (const DbError& e) {
        Dialogs::error(QStringLiteral("信息"), QStringLiteral("数据保存不成功！\n") + e.message(), this);
        return false;
    }
}

// Only when the sink takes the ticked rows are the ticks cleared, the list refilled and the layout
// saved before the dialog is accepted; a refused choice leaves ticks and window as they are. A
// failure clearing the ticks is shown, yet the dialog still closes, and the layout is saved only
// for working-list openings with a layout file set.
void XzcpForm::confirm() {
    if (!m_sink)
        return;
    QList<Row> goods;
    try {
        goods = TickedGoods(m_db);
    } catch (const DbError& e) {
        Dialogs::error(QStringLiteral("信息"), QStringLiteral("数据保存不成功！\n") + e.message(), this);
        return;
    }
    if (!handOver(goods, true))
        return;
    // The ticks were taken: they are cleared for the next opening.
    try {
        SetAllTicks(m_db, false, {});
    } catch (const DbError& e) {
        Dialogs::error(QStringLiteral("信息"), e.message(), this);
    }
    refill();
    if (!m_forOther && !m_iniPath.isEmpty()) {
        IniFile ini(m_iniPath);
        ini.load();
        m_grid->saveLayout(ini, QStringLiteral("xzcp"));
        ini.save();
    }
    accept();
}

// A double click outside the rows is ignored; the single row goes over unticked and closes the
// dialog only when the sink takes it.
void XzcpForm::chooseRow(int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (handOver({Row(m_model->record(row))}, false))
        accept();
}

// The maker captures db by reference, so the connection must outlive every chooser made; each call
// creates a new XzcpForm parented to the given widget.
ProductChooserMaker xzcpChooserMaker(Db& db) {
    return [&db](QWidget* parent) -> ProductChooser* { return new XzcpForm(db, parent); };
}
