/*
 * Shows a statement of bought lines: a filter row with dates, supplier and article, a button bar,
 * and a read-only grid whose model run() fills. The StatementKind given to the constructor
 * supplies the window name, captions, column fields and whether the window opens maximised, so
 * both statement kinds share this class. run() checks the filter, fills the model, keeps the
 * filter in m_shown and arranges the footer sums. print() calls run() first and then prints rows
 * read afresh with m_shown. m_run numbers each run, so sums that arrive for an older run are
 * dropped.
 */
#include "purchasing/jhdz_form.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSqlQueryModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/app_context.h"
#include "data/background_read.h"
#include "platform/data_files.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/form_widgets.h"
#include "platform/grid_export.h"
#include "platform/report/prepared_report.h"
#include "platform/report/report_preview.h"

using namespace purchasing;

namespace {

const QString kInfo = QStringLiteral("信息");

// Builds a read-only column, where an empty title falls back to the field: col("单位", {}, 50) is
// titled 单位.
DataGridColumn col(const QString& field, const QString& title, int width,
                   FooterKind footer = FooterKind::None) {
    DataGridColumn c;
    c.field = field;
    c.title = title.isEmpty() ? field : title;
    c.width = width;
    c.readOnly = true;
    c.footer = footer;
    return c;
}

// A date box with its picker right beside it, both at the start of their cell.
QHBoxLayout* boxWithPicker(QLineEdit* box, QToolButton* picker) {
    auto* h = new QHBoxLayout;
    h->setSpacing(0);
    h->addWidget(box);
    h->addWidget(picker);
    h->addStretch(1);
    return h;
}

} // namespace

JhdzForm::JhdzForm(AppContext& ctx, const StatementKind& kind, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_kind(kind) {
    setObjectName(kind.windowName);
    setWindowTitle(kind.caption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    // Until a date is picked or typed the calendars open 30 days back and on today; with empty
    // boxes the statement covers every date.
    const auto dateBox = [this](const char* name, const char* pickName, const char* accessible, int daysBack,
                                QLineEdit** edit, QToolButton** pick) {
        *edit = FormWidgets::lineEdit(QString::fromUtf8(name), this);
        (*edit)->setMaximumWidth(110);
        *pick = FormWidgets::datePicker(QString::fromUtf8(pickName), QString::fromUtf8(accessible), *edit,
                                        daysBack);
    };
    dateBox("fedit", "fd", "选择开始日期", 30, &m_from, &m_fromPick);
    dateBox("tedit", "td", "选择结束日期", 0, &m_to, &m_toPick);
    // A name chosen in the drop-down goes into the box beside it, which can be typed in too.
    const auto listBox = [this](const char* editName, const char* listName, QLineEdit** edit,
                                QComboBox** list) {
        *edit = FormWidgets::lineEdit(QString::fromUtf8(editName), this);
        (*edit)->setMinimumWidth(150);
        *list = new QComboBox(this);
        (*list)->setObjectName(QString::fromUtf8(listName));
        (*list)->setMinimumWidth(160);
        // The box and list are captured by value, as the lambda's pointer arguments are only for
        // filling the members. activated fires only on the user's choice, so reload() resetting
        // the index leaves the box's text alone.
        QLineEdit* target = *edit;
        connect(*list, &QComboBox::activated, this,
                [target, l = *list](int) { target->setText(l->currentText()); });
    };
    listBox("gyedit", "sgy", &m_supplier, &m_supplierList);
    listBox("hpedit", "shp", &m_article, &m_articleList);
    m_supplierList->setAccessibleName(QStringLiteral("供应商列表"));
    // chopped(1) drops the label's last character, so a label "X：" names its list "X列表".
    m_articleList->setAccessibleName(kind.articleLabel.chopped(1) + QStringLiteral("列表"));

    auto* filters = new QGridLayout;
    filters->setHorizontalSpacing(6);
    filters->addWidget(FormWidgets::labelFor(QStringLiteral("日期 从："), m_from, this), 0, 0);
    filters->addLayout(boxWithPicker(m_from, m_fromPick), 0, 1);
    filters->addWidget(FormWidgets::labelFor(QStringLiteral("到："), m_to, this), 0, 3);
    filters->addLayout(boxWithPicker(m_to, m_toPick), 0, 4);
    filters->addWidget(FormWidgets::labelFor(QStringLiteral("供应商："), m_supplier, this), 1, 0);
    filters->addWidget(m_supplier, 1, 1);
    filters->addWidget(m_supplierList, 1, 2);
    filters->addWidget(FormWidgets::labelFor(kind.articleLabel, m_article, this), 1, 3);
    filters->addWidget(m_article, 1, 4);
    filters->addWidget(m_articleList, 1, 5);
    // Stretch in the spare column keeps the filter fields packed to the left.
    filters->setColumnStretch(6, 1);

    auto* bar = new QHBoxLayout;
    const auto button = [this, bar](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromUtf8(name));
        b->setAutoDefault(false);
        b->setMinimumHeight(28);
        bar->addWidget(b);
        return b;
    };
    // The result of run() is unused here; a refused date has already shown its warning.
    connect(button("okbtn", "确定 &T"), &QPushButton::clicked, this, [this] { run(); });
    connect(button("printbtn", "打印对账单&P"), &QPushButton::clicked, this, &JhdzForm::print);
    connect(button("excelbtn", "导出Excel"), &QPushButton::clicked, this, &JhdzForm::exportSpreadsheet);
    QPushButton* wps = button("wpsbtn", "导出&WPS");
    wps->setToolTip(QStringLiteral("将WPS最小化到任务栏，可以加快导出速度！"));
    connect(wps, &QPushButton::clicked, this, &JhdzForm::exportWps);
    connect(button("closebtn", "关闭 &X"), &QPushButton::clicked, this, &QDialog::accept);
    bar->addStretch(1);

    m_model = new QSqlQueryModel(this);
    // The kind with window name jhdzForm gets the grid name jhdzgrid, and every other kind gets
    // cldzgrid.
    m_grid = new DataGrid(kind.windowName == QStringLiteral("jhdzForm") ? QStringLiteral("jhdzgrid")
                                                                        : QStringLiteral("cldzgrid"),
                          this);
    // Only 数量 and 金额 are summed in the footer, and 单位 carries the footer's label; 金额 shows two
    // decimals.
    DataGridColumn unit = col(QStringLiteral("单位"), {}, 50);
    unit.footerLabel = QStringLiteral("合计：");
    DataGridColumn amount = col(QStringLiteral("金额"), {}, 90, FooterKind::Sum);
    amount.decimals = 2;
    m_grid->setColumns(
        {col(QStringLiteral("订单日期"), {}, 84), col(kind.numberColumn, kind.numberTitle, 110),
         col(QStringLiteral("供应商名称"), QStringLiteral("供应商"), 160),
         col(kind.articleColumn, kind.articleNumberTitle, 110),
         col(QStringLiteral("产品名称"), kind.articleNameTitle, 140), col(QStringLiteral("规格"), {}, 100),
         unit, col(QStringLiteral("数量"), {}, 70, FooterKind::Sum), col(QStringLiteral("单价"), {}, 70),
         col(QStringLiteral("折扣"), {}, 50), amount, col(QStringLiteral("备注"), {}, 120),
         col(QStringLiteral("类别"), {}, 70), col(QStringLiteral("产地"), {}, 70)});
    m_grid->setReadOnly(true);
    m_grid->setRowSelect(true);
    // A statement may hold every line ever bought: a title click would have to read them all.
    m_grid->setSortingEnabled(false);
    m_grid->setAccessibleText(kind.caption);
    m_grid->setSourceModel(m_model);
    // The footer reads m_sums when asked, which run() resets and, for long results, fills later.
    m_grid->setFooterSums([this] { return m_sums; });

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->addLayout(filters);
    v->addLayout(bar);
    v->addWidget(m_grid, 1);
    FormWidgets::resizeWithinScreen(this, QSize(1200, 640));
    if (kind.maximised)
        setWindowState(windowState() | Qt::WindowMaximized);

    // print() shows its pages through this callable rather than building a preview itself.
    m_preview = [this](const report::PreparedReport& pages) {
        ReportPreview preview(pages, ReportPreview::exportAndZoom() | ReportPreview::Button::Print,
                              m_ctx.dataFolder, this);
        Dialogs::showModal(&preview);
    };
}

// Only a show made by the program, not one the window system sends, reloads the drop-downs.
// Centring is skipped for a maximised window.
void JhdzForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    reload();
    // The material statement stands in the middle of the desktop.
    if (!m_kind.maximised && !isMaximized())
        if (QScreen* s = screen()) {
            QRect r = frameGeometry();
            r.moveCenter(s->availableGeometry().center());
            move(r.topLeft());
        }
}

// Both name lists are read while the initializer list is built, before the loop runs, so a DbError
// leaves both drop-downs as they were. The blockers silence clear() and addItems(), and index -1
// leaves no name chosen.
void JhdzForm::reload() {
    try {
        for (auto [list, values] : {std::pair{m_supplierList, SupplierNames(m_ctx.db)},
                                    std::pair{m_articleList, ArticleNames(m_ctx.db, m_kind)}}) {
            const QSignalBlocker block(list);
            list->clear();
            list->addItems(values);
            list->setCurrentIndex(-1);
        }
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
}

// Fields are from, to, supplier and article, each trimmed; empty ones are passed on as empty.
StatementFilter JhdzForm::filter() const {
    return {m_from->text().trimmed(), m_to->text().trimmed(), m_supplier->text().trimmed(),
            m_article->text().trimmed()};
}

// InvalidDateBox() names the bad box by its label; chopped(1) drops the label's colon for the
// message. The label picks the box to focus: "到：" means the end date, anything else the start
// date.
bool JhdzForm::run() {
    const StatementFilter f = filter();
    const QString bad = InvalidDateBox(f);
    if (!bad.isEmpty()) {
        Dialogs::warn(kInfo, QStringLiteral("“%1”不是有效的日期！").arg(bad.chopped(1)), this);
        QLineEdit* box = bad == QStringLiteral("到：") ? m_to : m_from;
        box->setFocus();
        box->selectAll();
        return false;
    }
    try {
        m_ctx.db.fill(*m_model, StatementQuery(m_ctx.db.dialect(), m_kind, f));
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return false;
    }
    // m_shown changes only after the model filled, so print and exports keep using the last filter
    // that worked.
    m_shown = f;
    // The rows come as the grid scrolls; a result the grid holds whole adds itself up, a longer
    // one is summed by one statement read in the background.
    m_sums.reset();
    // Taking a new number makes any sums still pending for an earlier run stale.
    const int run = ++m_run;
    const bool whole = !m_model->canFetchMore();
    m_grid->setFooterWaiting(!whole);
    if (!whole) {
        // The sums start once the first rows are on the screen, so their read never competes
        // with showing them.
        QTimer::singleShot(0, this, [this, run, f] {
            if (run != m_run)
                return;
            const StatementKind* kind = &m_kind;
            background::read<QHash<QString, qint64>>(
                m_ctx.db, this, [kind, f](Db& own) { return StatementSums(own, *kind, f); },
                [this, run, f](std::optional<QHash<QString, qint64>> sums) {
                    // Checked again on arrival, since another run may have started while the sums
                    // were read.
                    if (run != m_run)
                        return;
                    if (!sums) {
                        // Without a connection of its own, the program's connection adds them up.
                        try {
                            sums = StatementSums(m_ctx.db, m_kind, f);
                        } catch (const DbError& e) {
                            Dialogs::error(kInfo, e.message(), this);
                            // After a failure the footer gets an empty set of sums and stops
                            // waiting, rather than waiting forever.
                            sums = QHash<QString, qint64>{};
                        }
                    }
                    m_sums = sums;
                    m_grid->setFooterWaiting(false);
                });
        });
    }
    m_grid->refreshFooter();
    return true;
}

// Calls run() first, so the printout follows the boxes as they stand. The rows are then read again
// with m_shown, not taken from the grid's partly fetched model. An empty message from
// PrepareStatementPrint() means the pages are ready.
void JhdzForm::print() {
    if (!run())
        return;
    report::PreparedReport pages;
    QString message;
    try {
        message = PrepareStatementPrint(
            m_ctx.dataFolder, m_kind, m_ctx.db.rows(StatementQuery(m_ctx.db.dialect(), m_kind, m_shown)),
            HeadingOf(m_ctx.settings.text(QStringLiteral("中文名称")), m_shown), &pages);
    } catch (const DbError& e) {
        message = e.message();
    }
    if (!message.isEmpty()) {
        Dialogs::warn(kInfo, message, this);
        return;
    }
    m_preview(pages);
}

QString JhdzForm::exportFolder() const {
    return DataFiles::exportFolder(m_ctx.dataFolder);
}

// Both exports write the rows the grid shows from the last 确定, so they never disagree with it.
void JhdzForm::exportSpreadsheet() {
    // Fetches every remaining row first, so the file holds the whole result and not just the rows
    // scrolled into view.
    m_grid->fetchAll();
    GridExport::Options options;
    options.title = kStatementTitle;
    options.titleColumn = 2;
    GridExport::toSpreadsheet(m_grid, exportFolder(), kStatementTitle, options, this);
}

void JhdzForm::exportWps() {
    m_grid->fetchAll();
    // An empty result writes no WPS file.
    if (m_grid->rowCount() == 0)
        return;
    GridExport::toWps(m_grid, exportFolder(), kStatementTitle, this);
}
