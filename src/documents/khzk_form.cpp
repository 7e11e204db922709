/*
 * A customer-accounts window runs accounts::Report for the text of the customer box into a
 * QSqlQueryModel, fetches every row so the grid footer sums cover all customers, and exports the
 * grid to a spreadsheet or a WPS file in the data folder's export folder. Showing the window, but
 * not restoring it from the task bar, calls reload: the box's names come from the report's own
 * rows when the box is empty, else from ReportedCustomers, and the typed text survives the refill
 * of the box.
 */
#include "documents/khzk_form.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QVBoxLayout>

#include "data/app_context.h"
#include "data/db.h"
#include "documents/customer_accounts.h"
#include "platform/data_files.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/form_widgets.h"
#include "platform/grid_export.h"

namespace {

const QString kInfo = QStringLiteral("信息");
const QString kExportName = QStringLiteral("客户账款统计表");

DataGridColumn column(const char* field, const char* title, int width) {
    DataGridColumn c;
    c.field = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.readOnly = true;
    return c;
}

// Amount columns show two decimals and a sum in the footer, while the name column's footer carries
// the label 合计.
DataGridColumn amount(const char* field, const char* title) {
    DataGridColumn c = column(field, title, 110);
    c.decimals = 2;
    c.footer = FooterKind::Sum;
    return c;
}

} // namespace

KhzkForm::KhzkForm(AppContext& ctx, QWidget* parent) : QWidget(parent, Qt::Window), m_ctx(ctx) {
    setObjectName(QStringLiteral("khzkForm"));
    setWindowTitle(QStringLiteral("客户账款统计"));

    m_khedit = FormWidgets::pickList(QStringLiteral("khedit"), this);
    m_khedit->setMinimumWidth(220);
    const auto button = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromUtf8(name));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* ok = button("qdbtn", "确定 &T");
    QPushButton* excel = button("dcbtn", "导出 &Excel");
    QPushButton* wps = button("wpsbtn", "导出&WPS");
    QPushButton* close = button("gbbtn", "关闭 &X");
    connect(ok, &QPushButton::clicked, this, &KhzkForm::runReport);
    connect(excel, &QPushButton::clicked, this, &KhzkForm::exportSpreadsheet);
    connect(wps, &QPushButton::clicked, this, &KhzkForm::exportWps);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* bar = new QHBoxLayout;
    bar->addWidget(FormWidgets::labelFor(QStringLiteral("客户"), m_khedit, this));
    bar->addWidget(m_khedit);
    for (QPushButton* b : {ok, excel, wps, close})
        bar->addWidget(b);
    bar->addStretch(1);

    m_grid = new DataGrid(QStringLiteral("zkgrid"), this);
    DataGridColumn name = column("客户名称", "客户名称", 220);
    name.footerLabel = QStringLiteral("合计");
    m_grid->setColumns({name, amount("zje", "总金额"), amount("zsk1", "已收款"), amount("thk", "退货款"),
                        amount("qk", "未收款")});
    m_grid->setReadOnly(true);
    m_grid->setRowSelect(true);
    m_grid->setSortingEnabled(false);
    m_grid->setAccessibleText(QStringLiteral("客户账款"));
    // The report is read whole (one line per customer, some thousands): one pass of the database
    // gives the lines, the footer sums and the names of the customer box.
    m_lines = new QSqlQueryModel(this);
    m_grid->setSourceModel(m_lines);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->addLayout(bar);
    outer->addWidget(m_grid, 1);
    FormWidgets::resizeWithinScreen(this, QSize(720, 520));
}

// With a typed customer the names are read before the report; if that read fails, the error is
// shown, the box is left with no names and the report still runs.
void KhzkForm::reload() {
    // Every customer's report holds every name the box offers; a narrowed one reads them apart.
    const bool whole = m_khedit->currentText().isEmpty();
    QStringList names;
    if (!whole) {
        try {
            names = accounts::ReportedCustomers(m_ctx.db);
        } catch (const DbError& e) {
            Dialogs::error(kInfo, e.message(), this);
        }
    }
    runReport();
    if (whole) {
        const int column = m_lines->record().indexOf(QStringLiteral("客户名称"));
        names.reserve(m_lines->rowCount());
        for (int row = 0; row < m_lines->rowCount(); ++row)
            names << m_lines->index(row, column).data().toString();
    }
    // Signals are blocked while the items are replaced, so clearing and refilling the box fires no
    // change handlers, and the text the user typed is put back as the edit text.
    const QSignalBlocker quiet(m_khedit);
    const QString text = m_khedit->currentText();
    m_khedit->clear();
    m_khedit->addItems(names);
    m_khedit->setEditText(text);
}

void KhzkForm::runReport() {
    try {
        m_ctx.db.fill(*m_lines, accounts::Report(m_ctx.db.dialect(), m_khedit->currentText()));
        // Every row is fetched before the footer is refreshed, so its sums cover each customer and
        // not only the first fetched batch.
        while (m_lines->canFetchMore())
            m_lines->fetchMore();
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
    // On a DbError the message is shown and the footer and current row are still updated from
    // whatever the model holds; the first line becomes current only when there is one.
    m_grid->refreshFooter();
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentSourceRow(0);
}

QString KhzkForm::exportFolder() const {
    return DataFiles::exportFolder(m_ctx.dataFolder);
}

// fetchAll gives the export every line; the spreadsheet export runs even on an empty grid, while
// exportWps returns without writing anything when there are no rows.
void KhzkForm::exportSpreadsheet() {
    m_grid->fetchAll();
    GridExport::Options options;
    options.title = QStringLiteral("客户账款统计表");
    options.titleColumn = 2;
    GridExport::toSpreadsheet(m_grid, exportFolder(), kExportName, options, this);
}

void KhzkForm::exportWps() {
    m_grid->fetchAll();
    if (m_grid->rowCount() == 0)
        return;
    GridExport::toWps(m_grid, exportFolder(), kExportName, this);
}

void KhzkForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Every opening reads the report again; a window coming back from the task bar keeps it.
    if (!event->spontaneous())
        reload();
}
