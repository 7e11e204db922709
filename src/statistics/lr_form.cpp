/*
 * The profit window works through six filter boxes, date pickers and drop-down pick lists.
 * runQuery builds profit::Filters from the boxes, rejects a date that does not parse and fills a
 * QSqlQueryModel from profit::Query. When the model holds every row, the grid adds up its own
 * footer. Otherwise profit::Sums is read in the background, falling back to the program's
 * connection, and m_sumsRun drops results of an older query. m_ran, set by the first successful
 * query, gates both exports. These fetch every row before writing.
 */
#include "statistics/lr_form.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "data/app_context.h"
#include "data/background_read.h"
#include "data/db.h"
#include "platform/data_files.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/form_widgets.h"
#include "platform/grid_export.h"

namespace {

const QString kInfo = QStringLiteral("信息");
const QString kTitle = QStringLiteral("利润统计");
// The grid's every second row.
const QColor kMoneyGreen(0xC0, 0xDC, 0xC0);

QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Every column is read-only. footer chooses whether the grid shows a sum under it.
DataGridColumn column(const char* field, int width, FooterKind footer = FooterKind::None) {
    DataGridColumn c;
    c.field = u(field);
    c.width = width;
    c.readOnly = true;
    c.footer = footer;
    return c;
}

// InstantPopup opens the menu on the first click. The stylesheet hides the menu indicator because
// the down arrow already shows one.
QToolButton* dropButton(const char* name, const char* accessible, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(u(accessible));
    button->setArrowType(Qt::DownArrow);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    button->setMenu(new QMenu(button));
    return button;
}

} // namespace

using FormWidgets::labelFor;

LrForm::LrForm(AppContext& ctx, QWidget* parent) : QWidget(parent, Qt::Window), m_ctx(ctx) {
    setObjectName(QStringLiteral("lrform"));
    setWindowTitle(kTitle);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("lrpan"));
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(6);
    const auto box = [panel](const char* name, int width) {
        QLineEdit* e = FormWidgets::lineEdit(QString::fromLatin1(name), panel);
        e->setMinimumWidth(width);
        return e;
    };
    // The box stretches and the button keeps its size, with no spacing, so the button sits against
    // the box.
    const auto pair = [](QWidget* a, QWidget* b) {
        auto* h = new QHBoxLayout;
        h->setSpacing(0);
        h->addWidget(a, 1);
        h->addWidget(b);
        return h;
    };
    m_from = box("Fqedit", 100);
    m_to = box("TqEdit", 100);
    m_customer = box("khedit", 200);
    m_plate = box("cpedit", 110);
    m_salesman = box("ywedit", 110);
    m_state = box("ztedit", 110);
    // Until a date is picked or typed the calendars open 30 days back and on today.
    QToolButton* sfd =
        FormWidgets::datePicker(QStringLiteral("sfd"), QStringLiteral("选择开始日期"), m_from, 30);
    QToolButton* std =
        FormWidgets::datePicker(QStringLiteral("std"), QStringLiteral("选择结束日期"), m_to, 0);
    // Each pick list fills its box from stored note values through profit::PickListValues.
    QToolButton* skh = pickList("skh", "选择客户", m_customer, profit::PickList::Customers);
    QToolButton* scp = pickList("scp", "选择车牌", m_plate, profit::PickList::Plates);
    QToolButton* syw = pickList("syw", "选择业务员", m_salesman, profit::PickList::Salesmen);
    QToolButton* szt = pickList("szt", "选择状态", m_state, profit::PickList::States);

    g->addWidget(labelFor(QStringLiteral("日期从："), m_from, panel), 0, 0);
    g->addLayout(pair(m_from, sfd), 0, 1);
    g->addWidget(labelFor(QStringLiteral("到："), m_to, panel), 0, 2);
    g->addLayout(pair(m_to, std), 0, 3);
    g->addWidget(labelFor(QStringLiteral("客户："), m_customer, panel), 0, 4);
    g->addLayout(pair(m_customer, skh), 0, 5);
    g->addWidget(labelFor(QStringLiteral("车牌："), m_plate, panel), 1, 0);
    g->addLayout(pair(m_plate, scp), 1, 1);
    g->addWidget(labelFor(QStringLiteral("业务员："), m_salesman, panel), 1, 2);
    g->addLayout(pair(m_salesman, syw), 1, 3);
    g->addWidget(labelFor(QStringLiteral("状态："), m_state, panel), 1, 4);
    g->addLayout(pair(m_state, szt), 1, 5);

    const auto button = [panel](const char* name, const char* caption) {
        auto* b = new QPushButton(u(caption), panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* ok = button("BitBtn1", "确定 &T");
    QPushButton* excel = button("BitBtn6", "导出&Excel");
    QPushButton* wps = button("BitBtn2", "导出&WPS");
    wps->setToolTip(QStringLiteral("将WPS最小化到任务栏，可以加快导出速度！"));
    QPushButton* close = button("BitBtn7", "关闭 &X");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {ok, excel, wps, close})
        buttons->addWidget(b);
    buttons->addStretch(1);
    // The buttons span both filter rows in column 6. Column 7 takes the spare width, so the fields
    // keep their size.
    g->addLayout(buttons, 0, 6, 2, 1);
    g->setColumnStretch(7, 1);

    auto* note = new QLabel(panel);
    note->setObjectName(QStringLiteral("Label7"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: blue;"));
    note->setText(QStringLiteral(
        "不选择条件则查询所有出货利润，查询条件可以按要求增减，不要的查询条件清空即可。\n"
        "利润 = 金额 − 进价 × 数量（散数按单位数量折算）；进价取原材料的进价，没有时取商品的进价；"
        "已审核的退货按退货数量从该送货单同一商品的第一行按比例扣除。"));
    // Row 2, across all eight columns.
    g->addWidget(note, 2, 0, 1, 8);

    m_grid = new DataGrid(QStringLiteral("lrgrid"), this);
    DataGridColumn date = column("日期2", 90);
    date.title = QStringLiteral("日期");
    DataGridColumn name = column("名称", 140);
    name.footerLabel = QStringLiteral("合计:");
    // Sum footers sit on 数量, 退货数量 and 利润, the same keys profit::Sums returns.
    DataGridColumn earned = column("利润", 90, FooterKind::Sum);
    earned.decimals = 2;
    m_grid->setColumns({date, column("送货单号", 110), column("客户名称", 160), column("送货车牌", 80),
                        column("业务员", 70), column("状态", 60), column("商品编号", 110), name,
                        column("数量", 70, FooterKind::Sum), column("退货数量", 70, FooterKind::Sum),
                        column("售价", 70), column("折扣", 50), column("进价", 70), earned});
    m_grid->setReadOnly(true);
    m_grid->setRowSelect(true);
    // The list may hold every line ever delivered: a title click would have to read all of it.
    m_grid->setSortingEnabled(false);
    m_grid->setAlternatingRowColors(true);
    // The tint is set on the view's own palette, so only this grid gets the green.
    QPalette tint = m_grid->view()->palette();
    tint.setColor(QPalette::AlternateBase, kMoneyGreen);
    m_grid->view()->setPalette(tint);
    m_grid->setAccessibleText(kTitle);
    m_model = new QSqlQueryModel(this);
    m_grid->setSourceModel(m_model);
    // The callback returns m_sums as it is when called. Sums a background read stores later are
    // therefore seen at the next footer refresh. The values are sums times 10000 as Sums rounds
    // them: a profit of 12.345 arrives as 123450.
    m_grid->setFooterSums([this] { return m_sums; });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(panel);
    layout->addWidget(m_grid, 1);
    FormWidgets::resizeWithinScreen(this, QSize(1100, 640));

    connect(ok, &QPushButton::clicked, this, [this] { runQuery(); });
    connect(excel, &QPushButton::clicked, this, [this] { exportSpreadsheet(); });
    connect(wps, &QPushButton::clicked, this, [this] { exportWps(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

// A list under a small button, read from the stored notes each time it opens, so notes saved
// while the window is open are offered too; the chosen value goes into the box.
QToolButton* LrForm::pickList(const char* name, const char* accessible, QLineEdit* target,
                              profit::PickList list) {
    // The button is parented to the box's parent, the filter panel.
    QToolButton* button = dropButton(name, accessible, target->parentWidget());
    QMenu* menu = button->menu();
    auto* values = new QListWidget(menu);
    values->setObjectName(QString::fromLatin1(name) + QStringLiteral("_list"));
    values->setMinimumSize(220, 260);
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(values);
    menu->addAction(action);
    // The list is re-read every time the menu opens. On a database error it opens empty after the
    // message. The box's current text is selected when it matches an item exactly.
    connect(menu, &QMenu::aboutToShow, values, [this, values, target, list] {
        values->clear();
        try {
            values->addItems(profit::PickListValues(m_ctx.db, list));
        } catch (const DbError& e) {
            Dialogs::error(kInfo, e.message(), this);
        }
        const QList<QListWidgetItem*> current = values->findItems(target->text(), Qt::MatchExactly);
        if (!current.isEmpty())
            values->setCurrentItem(current.first());
    });
    // The menu closes before the value is written, so the box gets the text once the popup is
    // gone.
    connect(values, &QListWidget::itemActivated, target, [menu, target](QListWidgetItem* item) {
        menu->close();
        target->setText(item->text());
    });
    // A single click is forwarded as an activation, so one click picks a value.
    connect(values, &QListWidget::itemClicked, values, &QListWidget::itemActivated);
    return button;
}

// Surrounding spaces are trimmed, so a box holding only spaces counts as empty and sets no
// condition.
profit::Filters LrForm::filters() const {
    profit::Filters f;
    f.dateFrom = m_from->text().trimmed();
    f.dateTo = m_to->text().trimmed();
    f.customer = m_customer->text().trimmed();
    f.plate = m_plate->text().trimmed();
    f.salesman = m_salesman->text().trimmed();
    f.state = m_state->text().trimmed();
    return f;
}

bool LrForm::runQuery() {
    const profit::Filters f = filters();
    // InvalidDateBox names the first bad box, "日期从" before "到". Only "到" focuses m_to; any other
    // name focuses m_from. For example, 日期从 holding "2x" names 日期从, selects its text and leaves
    // the list and m_ran as they were.
    const QString bad = profit::InvalidDateBox(f);
    if (!bad.isEmpty()) {
        Dialogs::warn(kInfo, QStringLiteral("“%1”不是有效的日期，请重新输入。").arg(bad), this);
        QLineEdit* box = bad == QStringLiteral("到") ? m_to : m_from;
        box->setFocus();
        box->selectAll();
        return false;
    }
    try {
        // A failed fill returns before m_ran or m_sums change.
        m_ctx.db.fill(*m_model, profit::Query(m_ctx.db.dialect(), f));
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return false;
    }
    m_ran = true;
    // A list the grid holds whole adds itself up; a longer one is summed by one statement, read
    // in the background so that the first rows show at once.
    m_sums.reset();
    // Each query takes the next run number. If query 1's background read finishes after query 2
    // started, its run 1 no longer equals m_sumsRun (2), and the result is dropped.
    const int run = ++m_sumsRun;
    // canFetchMore false means the model already holds every row of the result.
    const bool whole = !m_model->canFetchMore();
    m_grid->setFooterWaiting(!whole);
    if (!whole)
        background::read<QHash<QString, qint64>>(
            m_ctx.db, this, [f](Db& own) { return profit::Sums(own, f); },
            [this, run, f](std::optional<QHash<QString, qint64>> sums) {
                if (run != m_sumsRun)
                    return;
                if (!sums) {
                    // Without a connection of its own, the program's connection adds them up.
                    try {
                        sums = profit::Sums(m_ctx.db, f);
                    } catch (const DbError& e) {
                        Dialogs::error(kInfo, e.message(), this);
                        // Also on failure the footer stops waiting, with an empty hash in place of
                        // the sums.
                        sums = QHash<QString, qint64>{};
                    }
                }
                m_sums = sums;
                m_grid->setFooterWaiting(false);
            });
    // The footer is refreshed at once: self-summed for a whole list, waiting otherwise.
    m_grid->refreshFooter();
    return true;
}

// The exports take the list on show; before the first query there is none.
bool LrForm::readyToExport() {
    // m_ran is set only after a successful fill, so a failed first query keeps both exports
    // blocked.
    if (m_ran)
        return true;
    Dialogs::info(kInfo, QStringLiteral("请先按“确定”查询出货利润，再导出。"), this);
    return false;
}

QString LrForm::exportFolder() const {
    return DataFiles::exportFolder(m_ctx.dataFolder);
}

void LrForm::exportSpreadsheet() {
    if (!readyToExport())
        return;
    // Rows the model has not fetched yet are read first, so the export holds the whole list.
    m_grid->fetchAll();
    GridExport::Options options;
    options.title = kTitle; // row 1, third column; the titles follow in row 2
    options.titleColumn = 2;
    options.headerOnlyWithRows = true; // an empty list: the title alone
    GridExport::toSpreadsheet(m_grid, exportFolder(), kTitle, options, this);
}

void LrForm::exportWps() {
    if (!readyToExport())
        return;
    m_grid->fetchAll();
    // Unlike the spreadsheet export, an empty list writes no WPS file at all.
    if (m_grid->rowCount() == 0)
        return;
    GridExport::toWps(m_grid, exportFolder(), kTitle, this);
}
