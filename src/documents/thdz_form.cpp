/*
 * Shows return lines filtered by a date range, customer and product in a read-only grid, with
 * quantity and amount totals in its footer, and prints or exports them. The constructor builds the
 * filter boxes, button bar and grid. Showing the window fills the two drop-downs through reload.
 * run turns the filter into m_statement, fills m_model and recomputes m_sums, which the grid's
 * footer callback reads. print calls run first and then lays out that same statement's rows for
 * m_preview. The exports write out only what the grid already holds and run no query.
 */
#include "documents/thdz_form.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlQueryModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/app_context.h"
#include "documents/returns_printing.h"
#include "platform/data_files.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/form_widgets.h"
#include "platform/grid_export.h"
#include "platform/report/report_preview.h"

using namespace returns;

namespace {

const QString kInfo = QStringLiteral("信息");
const QString kTitle = QStringLiteral("退货对账表");

// Builds a grid column from UTF-8 literals. Every call below passes an empty title except the 工号
// column, which gets its own title.
DataGridColumn col(const char* field, const char* title, int width, FooterKind footer = FooterKind::None) {
    DataGridColumn c;
    c.field = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.footer = footer;
    return c;
}

// A date box with its picker right beside it, both at the start of their cell.
QHBoxLayout* boxWithPicker(QLineEdit* box, QToolButton* picker) {
    // Zero spacing puts the picker flush against the box, and the trailing stretch takes any spare
    // cell width so neither widget grows.
    auto* h = new QHBoxLayout;
    h->setSpacing(0);
    h->addWidget(box);
    h->addWidget(picker);
    h->addStretch(1);
    return h;
}

} // namespace

ThdzForm::ThdzForm(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("thdzForm"));
    setWindowTitle(QStringLiteral("退货对账单"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    // Until a date is picked or typed the calendars open on today; with empty boxes the statement
    // covers every date.
    const auto dateBox = [this](const char* name, const char* pickName, const char* accessible, int daysBack,
                                QLineEdit** edit, QToolButton** pick) {
        *edit = FormWidgets::lineEdit(QString::fromUtf8(name), this);
        (*edit)->setMaximumWidth(110);
        *pick = FormWidgets::datePicker(QString::fromUtf8(pickName), QString::fromUtf8(accessible), *edit,
                                        daysBack);
    };
    // dateBox fills both out-parameters, so m_from/m_fromPick and m_to/m_toPick exist before the
    // grid layout below places them.
    dateBox("rq1", "rqpick1", "选择开始日期", 0, &m_from, &m_fromPick);
    dateBox("rq2", "rqpick2", "选择结束日期", 0, &m_to, &m_toPick);
    // Pairs a combo with a free-text edit. Picking an entry only copies its text into the edit.
    // filter() reads the edit, so a typed value works without the list.
    const auto listBox = [this](const char* listName, const char* editName, QComboBox** list,
                                QLineEdit** edit) {
        *list = new QComboBox(this);
        (*list)->setObjectName(QString::fromUtf8(listName));
        (*list)->setMinimumWidth(160);
        *edit = FormWidgets::lineEdit(QString::fromUtf8(editName), this);
        // The connection captures the widgets themselves rather than the out-parameters.
        QLineEdit* target = *edit;
        connect(*list, &QComboBox::activated, this,
                [target, l = *list](int) { target->setText(l->currentText()); });
    };
    listBox("khlist", "khedit", &m_customerList, &m_customer);
    listBox("hplist", "hpedit", &m_productList, &m_product);
    m_customerList->setAccessibleName(QStringLiteral("客户列表"));
    m_productList->setAccessibleName(QStringLiteral("产品列表"));

    // Row 0 holds the two date boxes in columns 1 and 4. Row 1 holds each edit followed by its
    // list. Column 6 stretches so the filters stay packed to the left.
    auto* filters = new QGridLayout;
    filters->setHorizontalSpacing(6);
    filters->addWidget(FormWidgets::labelFor(QStringLiteral("日期 从："), m_from, this), 0, 0);
    filters->addLayout(boxWithPicker(m_from, m_fromPick), 0, 1);
    filters->addWidget(FormWidgets::labelFor(QStringLiteral("到："), m_to, this), 0, 3);
    filters->addLayout(boxWithPicker(m_to, m_toPick), 0, 4);
    filters->addWidget(FormWidgets::labelFor(QStringLiteral("客户："), m_customer, this), 1, 0);
    filters->addWidget(m_customer, 1, 1);
    filters->addWidget(m_customerList, 1, 2);
    filters->addWidget(FormWidgets::labelFor(QStringLiteral("产品名称："), m_product, this), 1, 3);
    filters->addWidget(m_product, 1, 4);
    filters->addWidget(m_productList, 1, 5);
    filters->setColumnStretch(6, 1);

    auto* bar = new QHBoxLayout;
    // setAutoDefault(false) keeps every bar button from becoming the dialog's default, so Enter in
    // a filter box presses none of them.
    const auto button = [this, bar](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromUtf8(name));
        b->setAutoDefault(false);
        b->setMinimumHeight(28);
        bar->addWidget(b);
        return b;
    };
    // The bool from run is dropped here; any failure has already been reported in a dialog.
    connect(button("okbtn", "确定 &T"), &QPushButton::clicked, this, [this] { run(); });
    connect(button("printbtn", "打印对账单&P"), &QPushButton::clicked, this, &ThdzForm::print);
    connect(button("excelbtn", "导出Excel"), &QPushButton::clicked, this, &ThdzForm::exportSpreadsheet);
    connect(button("wpsbtn", "导出&WPS"), &QPushButton::clicked, this, &ThdzForm::exportWps);
    connect(button("closebtn", "关闭 &X"), &QPushButton::clicked, this, &QDialog::accept);
    bar->addStretch(1);

    m_model = new QSqlQueryModel(this);
    m_grid = new DataGrid(QStringLiteral("thdzgrid"), this);
    // The unit column carries the footer label, and quantity and amount carry sums; amount shows
    // two decimals.
    DataGridColumn unit = col("单位", "", 60);
    unit.footerLabel = QStringLiteral("合计：");
    DataGridColumn amount = col("金额", "", 90, FooterKind::Sum);
    amount.decimals = 2;
    m_grid->setColumns({col("日期", "", 84), col("单据编号", "", 110), col("客户名称", "", 150),
                        col("仓库名称", "", 70), col("工号", "操作员", 60), col("商品编号", "", 120),
                        col("名称", "", 120), col("规格型号", "", 110), unit,
                        col("数量", "", 60, FooterKind::Sum), col("售价", "", 60), col("折扣", "", 50),
                        amount, col("类别", "", 60), col("产地", "", 60), col("备注", "", 100)});
    m_grid->setReadOnly(true);
    m_grid->setSortingEnabled(false);
    m_grid->setAccessibleText(QStringLiteral("退货对账单"));
    m_grid->setSourceModel(m_model);
    // The footer asks for the sums each time it redraws. It gets a copy of m_sums, which stays
    // empty until the first successful run.
    m_grid->setFooterSums([this] { return std::optional<QHash<QString, qint64>>(m_sums); });

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->addLayout(filters);
    v->addLayout(bar);
    v->addWidget(m_grid, 1);
    FormWidgets::resizeWithinScreen(this, QSize(1300, 640));

    // The default handler opens a modal preview with export, zoom and print buttons.
    // setPreviewHandler can replace it.
    m_preview = [this](const report::PreparedReport& pages) {
        ReportPreview preview(pages, ReportPreview::exportAndZoom() | ReportPreview::Button::Print,
                              m_ctx.dataFolder, this);
        preview.exec();
    };
}

void ThdzForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. Only a show() from the program rereads the lists.
    if (!event->spontaneous())
        reload();
}

void ThdzForm::reload() {
    try {
        // Both queries run while the initializer list is built, before either combo is touched. A
        // DbError from either therefore leaves both lists as they were.
        for (auto [list, values] : {std::pair{m_customerList, ReturnCustomers(m_ctx.db)},
                                    std::pair{m_productList, ReturnedProducts(m_ctx.db)}}) {
            // Signals stay blocked while a list is refilled. Index -1 leaves no entry chosen, and
            // the edits keep their text.
            const QSignalBlocker block(list);
            list->clear();
            list->addItems(values);
            list->setCurrentIndex(-1);
        }
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
}

StatementFilter ThdzForm::filter() const {
    // Only the date texts are trimmed; customer and product are passed exactly as typed.
    return {m_from->text().trimmed(), m_to->text().trimmed(), m_customer->text(), m_product->text()};
}

bool ThdzForm::run() {
    const StatementFilter f = filter();
    std::optional<QDate> from, to;
    QString bad;
    // ParseStatementDates reports the failing box through bad. The end box gets focus only when
    // bad equals the label "到："; any other value focuses the start box.
    if (!ParseStatementDates(f, &from, &to, &bad)) {
        Dialogs::warn(kInfo, QStringLiteral("“%1”不是有效的日期！").arg(bad), this);
        QLineEdit* box = bad == QStringLiteral("到：") ? m_to : m_from;
        box->setFocus();
        box->selectAll();
        return false;
    }
    // The statement is kept in m_statement so print can reuse it without building it again.
    m_statement = ReturnStatement(m_ctx.db.dialect(), f);
    try {
        m_ctx.db.fill(*m_model, m_statement);
        m_sums = StatementSums(m_ctx.db, m_statement);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return false;
    }
    // Redraws the footer so it picks up the new m_sums.
    m_grid->refreshFooter();
    return true;
}

void ThdzForm::print() {
    // The query runs again first so the printout matches the current filters. An invalid date or a
    // failed query stops here, already reported.
    if (!run())
        return;
    const StatementFilter f = filter();
    StatementHeading heading;
    heading.seller = m_ctx.settings.text(QStringLiteral("中文名称"));
    // With no customer the heading says "全部". The period appears if either date is filled; with
    // only the start date it reads "<start> 到 " with nothing after.
    heading.customer = f.customer.isEmpty() ? QStringLiteral("全部") : f.customer;
    if (!f.dateFrom.isEmpty() || !f.dateTo.isEmpty())
        heading.period = f.dateFrom + QStringLiteral(" 到 ") + f.dateTo;
    report::PreparedReport pages;
    QString message;
    try {
        // A non-empty return value means the layout failed. A DbError from reading the rows goes
        // through the same warning below.
        message = PrepareReturnStatement(m_ctx.dataFolder, m_ctx.db.rows(m_statement), heading, &pages);
    } catch (const DbError& e) {
        message = e.message();
    }
    if (!message.isEmpty()) {
        Dialogs::warn(kInfo, message, this);
        return;
    }
    m_preview(pages);
}

QString ThdzForm::exportFolder() const {
    return DataFiles::exportFolder(m_ctx.dataFolder);
}

void ThdzForm::exportSpreadsheet() {
    // Fetching everything first makes the export include rows the model has not yet loaded.
    m_grid->fetchAll();
    GridExport::Options options;
    options.title = kTitle;
    options.titleColumn = 2;
    GridExport::toSpreadsheet(m_grid, exportFolder(), kTitle, options, this);
}

void ThdzForm::exportWps() {
    m_grid->fetchAll();
    GridExport::toWps(m_grid, exportFolder(), kTitle, this);
}
