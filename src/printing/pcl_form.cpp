/*
 * Builds and drives the batch window: a search box, a grid of notes with a tick column, a group of
 * action radio buttons, and the 确定 and 关闭 buttons. Typing reloads the grid through
 * batch::ListNotes. The 全选/反选 button either ticks the notes that batch::NotesMatchingAll returns
 * or clears every tick. 确定 passes the ticked numbers, the chosen action, and the session's right
 * and user name to batch::Run, then prints any jobs it returns. Afterwards it clears the ticks,
 * reloads, and emits notesChanged when something ran. Row colours come from notes::StateColor
 * applied to each row's state.
 */
#include "printing/pcl_form.h"

#include "printing/note_states.h"

#include <algorithm>

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "data/app_context.h"
#include "data/db.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/printing.h"

namespace {

// Title of every message box this window shows.
const QString kInfo = QStringLiteral("信息");
// The two captions of m_pbtn. pbtnClicked reads the current text to decide whether to tick or to
// clear.
const QString kTickAll = QStringLiteral("全选");
const QString kClearAll = QStringLiteral("反选");

// The tick column: the box in the middle of the cell, toggled by a click anywhere in the cell or
// by the space bar.
class CenteredCheckDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The style draws the cell's background, selection and focus as usual, with the check
        // indicator and the text removed. The box is then drawn on its own in a rectangle centred
        // in the cell.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const Qt::CheckState state = opt.checkState;
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        // Starts from the untouched option and takes the cell's state, with its on/off bits
        // replaced from the check state read above.
        QStyleOptionViewItem box = option;
        box.rect = checkRect(option, style, widget);
        box.state = (option.state & ~(QStyle::State_On | QStyle::State_Off)) |
                    (state == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // Returning false leaves the event to the view, so a cell that is not checkable or not
        // enabled never toggles.
        if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled))
            return false;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(event);
            // A release with another button, or outside the cell, is left alone. Presses are not
            // handled, so a click toggles once, on release.
            if (e->button() != Qt::LeftButton || !option.rect.contains(e->position().toPoint()))
                return false;
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            return true; // a double click is two clicks, not a third toggle
        } else if (event->type() == QEvent::KeyPress) {
            if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space)
                return false;
        } else {
            return false;
        }
        // A partially checked cell counts as not ticked and becomes Checked.
        const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

private:
    // The indicator's size comes from the style and is centred in the cell rectangle, for drawing
    // the box.
    static QRect checkRect(const QStyleOptionViewItem& option, QStyle* style, const QWidget* widget) {
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget);
        return QStyle::alignedRect(option.direction, Qt::AlignCenter, QSize(w, h), option.rect);
    }
};

// Titles and field names are UTF-8 literals, and each column starts read-only.
DataGridColumn column(const char* field, const char* title, int width) {
    DataGridColumn c;
    c.field = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.readOnly = true;
    return c;
}

} // namespace

PclForm::PclForm(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("pclForm"));
    setWindowTitle(QStringLiteral("批量处理"));
    // Adds a maximise button to the dialog's frame.
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    build();
}

PclForm::~PclForm() = default;

void PclForm::build() {
    m_pbtn = new QPushButton(kTickAll, this);
    m_pbtn->setObjectName(QStringLiteral("pbtn"));
    // autoDefault is off on each push button here, so Enter in the search box or the grid does not
    // press one of them.
    m_pbtn->setAutoDefault(false);
    m_pbtn->setToolTip(QStringLiteral("全选：勾选含有查询内容的送货单；反选：清除全部勾选"));
    auto* label = new QLabel(QStringLiteral("智能查询："), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_ledit = new QLineEdit(this);
    m_ledit->setObjectName(QStringLiteral("LEDIT"));
    m_ledit->setToolTip(QStringLiteral("状态、送货日期、客户名称、送货单号、收款方式、发货方式"));
    label->setBuddy(m_ledit);

    m_model = new batch::NoteListModel(this);
    m_grid = new DataGrid(QStringLiteral("pclgrid"), this);
    DataGridColumn tick = column("选择", "选择", 44);
    tick.readOnly = false; // the tick is the one thing the operator changes here
    tick.alignment = Qt::AlignCenter;
    m_grid->setColumns({tick, column("状态", "状态", 70), column("日期", "送货日期", 120),
                        column("送货单号", "送货单号", 120), column("客户名称", "客户名称", 200),
                        column("总金额", "本次发货", 95), column("累计欠款", "累计欠款", 95),
                        column("备注", "备注", 170)});
    m_grid->setColumnDecimals(QStringLiteral("总金额"), 2);
    m_grid->setColumnDecimals(QStringLiteral("累计欠款"), 2);
    m_grid->setAccessibleText(QStringLiteral("送货单列表，勾选要处理的送货单"));
    m_grid->setRowSelect(false);
    m_grid->setEnterMovesNext(false);
    // Called for each row, so the colour follows the state the model holds for that row after each
    // reload.
    m_grid->setRowColorFunction([this](int row) { return notes::StateColor(m_model->stateAt(row)); });
    m_grid->setSourceModel(m_model);
    // The delegate is parented to the view, which owns and deletes it.
    m_grid->view()->setItemDelegateForColumn(0, new CenteredCheckDelegate(m_grid->view()));
    connect(m_grid, &DataGrid::sortRequested, this, &PclForm::onSortRequested);

    auto* ztBox = new QGroupBox(QStringLiteral("选择"), this);
    ztBox->setObjectName(QStringLiteral("zt"));
    auto* ztLayout = new QGridLayout(ztBox);
    m_zt = new QButtonGroup(this);
    m_zt->setExclusive(true);
    // Each button's id is its caption index, four buttons to a row, so e.g. index 5 goes to row 1,
    // column 1. carryOut casts the checked id straight to batch::Action, so caption i stands for
    // the action of value i.
    const QStringList captions = batch::ActionCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions.at(i), ztBox);
        b->setObjectName(QStringLiteral("zt_%1").arg(i));
        m_zt->addButton(b, i);
        ztLayout->addWidget(b, i / 4, i % 4);
    }

    m_ok = new QPushButton(QStringLiteral("确定&P"), this);
    m_ok->setObjectName(QStringLiteral("BitBtn1"));
    m_ok->setAutoDefault(false);
    m_ok->setMinimumSize(96, 32);
    m_close = new QPushButton(QStringLiteral("关闭&X"), this);
    m_close->setObjectName(QStringLiteral("BitBtn2"));
    m_close->setAutoDefault(false);
    m_close->setMinimumSize(96, 32);

    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setSizeGripEnabled(false);
    // Three panes: a sort hint, an empty pane kept at least 120 pixels wide, and the deletion
    // rule, which takes the stretch.
    const QStringList panes = {
        QStringLiteral("  点击栏目标题可以排序"), QString(),
        QStringLiteral("删除说明：未打印状态送货单才能删除，其它状态送货单需先修改为未打印再删除！")};
    for (int i = 0; i < panes.size(); ++i) {
        auto* pane = new QLabel(panes.at(i), m_status);
        pane->setObjectName(QStringLiteral("StatusBar1_%1").arg(i));
        m_status->addWidget(pane, i == 2 ? 1 : 0);
        if (i == 1)
            pane->setMinimumWidth(120);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(m_pbtn);
    top->addSpacing(12);
    top->addWidget(label);
    top->addWidget(m_ledit, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ztBox, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);
    buttons->addStretch(1);
    bottom->addLayout(buttons);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 0);
    outer->addLayout(top);
    outer->addWidget(m_grid, 1);
    outer->addLayout(bottom);
    outer->addWidget(m_status);

    // Every keystroke reloads the list from the database with the new search text.
    connect(m_ledit, &QLineEdit::textChanged, this, [this] { reload(); });
    connect(m_pbtn, &QPushButton::clicked, this, &PclForm::pbtnClicked);
    connect(m_ok, &QPushButton::clicked, this, &PclForm::carryOut);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    resize(980, 620);
}

void PclForm::showEvent(QShowEvent* event) {
    // Every opening starts without ticks and without an action: what was chosen last time
    // (a deletion, say) must not wait for the next "确定&P".
    m_model->clearTicks();
    clearAction();
    reload();
    QDialog::showEvent(event);
}

void PclForm::reload() {
    try {
        // When there are rows, the column names come from the first row's record, so the model
        // sees exactly the fields ListNotes returned. With no rows, the shd table's columns are
        // used so the grid still has its fields. On DbError the message is shown and the model
        // keeps its old rows.
        const QList<Row> rows = batch::ListNotes(m_ctx.db, m_ledit->text());
        QStringList fields = m_ctx.db.columns(QStringLiteral("shd"));
        if (!rows.isEmpty()) {
            fields.clear();
            const QSqlRecord& r = rows.first().record();
            for (int i = 0; i < r.count(); ++i)
                fields << r.fieldName(i);
        }
        m_model->setRows(rows, fields);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
}

void PclForm::onSortRequested(const QString& field, Qt::SortOrder) {
    // The tick does not sort: the mark goes back where it was.
    if (field == batch::kTickField) {
        if (m_sortField.isEmpty())
            m_grid->clearSort();
        else
            m_grid->setSort(m_sortField, m_sortOrder);
        return;
    }
    // Ascending when the column is sorted descending now, otherwise descending.
    const Qt::SortOrder order =
        field == m_sortField && m_sortOrder == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    m_sortField = field;
    m_sortOrder = order;
    m_grid->setSort(field, order);
}

void PclForm::pbtnClicked() {
    // The button's text is its state. 全选 ticks every note matching the search text and flips to
    // 反选. 反选 clears all ticks and flips back.
    if (m_pbtn->text() == kTickAll) {
        m_pbtn->setText(kClearAll);
        try {
            m_model->tickListed(batch::NotesMatchingAll(m_ctx.db, m_ledit->text()));
        } catch (const DbError& e) {
            Dialogs::error(kInfo, e.message(), this);
        }
    } else {
        m_pbtn->setText(kTickAll);
        m_model->clearTicks();
    }
}

// -1 while no action is checked, as after clearAction.
int PclForm::chosenAction() const {
    return m_zt->checkedId();
}

void PclForm::clearAction() {
    // An exclusive group keeps one button checked; it lets go only while not exclusive.
    m_zt->setExclusive(false);
    for (QAbstractButton* b : m_zt->buttons())
        b->setChecked(false);
    m_zt->setExclusive(true);
}

// An index with no button is ignored.
void PclForm::chooseAction(int index) {
    if (QAbstractButton* b = m_zt->button(index))
        b->setChecked(true);
}

void PclForm::carryOut() {
    const int chosen = chosenAction();
    const QStringList ticked = m_model->tickedNumbers();
    bool ran = false;
    // With no action chosen nothing runs, but the ticks are still cleared and the list reloaded
    // below.
    if (chosen >= 0) {
        batch::Request request;
        request.action = batch::Action(chosen);
        request.numbers = ticked;
        request.right = m_ctx.session.right();
        request.userName = m_ctx.session.userName;
        request.now = Clock::now();
        try {
            const batch::Outcome out = batch::Run(m_ctx.db, m_ctx.settings, request);
            if (!out.refusal.isEmpty())
                Dialogs::warn(kInfo, out.refusal, this);
            // Counts as run only when batch::Run refused nothing and at least one note was ticked;
            // only then is notesChanged emitted. The returned jobs are printed either way.
            ran = out.refusal.isEmpty() && !ticked.isEmpty();
            printJobs(out.jobs);
        } catch (const DbError& e) {
            // On DbError nothing is printed and ran stays false.
            Dialogs::error(kInfo, QStringLiteral("数据保存不成功！\n") + e.message(), this);
        }
    }
    // Whatever happened, the ticks are spent.
    m_model->clearTicks();
    reload();
    if (ran)
        Q_EMIT notesChanged();
}

void PclForm::printJobs(const QList<batch::PrintJob>& jobs) {
    if (jobs.isEmpty())
        return;
    // Each job goes through Printing::printReport in turn, and the outcomes are summarised
    // together once all have run.
    QList<Printing::Outcome> outcomes;
    for (const batch::PrintJob& job : jobs)
        outcomes << Printing::printReport(job.pages, m_ctx.dataFolder, job.jobName);
    bool failed = false;
    const QString summary = batch::PrintSummary(outcomes, &failed);
    // A failure shows the summary as an error. Otherwise, any output to PDF shows it as
    // information.
    const bool anyPdf =
        std::any_of(outcomes.cbegin(), outcomes.cend(), [](const Printing::Outcome& o) { return o.toPdf; });
    if (!failed && !anyPdf)
        return; // gone to the printer, as a single print says nothing either
    if (failed)
        Dialogs::error(kInfo, summary, this);
    else
        Dialogs::info(kInfo, summary, this);
}
