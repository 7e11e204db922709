/*
 * Builds the customer panel: a quick-search line, the tree widget and six buttons, all wired to
 * the customer_tree operations. Each action calls the database function and reports a DbError in a
 * dialog. On success it either changes the widget items in place or rebuilds the whole tree.
 * m_quiet suppresses customerActivated while items are refilled or re-hung. m_psidAtPress,
 * recorded by the event filter on mouse press, lets a click on the node that is already current
 * activate it again. Enter in the tree or the search line emits customerChosenByKeyboard.
 */
#include "masterdata/customer_tree_panel.h"

#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "data/db.h"
#include "masterdata/acust_form.h"
#include "masterdata/customer_lookup.h"
#include "masterdata/customer_tree.h"
#include "masterdata/customer_tree_widget.h"
#include "platform/dialogs.h"

namespace {

// Fills the widget from the tree without recursion: chains of groups may be deep.
QList<QTreeWidgetItem*> makeItems(const CustomerTree& tree) {
    const QList<CustomerNode>& nodes = tree.nodes();
    QList<QTreeWidgetItem*> items(nodes.size(), nullptr);
    // Only nodes reached from a root get an item. The others stay nullptr and are skipped below,
    // so unreachable rows never appear in the widget.
    for (int i : tree.inTreeOrder()) {
        auto* item = new QTreeWidgetItem(QStringList{nodes.at(i).name});
        CustomerTreeWidget::setPsid(item, nodes.at(i).psid);
        items[i] = item;
    }
    // The second pass attaches children in their stored order. A child of a node that has an item
    // always has one itself, because inTreeOrder visits every descendant it reaches.
    for (int i = 0; i < nodes.size(); ++i) {
        if (!items.at(i) || nodes.at(i).children.isEmpty())
            continue;
        QList<QTreeWidgetItem*> kids;
        kids.reserve(nodes.at(i).children.size());
        for (int c : nodes.at(i).children)
            kids.append(items.at(c));
        items.at(i)->addChildren(kids);
    }
    QList<QTreeWidgetItem*> top;
    for (int r : tree.roots())
        top.append(items.at(r));
    return top;
}

} // namespace

CustomerTreePanel::CustomerTreePanel(Db& db, QWidget* parent) : QWidget(parent), m_db(db) {
    setObjectName(QStringLiteral("khpanContent"));

    auto* label = new QLabel(QStringLiteral("智能查询"), this);
    m_lnode = new QLineEdit(this);
    m_lnode->setObjectName(QStringLiteral("Lnode"));
    const QString hint = QStringLiteral("客户编号、名称、地址、电话、手机、拼音码");
    m_lnode->setPlaceholderText(hint);
    m_lnode->setToolTip(hint);
    label->setBuddy(m_lnode);
    connect(m_lnode, &QLineEdit::textChanged, this, &CustomerTreePanel::quickSearch);
    connect(m_lnode, &QLineEdit::returnPressed, this, &CustomerTreePanel::chooseByKeyboard);

    m_trv = new CustomerTreeWidget(this);
    // Mouse presses arrive at the viewport and key presses at the tree itself, so the filter is
    // installed on both.
    m_trv->viewport()->installEventFilter(this);
    m_trv->installEventFilter(this);
    // Also fires on every programmatic selection change, which is why refills set m_quiet.
    connect(m_trv, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (!m_quiet && current)
            Q_EMIT customerActivated(CustomerTreeWidget::psidOf(current));
    });
    connect(m_trv, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // A click on the node that was already current loads it again; a click that changed
        // the selection has already done so.
        if (item && CustomerTreeWidget::psidOf(item) == m_psidAtPress)
            Q_EMIT customerActivated(m_psidAtPress);
    });
    connect(m_trv, &CustomerTreeWidget::nodeDropped, this, &CustomerTreePanel::dropNode);

    QPushButton* xj = addButton(QStringLiteral("xjbtn"), QStringLiteral("新建"));
    QPushButton* xjkh = addButton(QStringLiteral("xjkhbtn"), QStringLiteral("下级"));
    QPushButton* gm = addButton(QStringLiteral("gmbtn"), QStringLiteral("改名"));
    QPushButton* dr = addButton(QStringLiteral("drbtn"), QStringLiteral("导入"));
    QPushButton* yc = addButton(QStringLiteral("ycbtn"), QStringLiteral("移出"));
    QPushButton* sc = addButton(QStringLiteral("scbtn"), QStringLiteral("删除"));
    xj->setToolTip(QStringLiteral("在所选客户的同一级新建客户"));
    xjkh->setToolTip(QStringLiteral("在所选客户的下级新建客户"));
    yc->setToolTip(QStringLiteral("将所选客户移到最上一级"));
    // Stays disabled until setImportHandler supplies a handler.
    dr->setEnabled(false);
    m_drbtn = dr;
    connect(dr, &QPushButton::clicked, this, [this] {
        if (m_import)
            m_import();
    });
    // "s" places the new customer beside the selection and "x" places it below.
    connect(xj, &QPushButton::clicked, this, [this] { newCustomer(QStringLiteral("s")); });
    connect(xjkh, &QPushButton::clicked, this, [this] { newCustomer(QStringLiteral("x")); });
    connect(gm, &QPushButton::clicked, this, &CustomerTreePanel::renameCurrent);
    connect(yc, &QPushButton::clicked, this, &CustomerTreePanel::moveOutCurrent);
    connect(sc, &QPushButton::clicked, this, &CustomerTreePanel::deleteCurrent);

    auto* search = new QHBoxLayout;
    search->addWidget(label);
    search->addWidget(m_lnode, 1);
    auto* buttons = new QGridLayout;
    buttons->setSpacing(2);
    buttons->addWidget(xj, 0, 0);
    buttons->addWidget(xjkh, 0, 1);
    buttons->addWidget(gm, 0, 2);
    buttons->addWidget(dr, 1, 0);
    buttons->addWidget(yc, 1, 1);
    buttons->addWidget(sc, 1, 2);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(3);
    outer->addLayout(search);
    outer->addWidget(m_trv, 1);
    outer->addLayout(buttons);
}

QPushButton* CustomerTreePanel::addButton(const QString& name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setMinimumWidth(40);
    return b;
}

void CustomerTreePanel::reportDbError(const QString& message) {
    Dialogs::error(QStringLiteral("信息"), message, this);
}

void CustomerTreePanel::rebuild() {
    CustomerTree tree;
    // If loading fails, the widget keeps its old items.
    try {
        tree = CustomerTree::load(m_db);
    } catch (const DbError& e) {
        reportDbError(e.message());
        return;
    }
    // Clearing and refilling change the current item several times; m_quiet keeps each of those
    // changes from emitting customerActivated.
    m_quiet = true;
    m_trv->setUpdatesEnabled(false);
    m_trv->clear();
    m_trv->addTopLevelItems(makeItems(tree));
    m_trv->setUpdatesEnabled(true);
    m_quiet = false;
    // The same descent as CustomerTree::deepestFirst, done on the widget items: first top-level
    // node, then first children down to a leaf.
    QTreeWidgetItem* first = m_trv->topLevelItemCount() > 0 ? m_trv->topLevelItem(0) : nullptr;
    while (first && first->childCount() > 0)
        first = first->child(0);
    if (first)
        selectItem(first);
    m_trv->setFocus(); // after selecting: focus alone would make the top node current
}

void CustomerTreePanel::selectItem(QTreeWidgetItem* item) {
    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
        up->setExpanded(true);
    m_trv->setCurrentItem(item);
    m_trv->scrollToItem(item);
}

// Scans every item in iterator order and returns the first whose psid matches.
QTreeWidgetItem* CustomerTreePanel::itemOfPsid(qint64 psid) const {
    for (QTreeWidgetItemIterator it(m_trv); *it; ++it)
        if (CustomerTreeWidget::psidOf(*it) == psid)
            return *it;
    return nullptr;
}

bool CustomerTreePanel::selectByName(const QString& name) {
    for (QTreeWidgetItemIterator it(m_trv); *it; ++it) {
        // With duplicate captions, the earliest item in tree order wins.
        if ((*it)->text(0) == name) {
            selectItem(*it);
            return true;
        }
    }
    return false;
}

bool CustomerTreePanel::selectByPsid(qint64 psid) {
    QTreeWidgetItem* item = itemOfPsid(psid);
    if (item)
        selectItem(item);
    return item != nullptr;
}

qint64 CustomerTreePanel::currentPsid() const {
    return CustomerTreeWidget::psidOf(m_trv->currentItem());
}

QString CustomerTreePanel::currentName() const {
    return m_trv->currentItem() ? m_trv->currentItem()->text(0) : QString();
}

void CustomerTreePanel::setImportHandler(std::function<void()> handler) {
    m_import = std::move(handler);
    m_drbtn->setEnabled(bool(m_import));
    m_drbtn->setToolTip(m_import ? QStringLiteral("从Excel工作簿导入客户资料") : QString());
}

AcustForm* CustomerTreePanel::newCustomerDialog() {
    if (!m_acust)
        m_acust = new AcustForm(m_db, this);
    return m_acust;
}

void CustomerTreePanel::newCustomer(const QString& mode) {
    QTreeWidgetItem* selected = m_trv->currentItem();
    // For "x" the selected item becomes the parent; otherwise its parent is used. With nothing
    // selected, or a top-level selection in "s" mode, the new customer goes to the top level.
    QTreeWidgetItem* parentItem =
        mode == QLatin1String("x") ? selected : (selected ? selected->parent() : nullptr);
    AcustForm* dialog = newCustomerDialog();
    dialog->prepare(mode, CustomerTreeWidget::psidOf(parentItem));
    // A cancelled dialog, or one that stored no row, adds no item.
    if (Dialogs::showModal(dialog) != QDialog::Accepted || dialog->savedPsid() <= 0)
        return;
    // The item is appended locally instead of rebuilding the tree, so it lands last among its
    // siblings.
    auto* item = new QTreeWidgetItem(QStringList{dialog->savedName()});
    CustomerTreeWidget::setPsid(item, dialog->savedPsid());
    if (parentItem)
        parentItem->addChild(item);
    else
        m_trv->addTopLevelItem(item);
    selectItem(item);
}

void CustomerTreePanel::renameCurrent() {
    QTreeWidgetItem* item = m_trv->currentItem();
    if (!item)
        return;
    // The current name stands in the box, selected, so a small correction needs no retyping.
    const QString answer = Dialogs::inputText(QStringLiteral("修改客户名称"),
                                              QStringLiteral("请输入新的客户名称： "), item->text(0), this);
    // Trimmed input; empty means the dialog was cancelled or left blank, and nothing happens.
    const QString name = CustomerNameFromInput(answer);
    if (name.isEmpty())
        return;
    // Checked here so an overlong name gets a warning; RenameCustomer would otherwise throw it as
    // a database error.
    if (const QString refusal = CustomerTextRefusal(QStringLiteral("客户名称"), name); !refusal.isEmpty()) {
        Dialogs::warn(QStringLiteral("提示信息"), refusal, this);
        return;
    }
    const qint64 psid = CustomerTreeWidget::psidOf(item);
    try {
        RenameCustomer(m_db, psid, name);
    } catch (const DbError& e) {
        reportDbError(e.message());
        return;
    }
    // The caption changes only after the database accepted the rename.
    item->setText(0, name);
    Q_EMIT customerActivated(psid); // the entry page reopens the list under the new name
}

void CustomerTreePanel::moveOutCurrent() {
    const qint64 psid = currentPsid();
    if (psid == 0)
        return;
    try {
        MoveCustomerOut(m_db, psid);
    } catch (const DbError& e) {
        reportDbError(e.message());
        return;
    }
    // The node changes level, so the whole tree is rebuilt, and the selection goes back to the
    // deepest first node.
    rebuild();
}

void CustomerTreePanel::deleteCurrent() {
    QTreeWidgetItem* item = m_trv->currentItem();
    if (!item)
        return;
    if (!Dialogs::ask(QStringLiteral("提示"), QStringLiteral("是否删除客户？"), this))
        return;
    // Missing gives no refusal text, so a customer already removed elsewhere also loses its node
    // below.
    DeleteOutcome outcome;
    try {
        outcome = DeleteCustomer(m_db, CustomerTreeWidget::psidOf(item));
    } catch (const DbError& e) {
        reportDbError(e.message());
        return;
    }
    const QString refusal = deleteRefusalText(outcome);
    if (!refusal.isEmpty()) {
        Dialogs::warn(QStringLiteral("提示信息"), refusal, this);
        return;
    }
    // Deleted here or already gone elsewhere: the node goes; the next one becomes current.
    delete item;
}

bool CustomerTreePanel::dropNode(QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
    if (!CustomerTreeWidget::canDrop(dragged, target))
        return false;
    MoveOutcome outcome;
    try {
        outcome =
            ReparentCustomer(m_db, CustomerTreeWidget::psidOf(dragged), CustomerTreeWidget::psidOf(target));
    } catch (const DbError& e) {
        reportDbError(e.message());
        return false;
    }
    // Any refusal from the database side leaves the widget untouched.
    if (outcome != MoveOutcome::Moved)
        return false;
    // MoveNode: the dragged node with its subtree, children in their order, as first child.
    m_quiet = true;
    m_trv->setUpdatesEnabled(false);
    QTreeWidgetItem* from = dragged->parent();
    if (from)
        from->removeChild(dragged);
    else
        m_trv->takeTopLevelItem(m_trv->indexOfTopLevelItem(dragged));
    // Inserted as child 0, so the dragged node shows first under the target, not in psid order as
    // a rebuild would put it.
    target->insertChild(0, dragged);
    m_trv->setUpdatesEnabled(true);
    m_quiet = false;
    if (m_trv->currentItem() == target) // became current while the move was kept quiet
        Q_EMIT customerActivated(CustomerTreeWidget::psidOf(target));
    else
        selectItem(target);
    return true;
}

void CustomerTreePanel::quickSearch(const QString& text) {
    CustomerHit hit;
    try {
        // Runs on every keystroke. When nothing is found, the selection stays as it was.
        hit = QuickSearchCustomer(m_db, text);
    } catch (const DbError& e) {
        reportDbError(e.message());
        return;
    }
    if (!hit.found())
        return;
    // The row that matched, by its own psid; a row outside the tree falls back to its name.
    if (!selectByPsid(hit.psid) && !selectByName(hit.name))
        return;
    Q_EMIT customerFound(hit.name);
}

void CustomerTreePanel::chooseByKeyboard() {
    // Blank text skips the search and hands on whatever node is already selected.
    if (!m_lnode->text().trimmed().isEmpty()) {
        CustomerHit hit;
        try {
            hit = QuickSearchCustomer(m_db, m_lnode->text());
        } catch (const DbError& e) {
            reportDbError(e.message());
            return;
        }
        // The first match once more: a click may have moved the selection since the last key.
        if (!hit.found() || (!selectByPsid(hit.psid) && !selectByName(hit.name)))
            return;
    }
    if (m_trv->currentItem())
        Q_EMIT customerChosenByKeyboard(currentPsid());
}

bool CustomerTreePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_trv->viewport() && event->type() == QEvent::MouseButtonPress)
        m_psidAtPress = m_trv->currentItem() ? currentPsid() : -1;
    if (watched == m_trv && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // KeypadModifier is masked out so the keypad Enter counts. Enter with Shift or Ctrl passes
        // through to the tree, and returning true keeps the handled Enter away from it.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && m_trv->currentItem()) {
            Q_EMIT customerChosenByKeyboard(currentPsid());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
