// The lists of the records page: start-up and view options, the pick lists of the filters, the
// newest notes, the search, every note and the product search, each with its sums and order.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSqlQueryModel>

#include "data/app_context.h"
#include "data/db.h"
#include "delivery/line_arithmetic.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/short_date.h"
#include "printing/note_states.h"
#include "printing/records_lines.h"
#include "printing/records_page.h"

namespace {

const QString kInfo = QStringLiteral("信息");

// The column table of fillPickList holds UTF-8 byte literals; this turns one into a QString for
// comparison and querying.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

// ---------------------------------------------------------------- start-up and options

void RecordsPage::startUp() {
    const QDate today = Clock::today();
    // The range is set before any search: the page still shows the newest notes.
    for (auto [edit, date] : {std::pair{m_rqedit, today.addDays(-30)}, std::pair{m_tqedit, today}}) {
        // The blocker stops the edit's signals while the start-up range is written, so nothing
        // connected to the date boxes reacts to it; today minus 30 days goes into the from box,
        // today into the to box.
        const QSignalBlocker block(edit);
        edit->setText(ShortDate::text(date));
    }
    fillPickLists();
    applyViewOptions();
}

void RecordsPage::fillPickLists() {
    // A failing combo shows its own error inside fillPickList and returns, so the remaining combos
    // are still filled.
    for (QComboBox* combo : {static_cast<QComboBox*>(m_khedit), m_szt, m_syw, m_skloc, m_sqh})
        fillPickList(combo);
}

void RecordsPage::fillPickList(QComboBox* combo) {
    // A combo is matched to its column of shd by its objectName; a combo whose name is not listed
    // keeps its items, because column stays empty and the function returns at the check below.
    static const std::pair<const char*, const char*> columns[] = {{"khedit", "客户名称"},
                                                                  {"szt", "状态"},
                                                                  {"syw", "业务员"},
                                                                  {"skloc", "收款方式"},
                                                                  {"sqh", "签回人员"}};
    QString column;
    for (const auto& [name, field] : columns)
        if (combo->objectName() == QLatin1String(name))
            column = u(field);
    if (column.isEmpty())
        return;
    QStringList values;
    try {
        values = records::DistinctValues(m_ctx.db, column);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return;
    }
    // The customer box is typed into as well: its text stays.
    const QString typed = combo->currentText();
    // Blocking keeps clear, addItems and the index reset from emitting change signals that could
    // start a search mid-refill.
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(values);
    // No item is chosen after a refill, so the first value of the list never becomes a filter by
    // itself; only an editable box gets its typed text back, the others end blank.
    combo->setCurrentIndex(-1);
    if (combo->isEditable())
        combo->setEditText(typed);
}

void RecordsPage::applyViewOptions() {
    // Without loaded settings the filter group is hidden and the line panel shown; with settings,
    // each follows its own flag.
    const bool filters = m_ctx.settings.isLoaded() && m_ctx.settings.flag(QStringLiteral("显示查询"));
    const bool lines = !m_ctx.settings.isLoaded() || m_ctx.settings.flag(QStringLiteral("显示商品"));
    // The check boxes are set without their toggle signals firing; the visibility of both panels
    // is set directly below instead.
    const QSignalBlocker a(m_jlcx);
    const QSignalBlocker b(m_jlsp);
    m_jlcx->setChecked(filters);
    m_jlsp->setChecked(lines);
    m_filters->setVisible(filters);
    m_linePanel->setVisible(lines);
}

void RecordsPage::setCustomerColumnsHidden(bool hidden) {
    m_shdgrid->setColumnVisible(QStringLiteral("送货地址"), !hidden);
    m_shdgrid->setColumnVisible(QStringLiteral("联系电话"), !hidden);
}

// Only the first show may run startUp, and only while the from-date box is empty, so a range
// already set survives. Every show reapplies the view options and reruns the current list, so
// changes made elsewhere appear.
void RecordsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        if (m_rqedit->text().isEmpty())
            startUp();
    }
    applyViewOptions();
    rerun();
}

// ---------------------------------------------------------------- lists

records::SearchFilters RecordsPage::filters() const {
    records::SearchFilters f;
    f.text = m_locedit->text();
    // The customer comes from the combo's current text, which may be typed, while the other
    // filters are read from their line edits.
    f.customer = m_khedit->currentText();
    f.state = m_ztedit->text();
    f.signedBy = m_qhedit->text();
    f.salesman = m_ywedit->text();
    f.payment = m_skedit->text();
    f.dateFrom = m_rqedit->text();
    f.dateTo = m_tqedit->text();
    return f;
}

void RecordsPage::showNewest() {
    runList(records::NewestQuery(m_ctx.db.dialect()), ListKind::Newest);
}

void RecordsPage::showAll() {
    runList(records::AllQuery(), ListKind::All);
}

void RecordsPage::runSearch() {
    runList(records::SearchQuery(m_ctx.db.dialect(), filters()), ListKind::Search);
}

void RecordsPage::runProductSearch() {
    // An emptied product box goes back to the list it replaced, not to every line of every note.
    if (m_sploc->text().isEmpty()) {
        // An empty box reruns the newest notes only when the product list is on screen; otherwise
        // the list shown stays as it is.
        if (m_kind == ListKind::Product)
            showNewest();
        return;
    }
    runList(records::ProductQuery(m_ctx.db.dialect(), m_sploc->text()), ListKind::Product);
}

// m_kind is updated by runList only after a successful fill, so after a failed query this reruns
// the list that was last shown.
void RecordsPage::rerun() {
    switch (m_kind) {
    case ListKind::Newest:
        showNewest();
        break;
    case ListKind::Search:
        runSearch();
        break;
    case ListKind::All:
        showAll();
        break;
    case ListKind::Product:
        runProductSearch();
        break;
    }
}

void RecordsPage::runList(const Statement& listed, ListKind kind) {
    // The current number is read before the model is refilled so the same note can be selected
    // again afterwards.
    const QString keep = currentNumber();
    QStringList summed;
    for (const DataGridColumn& c : m_shdgrid->columns())
        if (c.footer == FooterKind::Sum)
            summed << c.field;
    // The grid's sort column wraps the list; the unsorted statement is kept for the sums because
    // order does not change a sum.
    const Statement q = records::Sorted(listed, m_shdgrid->sortField(), m_shdgrid->sortOrder());
    try {
        m_ctx.db.fill(*m_notes, q);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return;
    }
    m_kind = kind;
    m_sums.reset();
    // A list the grid holds whole adds itself up; a longer one is summed by one statement.
    if (m_notes->canFetchMore()) {
        try {
            // On failure the error is shown but the list stays filled; m_sums stays empty, and the
            // footer is refreshed without the sums.
            m_sums = records::ListSums(m_ctx.db, listed, summed);
        } catch (const DbError& e) {
            Dialogs::error(kInfo, e.message(), this);
        }
    }
    m_shdgrid->refreshFooter();
    // If the kept number is not among the fetched rows, the first row becomes current; an empty
    // list leaves no current row.
    if (keep.isEmpty() || !selectNumber(keep)) {
        if (m_shdgrid->rowCount() > 0)
            m_shdgrid->setCurrentSourceRow(0);
    }
    // Called explicitly so the line grid follows the current note even when selection signals stay
    // silent, including the case where the same note is selected again.
    onCurrentNoteChanged();
}

QString RecordsPage::currentNumber() const {
    const int row = m_shdgrid->currentSourceRow();
    return row < 0 ? QString() : m_shdgrid->value(row, QStringLiteral("送货单号")).toString();
}

bool RecordsPage::selectNumber(const QString& number) {
    // Only the rows fetched so far are looked at: the grid never loads a whole table for it.
    for (int row = 0; row < m_notes->rowCount(); ++row) {
        if (m_shdgrid->value(row, QStringLiteral("送货单号")).toString() == number) {
            m_shdgrid->setCurrentSourceRow(row);
            return true;
        }
    }
    return false;
}

QColor RecordsPage::stateColour(int row) const {
    return notes::StateColor(m_shdgrid->value(row, QStringLiteral("状态")).toString());
}

void RecordsPage::onCurrentNoteChanged() {
    const QString number = currentNumber();
    // A different note, or the same note with unsaved edits, goes through leaveLines first, but
    // only when a note's lines were shown.
    if (number == m_linesOf && !m_lines->isDirty()) {
        // Same note: its lines may still have changed (a state change, a correction).
        reloadLines();
        return;
    }
    if (m_lines->isDirty() && !m_linesOf.isEmpty())
        leaveLines();
    reloadLines();
}

void RecordsPage::reloadLines() {
    m_linesOf = currentNumber();
    const int row = m_shdgrid->currentSourceRow();
    // The amount formula is read from the 金额公式 setting on each reload, so a changed setting
    // applies to the next note shown.
    m_lines->setFormula(formulaFromSetting(m_ctx.settings.value(QStringLiteral("金额公式"))));
    // The customer name passed here is the one addLine later hands to the product chooser.
    m_lines->setNote(m_linesOf,
                     row < 0 ? QString() : m_shdgrid->value(row, QStringLiteral("客户名称")).toString());
    // Lines stay read-only until beginLineEdit or addLine confirms that the note is unprinted.
    m_cpgrid->setReadOnly(true);
}
