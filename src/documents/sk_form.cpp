/*
 * Implements the receipt window (收款管理): a read-only grid over a ReceiptList, filtered by the
 * customer typed in m_skh, with an edit panel beside it. beginEdit opens the panel on one row.
 * commitBoxes checks the panel through CheckEntry and writes it into the list as a pending change.
 * save then stores every pending change with SaveReceipts. settlePending asks the user about
 * unsaved changes before the filter changes or the window closes. m_editRow holds the row being
 * edited and is -1 otherwise. m_showingRow tells the grid's row-change handler that the code
 * itself is moving the current row. Every database call goes through db(), which first makes the
 * list let go of its query.
 */
#include "documents/sk_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "data/app_context.h"
#include "data/db.h"
#include "documents/receipts.h"
#include "platform/clock.h"
#include "platform/data_files.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/form_widgets.h"
#include "platform/grid_export.h"
#include "platform/short_date.h"

using namespace receipts;

namespace {

const QString kInfo = QStringLiteral("信息");
const QString kExportName = QStringLiteral("收款记录");

// Every grid column is read-only: receipts change only through the panel.
DataGridColumn column(const char* field, int width) {
    DataGridColumn c;
    c.field = QString::fromUtf8(field);
    c.width = width;
    c.readOnly = true;
    return c;
}

} // namespace

SkForm::SkForm(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("SkForm"));
    setWindowTitle(QStringLiteral("收款管理"));

    QPushButton* add = button("zjbtn", "增加&A");
    QPushButton* edit = button("xgbtn", "修改&E");
    QPushButton* remove = button("scbtn", "删除&D");
    QPushButton* excel = button("dcbtn", "导出&Excel");
    QPushButton* close = button("gbbtn", "关闭&X");
    QPushButton* saveButton = button("bcbtn", "保存&S");
    QPushButton* wps = button("wpsbtn", "导出&WPS");
    wps->setToolTip(QStringLiteral("将WPS最小化到任务栏，可以加快导出速度！"));
    connect(add, &QPushButton::clicked, this, &SkForm::addReceipt);
    connect(edit, &QPushButton::clicked, this, &SkForm::editCurrent);
    connect(remove, &QPushButton::clicked, this, &SkForm::deleteCurrent);
    connect(excel, &QPushButton::clicked, this, &SkForm::exportSpreadsheet);
    connect(close, &QPushButton::clicked, this, &SkForm::reject);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(wps, &QPushButton::clicked, this, &SkForm::exportWps);
    auto* bar = new QHBoxLayout;
    for (QPushButton* b : {add, edit, remove, excel, close, saveButton, wps})
        bar->addWidget(b);
    bar->addStretch(1);

    m_skh = FormWidgets::pickList(QStringLiteral("skh"), this);
    m_skh->setMinimumWidth(200);
    m_wsk = new QLabel(QStringLiteral("0"), this);
    m_wsk->setObjectName(QStringLiteral("wsk"));
    m_wsk->setMinimumWidth(120);
    m_wsk->setStyleSheet(QStringLiteral("color:#b00000; font-weight:bold;"));
    m_wsk->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("查询："), this));
    filters->addWidget(FormWidgets::labelFor(QStringLiteral("客户名称"), m_skh, this));
    filters->addWidget(m_skh);
    filters->addSpacing(16);
    filters->addWidget(new QLabel(QStringLiteral("未收款："), this));
    filters->addWidget(m_wsk);
    filters->addStretch(1);
    // Each edit of the filter text re-reads the list, but only after pending changes are settled.
    connect(m_skh, &QComboBox::editTextChanged, this, [this] { applyFilter(); });

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("skpanel"));
    buildPanel(m_panel);

    m_list = new ReceiptList(ctx.db, this);
    m_grid = new DataGrid(QStringLiteral("skgrid"), this);
    DataGridColumn name = column("客户名称", 150);
    name.footerLabel = QStringLiteral("合计");
    DataGridColumn amount = column("收款金额", 100);
    amount.decimals = 2;
    // The 收款金额 footer is a sum shown with 2 decimals; where it comes from is decided by the footer
    // function below.
    amount.footer = FooterKind::Sum;
    m_grid->setColumns({column("日期", 90), name, amount, column("备注", 150)});
    m_grid->setReadOnly(true);
    m_grid->setRowSelect(true);
    m_grid->setSortingEnabled(false);
    m_grid->setAccessibleText(QStringLiteral("收款记录"));
    m_grid->setSourceModel(m_list);
    // Years of receipts are read as the grid scrolls: the footer of a list read in part is the
    // stored total; once a change is pending every row is read and the grid adds them up.
    // The total is read once for each reading of the list.
    connect(m_list, &QAbstractItemModel::modelReset, this, [this] { m_storedSum.reset(); });
    // When reading the stored total fails, the footer also falls back to the grid's own sum of the
    // rows it has read. The total is read for the filter text as it stands and then kept until the
    // next model reset.
    m_grid->setFooterSums([this]() -> std::optional<QHash<QString, qint64>> {
        if (m_list->isDirty() || !m_list->canFetchMore({}))
            return std::nullopt;
        if (!m_storedSum) {
            try {
                m_storedSum = StoredSum(db(), m_skh->currentText());
            } catch (const DbError&) {
                return std::nullopt;
            }
        }
        return QHash<QString, qint64>{{QStringLiteral("收款金额"), *m_storedSum}};
    });
    connect(m_grid, &DataGrid::currentRowChanged, this, [this](int row) {
        // Row moves made by the code itself (beginEdit, save, deleteCurrent, refusal here) must
        // not commit or repaint the boxes.
        if (m_showingRow)
            return;
        if (isEditing() && row != m_editRow) {
            // The receipt being edited is written into the list before another is shown.
            if (!commitBoxes()) {
                m_showingRow = true;
                // When the panel holds an invalid entry, the grid is put back on the row being
                // edited so the boxes and the current row still match.
                m_grid->setCurrentSourceRow(m_editRow);
                m_showingRow = false;
                return;
            }
            endEdit();
        }
        // Moving back onto the row being edited keeps the boxes as typed instead of showing the
        // stored values.
        if (!isEditing())
            showRow(row);
    });

    auto* body = new QHBoxLayout;
    body->addWidget(m_panel);
    body->addWidget(m_grid, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->addLayout(bar);
    outer->addLayout(filters);
    outer->addLayout(body, 1);
    // The panel starts locked; only 增加 and 修改 open it.
    endEdit();
    FormWidgets::resizeWithinScreen(this, QSize(920, 520));
}

QPushButton* SkForm::button(const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::fromUtf8(name));
    // Buttons are not auto-default, so Enter in a box is not taken as a click; eventFilter gives
    // Enter its own meaning.
    b->setAutoDefault(false);
    return b;
}

void SkForm::buildPanel(QWidget* panel) {
    m_rq = FormWidgets::lineEdit(QStringLiteral("rq"), panel);
    m_srq = new QDateEdit(panel);
    m_srq->setObjectName(QStringLiteral("srq"));
    m_srq->setCalendarPopup(true);
    m_srq->setDisplayFormat(QStringLiteral("yyyy/M/d"));
    m_srq->setAccessibleName(QStringLiteral("选择日期"));
    // The calendar writes into 日期 only while editing. reload sets it with signals blocked, so
    // opening the window leaves the box alone.
    connect(m_srq, &QDateEdit::dateChanged, this, [this](QDate d) {
        if (isEditing())
            m_rq->setText(ShortDate::text(d));
    });
    m_khmc = FormWidgets::pickList(QStringLiteral("khmc"), panel);
    m_khmc->setMinimumWidth(160);
    m_skje = FormWidgets::lineEdit(QStringLiteral("skje"), panel);
    m_bz = new QPlainTextEdit(panel);
    m_bz->setObjectName(QStringLiteral("bz"));
    // Tab leaves the remark box instead of typing a tab character; Enter is not filtered there, so
    // it still makes a new line.
    m_bz->setTabChangesFocus(true);
    m_bz->setMaximumHeight(110);

    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(4, 4, 4, 4);
    auto* form = new QFormLayout;
    column->addLayout(form);
    column->addStretch(1);
    form->addRow(FormWidgets::labelFor(QStringLiteral("日期"), m_rq, panel), m_rq);
    form->addRow(QString(), m_srq);
    form->addRow(FormWidgets::labelFor(QStringLiteral("客户"), m_khmc, panel), m_khmc);
    form->addRow(FormWidgets::labelFor(QStringLiteral("金额"), m_skje, panel), m_skje);
    form->addRow(FormWidgets::labelFor(QStringLiteral("备注"), m_bz, panel), m_bz);
    panel->setFixedWidth(250);

    // The editable combo's key and focus events arrive at its line edit, so the filter is
    // installed on both.
    for (QObject* o : std::initializer_list<QObject*>{m_rq, m_khmc, m_skje})
        o->installEventFilter(this);
    if (m_khmc->lineEdit())
        m_khmc->lineEdit()->installEventFilter(this);
}

bool SkForm::eventFilter(QObject* watched, QEvent* event) {
    // customerBox is true for the combo and for its inner line edit alike.
    const bool customerBox = watched == m_khmc || (m_khmc && watched == m_khmc->lineEdit());
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves on: 日期 → 客户 → 金额 → 备注.
            if (watched == m_rq) {
                m_khmc->setFocus();
                return true;
            }
            // Enter is swallowed even when the name is refused, so focus stays in the customer
            // box.
            if (customerBox) {
                if (checkCustomer())
                    m_skje->setFocus();
                return true;
            }
            if (watched == m_skje) {
                m_bz->setFocus();
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusOut && customerBox) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving the customer box for another box refuses an unknown name; a button, the
        // box's own list or another window checks nothing here (the button checks it all).
        const bool toBox = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                           reason == Qt::MouseFocusReason || reason == Qt::OtherFocusReason;
        QWidget* next = QApplication::focusWidget();
        const bool insideBox = next == m_khmc || (m_khmc && next == m_khmc->lineEdit());
        if (toBox && !insideBox && !qobject_cast<QPushButton*>(next))
            checkCustomer();
    }
    return QDialog::eventFilter(watched, event);
}

// Every call releases the list's query, so db() must be called again for each statement rather
// than kept in a variable across list reads.
Db& SkForm::db() {
    // The server hands a statement read in part no more rows once another statement runs on the
    // connection: the list lets go of its own and reads on by running it again.
    m_list->releaseQuery();
    return m_ctx.db;
}

bool SkForm::checkCustomer() {
    // The check passes outside editing, and also while a check is already running. The warning
    // dialog takes the focus and sends another FocusOut; without m_checking that would show a
    // second warning. Leading and trailing spaces are ignored.
    if (!isEditing() || m_checking || CustomerExists(db(), m_khmc->currentText().trimmed()))
        return true;
    m_checking = true;
    Dialogs::warn(kInfo, QStringLiteral("客户名称不存在,请重新输入！"), this);
    m_khmc->setFocus();
    m_checking = false;
    return false;
}

void SkForm::fillCustomerLists() {
    QStringList names;
    try {
        // On failure names stays empty, so both lists are cleared but the typed texts survive.
        names = CustomerNames(db());
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
    for (QComboBox* combo : {m_skh, m_khmc}) {
        // Signals are blocked, so clearing and refilling m_skh does not fire editTextChanged and
        // re-read the list mid-refill.
        const QSignalBlocker quiet(combo);
        const QString text = combo->currentText();
        combo->clear();
        combo->addItems(names);
        combo->setEditText(text);
    }
}

void SkForm::showOutstanding() {
    try {
        // 未收款 is read for the same filter text as the list.
        m_wsk->setText(GeneralNumber(OutstandingOf(db(), m_skh->currentText()).wsk));
    } catch (const DbError& e) {
        // A failed read clears the label rather than leaving the previous customer's figure.
        m_wsk->clear();
        Dialogs::error(kInfo, e.message(), this);
    }
}

// Reads everything afresh. Any edit is dropped without being committed, and the first row is then
// shown.
void SkForm::reload() {
    {
        const QSignalBlocker quiet(m_srq);
        m_srq->setDate(Clock::now().date());
    }
    fillCustomerLists();
    endEdit();
    try {
        OpenReceipts(*m_list, m_skh->currentText());
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
    showOutstanding();
    m_grid->setCurrentSourceRow(0);
    showRow(m_grid->currentSourceRow());
}

void SkForm::applyFilter() {
    // When pending changes cannot be settled, the list is not re-read and stays as read before.
    if (!settlePending())
        return;
    endEdit();
    try {
        OpenReceipts(*m_list, m_skh->currentText());
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
    showOutstanding();
    // An empty list shows row -1 in the boxes.
    showRow(m_list->rowCount() > 0 ? 0 : -1);
}

void SkForm::showRow(int row) {
    const ReceiptEntry e = EntryOf(*m_list, row);
    m_rq->setText(e.date);
    m_khmc->setEditText(e.customer);
    m_skje->setText(e.amount);
    m_bz->setPlainText(e.remark);
}

void SkForm::beginEdit(int row) {
    // m_editRow is set before the row moves, so the grid's handler sees the target as the row
    // being edited.
    m_editRow = row;
    m_showingRow = true;
    m_grid->setCurrentSourceRow(row);
    m_showingRow = false;
    showRow(row);
    m_panel->setEnabled(true);
    m_rq->setFocus();
    m_rq->selectAll();
}

// Locks the panel and marks that no row is being edited; pending changes already in the list stay.
void SkForm::endEdit() {
    m_editRow = -1;
    m_panel->setEnabled(false);
}

bool SkForm::commitBoxes() {
    if (!isEditing())
        return true;
    // A row index past the list's end has nothing to write into, so editing just ends.
    if (m_editRow >= m_list->rowCount()) {
        endEdit();
        return true;
    }
    const ReceiptEntry entry{m_rq->text(), m_khmc->currentText(), m_skje->text(), m_bz->toPlainText()};
    EntryProblem problem;
    try {
        problem = CheckEntry(db(), entry);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return false;
    }
    if (!problem.ok()) {
        m_checking = true;
        Dialogs::warn(kInfo, problem.text, this);
        // A problem box other than "rq" or "khmc" puts the focus on 金额.
        QWidget* box = problem.box == QStringLiteral("rq")     ? static_cast<QWidget*>(m_rq)
                       : problem.box == QStringLiteral("khmc") ? static_cast<QWidget*>(m_khmc)
                                                               : static_cast<QWidget*>(m_skje);
        box->setFocus();
        // Only the line edits get their text selected; the customer combo just takes the focus.
        if (auto* line = qobject_cast<QLineEdit*>(box))
            line->selectAll();
        m_checking = false;
        return false;
    }
    // The entry goes into the list as a pending change. The panel stays open, so editing goes on.
    PutEntry(*m_list, m_editRow, entry);
    return true;
}

void SkForm::addReceipt() {
    if (!commitBoxes())
        return;
    // A negative row means nothing was appended, and the panel stays locked.
    const int row = m_list->appendRow();
    if (row >= 0)
        beginEdit(row);
}

void SkForm::editCurrent() {
    const int row = m_grid->currentSourceRow();
    // Nothing happens without a valid current row, or when that row is already being edited.
    if (row < 0 || row >= m_list->rowCount() || row == m_editRow)
        return;
    if (!commitBoxes())
        return;
    // The edit in progress is committed before this check, so a refusal still keeps what was
    // typed.
    if (BookedFromNote(db(), m_list->key(row))) {
        Dialogs::warn(kInfo, bookedFromNoteText(), this);
        return;
    }
    beginEdit(row);
}

void SkForm::deleteCurrent() {
    const int row = m_grid->currentSourceRow();
    if (row < 0 || row >= m_list->rowCount())
        return;
    // A receipt booked from a note is refused before the user is asked anything.
    if (BookedFromNote(db(), m_list->key(row))) {
        Dialogs::warn(kInfo, bookedFromNoteText(), this);
        return;
    }
    if (!Dialogs::ask(QStringLiteral("提示信息"), QStringLiteral("您是否确定要删除这笔收款记录吗?"), this))
        return;
    // Another receipt being edited keeps what its boxes hold; the deleted one's boxes go.
    if (row != m_editRow && !commitBoxes())
        return;
    endEdit();
    m_list->deleteRow(row);
    // The grid then sits on the same index if a row is still there, otherwise on the last row, and
    // on -1 when the list is empty.
    const int next = row < m_list->rowCount() ? row : m_list->rowCount() - 1;
    m_showingRow = true;
    if (next >= 0)
        m_grid->setCurrentSourceRow(next);
    m_showingRow = false;
    showRow(next);
}

bool SkForm::hasUnsavedChanges() {
    return m_list->isDirty();
}

bool SkForm::save() {
    if (!commitBoxes())
        return false;
    // follow goes in as the current row; SaveReceipts may change it to the row to show once the
    // list is re-read.
    int follow = m_grid->currentSourceRow();
    const SaveOutcome outcome = SaveReceipts(m_ctx.db, *m_list, &follow);
    // A refusal is a warning and an error is a failure notice; either way the changes stay pending
    // and editing goes on.
    if (!outcome.refusal.isEmpty()) {
        Dialogs::warn(kInfo, outcome.refusal, this);
        return false;
    }
    if (!outcome.error.isEmpty()) {
        Dialogs::error(kInfo, QStringLiteral("数据保存不成功！\n") + outcome.error, this);
        return false;
    }
    endEdit();
    // The list was read again with the filter as it stands; 未收款 follows it.
    showOutstanding();
    // A negative follow falls back to the first row, or to -1 on an empty list.
    const int row = follow >= 0 ? follow : (m_list->rowCount() > 0 ? 0 : -1);
    m_showingRow = true;
    if (row >= 0)
        m_grid->setCurrentSourceRow(row);
    m_showingRow = false;
    showRow(row);
    Dialogs::info(kInfo, QStringLiteral("收款已保存!"), this);
    return true;
}

// Returns false when the panel's entry is invalid, or when the user chose to save and saving
// failed. Answering no drops every pending change.
bool SkForm::settlePending() {
    if (isEditing() && !commitBoxes())
        return false;
    if (!hasUnsavedChanges())
        return true;
    if (Dialogs::ask(kInfo, QStringLiteral("您修改了这笔记录,要保存吗?"), this))
        return save();
    endEdit();
    m_list->revertAll();
    return true;
}

// QDialog routes Escape and the window's close button here as well, so they too settle pending
// changes first.
void SkForm::reject() {
    // Unsaved receipts are not dropped silently: saved, or discarded when the user says so.
    if (!settlePending())
        return;
    endEdit();
    QDialog::reject();
}

QString SkForm::exportFolder() const {
    return DataFiles::exportFolder(m_ctx.dataFolder);
}

void SkForm::exportSpreadsheet() {
    GridExport::Options options;
    options.title = QStringLiteral("收款记录");
    options.titleColumn = 1;
    GridExport::toSpreadsheet(m_grid, exportFolder(), kExportName, options, this);
}

void SkForm::exportWps() {
    // The WPS export is skipped on an empty grid; the spreadsheet export runs regardless.
    if (m_grid->rowCount() == 0)
        return;
    GridExport::toWps(m_grid, exportFolder(), kExportName, this);
}

void SkForm::showEvent(QShowEvent* event) {
    // The base class handles the event first; the lists are then re-read.
    QDialog::showEvent(event);
    // Every opening reads the lists again; a window coming back from the task bar keeps them.
    if (!event->spontaneous())
        reload();
}
