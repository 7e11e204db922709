#pragma once

#include <QWidget>
#include <functional>

class AcustForm;
class CustomerTreeWidget;
class Db;
class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

// The content of the main window's customer panel: the quick search "智能查询" (Lnode), the
// customer tree (trv) and the buttons 新建, 下级, 改名, 导入, 移出, 删除. Selecting a node makes
// that customer current for the delivery entry (customerActivated).
class CustomerTreePanel : public QWidget {
    Q_OBJECT
public:
    explicit CustomerTreePanel(Db& db, QWidget* parent = nullptr);

    // RebuildCustomerTree: reads the tree anew, focuses it and selects the deepest first node
    // (from the first node follow first children down). An empty tree selects nothing.
    void rebuild();
    // Selects the first node in tree order with this caption; false when there is none.
    bool selectByName(const QString& name);
    bool selectByPsid(qint64 psid);
    // The selected customer; 0 and empty when nothing is selected.
    qint64 currentPsid() const;
    QString currentName() const;

    CustomerTreeWidget* tree() const { return m_trv; }
    QTreeWidgetItem* itemOfPsid(qint64 psid) const;

    // The buttons' actions.
    void newCustomer(const QString& mode); // "s": beside the selected node, "x": below it
    void renameCurrent();
    void moveOutCurrent();
    void deleteCurrent();
    // Drag and drop: hangs dragged with its subtree under target as its first child and
    // selects target. Refused (false, nothing changed) onto the node itself or a node below it.
    bool dropNode(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
    // The quick search on every change of Lnode.
    void quickSearch(const QString& text);
    // Enter in Lnode: selects the first customer the text finds (with an empty text, the
    // selected one stays) and hands the keyboard on through customerChosenByKeyboard. A text
    // that finds nothing changes nothing and keeps the cursor in Lnode.
    void chooseByKeyboard();

    // What "导入" runs; the button stays disabled until a handler is given.
    void setImportHandler(std::function<void()> handler);

    // The new-customer dialog, made on first use and kept.
    AcustForm* newCustomerDialog();

Q_SIGNALS:
    // The customer with this psid became current: a click on its node or any change of the
    // selected node (also after a rebuild, a new customer, a rename, a drop).
    void customerActivated(qint64 psid);
    // The quick search found this customer and selected its node; the entry page loads it by
    // name. Comes after the customerActivated of the selection change.
    void customerFound(const QString& name);
    // Enter in Lnode or in the tree: this customer is selected (the entry page has loaded it)
    // and the operator goes on typing goods; whoever holds the quick-entry box puts the
    // cursor there.
    void customerChosenByKeyboard(qint64 psid);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addButton(const QString& name, const QString& text);
    void selectItem(QTreeWidgetItem* item);
    void reportDbError(const QString& message);

    Db& m_db;
    QLineEdit* m_lnode;
    CustomerTreeWidget* m_trv;
    AcustForm* m_acust = nullptr;
    QPushButton* m_drbtn = nullptr;
    std::function<void()> m_import;
    bool m_quiet = false;      // no customerActivated while the tree is refilled or re-hung
    qint64 m_psidAtPress = -1; // the current node when a mouse button went down
};
