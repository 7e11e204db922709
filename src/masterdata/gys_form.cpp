/*
 * Builds and drives the supplier window: a search line, eight buttons and a DataGrid over a
 * SupplierListModel. Edits, appended rows and deletion marks stay pending in the model until save
 * or settlePendingChanges calls writeBack. A new search and every way of closing go through
 * settlePendingChanges first. Row colours are refreshed after each read, write or mark, so rows
 * marked for deletion show grey. Each export first commits the open editor and fetches every row,
 * so the output holds the whole list.
 */
#include "masterdata/gys_form.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "data/app_context.h"
#include "masterdata/suppliers.h"
#include "platform/data_files.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/grid_export.h"
#include "platform/window_host.h"

namespace {

const QString kCaption = QStringLiteral("信息");
const QString kBaseName = QStringLiteral("供应商资料");

// Builds one grid column: field is the model field it shows, title is the header text, and a
// hidden column is made with visible false.
DataGridColumn column(const char* field, const char* title, int width, bool visible = true) {
    DataGridColumn c;
    c.field = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.visible = visible;
    return c;
}

} // namespace

GysForm::GysForm(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("gysForm"));
    setWindowTitle(QStringLiteral("供应商资料"));

    m_gysloc = new QLineEdit(this);
    m_gysloc->setObjectName(QStringLiteral("gysloc"));
    m_gysloc->setToolTip(QStringLiteral("编号、名称、地址、电话、手机、QQ、MSN、EMAIL"));
    auto* label = new QLabel(QStringLiteral("查找"), this);
    label->setBuddy(m_gysloc);

    QPushButton* add = addButton(QStringLiteral("zjbtn"), QStringLiteral("增加&A"));
    QPushButton* edit = addButton(QStringLiteral("xgbtn"), QStringLiteral("修改&E"));
    QPushButton* save = addButton(QStringLiteral("bcbtn"), QStringLiteral("保存&S"));
    QPushButton* remove = addButton(QStringLiteral("scbtn"), QStringLiteral("删除&D"));
    QPushButton* close = addButton(QStringLiteral("gbbtn"), QStringLiteral("关闭&X"));
    QPushButton* excel = addButton(QStringLiteral("excelbtn"), QStringLiteral("导出&Excel"));
    QPushButton* wps = addButton(QStringLiteral("wpsbtn"), QStringLiteral("导出&WPS"));
    QPushButton* excel2 = addButton(QStringLiteral("excel2btn"), QStringLiteral("导出Excel2"));
    wps->setToolTip(QStringLiteral("将WPS最小化到任务栏，可以加快导出速度！"));
    connect(add, &QPushButton::clicked, this, &GysForm::addRow);
    connect(edit, &QPushButton::clicked, this, &GysForm::editCurrent);
    connect(save, &QPushButton::clicked, this, &GysForm::save);
    connect(remove, &QPushButton::clicked, this, &GysForm::deleteCurrent);
    // 关闭 goes through reject, which reaches done, so unsaved changes are settled there as well.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(excel, &QPushButton::clicked, this, &GysForm::exportSpreadsheet);
    connect(wps, &QPushButton::clicked, this, &GysForm::exportWps);
    connect(excel2, &QPushButton::clicked, this, &GysForm::exportFile);

    m_model = new SupplierListModel(ctx.db, this);
    m_grid = new DataGrid(QStringLiteral("gysgrid"), this);
    m_grid->setColumns({column("编号", "编号", 80), column("名称", "名称", 200), column("电话", "电话", 110),
                        column("手机", "手机", 105), column("传真", "传真", 100),
                        column("EMAIL", "EMAIL", 140), column("QQ", "QQ", 85), column("地址", "地址", 220),
                        column("拼音", "拼音码", 90), column("MSN", "MSN", 120)});
    // Written from the name whenever the row is saved.
    m_grid->setColumnReadOnly(QStringLiteral("拼音"), true);
    m_grid->setSortingEnabled(false);
    m_grid->setAlternatingRowColors(true);
    m_grid->setParenMovesNext(true);
    m_grid->setAppendOnLastRow(true);
    m_grid->setAccessibleText(QStringLiteral("供应商资料列表"));
    m_grid->setRowColorFunction([this](int row) {
        // A row marked for deletion stays in sight, greyed, until the list is saved.
        return m_model->isMarkedDeleted(row) ? QColor(0xC8, 0xC8, 0xC8) : QColor();
    });
    m_grid->setSourceModel(m_model);
    // Queued, so the warning appears after setData has returned rather than in the middle of
    // committing the cell.
    connect(
        m_model, &SupplierListModel::textRefused, this,
        [this](const QString& message) { Dialogs::warn(QStringLiteral("提示信息"), message, this); },
        Qt::QueuedConnection);
    // Every keystroke runs search, which may first ask whether to save pending changes.
    connect(m_gysloc, &QLineEdit::textChanged, this, &GysForm::search);

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_gysloc, 1);
    for (QPushButton* b : {add, edit, save, remove, close, excel, wps, excel2})
        top->addWidget(b);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addLayout(top);
    outer->addWidget(m_grid, 1);
    resize(1100, 600);
}

QPushButton* GysForm::addButton(const QString& name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    // Not auto-default, so pressing Enter in the grid or the search line does not press one of
    // these buttons.
    b->setAutoDefault(false);
    return b;
}

bool GysForm::hasUnsavedChanges() {
    // An open cell editor is committed first, so the text being typed counts as a change.
    m_grid->commitOpenEditor();
    return m_model->isDirty();
}

void GysForm::reopen() {
    // Does not settle pending changes, so callers must do that first. A failed read is shown, and
    // the colours are refreshed either way.
    if (!m_model->search(m_gysloc->text()))
        Dialogs::error(kCaption, m_model->errorText(), this);
    m_grid->refreshRowColors();
}

bool GysForm::settlePendingChanges() {
    if (!hasUnsavedChanges())
        return true;
    // Answering no discards every pending change and counts as settled; answering yes writes them.
    if (!Dialogs::ask(kCaption, QStringLiteral("您修改了这笔记录,要保存吗?"), this)) {
        m_model->revertAll();
        return true;
    }
    const QString error = m_model->writeBack();
    m_grid->refreshRowColors();
    if (error.isEmpty())
        return true;
    Dialogs::error(kCaption, QStringLiteral("数据保存不成功！\n") + error, this);
    // False leaves the changes pending and stops the caller, whether that is search or done.
    return false;
}

void GysForm::search(const QString& text) {
    // If saving fails, the list is not reread and keeps the unsaved rows, while the search line
    // already shows the new text.
    if (!settlePendingChanges())
        return;
    if (!m_model->search(text))
        Dialogs::error(kCaption, m_model->errorText(), this);
    m_grid->refreshRowColors();
}

void GysForm::addRow() {
    // Committed first, so the edit in progress is not lost when the new row is appended.
    m_grid->commitOpenEditor();
    m_grid->setFocus();
    m_grid->appendRow();
}

void GysForm::editCurrent() {
    QTableView* view = m_grid->view();
    m_grid->setFocus();
    // With no current cell, editing starts on the first row; an empty list opens no editor.
    if (!view->currentIndex().isValid() && m_grid->rowCount() > 0)
        m_grid->setCurrentSourceRow(0);
    if (view->currentIndex().isValid())
        view->edit(view->currentIndex());
}

bool GysForm::save() {
    m_grid->commitOpenEditor();
    const QString error = m_model->writeBack();
    m_grid->refreshRowColors();
    if (!error.isEmpty()) {
        Dialogs::error(kCaption, QStringLiteral("数据保存不成功！\n") + error, this);
        return false;
    }
    Dialogs::info(kCaption, QStringLiteral("资料已保存!"), this);
    return true;
}

void GysForm::deleteCurrent() {
    m_grid->commitOpenEditor();
    const int row = m_grid->currentSourceRow();
    // Nothing happens without a current row or on a row already marked. Deletion only marks the
    // row; it leaves the table at the next save.
    if (row < 0 || m_model->isMarkedDeleted(row))
        return;
    if (!Dialogs::ask(kCaption, QStringLiteral("您是否真的要删除这笔供应商记录吗?"), this))
        return;
    m_model->markDeleted(row);
    m_grid->refreshRowColors();
}

QString GysForm::exportFolder() const {
    return DataFiles::exportFolder(m_ctx.dataFolder);
}

void GysForm::exportSpreadsheet() {
    m_grid->commitOpenEditor();
    m_grid->fetchAll();
    GridExport::Options options;
    options.title = kBaseName;
    options.titleColumn = 2;
    GridExport::toSpreadsheet(m_grid, exportFolder(), kBaseName, options, this);
}

void GysForm::exportFile() {
    m_grid->commitOpenEditor();
    m_grid->fetchAll();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    GridExport::toFile(m_grid, kBaseName, this);
    QApplication::restoreOverrideCursor();
}

void GysForm::exportWps() {
    m_grid->commitOpenEditor();
    m_grid->fetchAll();
    // An empty list exports nothing to WPS, whereas the other two exports run regardless.
    if (m_grid->rowCount() == 0)
        return;
    GridExport::toWps(m_grid, exportFolder(), kBaseName, this);
}

void GysForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Every showing reads the list again; a window coming back from the task bar keeps it.
    if (!event->spontaneous())
        reopen();
}

void GysForm::done(int result) {
    // Unsaved changes are not dropped silently: saved, or discarded when the user says so.
    if (!settlePendingChanges())
        return;
    QDialog::done(result);
}

void installSupplierWindows(WindowHost& host, AppContext& ctx) {
    // The launcher holds host and ctx by reference, so both must outlive the registration. It
    // reuses the window the host keeps under gysForm; otherwise it makes one parented to the host
    // widget.
    host.registerWindow(QStringLiteral("gysForm"), [&host, &ctx] {
        auto* form = host.keptWindow<GysForm>(QStringLiteral("gysForm"));
        if (!form)
            form = new GysForm(ctx, host.hostWidget());
        // Shown modally; showEvent reads the list again on each showing.
        Dialogs::showModal(form);
    });
}
