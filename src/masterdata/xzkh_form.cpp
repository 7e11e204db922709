/*
 * Builds the customer chooser, laid out like the supplier chooser. Its ticks are written to the
 * database: writeTicks pushes the model's edited ticks through writeBack before every new search,
 * before 全选 and before confirm. 全选 and 反选 change the stored ticks with TickCustomers and
 * ClearCustomerTicks and then reload the list. Confirm adds prices for the stored ticked customers
 * and treats a count of zero as nothing ticked. Every close of the dialog passes through done,
 * which clears the stored ticks.
 */
#include "masterdata/xzkh_form.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QTableView>
#include <QVBoxLayout>

#include "data/db.h"
#include "masterdata/customer_chooser_model.h"
#include "masterdata/customer_list.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"

namespace {

const QString kCaption = QStringLiteral("信息");
const QString kTickAll = QStringLiteral("全选");
const QString kClearAll = QStringLiteral("反选");

DataGridColumn column(const char* field, const char* title, int width) {
    DataGridColumn c;
    c.field = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    return c;
}

} // namespace

XzkhForm::XzkhForm(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("xzkhForm"));
    setWindowTitle(QStringLiteral("选择客户"));
    setModal(false);

    m_lockh = new QLineEdit(this);
    m_lockh->setObjectName(QStringLiteral("lockh"));
    m_lockh->setToolTip(QStringLiteral("客户编号、客户名称"));
    auto* label = new QLabel(QStringLiteral("客户查询"), this);
    label->setBuddy(m_lockh);

    m_model = new CustomerChooserModel(db, this);
    m_grid = new DataGrid(QStringLiteral("xzkhgrid"), this);
    m_grid->setColumns({column("选择", "选择", 50), column("客户编号", "客户编号", 110),
                        column("客户名称", "客户名称", 240)});
    m_grid->setSortingEnabled(false);
    m_grid->setAccessibleText(QStringLiteral("客户列表，勾选要加入价格的客户"));
    m_grid->setSourceModel(m_model);

    m_toggle = new QPushButton(kTickAll, this);
    m_toggle->setObjectName(QStringLiteral("qxbtn"));
    auto* ok = new QPushButton(QStringLiteral("确定&T"), this);
    ok->setObjectName(QStringLiteral("qdbtn"));
    auto* close = new QPushButton(QStringLiteral("关闭&X"), this);
    close->setObjectName(QStringLiteral("gbbtn"));
    for (QPushButton* b : {m_toggle, ok, close})
        b->setAutoDefault(false);
    connect(m_toggle, &QPushButton::clicked, this, &XzkhForm::toggleAll);
    connect(ok, &QPushButton::clicked, this, &XzkhForm::confirm);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_lockh, &QLineEdit::textChanged, this, &XzkhForm::search);
    // Enter confirms, in the search box and in the list (but not in an open cell editor).
    connect(m_lockh, &QLineEdit::returnPressed, this, &XzkhForm::confirm);
    // Key presses sent to the list's view reach eventFilter, which turns a plain Enter into
    // confirm.
    m_grid->view()->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_lockh, 1);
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

void XzkhForm::openFor(const QString& goodsCode) {
    m_goodsCode = goodsCode;
    reopen();
    Dialogs::showModeless(this, true);
}

// An empty error text from writeBack means success. On failure the message is shown and false is
// returned, so the caller neither reloads the list nor adds prices.
bool XzkhForm::writeTicks() {
    const QString error = m_model->writeBack();
    if (error.isEmpty())
        return true;
    Dialogs::error(kCaption, QStringLiteral("数据保存不成功！\n") + error, this);
    return false;
}

void XzkhForm::reopen() {
    if (!m_model->search(m_lockh->text()))
        Dialogs::error(kCaption, m_model->errorText(), this);
}

void XzkhForm::search(const QString&) {
    // The new text is searched only after the ticks are written; if writing fails, the list keeps
    // its old rows.
    if (writeTicks())
        reopen();
}

void XzkhForm::toggleAll() {
    try {
        // The caption switches before the database call. reopen then runs even after a DbError, so
        // the list shows whatever was stored.
        if (m_toggle->text() == kTickAll) {
            if (!writeTicks())
                return;
            m_toggle->setText(kClearAll);
            TickCustomers(m_db, m_lockh->text());
        } else {
            m_toggle->setText(kTickAll);
            ClearCustomerTicks(m_db);
        }
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
    }
    reopen();
}

void XzkhForm::confirm() {
    if (!writeTicks())
        return;
    if (m_goodsCode.isEmpty())
        return; // no goods item to give prices to
    // added is the count returned by AddPricesForTickedCustomers; zero is reported as no customer
    // ticked.
    int added = 0;
    try {
        added = AddPricesForTickedCustomers(m_db, m_goodsCode);
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
        reopen();
        return;
    }
    if (added == 0) {
        Dialogs::warn(kCaption, QStringLiteral("请先勾选要加入的客户！"), this);
        return;
    }
    // Only the caption is reset here, because the ticks are not cleared in this method; reopen
    // shows what the database now holds.
    m_toggle->setText(kTickAll);
    Q_EMIT pricesAdded(m_goodsCode);
    reopen();
    Dialogs::info(kCaption, QStringLiteral("资料已加入!"), this);
}

// Even when clearing fails, the caption is reset and the list is reloaded from what the database
// holds.
void XzkhForm::clearTicks() {
    try {
        ClearCustomerTicks(m_db);
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
    }
    m_toggle->setText(kTickAll);
    reopen();
}

bool XzkhForm::eventFilter(QObject* watched, QEvent* event) {
    // KeypadModifier is masked off so that keypad Enter counts as plain. Enter with Shift, Ctrl or
    // Alt falls through to the view.
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            confirm();
            // Returning true consumes the key, so the view does not also act on it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void XzkhForm::done(int result) {
    // reject, accept and 关闭&X all end in done, so the stored ticks are cleared whenever the
    // chooser closes.
    clearTicks();
    QDialog::done(result);
}
