/*
 * Runs the statistics dialog, which shows either the customer statement or one delivery summary.
 * The hidden label Ptype holds the mode, which openStatement or openSummary sets before any query
 * runs. Every filter change, the OK button and every print or export go through rerun(). rerun()
 * checks the dates, refills the query model, and gets the footer sums either from the grid itself
 * or from a background sum query, whose stale answers are dropped by a run counter. Summaries with
 * a chart also redraw the bar page from the model's first rows.
 */
#include "statistics/tj_form.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "admin/interface_apply.h"
#include "data/app_context.h"
#include "data/background_read.h"
#include "data/db.h"
#include "platform/data_files.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/form_widgets.h"
#include "platform/grid_export.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_preview.h"
#include "printing/report_formats.h"
#include "statistics/summary_chart.h"

namespace {

// The title of every message box this window shows.
const QString kInfo = QStringLiteral("信息");

QString u(const char* text) {
    return QString::fromUtf8(text);
}

// A drop-down whose list is read each time it drops down, so notes saved while the window is
// open are offered too.
class RefreshedList : public QComboBox {
public:
    // read is called at every drop-down, never at construction, so the list starts empty.
    RefreshedList(std::function<QStringList()> read, QWidget* parent)
        : QComboBox(parent), m_read(std::move(read)) {}
    void showPopup() override {
        // clear() also empties the edit text, so the typed text is kept and put back.
        const QString typed = currentText();
        {
            // The blocker stops clear, addItems and setEditText from firing editTextChanged, which
            // would re-run the query each time the list opens.
            const QSignalBlocker quiet(this);
            clear();
            addItems(m_read());
            setEditText(typed);
        }
        QComboBox::showPopup();
    }

private:
    std::function<QStringList()> m_read;
};

// Every grid column here is read-only and titled by its field name until a layOut method retitles
// it.
DataGridColumn column(const char* field, int width = 0, FooterKind footer = FooterKind::None) {
    DataGridColumn c;
    c.field = u(field);
    c.title = c.field;
    c.width = width;
    c.readOnly = true;
    c.footer = footer;
    return c;
}

} // namespace

using FormWidgets::labelFor;

// buildFilters must come first. It creates the date boxes whose parent the drop-downs use, and it
// adds the filter panel to the layout above the pages.
TjForm::TjForm(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("tj_Form"));
    setWindowTitle(QStringLiteral("送货统计报表"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    buildFilters();
    buildPages();
    FormWidgets::resizeWithinScreen(this, QSize(1100, 640));
}

void TjForm::buildFilters() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("tjpan"));
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(6);

    // The report type lives in this hidden label's text. reportType() reads it, and rerun() does
    // nothing while it names neither the statement nor a summary.
    m_ptype = new QLabel(panel);
    m_ptype->setObjectName(QStringLiteral("Ptype"));
    m_ptype->hide();

    m_fedit = FormWidgets::lineEdit(QStringLiteral("fedit"), panel);
    m_fedit->setFixedWidth(96);
    m_fd = FormWidgets::datePicker(QStringLiteral("fd"), QStringLiteral("选择开始日期"), m_fedit, 30);
    m_tedit = FormWidgets::lineEdit(QStringLiteral("tedit"), panel);
    m_tedit->setFixedWidth(96);
    m_td = FormWidgets::datePicker(QStringLiteral("td"), QStringLiteral("选择结束日期"), m_tedit, 0);
    // These are made after m_fedit, since filterList parents each drop-down to m_fedit's parent,
    // the panel.
    m_khedit = filterList("khedit", statement::PickList::Customers, 200);
    m_hpedit = filterList("hpedit", statement::PickList::Products, 150);
    m_ggedit = filterList("ggedit", statement::PickList::Models, 120);
    m_cpEdit = filterList("cpEdit", statement::PickList::Plates, 110);
    m_ywEdit = filterList("ywEdit", statement::PickList::Salesmen, 110);

    // A date box with its picker right beside it, both at the start of their cell.
    auto pair = [](QWidget* a, QWidget* b) {
        auto* h = new QHBoxLayout;
        h->setSpacing(0);
        h->addWidget(a);
        h->addWidget(b);
        h->addStretch(1);
        return h;
    };
    g->addWidget(labelFor(QStringLiteral("日期 从："), m_fedit, panel), 0, 0);
    g->addLayout(pair(m_fedit, m_fd), 0, 1);
    g->addWidget(labelFor(QStringLiteral("到："), m_tedit, panel), 0, 2);
    g->addLayout(pair(m_tedit, m_td), 0, 3);
    g->addWidget(labelFor(QStringLiteral("客户名称："), m_khedit, panel), 0, 4);
    g->addWidget(m_khedit, 0, 5, 1, 3);
    g->addWidget(labelFor(QStringLiteral("品名："), m_hpedit, panel), 1, 0);
    g->addWidget(m_hpedit, 1, 1);
    g->addWidget(labelFor(QStringLiteral("规格型号"), m_ggedit, panel), 1, 2);
    g->addWidget(m_ggedit, 1, 3);
    g->addWidget(labelFor(QStringLiteral("车牌："), m_cpEdit, panel), 1, 4);
    g->addWidget(m_cpEdit, 1, 5);
    g->addWidget(labelFor(QStringLiteral("业务员："), m_ywEdit, panel), 1, 6);
    g->addWidget(m_ywEdit, 1, 7);

    auto button = [panel](const char* name, const char* caption) {
        auto* b = new QPushButton(u(caption), panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    m_tbtn = button("tbtn", "确定 &T");
    m_pdzbtn = button("pdzbtn", "打印对账单&P");
    m_excel = button("BitBtn2", "导出Excel");
    m_wps = button("BitBtn5", "导出&WPS");
    m_excel2 = button("BitBtn6", "导出Excel2");
    m_close = button("BitBtn4", "关闭 &X");
    m_pdzbtn->setEnabled(false); // only the statement prints
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_tbtn, m_pdzbtn, m_excel, m_wps, m_excel2, m_close})
        buttons->addWidget(b);
    buttons->addStretch(1);
    // The button row spans all nine grid columns. Column 8 has no widget, so its stretch takes up
    // the spare width.
    g->addLayout(buttons, 2, 0, 1, 9);
    g->setColumnStretch(8, 1);
    // This cast relies on the constructor having set a QVBoxLayout on the dialog before it calls
    // buildFilters.
    static_cast<QVBoxLayout*>(layout())->addWidget(panel);

    // Every filter box re-runs the query as it changes; a date box only once it holds a date
    // (or nothing), so typing one in does not complain at every key.
    for (QLineEdit* e : {m_fedit, m_tedit})
        connect(e, &QLineEdit::textChanged, this, [this] { rerun(false); });
    // editTextChanged fires both for typing and for picking an entry from the list.
    for (QComboBox* c : {m_khedit, m_hpedit, m_ggedit, m_cpEdit, m_ywEdit})
        connect(c, &QComboBox::editTextChanged, this, [this] { rerun(false); });
    // Only the OK button asks rerun to warn about a bad date and put the cursor in that box.
    connect(m_tbtn, &QPushButton::clicked, this, [this] { rerun(true); });
    connect(m_pdzbtn, &QPushButton::clicked, this, [this] { printStatement(); });
    connect(m_excel, &QPushButton::clicked, this, [this] { exportSpreadsheet(); });
    connect(m_wps, &QPushButton::clicked, this, [this] { exportWps(); });
    connect(m_excel2, &QPushButton::clicked, this, [this] { exportFile(); });
    // reject only closes the dialog, and the launcher shows the same kept window again next time.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

// A calendar under a small button; the picked day goes into the date box as short date text.
QComboBox* TjForm::filterList(const char* name, statement::PickList list, int width) {
    // Despite the comment above, this makes an editable drop-down whose entries are read from the
    // database for the given pick list at each drop-down. A database error shows a message and
    // offers no entries. NoInsert keeps typed text out of the list.
    auto* combo = new RefreshedList(
        [this, list] {
            try {
                return statement::PickListValues(m_ctx.db, list);
            } catch (const DbError& e) {
                Dialogs::error(kInfo, e.message(), this);
                return QStringList();
            }
        },
        m_fedit->parentWidget());
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(width);
    return combo;
}

void TjForm::buildPages() {
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));

    auto* data = new QWidget(m_pages);
    data->setObjectName(QStringLiteral("TabSheet1"));
    auto* dv = new QVBoxLayout(data);
    dv->setContentsMargins(2, 2, 2, 2);
    // The grid holds the columns of the statement and of every summary together, and
    // layOutStatementColumns or layOutSummaryColumns picks which ones are shown.
    m_grid = new DataGrid(QStringLiteral("tjgrid"), data);
    DataGridColumn unit = column("单位", 50);
    unit.footerLabel = QStringLiteral("合计：");
    DataGridColumn quantity = column("数量", 70, FooterKind::Sum);
    DataGridColumn amount = column("金额", 90, FooterKind::Sum);
    amount.decimals = 2;
    DataGridColumn key = column("id");
    key.visible = false;
    m_grid->setColumns({column("日期2", 90),
                        column("送货单号", 110),
                        column("客户名称", 160),
                        column("月份", 70),
                        column("送货车牌", 80),
                        column("业务员", 70),
                        column("订单号码", 80),
                        column("商品编号", 120),
                        column("名称", 130),
                        column("规格型号", 110),
                        unit,
                        quantity,
                        column("售价", 70),
                        column("散数"),
                        column("散数单价"),
                        column("折扣"),
                        column("税率"),
                        column("含税单价"),
                        column("税额"),
                        amount,
                        column("类别"),
                        column("产地"),
                        column("备注", 120),
                        column("其它1"),
                        column("其它2"),
                        column("其它3"),
                        column("状态", 60),
                        column("货号"),
                        column("长"),
                        column("宽"),
                        column("高"),
                        column("面积"),
                        column("颜色"),
                        key});
    m_grid->setReadOnly(true);
    m_grid->setRowSelect(true);
    // A statement may hold every line ever delivered: the sums come from one statement, and a
    // title click would have to read all of them to sort.
    m_grid->setSortingEnabled(false);
    m_grid->setAccessibleText(QStringLiteral("统计资料"));
    m_model = new QSqlQueryModel(this);
    m_grid->setSourceModel(m_model);
    // The footer asks for m_sums each time it draws. rerun() clears it before each query and fills
    // it only when the background sum arrives.
    m_grid->setFooterSums([this] { return m_sums; });
    dv->addWidget(m_grid);
    m_pages->addTab(data, QStringLiteral("统计资料"));

    // The monthly summaries' bars; the page keeps the last chart drawn until another one is.
    auto* chart = new QWidget(m_pages);
    chart->setObjectName(QStringLiteral("TabSheet2"));
    auto* cv = new QVBoxLayout(chart);
    cv->setContentsMargins(2, 2, 2, 2);
    m_chartPrint = new QPushButton(QStringLiteral("打印统计图&T"), chart);
    m_chartPrint->setObjectName(QStringLiteral("BitBtn3"));
    m_chartPrint->setAutoDefault(false);
    m_chartPrint->setEnabled(false); // until a chart is drawn
    connect(m_chartPrint, &QPushButton::clicked, this, [this] { printChart(); });
    auto* row = new QHBoxLayout;
    row->addWidget(m_chartPrint);
    row->addStretch(1);
    cv->addLayout(row);
    m_chart = new SummaryChart(chart);
    cv->addWidget(m_chart, 1);
    m_pages->addTab(chart, QStringLiteral("统计资料图形"));

    static_cast<QVBoxLayout*>(layout())->addWidget(m_pages, 1);
}

QString TjForm::reportType() const {
    return m_ptype->text();
}

// The mode is set before rerun so that the statement query runs. The columns are laid out
// afterwards, and the print button is enabled only here.
void TjForm::openStatement() {
    m_ptype->setText(statement::kStatementType);
    m_pdzbtn->setEnabled(true);
    m_pages->setCurrentIndex(0);
    rerun(false);
    layOutStatementColumns();
}

// An unknown name leaves the mode, the grid and the columns as they were, but the launcher still
// shows the window.
void TjForm::openSummary(const QString& reportType) {
    const summaries::ReportType* type = summaries::Find(reportType);
    if (!type)
        return;
    m_ptype->setText(type->name);
    m_pdzbtn->setEnabled(false); // only the statement prints
    m_pages->setCurrentIndex(0);
    layOutSummaryColumns(*type);
    rerun(false);
}

// The titles are reset first, so a key title left by an earlier summary cannot stay on 客户名称. For
// example, a plate summary then titles that column 送货车牌.
void TjForm::layOutSummaryColumns(const summaries::ReportType& type) {
    const QStringList own = summaries::ResultColumns(type);
    for (const QString& field : m_grid->columnFields()) {
        m_grid->setColumnVisible(field, own.contains(field));
        m_grid->setColumnTitle(field, field);
    }
    if (type.key != summaries::Key::None)
        m_grid->setColumnTitle(u("客户名称"), type.keyTitle);
    // A summary without a month keeps the column's empty text out of sight.
    m_grid->setColumnVisible(u("月份"), type.month);
}

void TjForm::layOutStatementColumns() {
    // Back from a summary: every column as designed, titled by its field.
    for (const QString& field : m_grid->columnFields()) {
        // id is the hidden key and stays out of sight in every mode.
        m_grid->setColumnVisible(field, field != QLatin1String("id"));
        m_grid->setColumnTitle(field, field);
    }
    m_grid->setColumnTitle(u("日期2"), u("日期"));
    for (const char* shown : {"日期2", "送货单号", "客户名称"})
        m_grid->setColumnVisible(u(shown), true);
    for (const char* hidden : {"月份", "送货车牌", "业务员"})
        m_grid->setColumnVisible(u(hidden), false);
    // Titles back to the field names, 日期2 as 日期, the goods columns named and shown as the
    // interface settings say.
    InterfaceSettings::applyTo(m_ctx.db, m_grid);
}

// Every box's text is trimmed, so a box holding only spaces counts as empty.
statement::Filters TjForm::filters() const {
    statement::Filters f;
    f.dateFrom = m_fedit->text().trimmed();
    f.dateTo = m_tedit->text().trimmed();
    f.customer = m_khedit->currentText().trimmed();
    f.product = m_hpedit->currentText().trimmed();
    f.model = m_ggedit->currentText().trimmed();
    f.plate = m_cpEdit->currentText().trimmed();
    f.salesman = m_ywEdit->currentText().trimmed();
    try {
        return statement::Resolved(m_ctx.db, f);
    } catch (const DbError&) {
        // On a database error the unresolved filters are used as typed.
        return f; // the query that follows reports the database's trouble
    }
}

QLineEdit* TjForm::dateBox(const QString& caption) const {
    // InvalidDateBox names a box by its caption. Any caption other than 到 points at the start date
    // box.
    return caption == QStringLiteral("到") ? m_tedit : m_fedit;
}

// Returns true only when the model was refilled. tell decides whether a bad date is reported, and
// the print and export actions pass true and stop on false.
bool TjForm::rerun(bool tell) {
    const summaries::ReportType* summary = summaries::Find(reportType());
    if (!summary && reportType() != statement::kStatementType)
        return false;
    const statement::Filters f = filters();
    // The date check runs before the query, as summaries::Query requires.
    const QString bad = statement::InvalidDateBox(f);
    if (!bad.isEmpty()) {
        if (tell) {
            Dialogs::warn(kInfo, QStringLiteral("“%1”不是有效的日期，请重新输入。").arg(bad), this);
            QLineEdit* box = dateBox(bad);
            box->setFocus();
            box->selectAll();
        }
        return false;
    }
    try {
        m_ctx.db.fill(*m_model, summary ? summaries::Query(m_ctx.db.dialect(), *summary, f)
                                        : statement::Query(m_ctx.db.dialect(), f));
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return false;
    }
    // A result the grid holds whole adds itself up; a longer one is summed by one statement, read
    // in the background so that the first rows show at once.
    m_sums.reset();
    // Each run takes a new number, and a background sum that comes back under an older number is
    // dropped, so a slow total cannot overwrite a newer one.
    const int run = ++m_sumsRun;
    // canFetchMore being false means the model already holds every row, so the grid can add them
    // up itself.
    const bool whole = !m_model->canFetchMore();
    m_grid->setFooterWaiting(!whole);
    if (!whole)
        background::read<QHash<QString, qint64>>(
            m_ctx.db, this,
            [f, summary](Db& own) { return summary ? summaries::Sums(own, f) : statement::Sums(own, f); },
            [this, run, f, summary](std::optional<QHash<QString, qint64>> sums) {
                if (run != m_sumsRun)
                    return;
                if (!sums) {
                    // Without a connection of its own, the program's connection adds them up.
                    try {
                        sums = summary ? summaries::Sums(m_ctx.db, f) : statement::Sums(m_ctx.db, f);
                    } catch (const DbError& e) {
                        Dialogs::error(kInfo, e.message(), this);
                        // After an error the footer gets an empty set of sums rather than waiting
                        // forever.
                        sums = QHash<QString, qint64>{};
                    }
                }
                m_sums = sums;
                m_grid->setFooterWaiting(false);
            });
    m_grid->refreshFooter();
    // A summary without a chart leaves the chart page as it was.
    if (summary && summary->chart)
        bindChart(*summary);
    return true;
}

// One bar per result row, labelled by its month, as high as its amount; a result of more rows
// than a chart can show draws its first ones (the grid reads on as it scrolls).
void TjForm::bindChart(const summaries::ReportType& type) {
    // Rows are fetched until there are more than kMostBars or none are left, so rowCount above
    // shown then proves there are more rows. For example, a result of 2500 rows stops past 2000
    // and draws 2000 with the note, while one of 150 rows draws all 150 without it.
    while (m_model->rowCount() <= SummaryChart::kMostBars && m_model->canFetchMore())
        m_model->fetchMore();
    const int shown = std::min(m_model->rowCount(), SummaryChart::kMostBars);
    QList<SummaryChart::Bar> bars;
    bars.reserve(shown);
    // Every charted type has both 月份 and 金额 among its result columns.
    const int month = m_model->record().indexOf(u("月份"));
    const int amount = m_model->record().indexOf(u("金额"));
    for (int r = 0; r < shown; ++r)
        bars << SummaryChart::Bar{m_model->index(r, month).data().toString(),
                                  m_model->index(r, amount).data().toDouble()};
    m_chart->setBars(type.name, bars, m_model->rowCount() > shown);
    m_chartPrint->setEnabled(true);
}

void TjForm::printChart() {
    // The label is empty until a chart has been drawn, since the constructor draws one with no
    // label.
    if (m_chart->label().isEmpty())
        return;
    // One landscape page: the report type above the chart, drawn at print resolution.
    report::PreparedReport doc;
    doc.title = m_chart->label();
    // A landscape page of 297 by 210 millimetres.
    doc.page.widthMm = 297;
    doc.page.heightMm = 210;
    doc.page.landscape = true;
    report::PreparedPage page;
    page.sizeMm = QSizeF(doc.page.widthMm, doc.page.heightMm);
    const QSizeF area = doc.page.printableSize();
    report::PreparedItem title;
    title.kind = report::ObjectKind::Text;
    title.name = QStringLiteral("tmc");
    title.band = report::BandKind::PageHeader;
    title.rect = QRectF(doc.page.leftMm, doc.page.topMm, area.width(), 10);
    title.text = m_chart->label();
    title.style.pointSize = 16;
    title.style.bold = true;
    title.alignment = Qt::AlignCenter;
    page.items << title;
    report::PreparedItem picture;
    picture.kind = report::ObjectKind::Picture;
    picture.name = QStringLiteral("chart");
    picture.band = report::BandKind::PageHeader;
    // The chart starts 12 mm below the top, under the 10 mm title with a 2 mm gap, and fills the
    // rest of the printable area.
    picture.rect = QRectF(doc.page.leftMm, doc.page.topMm + 12, area.width(), area.height() - 12);
    // About 200 dots per inch on the page.
    const double dotsPerMm = 200 / 25.4;
    picture.picture = m_chart->picture(
        QSize(qRound(picture.rect.width() * dotsPerMm), qRound(picture.rect.height() * dotsPerMm)));
    picture.keepAspect = true;
    page.items << picture;
    doc.pages << page;
    ReportPreview preview(doc,
                          ReportPreview::Buttons(ReportPreview::Button::Print) |
                              ReportPreview::Button::Export | ReportPreview::Button::Zoom,
                          m_ctx.dataFolder, this);
    Dialogs::showModal(&preview);
}

void TjForm::printStatement() {
    if (reportType() != statement::kStatementType)
        return;
    try {
        // The newest format of that name among the fixed-name ones.
        std::optional<formats::FormatEntry> chosen;
        // The formats come oldest first, and the loop keeps the last match, so the newest one of
        // that name wins.
        for (const formats::FormatEntry& e : formats::ListFormats(m_ctx.db, formats::Listing::AllOldestFirst))
            if (e.category == formats::kOtherCategory && e.name == statement::kFormatName)
                chosen = e;
        const std::optional<QByteArray> bytes =
            chosen ? formats::TemplateOfFormat(m_ctx.db, chosen->id) : std::nullopt;
        if (!bytes || bytes->isEmpty()) {
            Dialogs::warn(
                kInfo, QStringLiteral("没有找到报表格式“%1”，无法打印。").arg(statement::kFormatName), this);
            return;
        }
        auto report = std::make_unique<report::Report>();
        formats::RegisterLtu(*report);
        QString error;
        if (!report->loadFromBytes(*bytes, &error)) {
            Dialogs::error(
                kInfo, QStringLiteral("报表格式“%1”无法读取：%2").arg(statement::kFormatName, error), this);
            return;
        }
        // The format is loaded before the filters are checked, so a missing format is reported
        // even when a date is bad. rerun also brings the grid up to date with what is about to
        // print.
        if (!rerun(true))
            return;
        const statement::Filters f = filters();
        // The report gets its rows from a full read of its own, not from the grid's model, which
        // may hold only the rows fetched so far.
        report->setDataset(statement::kDataset,
                           formats::DatasetFromRows(m_ctx.db.rows(statement::Query(m_ctx.db.dialect(), f))));
        const QHash<QString, QString> objects = statement::PrintObjects(m_ctx.db, m_ctx.settings, f);
        for (auto it = objects.cbegin(); it != objects.cend(); ++it)
            report->setText(it.key(), it.value());
        report::PreparedReport pages = report->prepare();
        pages.title = statement::kFormatName;
        ReportPreview preview(pages,
                              ReportPreview::Buttons(ReportPreview::Button::Print) |
                                  ReportPreview::Button::Export | ReportPreview::Button::Zoom |
                                  ReportPreview::Button::Navigate | ReportPreview::Button::Find |
                                  ReportPreview::Button::PageSetup,
                              m_ctx.dataFolder, this);
        // chosen is set here, since bytes could only be found through it.
        const qint64 formatId = chosen->id;
        // The handler keeps this raw pointer. report is declared before preview, so it outlives
        // the modal preview that calls the handler.
        report::Report* r = report.get();
        preview.setPageSetupHandler(
            [this, r, formatId](const report::PageSetup& setup, report::PreparedReport* out) {
                try {
                    // A non-empty text from StorePageSetup is a refusal, and it goes back to the
                    // preview unchanged, as does a database error message.
                    const QString refused = formats::StorePageSetup(m_ctx.db, formatId, setup);
                    if (!refused.isEmpty())
                        return refused;
                } catch (const DbError& e) {
                    return e.message();
                }
                // The new page setup replaces the loaded one, and the whole report is prepared
                // again into out.
                r->document().page = setup;
                *out = r->prepare();
                out->title = statement::kFormatName;
                return QString();
            });
        Dialogs::showModal(&preview);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
}

// The statement's files are named after its format, a summary's after its report type.
QString TjForm::exportName() const {
    return reportType() == statement::kStatementType ? statement::kFormatName : reportType();
}

QString TjForm::exportFolder() const {
    return DataFiles::exportFolder(m_ctx.dataFolder);
}

void TjForm::exportSpreadsheet() {
    // Each export re-runs the query first, so the file matches the boxes as they stand, and
    // fetchAll then loads the rows the grid has not read yet.
    if (!rerun(true))
        return;
    m_grid->fetchAll();
    GridExport::Options options;
    options.title = reportType(); // row 1, third column; the titles follow in row 2
    options.titleColumn = 2;
    GridExport::toSpreadsheet(m_grid, exportFolder(), exportName(), options, this);
}

void TjForm::exportWps() {
    if (!rerun(true))
        return;
    m_grid->fetchAll();
    // An empty result is not exported to WPS at all, and no message is shown.
    if (m_grid->rowCount() == 0)
        return;
    GridExport::toWps(m_grid, exportFolder(), exportName(), this);
}

void TjForm::exportFile() {
    if (!rerun(true))
        return;
    m_grid->fetchAll();
    GridExport::toFile(m_grid, exportName(), this);
}
