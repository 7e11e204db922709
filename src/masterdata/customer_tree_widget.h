#pragma once

#include <QTreeWidget>

// The customer tree "trv". Nodes carry the customer's psid. A node is dragged onto another
// node to hang it there; the drop is offered only onto a node that is neither the dragged
// node nor one below it, and never onto empty space. The tree itself changes nothing: it
// reports the drop through nodeDropped.
class CustomerTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit CustomerTreeWidget(QWidget* parent = nullptr);

    static qint64 psidOf(const QTreeWidgetItem* item);
    static void setPsid(QTreeWidgetItem* item, qint64 psid);
    // Whether dragged may be dropped onto target.
    static bool canDrop(const QTreeWidgetItem* dragged, const QTreeWidgetItem* target);

Q_SIGNALS:
    void nodeDropped(QTreeWidgetItem* dragged, QTreeWidgetItem* target);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QTreeWidgetItem* m_dragged = nullptr;
};
