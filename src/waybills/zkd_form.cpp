/*
 * Shows the courier list window over a CourierListModel, which keeps edits pending until they are
 * written. The list is read on the first showing after each write, and a refused name is warned
 * about where it is typed. Every way of closing runs finish, which writes the list, resets the
 * read flag and emits couriersChanged. A failed write keeps the window open.
 */
#include "waybills/zkd_form.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/app_context.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"

namespace {

const QString kCaption = QStringLiteral("信息");
const QString kName = QStringLiteral("单据名称");

} // namespace

ZkdForm::ZkdForm(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("zkdForm"));
    setWindowTitle(QStringLiteral("增加快递单"));
    resize(420, 460);

    m_model = new waybill::CourierListModel(ctx.db, ctx.dataFolder, this);
    connect(m_model, &PendingRowsModel::textRefused, this,
            [this](const QString& message) { Dialogs::warn(kCaption, message, this); });
    m_grid = new DataGrid(QStringLiteral("zkdgrid"), this);
    DataGridColumn name;
    name.field = kName;
    name.width = 300;
    m_grid->setColumns({name});
    m_grid->setSourceModel(m_model);
    m_grid->setSortingEnabled(false);

    auto* add = new QPushButton(QStringLiteral("增加&A"), this);
    add->setObjectName(QStringLiteral("BitBtn1"));
    auto* save = new QPushButton(QStringLiteral("保存&S"), this);
    save->setObjectName(QStringLiteral("BitBtn2"));
    save->setToolTip(QStringLiteral("关闭窗口时也会保存"));
    auto* remove = new QPushButton(QStringLiteral("删除&S"), this);
    remove->setObjectName(QStringLiteral("BitBtn4"));
    auto* close = new QPushButton(QStringLiteral("关闭&X"), this);
    close->setObjectName(QStringLiteral("BitBtn3"));
    connect(add, &QPushButton::clicked, this, &ZkdForm::addRow);
    connect(save, &QPushButton::clicked, this, &ZkdForm::writeList);
    connect(remove, &QPushButton::clicked, this, &ZkdForm::deleteCurrent);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* note = new QLabel(QStringLiteral("说明：把快递单图片（文件名和单据名称一致)，\n"
                                           "     复制到(\\\\软件文件夹\\快递单）目录下。"),
                            this);
    note->setObjectName(QStringLiteral("zkdnote"));
    note->setStyleSheet(QStringLiteral("color: red;"));

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add, save, remove, close})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    layout->addWidget(note);
}

void ZkdForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // m_open stays false after a failed read, so the next showing tries again; finish resets it,
    // so a reopened window reads the written list.
    if (m_open)
        return;
    try {
        m_model->open();
        m_open = true;
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
    }
}

void ZkdForm::addRow() {
    const int row = m_grid->appendRow();
    // A negative row means nothing was appended, so no editor is opened.
    if (row >= 0)
        m_grid->editCell(row, kName);
}

void ZkdForm::deleteCurrent() {
    const int row = m_grid->currentSourceRow();
    // The bounds test also covers a current row that lies beyond the model's rows.
    if (row < 0 || row >= m_model->rowCount())
        return; // an empty list: nothing to delete
    if (!Dialogs::ask(kCaption, QStringLiteral("您确定要删除快递单吗?"), this))
        return;
    // The deletion stays pending, and djmc changes only when the list is written.
    m_model->deleteRow(row);
}

bool ZkdForm::writeList() {
    // A name still being typed is taken first.
    m_grid->commitOpenEditor();
    // On failure the changes stay pending, so a later save can retry them.
    const QString error = m_model->save();
    if (!error.isEmpty()) {
        Dialogs::error(kCaption, QStringLiteral("快递单名称没有保存：\n") + error, this);
        return false;
    }
    return true;
}

bool ZkdForm::finish() {
    if (!writeList())
        return false;
    // Cleared so that the next showing reads the list again.
    m_open = false;
    Q_EMIT couriersChanged();
    return true;
}

void ZkdForm::closeEvent(QCloseEvent* event) {
    // A shown window's close box ends in done(); a window not shown writes here.
    if (!isVisible()) {
        // Ignoring the event keeps a hidden window from closing while its list is still unwritten.
        if (!finish())
            event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ZkdForm::done(int result) {
    // "关闭&X", the close box and Escape end here; a list that cannot be written keeps the window.
    if (!finish())
        return;
    // Reached only after a successful write, so the dialog ends only with its list saved.
    QDialog::done(result);
}
