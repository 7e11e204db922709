/*
 * Builds the customer window as a search box, nine buttons and a DataGrid over a
 * CustomerListModel, and routes each button, the search text and the show and close events to that
 * model. Edits stay pending in the model until save() calls writeBack(). Before the list is read
 * again, by a search or on closing, settlePendingChanges() asks whether to keep them. Each action
 * first calls commitOpenEditor(), so a cell still being typed reaches the model before it is
 * checked, written, deleted or exported. After writes and deletions, refreshRowColours() repaints
 * the grey of rows marked deleted.
 */
#include "masterdata/cust_form.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSqlError>
#include <QTableView>
#include <QVBoxLayout>

#include "data/app_context.h"
#include "data/db.h"
#include "masterdata/customer_list.h"
#include "masterdata/customer_windows.h"
#include "platform/data_files.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/grid_export.h"

namespace {

const QString kCaption = QStringLiteral("信息");
const QString kBaseName = QStringLiteral("客户资料");

// Builds one grid column from UTF-8 literals: field names the model's column and title is the
// header text. Columns are visible unless told otherwise.
DataGridColumn column(const char* field, const char* title, int width, bool visible = true) {
    DataGridColumn c;
    c.field = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.visible = visible;
    return c;
}

} // namespace

CustForm::CustForm(AppContext& ctx, QWidget* parent) : QWidget(parent, Qt::Window), m_ctx(ctx) {
    setObjectName(QStringLiteral("custForm"));
    setWindowTitle(QStringLiteral("客户资料"));

    m_khloc = new QLineEdit(this);
    m_khloc->setObjectName(QStringLiteral("khloc"));
    m_khloc->setToolTip(QStringLiteral("客户编号、名称、地址、电话、手机、QQ、MSN、EMAIL"));
    auto* label = new QLabel(QStringLiteral("查找"), this);
    label->setBuddy(m_khloc);

    QPushButton* add = addButton(QStringLiteral("zjbtn"), QStringLiteral("增加&A"));
    QPushButton* import = addButton(QStringLiteral("drbtn"), QStringLiteral("导入客户&I"));
    QPushButton* edit = addButton(QStringLiteral("xgbtn"), QStringLiteral("修改&E"));
    QPushButton* save = addButton(QStringLiteral("bcbtn"), QStringLiteral("保存&S"));
    QPushButton* remove = addButton(QStringLiteral("scbtn"), QStringLiteral("删除&D"));
    QPushButton* excel = addButton(QStringLiteral("excelbtn"), QStringLiteral("导出&Excel"));
    QPushButton* excel2 = addButton(QStringLiteral("excel2btn"), QStringLiteral("导出Excel2"));
    QPushButton* wps = addButton(QStringLiteral("wpsbtn"), QStringLiteral("导出&WPS"));
    QPushButton* close = addButton(QStringLiteral("gbbtn"), QStringLiteral("关闭&X"));
    wps->setToolTip(QStringLiteral("将WPS最小化到任务栏，可以加快导出速度！"));
    connect(add, &QPushButton::clicked, this, &CustForm::addRow);
    connect(import, &QPushButton::clicked, this, &CustForm::importCustomers);
    connect(edit, &QPushButton::clicked, this, &CustForm::editCurrent);
    connect(save, &QPushButton::clicked, this, &CustForm::save);
    connect(remove, &QPushButton::clicked, this, &CustForm::deleteCurrent);
    connect(excel, &QPushButton::clicked, this, &CustForm::exportSpreadsheet);
    connect(excel2, &QPushButton::clicked, this, &CustForm::exportFile);
    connect(wps, &QPushButton::clicked, this, &CustForm::exportWps);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    // Parented to the window, so the model lives as long as the form.
    m_model = new CustomerListModel(ctx.db, this);
    m_grid = new DataGrid(QStringLiteral("custgrid"), this);
    // Fits a maximised window on a 1366-pixel screen.
    m_grid->setColumns({column("客户编号", "客户编号", 80), column("客户名称", "客户名称", 190),
                        column("送货地址", "地址", 220), column("联系人", "联系人", 70),
                        column("联系电话", "联系电话", 110), column("手机", "手机", 105),
                        column("传真", "传真", 95), column("QQ", "QQ", 85), column("MSN", "MSN", 120, false),
                        column("EMAIL", "EMAIL", 150), column("备注", "备注", 150),
                        column("拼音", "拼音码", 90)});
    // Written from the name whenever the row is saved.
    m_grid->setColumnReadOnly(QStringLiteral("拼音"), true);
    m_grid->setSortingEnabled(false);
    m_grid->setAlternatingRowColors(true);
    m_grid->setParenMovesNext(true);
    m_grid->setAppendOnLastRow(true);
    m_grid->setAccessibleText(QStringLiteral("客户资料列表"));
    m_grid->setRowColorFunction([this](int row) {
        // A row marked for deletion stays in sight, greyed, until the list is saved.
        return m_model->isMarkedDeleted(row) ? QColor(0xC8, 0xC8, 0xC8) : QColor();
    });
    m_grid->setSourceModel(m_model);
    // Told once the editor has closed, not from inside its commit.
    connect(
        m_model, &CustomerListModel::textRefused, this,
        [this](const QString& message) { Dialogs::warn(QStringLiteral("提示信息"), message, this); },
        Qt::QueuedConnection);

    // Every keystroke in the search box runs search(), which may first ask about unsaved changes.
    connect(m_khloc, &QLineEdit::textChanged, this, &CustForm::search);

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_khloc, 1);
    for (QPushButton* b : {add, import, edit, save, remove, excel, excel2, wps, close})
        top->addWidget(b);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addLayout(top);
    outer->addWidget(m_grid, 1);
    resize(1000, 600);
}

// The button is parented to the window and carries an object name. Auto-default is off, so
// focusing it does not make it the default button.
QPushButton* CustForm::addButton(const QString& name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

bool CustForm::hasUnsavedChanges() {
    // An open editor holds text the model has not received yet. Committing it first makes
    // isDirty() count it.
    m_grid->commitOpenEditor();
    return m_model->isDirty();
}

void CustForm::refreshRowColours() {
    m_grid->refreshRowColors();
}

// Reads the list again with the current search text without asking about pending changes. A
// failure is shown, and the colours are repainted either way.
void CustForm::reopen() {
    if (!m_model->search(m_khloc->text()))
        Dialogs::error(kCaption, m_model->errorText(), this);
    refreshRowColours();
}

bool CustForm::settlePendingChanges() {
    if (!hasUnsavedChanges())
        return true;
    if (!Dialogs::ask(kCaption, QStringLiteral("您修改了这笔记录,要保存吗?"), this)) {
        // Answering no drops the pending changes, and the caller goes on to reload.
        m_model->revertAll();
        return true;
    }
    const QString error = m_model->writeBack();
    if (error.isEmpty())
        return true;
    // On failure writeBack() leaves the rows pending. Returning false stops the caller from
    // reloading over them, and the colours are repainted because marked rows stay grey.
    Dialogs::error(kCaption, QStringLiteral("数据保存不成功！\n") + error, this);
    refreshRowColours();
    return false;
}

// When the pending changes cannot be saved, the search is skipped and the list keeps its rows,
// even though the box now shows the new text.
void CustForm::search(const QString& text) {
    if (!settlePendingChanges())
        return;
    if (!m_model->search(text))
        Dialogs::error(kCaption, m_model->errorText(), this);
}

void CustForm::addRow() {
    // The open cell is committed first so that its text goes to the row it was typed in, not to
    // the new one.
    m_grid->commitOpenEditor();
    m_grid->setFocus();
    m_grid->appendRow();
}

// With no current cell, the first row is made current when the list has any rows, and that row's
// cell is opened for editing.
void CustForm::editCurrent() {
    QTableView* view = m_grid->view();
    m_grid->setFocus();
    if (!view->currentIndex().isValid() && m_grid->rowCount() > 0)
        m_grid->setCurrentSourceRow(0);
    if (view->currentIndex().isValid())
        view->edit(view->currentIndex());
}

// Writes the whole batch. The colours are repainted on both outcomes, before any message is shown.
bool CustForm::save() {
    m_grid->commitOpenEditor();
    const QString error = m_model->writeBack();
    refreshRowColours();
    if (!error.isEmpty()) {
        Dialogs::error(kCaption, QStringLiteral("数据保存不成功！\n") + error, this);
        return false;
    }
    Dialogs::info(kCaption, QStringLiteral("资料已保存!"), this);
    return true;
}

void CustForm::deleteCurrent() {
    m_grid->commitOpenEditor();
    const int row = m_grid->currentSourceRow();
    // Nothing happens without a current row, or on a row that is already marked.
    if (row < 0 || m_model->isMarkedDeleted(row))
        return;
    if (!Dialogs::ask(kCaption, QStringLiteral("您是否真的要删除这笔客户记录吗?"), this))
        return;
    DeleteOutcome outcome;
    // markDeleted() queries the database and may throw DbError. The message is shown and nothing
    // is marked.
    try {
        outcome = m_model->markDeleted(row);
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
        return;
    }
    // A refusal, such as sub-customers or a debt, leaves the row unmarked. deleteRefusalText()
    // gives no text when the row was marked.
    const QString refusal = deleteRefusalText(outcome);
    if (!refusal.isEmpty()) {
        Dialogs::warn(QStringLiteral("提示信息"), refusal, this);
        return;
    }
    refreshRowColours();
}

void CustForm::importCustomers() {
    m_grid->commitOpenEditor();
    // settlePendingChanges() is passed as a callback so that the import can settle pending edits
    // first. When the import did not run, the list is left alone.
    const bool ran = runCustomerImport(m_ctx.db, this, [this] { return settlePendingChanges(); });
    if (!ran)
        return;
    // The whole list, so that the customers just added are in sight.
    {
        // The blocker keeps clearing the box from firing search(), so the list is read once, by
        // reopen().
        const QSignalBlocker quiet(m_khloc);
        m_khloc->clear();
    }
    reopen();
}

QString CustForm::exportFolder() const {
    return DataFiles::exportFolder(m_ctx.dataFolder);
}

void CustForm::exportSpreadsheet() {
    m_grid->commitOpenEditor();
    // Loads the rows the model holds back after its first batch, so the export holds every row
    // rather than only those already fetched.
    m_grid->fetchAll();
    GridExport::toSpreadsheet(m_grid, exportFolder(), kBaseName, GridExport::Options(), this);
}

void CustForm::exportFile() {
    m_grid->commitOpenEditor();
    m_grid->fetchAll();
    // The wait cursor covers only the export and is restored right after it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    GridExport::toFile(m_grid, kBaseName, this);
    QApplication::restoreOverrideCursor();
}

void CustForm::exportWps() {
    m_grid->commitOpenEditor();
    m_grid->fetchAll();
    // An empty list is not exported.
    if (m_grid->rowCount() == 0)
        return;
    GridExport::toWps(m_grid, exportFolder(), kBaseName, this);
}

void CustForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Every showing reads the list again; a window coming back from the task bar keeps it.
    if (!event->spontaneous())
        reopen();
}

void CustForm::closeEvent(QCloseEvent* event) {
    // Unsaved changes are not dropped silently: saved, or discarded when the user says so.
    if (!settlePendingChanges()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    // Runs only when the close goes ahead, and is skipped in the express session mode.
    if (m_ctx.session.mode != SessionMode::express())
        Q_EMIT customersChanged();
}
