/*
 * Builds the supplier chooser: a search box whose every change reruns the model's search, a grid
 * over SupplierChooserModel with a tick column, and three buttons. The ticks live in the model.
 * The toggle button either ticks every supplier that SupplierKeys finds for the search text or
 * clears all ticks, and its caption shows which of the two it does next. Confirm writes price rows
 * for the ticked keys through AddSupplierPrices, then clears the ticks, emits pricesAdded and
 * reloads the list. Database errors are shown in a message box captioned 信息.
 */
#include "masterdata/xzgys_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/db.h"
#include "masterdata/suppliers.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"

namespace {

const QString kCaption = QStringLiteral("信息");
const QString kTickAll = QStringLiteral("全选");
const QString kClearAll = QStringLiteral("反选");

// The field and title are read as UTF-8, so the literals below can give the Chinese column names
// directly.
DataGridColumn column(const char* field, const char* title, int width) {
    DataGridColumn c;
    c.field = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    return c;
}

} // namespace

XzgysForm::XzgysForm(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("xzgysForm"));
    setWindowTitle(QStringLiteral("选择供应商"));
    setModal(false);

    m_locgys = new QLineEdit(this);
    m_locgys->setObjectName(QStringLiteral("locgys"));
    m_locgys->setToolTip(QStringLiteral("供应商编号、名称"));
    auto* label = new QLabel(QStringLiteral("供应商查询"), this);
    label->setBuddy(m_locgys);

    m_model = new SupplierChooserModel(db, this);
    m_grid = new DataGrid(QStringLiteral("xzgysgrid"), this);
    m_grid->setColumns(
        {column("选择", "选择", 50), column("编号", "编号", 110), column("名称", "名称", 240)});
    // With sorting off, the rows keep the order that the model's search gives them.
    m_grid->setSortingEnabled(false);
    m_grid->setAccessibleText(QStringLiteral("供应商列表，勾选要加入价格的供应商"));
    m_grid->setSourceModel(m_model);

    m_toggle = new QPushButton(kTickAll, this);
    m_toggle->setObjectName(QStringLiteral("qxbtn"));
    auto* ok = new QPushButton(QStringLiteral("确定&T"), this);
    ok->setObjectName(QStringLiteral("qdbtn"));
    auto* close = new QPushButton(QStringLiteral("关闭&X"), this);
    close->setObjectName(QStringLiteral("gbbtn"));
    // No button is auto-default, so pressing Enter in the search box does not press 确定&T or 关闭&X.
    for (QPushButton* b : {m_toggle, ok, close})
        b->setAutoDefault(false);
    connect(m_toggle, &QPushButton::clicked, this, &XzgysForm::toggleAll);
    connect(ok, &QPushButton::clicked, this, &XzgysForm::confirm);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_locgys, &QLineEdit::textChanged, this, &XzgysForm::search);

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_locgys, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_toggle);
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(m_grid, 1);
    outer->addLayout(buttons);
    resize(460, 480);
}

// The code is stored before the list is reloaded and the window shown, because confirm reads it
// later.
void XzgysForm::openFor(const QString& goodsCode) {
    m_goodsCode = goodsCode;
    reopen();
    Dialogs::showModeless(this, true);
}

void XzgysForm::reopen() {
    // A failed search is reported with the model's own error text.
    if (!m_model->search(m_locgys->text()))
        Dialogs::error(kCaption, m_model->errorText(), this);
}

void XzgysForm::search(const QString&) {
    reopen();
}

void XzgysForm::toggleAll() {
    // The caption decides the action. After a DbError while ticking, the caption stays 全选, so the
    // same click can be tried again.
    if (m_toggle->text() == kTickAll) {
        try {
            m_model->tick(SupplierKeys(m_db, m_locgys->text()));
        } catch (const DbError& e) {
            Dialogs::error(kCaption, e.message(), this);
            return;
        }
        m_toggle->setText(kClearAll);
    } else {
        m_model->clearTicks();
        m_toggle->setText(kTickAll);
    }
}

void XzgysForm::confirm() {
    // An open cell editor in the tick column is committed first, so its last tick reaches the
    // model before hasTicks is read.
    m_grid->commitOpenEditor();
    if (m_goodsCode.isEmpty())
        return; // no goods item to give prices to
    if (!m_model->hasTicks()) {
        Dialogs::warn(kCaption, QStringLiteral("请先勾选要加入的供应商！"), this);
        return;
    }
    try {
        AddSupplierPrices(m_db, m_goodsCode, m_model->tickedKeys());
    } catch (const DbError& e) {
        // Nothing was added: the ticks stay for another try.
        Dialogs::error(kCaption, QStringLiteral("数据保存不成功！\n") + e.message(), this);
        return;
    }
    // The ticks are cleared and the caption is reset together, so the caption keeps matching what
    // a click will do.
    m_model->clearTicks();
    m_toggle->setText(kTickAll);
    Q_EMIT pricesAdded(m_goodsCode);
    reopen();
    Dialogs::info(kCaption, QStringLiteral("资料已加入!"), this);
}
