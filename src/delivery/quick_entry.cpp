/*
 * Wires a line edit to a lookup list that drops down over the host page, and turns its keys into
 * additions to the current customer's working list. Each text change refills a query model and
 * shows the panel under the box only when rows come back. An event filter on the box and on the
 * list's view routes Enter, Down and Escape. Enter in the box runs QuickEntry, and Enter or a
 * double click in the list runs PickFromList. Both end in finish, which clears the box, hides the
 * panel and puts the focus back in the box.
 */
#include "delivery/quick_entry.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

#include "data/db.h"
#include "delivery/product_finder.h"
#include "delivery/working_list_model.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"

namespace {

// Builds a read-only column of the given pixel width. Every lookup column is made here, so the
// list can be chosen from but never edited.
DataGridColumn column(const char* field, int width) {
    DataGridColumn c;
    c.field = QString::fromUtf8(field);
    c.width = width;
    c.readOnly = true;
    return c;
}

bool isEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

QuickEntryBox::QuickEntryBox(Db& db, QLineEdit* box, WorkingListModel* list, DataGrid* lineGrid,
                             QWidget* host)
    : QObject(host), m_db(db), m_box(box), m_list(list), m_lineGrid(lineGrid), m_host(host) {
    m_box->setToolTip(QStringLiteral("编号、条码、名称、拼音码、五笔码"));
    // The filter lets Enter, Down and Escape in the box reach eventFilter before the line edit
    // handles them.
    m_box->installEventFilter(this);

    m_panel = new QFrame(host);
    m_panel->setObjectName(QStringLiteral("skcp"));
    m_panel->setFrameShape(QFrame::Box);
    m_panel->setAutoFillBackground(true);
    m_model = new QSqlQueryModel(this);
    m_lgrid = new DataGrid(QStringLiteral("lgrid"), m_panel);
    m_lgrid->setColumns({column("商品编号", 130), column("名称", 170), column("规格型号", 130)});
    m_lgrid->setReadOnly(true);
    m_lgrid->setRowSelect(true);
    m_lgrid->setSortingEnabled(false);
    m_lgrid->setEnterMovesNext(false);
    m_lgrid->setAccessibleText(QStringLiteral("查找到的商品，回车或双击加入送货清单"));
    m_lgrid->setSourceModel(m_model);
    // Key presses on the grid's view also pass through eventFilter, so Enter there picks the row
    // instead of moving to the next cell.
    m_lgrid->view()->installEventFilter(this);
    connect(m_lgrid, &DataGrid::doubleClicked, this, [this](int row, const QString&) { pick(row); });
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_lgrid);
    m_panel->hide();

    connect(m_box, &QLineEdit::textChanged, this, &QuickEntryBox::lookup);
    // The list closes when the focus goes anywhere but the box and the list.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // A null new focus widget, when the focus leaves the application, keeps the panel as it
        // is.
        if (m_panel->isVisible() && now && now != m_box && !m_panel->isAncestorOf(now))
            m_panel->hide();
    });
}

QuickEntryBox::~QuickEntryBox() = default;

void QuickEntryBox::placePanel() {
    const QPoint below = m_box->mapTo(m_host, QPoint(0, m_box->height()));
    // The panel is clamped to 240–456 px wide and 120–240 px high. A box at x=300 on an 800 px
    // page gives 800−300−4=496, which is capped to 456. At x=700 it gives 96, which is raised to
    // 240, so the panel may run past the page's right edge.
    const int width = std::max(240, std::min(456, m_host->width() - below.x() - 4));
    const int height = std::max(120, std::min(240, m_host->height() - below.y() - 4));
    m_panel->setGeometry(below.x(), below.y(), width, height);
    // raise keeps the panel above sibling widgets of the host, such as the line grid.
    m_panel->raise();
}

void QuickEntryBox::lookup(const QString& text) {
    if (text.isEmpty()) {
        m_panel->hide();
        return;
    }
    try {
        // fill replaces the model's rows, so each keystroke shows only the matches for the latest
        // text.
        m_db.fill(*m_model, lookupList(m_db, text));
    } catch (const DbError&) {
        m_model->clear(); // a list that cannot be read shows nothing
    }
    // An empty list would only cover the lines: it shows when something matches.
    if (m_model->rowCount() == 0) {
        m_panel->hide();
        return;
    }
    placePanel();
    m_panel->show();
}

void QuickEntryBox::enter() {
    const QString text = m_box->text();
    // Without a working list or a chosen customer nothing happens, and the typed text stays in the
    // box.
    if (text.trimmed().isEmpty() || !m_list || m_list->customerName().isEmpty())
        return;
    m_panel->hide();
    // The finder is created on the first Enter and reused for later ones.
    if (!m_finder)
        m_finder = std::make_unique<ProductFinder>(m_db);
    LineChange change;
    try {
        const QuickEntryResult r = QuickEntry(m_db, *m_list, text, m_finder.get());
        change = r.line;
        // When several goods match and a handler is set, its choice replaces the line QuickEntry
        // returned. A declined choice keeps r.line.
        if (r.outcome == QuickEntryOutcome::SeveralMatches && m_severalMatches) {
            const std::optional<QSqlRecord> chosen = m_severalMatches(text, r.matches);
            if (chosen)
                change = AddChosenMaterial(*m_list, AtCustomerPrice(m_db, *chosen, m_list->customerName()));
        }
    } catch (const DbError& e) {
        // finish still runs after an error, so the box is cleared and the focus returns whenever
        // the early checks passed.
        Dialogs::error(QStringLiteral("信息"), QStringLiteral("数据保存不成功！\n") + e.message(), m_host);
    }
    finish(change);
}

void QuickEntryBox::pick(int row) {
    // An out-of-range row is ignored, and so is a pick made while no customer is chosen.
    if (row < 0 || row >= m_model->rowCount() || !m_list || m_list->customerName().isEmpty())
        return;
    const QSqlRecord chosen = m_model->record(row);
    LineChange change;
    try {
        change = PickFromList(m_db, *m_list, chosen);
    } catch (const DbError& e) {
        Dialogs::error(QStringLiteral("信息"), QStringLiteral("数据保存不成功！\n") + e.message(), m_host);
    }
    finish(change);
}

void QuickEntryBox::finish(const LineChange& change) {
    // A negative row means no line was touched, so the line grid keeps its current cell. Otherwise
    // the cursor moves to the 数量 cell of that line.
    if (change.row >= 0 && m_lineGrid)
        m_lineGrid->setCurrentCell(change.row, QStringLiteral("数量"));
    m_box->clear();
    m_panel->hide();
    m_box->setFocus();
}

bool QuickEntryBox::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are handled; every other event is passed on unchanged.
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_box) {
        if (isEnter(key)) {
            enter();
            return true;
        }
        // Down enters the list only while it is shown and has rows, and it selects the first row.
        // In every other case the key goes on to the box.
        if (key->key() == Qt::Key_Down && m_panel->isVisible() && m_lgrid->rowCount() > 0) {
            m_lgrid->setCurrentSourceRow(0);
            m_lgrid->view()->setFocus();
            return true;
        }
        if (key->key() == Qt::Key_Escape && m_panel->isVisible()) {
            m_panel->hide();
            return true;
        }
    } else if (watched == m_lgrid->view()) {
        if (isEnter(key)) {
            pick(m_lgrid->currentSourceRow());
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            // Escape in the list hands the focus back to the box but leaves the typed text in
            // place.
            m_panel->hide();
            m_box->setFocus();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
