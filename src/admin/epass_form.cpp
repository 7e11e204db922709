/*
 * Window for the user accounts: a grid over a PendingRowsModel of users, with boxes above it that
 * edit the current row. The name, position and right boxes write straight into the model as the
 * user edits them. The password box only sets m_passwordTyped, and commitBoxes() passes the text
 * to users::SetPassword when editing ends or before a row change, add, edit, save, delete or
 * close. users::OpenUserList reads the rows and users::SaveUsers writes them, so nothing reaches
 * the database before save(). m_row is the row the boxes show, and only showRow and selectRow set
 * it.
 */
#include "admin/epass_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "admin/users.h"
#include "data/db.h"
#include "data/pending_rows_model.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/form_widgets.h"

namespace {

// kCaption titles every message box; the other four are column names of the user model.
const QString kCaption = QStringLiteral("信息");
const QString kName = QStringLiteral("用户");
const QString kPassword = QStringLiteral("密码");
const QString kPosition = QStringLiteral("职务");
const QString kRight = QStringLiteral("权限");

DataGridColumn centred(const char* field, int width) {
    DataGridColumn c;
    c.field = QString::fromUtf8(field);
    c.width = width;
    c.alignment = Qt::AlignCenter;
    return c;
}

// Empty text becomes a null string variant, so a cleared box stores NULL rather than an empty
// string.
QVariant textOrNull(const QString& text) {
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

} // namespace

// Qt::Window makes this its own top-level window even when it has a parent.
EpassForm::EpassForm(Db& db, QWidget* parent) : QWidget(parent, Qt::Window), m_db(db) {
    setObjectName(QStringLiteral("epassForm"));
    setWindowTitle(QStringLiteral("增加用户、设置权限、密码"));

    m_add = button("BitBtn1", "&A增加");
    QPushButton* edit = button("BitBtn2", "&E修改");
    QPushButton* save = button("BitBtn3", "&S保存");
    m_delete = button("BitBtn4", "&D删除");
    QPushButton* close = button("BitBtn5", "&X关闭");
    connect(m_add, &QPushButton::clicked, this, &EpassForm::addUser);
    connect(edit, &QPushButton::clicked, this, &EpassForm::editCurrent);
    connect(save, &QPushButton::clicked, this, [this] { this->save(); });
    connect(m_delete, &QPushButton::clicked, this, &EpassForm::deleteCurrent);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    m_uedit = FormWidgets::lineEdit(QStringLiteral("uedit"), this);
    m_uedit->setMaxLength(50);
    m_passedit = FormWidgets::lineEdit(QStringLiteral("passedit"), this);
    m_passedit->setEchoMode(QLineEdit::Password);
    m_passedit->setMaxLength(50);
    m_zwedit = FormWidgets::lineEdit(QStringLiteral("zwedit"), this);
    m_zwedit->setMaxLength(50);
    m_qxedit = new QComboBox(this);
    m_qxedit->setObjectName(QStringLiteral("qxedit"));
    m_qxedit->addItems(users::rightChoices());
    m_qxedit->setMinimumWidth(90);

    auto* boxes = new QGridLayout;
    boxes->setHorizontalSpacing(6);
    boxes->addWidget(FormWidgets::labelFor(QStringLiteral("用户"), m_uedit, this), 0, 0);
    boxes->addWidget(m_uedit, 0, 1);
    boxes->addWidget(FormWidgets::labelFor(QStringLiteral("密码"), m_passedit, this), 0, 2);
    boxes->addWidget(m_passedit, 0, 3);
    m_zwlabel = FormWidgets::labelFor(QStringLiteral("职务"), m_zwedit, this);
    boxes->addWidget(m_zwlabel, 1, 0);
    boxes->addWidget(m_zwedit, 1, 1);
    m_qxlabel = FormWidgets::labelFor(QStringLiteral("权限"), m_qxedit, this);
    boxes->addWidget(m_qxlabel, 1, 2);
    boxes->addWidget(m_qxedit, 1, 3);
    m_note = new QLabel(QStringLiteral("(管理权限可以操作所有功能)"), this);
    m_note->setObjectName(QStringLiteral("Label5"));
    m_note->setStyleSheet(QStringLiteral("color:#b00000;"));
    boxes->addWidget(m_note, 2, 1, 1, 3);
    boxes->setColumnStretch(1, 1);
    boxes->setColumnStretch(3, 1);

    m_model = new PendingRowsModel(db, this);
    m_grid = new DataGrid(QStringLiteral("usergrid"), this);
    m_grid->setColumns({centred("用户", 150), centred("职务", 150), centred("权限", 100)});
    m_grid->setReadOnly(true);
    m_grid->setRowSelect(true);
    m_grid->setSortingEnabled(false);
    m_grid->setAccessibleText(QStringLiteral("用户列表"));
    m_grid->setSourceModel(m_model);
    // Reselecting the shown row does nothing; otherwise a typed password is committed while m_row
    // still names the old row, and only then are the new row's values loaded.
    connect(m_grid, &DataGrid::currentRowChanged, this, [this](int row) {
        if (row == m_row)
            return;
        commitBoxes();
        showRow(row);
    });

    // The name is stored as typed even when empty, unlike the position, which becomes null.
    connect(m_uedit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_row >= 0)
            m_model->setValue(m_row, kName, text);
    });
    connect(m_zwedit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_row >= 0)
            m_model->setValue(m_row, kPosition, textOrNull(text));
    });
    // activated fires only on a choice by the user, not on setCurrentIndex in showRow, so loading
    // a row never writes into the model.
    connect(m_qxedit, &QComboBox::activated, this, [this](int) {
        if (m_row < 0)
            return;
        // The last administrator keeps the right: said at once rather than at the save.
        if (m_qxedit->currentText() != users::administratorRight() &&
            users::IsLastAdministrator(*m_model, m_row)) {
            Dialogs::warn(kCaption, users::lastAdministratorText(), this);
            // Only the box is reset to the administrator right; the model keeps its value.
            m_qxedit->setCurrentIndex(m_qxedit->findText(users::administratorRight()));
            return;
        }
        m_model->setValue(m_row, kRight, textOrNull(m_qxedit->currentText()));
    });
    connect(m_passedit, &QLineEdit::textEdited, this, [this] { m_passwordTyped = true; });
    // The password is hashed once it is typed, not at every key.
    connect(m_passedit, &QLineEdit::editingFinished, this, [this] { commitBoxes(); });

    auto* bar = new QHBoxLayout;
    for (QPushButton* b : {m_add, edit, save, m_delete, close})
        bar->addWidget(b);
    bar->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->addLayout(bar);
    outer->addLayout(boxes);
    outer->addWidget(m_grid, 1);
    resize(520, 420);
}

QPushButton* EpassForm::button(const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::fromUtf8(name));
    b->setAutoDefault(false);
    return b;
}

// Only the administrator right shows the position and right boxes, their labels and the add and
// delete buttons.
void EpassForm::applyRight(const QString& right) {
    const bool admin = right == users::administratorRight();
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_zwedit, m_qxedit, m_zwlabel, m_qxlabel, m_add, m_delete})
        w->setVisible(admin);
}

// Does nothing unless a password was typed since the row was shown, so the mask text in the box is
// never passed on as a password. Afterwards the box shows the mask, or stays empty when the
// model's password is null.
void EpassForm::commitBoxes() {
    if (m_row < 0 || m_row >= m_model->rowCount() || !m_passwordTyped)
        return;
    m_passwordTyped = false;
    users::SetPassword(*m_model, m_row, m_passedit->text());
    m_passedit->setText(m_model->value(m_row, kPassword).isNull() ? QString() : users::passwordMask());
}

void EpassForm::showRow(int row) {
    // An index outside the model gives -1, which clears and disables every box.
    m_row = row >= 0 && row < m_model->rowCount() ? row : -1;
    m_passwordTyped = false;
    const bool has = m_row >= 0;
    m_uedit->setText(has ? m_model->value(m_row, kName).toString() : QString());
    m_passedit->setText(has && !m_model->value(m_row, kPassword).isNull() ? users::passwordMask()
                                                                          : QString());
    m_zwedit->setText(has ? m_model->value(m_row, kPosition).toString() : QString());
    const int right = has ? m_qxedit->findText(m_model->value(m_row, kRight).toString()) : -1;
    // A right that the box does not list falls back to its last choice.
    m_qxedit->setCurrentIndex(right >= 0 ? right : m_qxedit->count() - 1);
    for (QWidget* w : std::initializer_list<QWidget*>{m_uedit, m_passedit, m_zwedit, m_qxedit})
        w->setEnabled(has);
}

void EpassForm::reload() {
    try {
        users::OpenUserList(*m_model);
    } catch (const DbError& e) {
        // The row is still selected afterwards, so the boxes match whatever the model now holds.
        Dialogs::error(kCaption, e.message(), this);
    }
    selectRow(0);
}

void EpassForm::selectRow(int row) {
    // m_row is cleared first, so the currentRowChanged that setCurrentSourceRow triggers commits
    // nothing to an index that may hold another row after a reload.
    m_row = -1;
    if (row < 0 || row >= m_model->rowCount())
        row = m_model->rowCount() > 0 ? 0 : -1;
    if (row >= 0)
        m_grid->setCurrentSourceRow(row);
    showRow(row);
}

void EpassForm::addUser() {
    commitBoxes();
    const int row = m_model->appendRow();
    // A negative row means nothing was appended, and the selection stays as it was.
    if (row < 0)
        return;
    m_grid->setCurrentSourceRow(row);
    showRow(row);
    m_uedit->setFocus();
}

void EpassForm::editCurrent() {
    commitBoxes();
    showRow(m_grid->currentSourceRow());
    m_uedit->setFocus();
    m_uedit->selectAll();
}

bool EpassForm::hasUnsavedChanges() {
    commitBoxes();
    return m_model->isDirty();
}

bool EpassForm::save() {
    commitBoxes();
    int follow = m_grid->currentSourceRow();
    // follow goes in as the current row and comes back as the index selectRow uses below.
    const users::SaveOutcome outcome = users::SaveUsers(m_db, *m_model, &follow);
    // A refusal is shown as a warning and a failure as an error; either way the selection stays
    // and false tells closeEvent to keep the window open.
    if (!outcome.refusal.isEmpty()) {
        Dialogs::warn(kCaption, outcome.refusal, this);
        return false;
    }
    if (!outcome.error.isEmpty()) {
        Dialogs::error(kCaption, QStringLiteral("数据保存不成功！\n") + outcome.error, this);
        return false;
    }
    // The row that was current stays current where the list, read again, now has it.
    selectRow(follow >= 0 ? follow : 0);
    Dialogs::info(kCaption, QStringLiteral("资料已保存!"), this);
    return true;
}

void EpassForm::deleteCurrent() {
    commitBoxes();
    const int row = m_grid->currentSourceRow();
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (users::IsLastAdministrator(*m_model, row)) {
        Dialogs::warn(kCaption, users::lastAdministratorText(), this);
        return;
    }
    if (!Dialogs::ask(kCaption, QStringLiteral("您是否真的要删除这笔用户记录吗?"), this))
        return;
    m_model->deleteRow(row);
    // If the list has shrunk, the same index now holds the next row, and after deleting the last
    // row the previous one becomes current, e.g. deleting row 2 of three selects row 1.
    selectRow(row < m_model->rowCount() ? row : row - 1);
}

void EpassForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shows by the window system, such as restoring from minimised, do not reload, and a reload
    // never runs while edits are pending, so those edits survive hiding and showing.
    if (!event->spontaneous() && !m_model->isDirty())
        reload();
}

void EpassForm::closeEvent(QCloseEvent* event) {
    // Unsaved changes are not dropped silently: saved, or discarded when the user says so.
    if (hasUnsavedChanges()) {
        // Answering no reverts every pending change and the window closes; a failed save ignores
        // the event so the window stays open.
        if (!Dialogs::ask(kCaption, QStringLiteral("您修改了这笔记录,要保存吗?"), this)) {
            m_model->revertAll();
            selectRow(0);
        } else if (!save()) {
            event->ignore();
            return;
        }
    }
    QWidget::closeEvent(event);
}
