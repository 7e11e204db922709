/*
 * Stock-alert window: each of the two list buttons fills a read-only grid from the query that
 * AlertQuery builds for its list, shows only the limit column that list concerns, and puts the
 * list's title into a hidden label. m_shown records which list is on show. Both exports check it
 * first, then write what the grid holds under the label's title. Until a list has been shown
 * successfully, the grid is empty and the exports only show a notice.
 */
#include "purchasing/kcbj_form.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QVBoxLayout>

#include "data/app_context.h"
#include "platform/data_files.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/form_widgets.h"
#include "platform/grid_export.h"

using namespace purchasing;

namespace {

const QString kInfo = QStringLiteral("信息");

// Builds one grid column. The title falls back to the field name when none is given, and every
// column is read-only.
DataGridColumn col(const char* field, int width, const char* title = nullptr) {
    DataGridColumn c;
    c.field = QString::fromUtf8(field);
    c.title = title ? QString::fromUtf8(title) : c.field;
    c.width = width;
    c.readOnly = true;
    return c;
}

} // namespace

KcbjForm::KcbjForm(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("kcbjForm"));
    setWindowTitle(QStringLiteral("库存报警查询"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    auto* bar = new QHBoxLayout;
    // Each button is created with autoDefault off, so pressing Enter in the dialog does not fire
    // whichever button has focus. Each is appended to the bar in call order.
    const auto button = [this, bar](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromUtf8(name));
        b->setAutoDefault(false);
        b->setMinimumHeight(28);
        bar->addWidget(b);
        return b;
    };
    connect(button("lowbtn", "低于下限&D"), &QPushButton::clicked, this,
            [this] { showList(AlertList::BelowLower); });
    connect(button("highbtn", "高于上限&C"), &QPushButton::clicked, this,
            [this] { showList(AlertList::AboveUpper); });
    connect(button("excelbtn", "导出&Excel "), &QPushButton::clicked, this, &KcbjForm::exportSpreadsheet);
    connect(button("wpsbtn", "导出&WPS"), &QPushButton::clicked, this, &KcbjForm::exportWps);
    connect(button("closebtn", "关闭 &X"), &QPushButton::clicked, this, &QDialog::close);
    bar->addStretch(1);

    // Never shown. Its text is the current list's title, which title() returns for the export file
    // name and heading; it stays empty until a list has loaded.
    m_ptype = new QLabel(this);
    m_ptype->setObjectName(QStringLiteral("ptype"));
    m_ptype->hide();

    m_model = new QSqlQueryModel(this);
    m_grid = new DataGrid(QStringLiteral("kcbjgrid"), this);
    m_grid->setColumns({col("商品编号", 110), col("名称", 150), col("规格型号", 110), col("单位", 50),
                        col("库存", 70), col("库存下限", 70), col("库存上限", 70), col("售价", 70),
                        col("进价", 70), col("折扣", 60, "折扣(%)"), col("类别", 80), col("产地", 80)});
    m_grid->setReadOnly(true);
    m_grid->setRowSelect(true);
    m_grid->setSortingEnabled(false);
    m_grid->setAccessibleText(QStringLiteral("库存报警"));
    m_grid->setSourceModel(m_model);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->addLayout(bar);
    v->addWidget(m_ptype);
    v->addWidget(m_grid, 1);
    FormWidgets::resizeWithinScreen(this, QSize(1000, 560));
}

QString KcbjForm::title() const {
    return m_ptype->text();
}

// If the database refuses, the error is shown and false is returned. m_shown, the title label and
// the column visibility keep their previous state, so the exports still refer to the earlier list.
bool KcbjForm::showList(AlertList list) {
    try {
        m_ctx.db.fill(*m_model, AlertQuery(list));
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return false;
    }
    m_shown = list;
    // 库存 is always shown. Of the two limits, only the column that AlertLimitColumn names for this
    // list is visible, so the lower-limit list hides 库存上限 and the other way round.
    const QString limit = AlertLimitColumn(list);
    m_grid->setColumnVisible(QStringLiteral("库存"), true);
    m_grid->setColumnVisible(QStringLiteral("库存下限"), limit == QStringLiteral("库存下限"));
    m_grid->setColumnVisible(QStringLiteral("库存上限"), limit == QStringLiteral("库存上限"));
    m_ptype->setText(AlertTitle(list));
    return true;
}

// The exports write the list on show; before either list there is nothing to write.
bool KcbjForm::listShown() {
    if (m_shown)
        return true;
    Dialogs::info(kInfo, QStringLiteral("请先按“低于下限”或“高于上限”列出要导出的材料。"), this);
    return false;
}

QString KcbjForm::exportFolder() const {
    return DataFiles::exportFolder(m_ctx.dataFolder);
}

void KcbjForm::exportSpreadsheet() {
    if (!listShown())
        return;
    // Loads every remaining row into the grid first, so the file contains the whole list and not
    // just the rows fetched so far.
    m_grid->fetchAll();
    GridExport::Options options;
    options.title = title();
    options.titleColumn = 2;
    GridExport::toSpreadsheet(m_grid, exportFolder(), title(), options, this);
}

void KcbjForm::exportWps() {
    if (!listShown())
        return;
    m_grid->fetchAll();
    // An empty list writes no WPS file and shows no message.
    if (m_grid->rowCount() == 0)
        return;
    GridExport::toWps(m_grid, exportFolder(), title(), this);
}
