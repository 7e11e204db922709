/*
 * Corrects one stored delivery note in a dialog made of three parts: header boxes built from a
 * field table, a grid of lines backed by NoteLinesModel, and a button bar. loadNote fills the
 * boxes and lines while m_loading is set, so the customer lookup and the debt recalculation stay
 * quiet; it then locks the header and leaves the lines editable only for an unprinted note. unlock
 * and the line menu re-read the note's stored state before allowing any change. save passes the
 * gathered header and the model's pending changes to SaveEditedNote, reloads the lines, shows the
 * stored totals, relocks, and takes the header snapshot that isModified compares against.
 */
#include "printing/shdxg_form.h"

#include "platform/goods_code_delegate.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "data/app_context.h"
#include "data/db.h"
#include "data/dictionaries.h"
#include "delivery/line_arithmetic.h"
#include "delivery/note_line_columns.h"
#include "delivery/working_list_model.h"
#include "masterdata/customer_lookup.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/form_widgets.h"
#include "platform/header_panel.h"
#include "platform/short_date.h"
#include "printing/note_editing.h"
#include "printing/note_states.h"

using namespace editing;

namespace {

// Title of every message box this window shows.
const QString kCaption = QStringLiteral("信息");
// The lines column that gets the goods-code delegate and the cell where a new line starts editing.
const QString kCodeField = QStringLiteral("商品编号");

} // namespace

using FormWidgets::labelFor;
using FormWidgets::lineEdit;

// Build order matters: setHeaderLocked needs m_header and m_headerBoxes from buildHeader, and the
// layout below looks up the bar that buildButtons names "bpan".
ShdxgForm::ShdxgForm(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("ShdxgForm"));
    setWindowTitle(QStringLiteral("送货单记录修改"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    buildHeader();
    buildGrid();
    buildButtons();
    // A small screen scrolls the window rather than cutting off its right-hand boxes and buttons.
    auto* outer = new QVBoxLayout(FormWidgets::scrollingBody(this, QStringLiteral("xgbody")));
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(6);
    outer->addWidget(m_header);
    outer->addWidget(m_grid, 1);
    // Found by object name, so renaming the bar in buildButtons leaves a null widget here.
    outer->addWidget(findChild<QWidget*>(QStringLiteral("bpan")));
    FormWidgets::resizeWithinScreen(this, QSize(1180, 660));
    // Locked from the start; loadNote locks it again after filling the boxes.
    setHeaderLocked(true);
}

ShdxgForm::~ShdxgForm() = default;

namespace {

// The editor's header: the note's number, date and customer, the customer's contact, how it was
// delivered and paid, and the debt figures.
QList<HeaderField> headerFields() {
    using F = HeaderField;
    // The 付款方式 box is keyed by the column 收款方式, which is the key fillPickLists uses to find it in
    // m_combos.
    return {
        F::text("shdno", "送货单号", "", 0, 0).atLeast(130),
        F::date("kp", "送货日期", 0, 2, 3),
        // 日期 and 日期2 both come from the picker: a typed 日期 text could name another day than
        // the 日期2 the lists order and filter by.
        F::unlabelled("kpdate", "送货日期文字").readOnlyBox().besidePrevious(),
        F::unlabelled("shrq", "送货日期(短日期)").readOnlyBox().besidePrevious(),
        F::pickList("custname", "客户名称", "", 0, 6, 3).atLeast(220),
        F::text("khno", "客户编号", "客户编号", 1, 0),
        F::text("shdz", "送货地址", "送货地址", 1, 2, 3),
        F::text("lxr", "联系人", "联系人", 1, 6),
        F::text("lxdh", "联系电话", "联系电话", 1, 8),
        F::text("sjedit", "手机", "手机", 2, 0),
        F::pickList("shcp", "送货车牌", "送货车牌", 2, 2),
        F::pickList("kpfs", "开票方式", "开票方式", 2, 4),
        F::pickList("fhedit", "发货方式", "发货方式", 2, 6),
        F::pickList("skfs", "付款方式", "收款方式", 2, 8),
        F::pickList("ywy", "业务员", "业务员", 3, 0),
        F::text("ddno", "订单号码", "订单号码", 3, 2),
        F::text("bz", "备  注", "备注", 3, 4, 5),
        F::text("sqje", "上欠金额", "", 4, 0),
        F::text("bcje", "本次发货", "", 4, 2).readOnlyBox(),
        F::text("bcsk", "本次收款", "", 4, 4),
        F::text("qkje", "累计欠款", "", 4, 6).readOnlyBox(),
    };
}

} // namespace

void ShdxgForm::buildHeader() {
    auto* header = new HeaderPanel(QStringLiteral("hpan"), headerFields(), this);
    m_header = header;
    m_header->setStyleSheet(QStringLiteral("QWidget#hpan { background:#eef4fb; border:1px solid #c6d6ea; }"));

    m_shdno = header->lineEdit(QStringLiteral("shdno"));
    QFont bold = m_shdno->font();
    bold.setBold(true);
    m_shdno->setFont(bold);
    m_shdno->setStyleSheet(QStringLiteral("color:#b00000;"));
    m_kp = header->dateEdit(QStringLiteral("kp"));
    m_kp->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    m_kpdate = header->lineEdit(QStringLiteral("kpdate"));
    m_shrq = header->lineEdit(QStringLiteral("shrq"));
    // The date texts show whole, however narrow the window.
    m_kpdate->setMinimumWidth(m_kpdate->fontMetrics().horizontalAdvance(QStringLiteral("2026年12月31日")) +
                              14);
    m_kpdate->setMaximumWidth(std::max(130, m_kpdate->minimumWidth()));
    m_shrq->setMinimumWidth(m_shrq->fontMetrics().horizontalAdvance(QStringLiteral("2026/12/31")) + 14);
    m_shrq->setMaximumWidth(std::max(100, m_shrq->minimumWidth()));
    // The picker alone drives both read-only texts, so they cannot disagree with the date that is
    // saved.
    connect(m_kp, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        m_kpdate->setText(LongDateText(d));
        m_shrq->setText(ShortDateText(d));
    });

    m_custname = header->pickList(QStringLiteral("custname"));
    m_custname->lineEdit()->setStyleSheet(QStringLiteral("font-weight:bold; color:#1d3f72;"));
    connect(m_custname, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        // Only the user's own edits on an unlocked header fetch the customer's contact; loadNote's
        // setEditText runs under m_loading, so the note's stored contact is not overwritten by the
        // customer record.
        if (!m_loading && !m_headerLocked)
            customerChanged(name);
    });

    // The note's own columns, by the box that shows them.
    const QHash<QWidget*, QString> columns = header->columnsByBox();
    // Sorting the header's column-keyed boxes by widget type lets loadNote and gatherHeader copy
    // every note column without naming each one.
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        if (auto* e = qobject_cast<QLineEdit*>(it.key()))
            m_texts.insert(it.value(), e);
        else if (auto* c = qobject_cast<QComboBox*>(it.key()))
            m_combos.insert(it.value(), c);
    }

    m_sqje = header->lineEdit(QStringLiteral("sqje"));
    m_bcje = header->lineEdit(QStringLiteral("bcje"));
    m_bcsk = header->lineEdit(QStringLiteral("bcsk"));
    m_qkje = header->lineEdit(QStringLiteral("qkje"));
    // Any change to one of the four debt figures recomputes 累计欠款. refreshDebt writes m_qkje under
    // m_loading, so its own textChanged does not recurse.
    for (QLineEdit* e : {m_sqje, m_bcje, m_bcsk, m_qkje}) {
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(120);
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!m_loading && !m_headerLocked)
                refreshDebt();
        });
    }
    m_bcje->setStyleSheet(QStringLiteral("color:#0b5d1e; font-weight:bold;"));
    m_qkje->setStyleSheet(QStringLiteral("color:#b00000; font-weight:bold;"));

    QGridLayout* g = header->grid();
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);
    // Only the odd grid columns take extra width when the window grows.
    for (int c : {1, 3, 5, 7, 9})
        g->setColumnStretch(c, 1);

    // The boxes setHeaderLocked switches. 本次发货 and 累计欠款 are left out, so they stay read-only even
    // when the header is unlocked.
    m_headerBoxes = {m_shdno, m_kp, m_custname, m_sqje, m_bcsk};
    for (QLineEdit* e : std::as_const(m_texts))
        m_headerBoxes << e;
    for (QComboBox* c : std::as_const(m_combos))
        m_headerBoxes << c;
}

void ShdxgForm::buildGrid() {
    m_lines = new NoteLinesModel(m_ctx.db, this);
    // The amount formula comes from the 金额公式 setting and is applied by the model.
    m_lines->setFormula(formulaFromSetting(m_ctx.settings.value(QStringLiteral("金额公式"))));
    m_grid = new DataGrid(QStringLiteral("xggrid"), this);
    m_grid->setToolTip(QStringLiteral("双击打开商品资料，可以选择输入送货商品。"));
    m_grid->setAccessibleText(QStringLiteral("送货单商品"));
    QList<DataGridColumn> cols = NoteLineColumns();
    // A 13-digit barcode shows whole beside the chooser button.
    findColumn(cols, QStringLiteral("商品编号"))->width =
        std::max(120, GoodsCodeDelegate::fittingWidth(fontMetrics()));
    findColumn(cols, QStringLiteral("产地"))->visible = false;
    findColumn(cols, QStringLiteral("类别"))->visible = false;
    m_grid->setColumns(cols);
    m_grid->setSourceModel(m_lines);
    m_grid->setAlternatingRowColors(true);
    m_grid->setEnterMovesNext(true);
    m_grid->setSortingEnabled(false);
    QTableView* view = m_grid->view();
    // A double click chooses goods; cells are edited by typing or a second click.
    view->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    connect(m_grid, &DataGrid::doubleClicked, this,
            [this](int row, const QString&) { openProductChooser(row); });

    // Falls back to column 0 when no column has the code field.
    int codeColumn = 0;
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].field == kCodeField)
            codeColumn = i;
    // The chooser button works only while the grid is editable, and it converts the view row to a
    // model row before opening the chooser.
    auto* codeDelegate = new GoodsCodeDelegate(
        [this] { return !m_grid->isReadOnly(); },
        [this](int viewRow) { openProductChooser(m_grid->sourceRowOfViewRow(viewRow)); }, this);
    view->setItemDelegateForColumn(codeColumn, codeDelegate);

    // Enter stamps the line with the note's number: in a cell's editor (the line is the one the
    // edit was committed to) and on a cell that is not being edited.
    view->installEventFilter(this);
    for (QAbstractItemDelegate* d :
         {view->itemDelegate(), static_cast<QAbstractItemDelegate*>(codeDelegate)}) {
        // commitData arrives before closeEditor. The view's own closeEditor handler is connected
        // earlier and may already have moved the current cell, so the edited row is recorded here.
        connect(d, &QAbstractItemDelegate::commitData, this,
                [this] { m_editedRow = m_grid->currentSourceRow(); });
        connect(d, &QAbstractItemDelegate::closeEditor, this,
                [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                    // Only an editor closed toward the next cell stamps the line; reverting or
                    // simply leaving the cell does not.
                    if (hint == QAbstractItemDelegate::EditNextItem)
                        stampLine(m_editedRow);
                    // Reset, so a later close with no commit stamps nothing, because stampLine
                    // ignores negative rows.
                    m_editedRow = -1;
                });
    }

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    connect(m_menu->addAction(QStringLiteral("增加")), &QAction::triggered, this, &ShdxgForm::addLine);
    connect(m_menu->addAction(QStringLiteral("修改")), &QAction::triggered, this, &ShdxgForm::editLines);
    connect(m_menu->addAction(QStringLiteral("删除")), &QAction::triggered, this, &ShdxgForm::deleteLine);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request position is in viewport coordinates, so it is mapped from the viewport, not from
    // the view.
    connect(view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menu->popup(m_grid->view()->viewport()->mapToGlobal(pos)); });
}

void ShdxgForm::buildButtons() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("bpan"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    auto* hint =
        new QLabel(QStringLiteral("按“修改”后可更改表头；双击商品行或点击商品编号旁的按钮选择商品。"), bar);
    hint->setStyleSheet(QStringLiteral("color:#555;"));
    m_ebtn = new QPushButton(QStringLiteral("修改 &E"), bar);
    m_ebtn->setObjectName(QStringLiteral("ebtn"));
    m_sbtn = new QPushButton(QStringLiteral("保存 &S"), bar);
    m_sbtn->setObjectName(QStringLiteral("sbtn"));
    m_close = new QPushButton(QStringLiteral("关闭 &X"), bar);
    m_close->setObjectName(QStringLiteral("gbbtn"));
    for (QPushButton* b : {m_ebtn, m_sbtn, m_close}) {
        // With autoDefault off, Enter in the grid or the header cannot press one of these buttons.
        b->setAutoDefault(false);
        b->setMinimumSize(96, 30);
    }
    connect(m_ebtn, &QPushButton::clicked, this, &ShdxgForm::unlock);
    connect(m_sbtn, &QPushButton::clicked, this, [this] { save(); });
    // Closing goes through reject, which offers to save unsaved edits.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    h->addWidget(hint, 1);
    h->addWidget(m_ebtn);
    h->addWidget(m_sbtn);
    h->addWidget(m_close);
}

// Keeps the caller's m_loading and restores it at the end. This stops clear() from triggering
// customerChanged, and leaves loadNote's flag set when called from there.
void ShdxgForm::fillPickLists() {
    const bool loading = m_loading;
    m_loading = true;
    // Each list keeps its shown text across the refill; clear() would otherwise empty it.
    const QString name = m_custname->currentText();
    m_custname->clear();
    m_custname->addItems(CustomerNames(m_ctx.db));
    m_custname->setEditText(name);
    // Pairs of note column and dictionary category. The note's 收款方式 column draws its choices from
    // the 付款方式 dictionary.
    const std::pair<const char*, const char*> lists[] = {
        {"送货车牌", "送货车牌"}, {"开票方式", "开票方式"}, {"发货方式", "发货方式"},
        {"收款方式", "付款方式"}, {"业务员", "业务员"},
    };
    for (const auto& [col, category] : lists) {
        QComboBox* c = m_combos.value(QString::fromUtf8(col));
        const QString text = c->currentText();
        c->clear();
        c->addItems(dictionaries::entries(m_ctx.db, QString::fromUtf8(category), false,
                                          dictionaries::NullEntries::AsEmptyLine));
        c->setEditText(text);
    }
    m_grid->setColumnPickList(QStringLiteral("单位"),
                              dictionaries::entries(m_ctx.db, QStringLiteral("单位"), true));
    m_grid->setColumnPickList(QStringLiteral("颜色"),
                              dictionaries::entries(m_ctx.db, QStringLiteral("颜色"), true));
    m_loading = loading;
}

// A database error shows a message and returns false with m_loading cleared. A missing note
// returns false before anything on the form changes.
bool ShdxgForm::loadNote(const QString& number) {
    StoredNote n;
    try {
        n = LoadNote(m_ctx.db, number);
        if (!n.found)
            return false;
        m_loading = true;
        fillPickLists();
        m_lines->load(n.number);
    } catch (const DbError& e) {
        m_loading = false;
        Dialogs::error(kCaption, e.message(), this);
        return false;
    }
    m_number = n.number;
    m_state = n.state;
    m_shdno->setText(n.number);
    // The picker holds the note's day (日期2, else its 日期 text, with or without leading zeros);
    // both date texts are shown from it.
    std::optional<QDate> date;
    // Uses 日期2 when it is valid, else parses the 日期 text; if neither gives a day, today's date is
    // used.
    if (n.date.isValid())
        date = n.date;
    else
        date = ShortDate::parse(n.text.value(QStringLiteral("日期")));
    m_kp->setDate(date.value_or(Clock::today()));
    // QDateEdit emits dateChanged only on an actual change, so both texts are set here in case the
    // new date equals the previous one.
    m_kpdate->setText(LongDateText(m_kp->date()));
    m_shrq->setText(ShortDateText(m_kp->date()));
    m_custname->setEditText(n.customer);
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        it.value()->setText(n.text.value(it.key()));
    for (auto it = m_combos.cbegin(); it != m_combos.cend(); ++it)
        it.value()->setEditText(n.text.value(it.key()));
    // A null stored figure shows an empty box rather than 0.
    m_sqje->setText(n.previousDebt.isNull() ? QString() : shortestGeneral(n.previousDebt.toDouble()));
    m_bcsk->setText(n.received.isNull() ? QString() : shortestGeneral(n.received.toDouble()));
    // Shows the stored total and resulting debt as they are, without recomputing them from the
    // boxes.
    showStoredTotals(n.total, n.debtAfter);
    m_loading = false;
    setHeaderLocked(true);
    // Lines stay editable only when the loaded state is unprinted.
    setLinesReadOnly(m_state != notes::kUnprinted);
    // The baseline that isModified compares the current header against.
    m_savedHeader = headerSnapshot();
    return true;
}

// Runs under m_loading, so the textChanged handlers do not call refreshDebt and replace the stored
// debt with a recomputed one.
void ShdxgForm::showStoredTotals(double total, double debtAfter) {
    const bool loading = m_loading;
    m_loading = true;
    m_bcje->setText(shortestGeneral(total));
    m_qkje->setText(shortestGeneral(debtAfter));
    m_loading = loading;
}

// Line and date edits are made read-only, so their text can still be selected; other boxes, such
// as the drop-downs, are disabled.
void ShdxgForm::setHeaderLocked(bool locked) {
    m_headerLocked = locked;
    for (QWidget* w : std::as_const(m_headerBoxes)) {
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setReadOnly(locked);
        else if (auto* d = qobject_cast<QDateEdit*>(w))
            d->setReadOnly(locked);
        else
            w->setEnabled(!locked);
    }
    // Boxes that cannot be typed into look it, while locked and (the totals) always.
    const QString readOnly =
        QStringLiteral(" QLineEdit[readOnly=\"true\"], QDateEdit[readOnly=\"true\"] { background:#f1f3f6; }");
    // Replaces the style sheet set in buildHeader: grey while locked, amber while editable.
    m_header->setStyleSheet(
        (locked ? QStringLiteral("QWidget#hpan { background:#eef1f5; border:1px solid #c6d0dc; }")
                : QStringLiteral("QWidget#hpan { background:#fff8e1; border:1px solid #e0b84a; }")) +
        readOnly);
}

void ShdxgForm::setLinesReadOnly(bool readOnly) {
    m_grid->setReadOnly(readOnly);
}

bool ShdxgForm::areLinesReadOnly() const {
    return m_grid->isReadOnly();
}

// The stored state, not the state loaded earlier, decides whether the note can still be changed.
void ShdxgForm::unlock() {
    try {
        m_state = notes::StateOf(m_ctx.db, m_number);
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
        return;
    }
    if (m_state != notes::kUnprinted) {
        Dialogs::warn(kCaption, kNotUnprintedUnlock, this);
        return;
    }
    setHeaderLocked(false);
    setLinesReadOnly(false);
    m_shdno->setFocus();
}

// Database errors are ignored, which leaves the contact boxes as they are.
void ShdxgForm::customerChanged(const QString& name) {
    std::optional<CustomerContact> c;
    try {
        c = CustomerContactOf(m_ctx.db, name.trimmed());
    } catch (const DbError&) {
        return;
    }
    // A name that is no customer keeps the note's own contact.
    if (!c)
        return;
    // These five keys must be among the header's columns, since value() on a missing key gives a
    // null box.
    m_texts.value(QStringLiteral("客户编号"))->setText(c->code);
    m_texts.value(QStringLiteral("送货地址"))->setText(c->address);
    m_texts.value(QStringLiteral("联系电话"))->setText(c->phone);
    m_texts.value(QStringLiteral("手机"))->setText(c->mobile);
    m_texts.value(QStringLiteral("联系人"))->setText(c->contact);
}

// If any of the three boxes holds text that does not parse, 累计欠款 keeps its old value. A box with
// no number counts as zero.
void ShdxgForm::refreshDebt() {
    bool okA = true, okT = true, okB = true;
    const std::optional<double> a = parseNumber(m_sqje->text(), &okA);
    const std::optional<double> t = parseNumber(m_bcje->text(), &okT);
    const std::optional<double> b = parseNumber(m_bcsk->text(), &okB);
    if (!okA || !okT || !okB)
        return;
    const bool loading = m_loading;
    m_loading = true;
    m_qkje->setText(shortestGeneral(debtAfter(a.value_or(0), b.value_or(0), t.value_or(0))));
    m_loading = loading;
}

// 日期 is always written as the picker's long date text. The debt figures are passed as raw box text
// for the save to read.
HeaderInput ShdxgForm::gatherHeader() const {
    HeaderInput h;
    h.number = m_shdno->text();
    h.customer = m_custname->currentText().trimmed();
    h.date = m_kp->date();
    h.text.insert(QStringLiteral("日期"), LongDateText(h.date));
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        h.text.insert(it.key(), it.value()->text());
    for (auto it = m_combos.cbegin(); it != m_combos.cend(); ++it)
        h.text.insert(it.key(), it.value()->currentText());
    h.previousDebt = m_sqje->text();
    h.received = m_bcsk->text();
    return h;
}

// The fixed fields followed by headerTextColumns in their order. Boxes outside that list do not
// count toward isModified.
QStringList ShdxgForm::headerSnapshot() const {
    const HeaderInput h = gatherHeader();
    QStringList out = {h.number, h.customer, h.date.toString(Qt::ISODate), h.previousDebt, h.received};
    for (const QString& c : headerTextColumns())
        out << h.text.value(c);
    return out;
}

bool ShdxgForm::isModified() const {
    // The header is compared only once a note has been loaded; before that, no snapshot has been
    // taken.
    return m_lines->isDirty() || (!m_number.isEmpty() && headerSnapshot() != m_savedHeader);
}

void ShdxgForm::reject() {
    // If the user says yes but the save fails, the window stays open; if the user says no, the
    // edits are dropped and the window closes.
    if (isModified() && Dialogs::ask(kCaption, kAskSaveChanges, this) && !save())
        return;
    QDialog::reject();
}

// A Failed outcome is shown as an error and any other refusal as a warning; either way the form
// keeps its edits.
bool ShdxgForm::save() {
    const EditResult r = SaveEditedNote(m_ctx.db, m_number, gatherHeader(), m_lines->changes());
    if (!r.ok()) {
        if (r.outcome == EditResult::Outcome::Failed)
            Dialogs::error(kCaption, r.message, this);
        else
            Dialogs::warn(kCaption, r.message, this);
        return false;
    }
    // The note's number after the save comes from the result, since the number box can be edited
    // while unlocked.
    m_number = r.number;
    m_loading = true;
    m_shdno->setText(r.number);
    // A reload error is shown, but the save still counts: the totals, lock and snapshot below are
    // updated regardless.
    try {
        m_lines->load(r.number);
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
    }
    m_loading = false;
    showStoredTotals(r.total, r.debtAfter);
    setHeaderLocked(true);
    // After saving, the lines stay read-only until 修改, 增加 or unlock allows edits again.
    setLinesReadOnly(true);
    m_savedHeader = headerSnapshot();
    Dialogs::info(kCaption, kSaved, this);
    Q_EMIT noteSaved(r.number);
    return true;
}

// Re-reads the state before any line edit. A note that is no longer unprinted gets a read-only
// grid and the given refusal message.
bool ShdxgForm::linesMayChange(const QString& refusal) {
    try {
        m_state = notes::StateOf(m_ctx.db, m_number);
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
        return false;
    }
    if (m_state != notes::kUnprinted) {
        setLinesReadOnly(true);
        Dialogs::warn(kCaption, refusal, this);
        return false;
    }
    return true;
}

void ShdxgForm::addLine() {
    if (!linesMayChange(kNotUnprintedLines))
        return;
    setLinesReadOnly(false);
    // The new line takes the note number and customer as they currently stand in the header, and
    // editing starts at its goods-code cell.
    const int row = m_lines->appendLine(m_shdno->text().trimmed(), m_custname->currentText().trimmed());
    m_grid->editCell(row, kCodeField);
}

void ShdxgForm::editLines() {
    if (!linesMayChange(kNotUnprintedLines))
        return;
    setLinesReadOnly(false);
    const QModelIndex i = m_grid->view()->currentIndex();
    // Opens an editor on the current cell, if there is one.
    if (i.isValid())
        m_grid->view()->edit(i);
}

// Unlike the other line edits, a deletion is written to the database at once, together with every
// other pending line change in the model.
void ShdxgForm::deleteLine() {
    if (!linesMayChange(kNotUnprintedDelete))
        return;
    const int row = m_grid->currentSourceRow();
    if (row < 0)
        return;
    if (!Dialogs::ask(kCaption, kAskDeleteLine, this))
        return;
    m_lines->removeLine(row);
    const EditResult r = SaveNoteLines(m_ctx.db, m_number, m_lines->changes());
    if (!r.ok()) {
        if (r.outcome == EditResult::Outcome::Failed)
            Dialogs::error(kCaption, r.message, this);
        else
            Dialogs::warn(kCaption, r.message, this);
        return;
    }
    try {
        m_lines->load(m_number);
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
    }
    // The stored total follows the lines; an unlocked header recomputes its debt from it.
    if (m_headerLocked) {
        showStoredTotals(r.total, r.debtAfter);
    } else {
        m_bcje->setText(shortestGeneral(r.total));
    }
    Q_EMIT noteSaved(m_number);
}

// Does nothing for a negative row or a read-only grid.
void ShdxgForm::stampLine(int row) {
    if (row >= 0 && !m_grid->isReadOnly())
        m_lines->stampNumber(row, m_shdno->text().trimmed());
}

bool ShdxgForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The view sees the key only while no cell is edited (an editor takes it itself).
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            stampLine(m_grid->currentSourceRow());
    }
    // The key press is never consumed; the view still handles it after stamping.
    return QDialog::eventFilter(watched, event);
}
