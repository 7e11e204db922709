/*
 * A modal, borderless customer picker. prepare() stores the caller's mode in the hidden label
 * m_sop, clears the search box without running a query, fills the grid with every customer and
 * places the window near the mouse; choose() then runs it modally and returns the name that
 * chooseRow stored. Each change of the search box refills the same query model through search(). A
 * double click, Enter in the box and Enter in the grid all end in chooseRow, which records the
 * name, emits customerChosen only in mode "shd", and accepts. The event filter on the box and on
 * the grid view lets the keyboard move between them.
 */
#include "masterdata/scust_form.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlQueryModel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include "data/db.h"
#include "masterdata/customer_lookup.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"

namespace {

// Every grid column is read-only; field names the model column and title is the caption, so
// column("送货地址", "客户地址", …) shows the field 送货地址 under the title 客户地址.
DataGridColumn column(const char* field, const char* title, int width) {
    DataGridColumn c;
    c.field = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.readOnly = true;
    return c;
}

} // namespace

ScustForm::ScustForm(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("scustForm"));
    setWindowTitle(QStringLiteral("客户查找"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);

    // The label is never shown; its text is the mode, "shd" until prepare() sets another, and
    // mode() reads it back.
    m_sop = new QLabel(QStringLiteral("shd"), this);
    m_sop->setObjectName(QStringLiteral("sop"));
    m_sop->hide();

    m_lckh = new QLineEdit(this);
    m_lckh->setObjectName(QStringLiteral("lckh"));
    auto* label = new QLabel(QStringLiteral("智能查找"), this);
    label->setBuddy(m_lckh);
    auto* close = new QPushButton(QStringLiteral("关闭&X"), this);
    close->setObjectName(QStringLiteral("gbbtn"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    m_model = new QSqlQueryModel(this);
    m_grid = new DataGrid(QStringLiteral("khgrid"), this);
    m_grid->setColumns({column("客户编号", "客户编号", 90), column("客户名称", "客户名称", 170),
                        column("送货地址", "客户地址", 200), column("联系电话", "联系电话", 110)});
    m_grid->setReadOnly(true);
    m_grid->setRowSelect(true);
    m_grid->setSortingEnabled(false);
    m_grid->setToolTip(QStringLiteral("双击选择客户"));
    m_grid->setAccessibleText(QStringLiteral("客户列表，双击选择客户"));
    m_grid->setSourceModel(m_model);
    // The double-clicked row goes straight to chooseRow; the string argument is not used.
    connect(m_grid, &DataGrid::doubleClicked, this, [this](int row, const QString&) { chooseRow(row); });

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    status->addWidget(new QLabel(QStringLiteral("鼠标双击选择客户资料"), status), 1);

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_lckh, 1);
    top->addWidget(close);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 0);
    outer->addLayout(top);
    outer->addWidget(m_grid, 1);
    outer->addWidget(status);
    resize(620, 360);

    // Every keystroke reissues the search query; showAll blocks this signal while it empties the
    // box, so clearing does not run a second query.
    connect(m_lckh, &QLineEdit::textChanged, this, &ScustForm::search);
    // The keyboard alone picks a customer: type, Enter takes the first match (or the row the
    // arrow keys moved to); Down goes into the list, Enter there takes that row.
    connect(m_lckh, &QLineEdit::returnPressed, this, [this] {
        // With no current row (-1), Enter takes row 0, the first match; on an empty list chooseRow
        // returns without effect and the dialog stays open.
        const int row = m_grid->currentSourceRow();
        chooseRow(row >= 0 ? row : 0);
    });
    m_lckh->installEventFilter(this);
    m_grid->view()->installEventFilter(this);
}

bool ScustForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad modifier is masked out so the keypad's Enter and arrow keys count as plain; with
    // Shift, Ctrl or Alt held, the key gets normal handling.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Down leaves the box only when there are rows; if none is current, row 0 becomes current so
    // that Enter in the grid picks something. Returning true keeps the line edit from seeing the
    // key.
    if (watched == m_lckh && plain && key->key() == Qt::Key_Down && m_model->rowCount() > 0) {
        m_grid->setFocus();
        if (m_grid->currentSourceRow() < 0)
            m_grid->setCurrentSourceRow(0);
        return true;
    }
    // Enter in the grid is consumed here so the view never handles it; a current row of -1 makes
    // chooseRow do nothing.
    if (watched == m_grid->view() && plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        chooseRow(m_grid->currentSourceRow());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QString ScustForm::mode() const {
    return m_sop->text();
}

void ScustForm::prepare(const QString& mode, const QPoint& mouse) {
    m_sop->setText(mode);
    // Cleared on each showing, so closing without a choice returns an empty name.
    m_chosenName.clear();
    showAll();
    // The window sits 15 pixels below the mouse and to its left: 180 pixels for "xsd", 550 for any
    // other mode. Example: mouse (1000, 300) in "shd" gives (450, 315).
    QPoint at(mouse.x() - (mode == QLatin1String("xsd") ? 180 : 550), mouse.y() + 15);
    // Kept on the screen: a button near the left edge would push the window out of sight.
    if (const QScreen* screen = QGuiApplication::screenAt(mouse)) {
        const QRect area = screen->availableGeometry();
        // qMax keeps the upper bound from falling below the lower when the window is wider than
        // the area, so it then sits at the left edge. Example: area starting at x 0, mouse x 300
        // in "shd" gives -250, clamped to 0.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - width())));
        at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() - height())));
    }
    move(at);
}

QString ScustForm::choose(const QString& mode, const QPoint& mouse) {
    prepare(mode, mouse);
    Dialogs::showModal(this);
    // chooseRow sets the name before accept(), so it is ready when showModal returns; after reject
    // it is still empty.
    return m_chosenName;
}

void ScustForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus returns to the box each time the dialog appears, so typing starts a search at once.
    m_lckh->setFocus();
}

void ScustForm::showAll() {
    {
        // The blocker unblocks at the end of this inner scope, so the box is live again before the
        // full list is loaded.
        const QSignalBlocker block(m_lckh);
        m_lckh->clear();
    }
    try {
        m_db.fill(*m_model, CustomerFinderAll(m_db));
    } catch (const DbError& e) {
        // A failing query is reported in a message box and the dialog stays open.
        Dialogs::error(QStringLiteral("信息"), e.message(), this);
    }
}

void ScustForm::search(const QString& text) {
    try {
        m_db.fill(*m_model, CustomerFinderSearch(m_db, text));
    } catch (const DbError& e) {
        Dialogs::error(QStringLiteral("信息"), e.message(), this);
    }
}

void ScustForm::chooseRow(int row) {
    // Ignores -1 (no current row) and any row past the model's end.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The name is read through the grid by the field 客户名称, one of the columns set in the
    // constructor.
    m_chosenName = m_grid->value(row, QStringLiteral("客户名称")).toString();
    // The order header ("xsd") takes the name from choose(); the entry page hears of it.
    if (mode() == QLatin1String("shd"))
        Q_EMIT customerChosen(m_chosenName);
    accept();
}
