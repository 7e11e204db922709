/*
 * A one-column tree that lets the user drag a node onto another node and reports the move through
 * nodeDropped without changing the tree itself. startDrag records the dragged item in m_dragged
 * for as long as the blocking drag runs. The enter, move and drop handlers accept only drags that
 * came from this same tree while that pointer is set. canDrop turns away a target that is the
 * dragged node itself or lies anywhere below it. Each node's psid lives in the item's user-role
 * data of column 0 and is read and written through psidOf and setPsid.
 */
#include "masterdata/customer_tree_widget.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {

const QString kMimeType = QStringLiteral("application/x-trfp-customer-node");
// Column 0 holds the psid under this role. psidOf turns a null item, or an item without the value,
// into 0.
constexpr int kPsidRole = Qt::UserRole;

} // namespace

CustomerTreeWidget::CustomerTreeWidget(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("trv"));
    setAccessibleName(QStringLiteral("客户"));
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(20);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // No indicator is drawn because dropEvent always resolves the drop to the item under the
    // cursor, never to a gap between rows.
    setDropIndicatorShown(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);

    // White ground everywhere; the selected node in red, also while the tree has no focus.
    QPalette p = palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Base, Qt::white);
        p.setColor(g, QPalette::Text, Qt::black);
        // Highlight is set to the same white as Base, so the selected row gets no coloured band
        // and only its red text marks it.
        p.setColor(g, QPalette::Highlight, Qt::white);
        p.setColor(g, QPalette::HighlightedText, Qt::red);
    }
    setPalette(p);
}

qint64 CustomerTreeWidget::psidOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kPsidRole).toLongLong() : 0;
}

void CustomerTreeWidget::setPsid(QTreeWidgetItem* item, qint64 psid) {
    item->setData(0, kPsidRole, psid);
}

bool CustomerTreeWidget::canDrop(const QTreeWidgetItem* dragged, const QTreeWidgetItem* target) {
    if (!dragged || !target)
        return false;
    // Walks from the target up to the root. Meeting dragged on the way means the target is the
    // dragged node or one of its descendants: dragging A onto its grandchild C fails at C→B→A.
    for (const QTreeWidgetItem* at = target; at; at = at->parent())
        if (at == dragged)
            return false;
    return true;
}

void CustomerTreeWidget::startDrag(Qt::DropActions) {
    // Our own drag: the base class would remove the dragged rows itself after a move.
    QTreeWidgetItem* item = currentItem();
    if (!item)
        return;
    auto* mime = new QMimeData;
    // The payload only marks the private format. The handlers find the node through m_dragged, not
    // through this psid.
    mime->setData(kMimeType, QByteArray::number(psidOf(item)));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    m_dragged = item;
    // exec blocks until the drop or the cancel, so m_dragged is set for every drag event of this
    // drag and is cleared straight after.
    drag->exec(Qt::MoveAction);
    m_dragged = nullptr;
}

void CustomerTreeWidget::dragEnterEvent(QDragEnterEvent* event) {
    // A drag from another widget, or without the private format, is refused as it enters.
    if (event->source() == this && m_dragged && event->mimeData()->hasFormat(kMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CustomerTreeWidget::dragMoveEvent(QDragMoveEvent* event) {
    QTreeWidget::dragMoveEvent(event); // scrolls near the edges
    // itemAt gives null over empty space and canDrop refuses null, so a drop below the last row is
    // never offered.
    const bool ok = event->source() == this && canDrop(m_dragged, itemAt(event->position().toPoint()));
    if (ok) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CustomerTreeWidget::dropEvent(QDropEvent* event) {
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    if (event->source() != this || !canDrop(m_dragged, target)) {
        event->ignore();
        return;
    }
    // The event is accepted, but nothing in the tree moves here. Any change is left to whatever
    // handles nodeDropped.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    Q_EMIT nodeDropped(m_dragged, target);
}
