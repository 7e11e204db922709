/*
 * Lets the user pick lines from a customer's delivery notes and add them to a return. open loads
 * the notes into the upper grid and selects the first. Selecting a note loads its lines into
 * TickedLinesModel, which puts an in-memory tick column in front of them. take passes the ticked
 * lines' spid keys, the return number and the current note to AddDeliveredLines. It then rereads
 * the lines, which clears the ticks, and emits linesAdded. open has to run before take, because
 * take does nothing while m_return is empty.
 */
#include "documents/xzth_form.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QVBoxLayout>

#include "data/db.h"
#include "documents/returns.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/form_widgets.h"

namespace {

// kTick heads column 0 of the lines model; kKey is the field each ticked row is identified by.
const QString kTick = QStringLiteral("选择");
const QString kKey = QStringLiteral("spid");

// Columns are read-only unless stated; only the tick column passes false.
DataGridColumn col(const char* field, int width, bool readOnly = true) {
    DataGridColumn c;
    c.field = QString::fromUtf8(field);
    c.width = width;
    c.readOnly = readOnly;
    return c;
}

} // namespace

// The lines of one note with a tick column of the window's own: the note's lines are never
// written to.
class TickedLinesModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // A reset also drops every tick, because ticks are row numbers into the old rows. Headers come
    // from the first row's record, so an empty list leaves only the tick column.
    void setRows(const QList<Row>& rows) {
        beginResetModel();
        m_rows = rows;
        m_ticked.clear();
        m_fields = {kTick};
        if (!rows.isEmpty())
            for (int i = 0; i < rows.first().record().count(); ++i)
                m_fields << rows.first().record().fieldName(i);
        endResetModel();
    }
    // Keys come back in row order, one per ticked row.
    QList<qint64> tickedKeys() const {
        QList<qint64> out;
        for (int r = 0; r < m_rows.size(); ++r)
            if (m_ticked.contains(r))
                out << m_rows.at(r).integer(kKey);
        return out;
    }
    // Rows out of range are ignored; only the tick cell is reported as changed.
    void setTicked(int row, bool on) {
        if (row < 0 || row >= m_rows.size())
            return;
        if (on)
            m_ticked.insert(row);
        else
            m_ticked.remove(row);
        Q_EMIT dataChanged(index(row, 0), index(row, 0));
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_rows.size();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_fields.size();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_fields.size())
            return m_fields.at(section);
        return QAbstractTableModel::headerData(section, o, role);
    }
    // Column 0 answers only the check and edit roles. Every other column is shifted by one into
    // the record, so column 3 shows record field 2.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        if (index.column() == 0) {
            const bool on = m_ticked.contains(index.row());
            if (role == Qt::CheckStateRole)
                return on ? Qt::Checked : Qt::Unchecked;
            if (role == Qt::EditRole)
                return on;
            return {};
        }
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_rows.at(index.row()).record().value(index.column() - 1);
        return {};
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || index.column() != 0)
            return false;
        // The check role compares against Qt::Checked, while the edit role reads a bool, so a
        // checkbox click and an editor both work.
        const bool on = role == Qt::CheckStateRole ? value.toInt() == Qt::Checked : value.toBool();
        setTicked(index.row(), on);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        if (index.column() == 0)
            f |= Qt::ItemIsUserCheckable | Qt::ItemIsEditable;
        return f;
    }

private:
    // Rows as read for the current note; the model never writes them back.
    QList<Row> m_rows;
    QStringList m_fields;
    // Row indexes, not spid keys, so they only mean something until the next setRows.
    QSet<int> m_ticked;
};

XzthForm::XzthForm(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("xzthForm"));
    setWindowTitle(QStringLiteral("选择退货产品"));

    auto* ok = new QPushButton(QStringLiteral("&T确定"), this);
    ok->setObjectName(QStringLiteral("okbtn"));
    auto* close = new QPushButton(QStringLiteral("&X关闭"), this);
    close->setObjectName(QStringLiteral("closebtn"));
    // Neither button becomes the default, so Enter presses neither.
    for (QPushButton* b : {ok, close}) {
        b->setAutoDefault(false);
        b->setMinimumSize(90, 28);
    }
    connect(ok, &QPushButton::clicked, this, [this] { take(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    m_notesModel = new QSqlQueryModel(this);
    m_notes = new DataGrid(QStringLiteral("shdgrid"), this);
    m_notes->setColumns({col("日期", 130), col("送货单号", 130), col("客户名称", 200), col("送货地址", 200),
                         col("联系电话", 110), col("备注", 150)});
    m_notes->setReadOnly(true);
    m_notes->setRowSelect(true);
    m_notes->setSortingEnabled(false);
    m_notes->setAccessibleText(QStringLiteral("客户的送货单"));
    m_notes->setSourceModel(m_notesModel);
    // Moving to another note reloads its lines and drops any ticks not yet taken.
    connect(m_notes, &DataGrid::currentRowChanged, this, &XzthForm::selectNote);

    m_lines = new TickedLinesModel(this);
    m_linesGrid = new DataGrid(QStringLiteral("spgrid"), this);
    // The only editable column; the lines grid is not set read-only so its checkbox can be
    // toggled.
    DataGridColumn tick = col("选择", 44, false);
    tick.alignment = Qt::AlignCenter;
    m_linesGrid->setColumns({tick, col("商品编号", 110), col("名称", 160), col("规格型号", 110),
                             col("单位", 60), col("数量", 70), col("售价", 70), col("金额", 90),
                             col("备注", 140)});
    m_linesGrid->setSortingEnabled(false);
    m_linesGrid->setAccessibleText(QStringLiteral("送货单商品，勾选后按确定加入退货单"));
    m_linesGrid->setSourceModel(m_lines);

    auto* top = new QHBoxLayout;
    auto* hint =
        new QLabel(QStringLiteral("勾选要退货的商品，按“确定”加入退货单；可以继续选择其它送货单。"), this);
    hint->setStyleSheet(QStringLiteral("color:#555;"));
    top->addWidget(ok);
    top->addWidget(close);
    top->addWidget(hint, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_notes);
    split->addWidget(m_linesGrid);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->addLayout(top);
    v->addWidget(split, 1);
    FormWidgets::resizeWithinScreen(this, QSize(900, 560));
}

void XzthForm::open(const QString& customer, const QString& returnNumber) {
    // The return number is stored even if the query below fails.
    m_return = returnNumber;
    try {
        m_db.fill(*m_notesModel, returns::DeliveredNotes(customer));
        // The query model loads rows lazily. Fetching them all makes rowCount below cover every
        // note.
        while (m_notesModel->canFetchMore())
            m_notesModel->fetchMore();
    } catch (const DbError& e) {
        Dialogs::error(QStringLiteral("信息"), e.message(), this);
    }
    if (m_notesModel->rowCount() > 0) {
        m_notes->setCurrentSourceRow(0);
        selectNote(0);
    } else {
        // With no notes the lines are emptied, so none from an earlier customer remain.
        m_lines->setRows({});
    }
}

void XzthForm::selectNote(int row) {
    // A row out of range, such as -1 with no current row, keeps the previous lines and m_note.
    if (row < 0 || row >= m_notesModel->rowCount())
        return;
    // take sends this note number along with the ticked keys.
    m_note = m_notes->value(row, QStringLiteral("送货单号")).toString();
    try {
        m_lines->setRows(m_db.rows(returns::NoteLines(m_note)));
    } catch (const DbError& e) {
        Dialogs::error(QStringLiteral("信息"), e.message(), this);
    }
}

void XzthForm::setTicked(int line, bool ticked) {
    m_lines->setTicked(line, ticked);
}

int XzthForm::take() {
    // Commits a tick still open in an editor so it is counted.
    m_linesGrid->commitOpenEditor();
    const QList<qint64> keys = m_lines->tickedKeys();
    // Nothing ticked, or open never given a return number: returns 0 and shows nothing.
    if (keys.isEmpty() || m_return.isEmpty())
        return 0;
    int added = 0;
    try {
        // On failure nothing is reread, so the ticks stay for another try.
        added = returns::AddDeliveredLines(m_db, m_return, m_note, keys);
    } catch (const DbError& e) {
        Dialogs::error(QStringLiteral("信息"), e.withDiskTrouble(QStringLiteral("数据保存不成功！")), this);
        return 0;
    }
    // Every tick is cleared; the lines are read again.
    selectNote(m_notes->currentSourceRow());
    // Emitted after the lines are reread, before the confirmation box.
    Q_EMIT linesAdded();
    Dialogs::info(QStringLiteral("信息"), QStringLiteral("退货商品已加入"), this);
    return added;
}
