#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class Db;

// One node of the customer tree: one row of cust. A node may be a customer or a group of
// customers; the table draws no distinction.
struct CustomerNode {
    qint64 psid = 0;
    qint64 fatherid = 0; // 0 (or null) at the top level
    QString name;        // 客户名称, the node's caption
    QList<int> children; // indexes into CustomerTree::nodes(), in the order the rows were read
};

// The whole customer tree, read with one query and put together in memory. Children appear in
// the order the database returns the rows. A row whose chain of parents never reaches the top
// level (its parent is gone, or older data left a cycle) is not part of the tree.
class CustomerTree {
public:
    static CustomerTree load(Db& db);
    // Builds the tree from rows already read (their children lists are ignored).
    static CustomerTree build(QList<CustomerNode> rows);

    const QList<CustomerNode>& nodes() const { return m_nodes; }
    const QList<int>& roots() const { return m_roots; }
    const CustomerNode& node(int index) const { return m_nodes.at(index); }
    bool isEmpty() const { return m_roots.isEmpty(); }
    // The node a rebuilt tree selects: from the first top-level node follow first children
    // down to a node without children. -1 for an empty tree.
    int deepestFirst() const;
    // Every node of the tree in display order (depth first), as indexes.
    QList<int> inTreeOrder() const;

private:
    QList<CustomerNode> m_nodes;
    QList<int> m_roots;
};

// The fields of the new-customer dialog written into the new row.
struct NewCustomer {
    QString code;          // 客户编号
    QString name;          // 客户名称 (already cut and trimmed, not empty)
    QString address;       // 送货地址
    QString contact;       // 联系人
    QString phone;         // 联系电话
    QString mobile;        // 手机
    QString remark;        // 备注
    bool noPrices = false; // 是否打印单价: the notes print without unit prices and amounts
};

// A customer name typed by the user (new customer, rename) as it is stored: trimmed, never cut.
// Empty means there is nothing to do.
QString CustomerNameFromInput(const QString& text);

// The refusal for text longer than its column of cust, naming the column and its limit; empty
// when the text fits. Text is refused where it is typed, never cut to fit.
QString CustomerTextRefusal(const QString& column, const QString& text);
// The refusal for the first field of a new customer that does not fit its column, whose name
// goes to *column; empty when every field fits.
QString CheckNewCustomer(const NewCustomer& customer, QString* column = nullptr);

// AddDataToDB: inserts the customer under parentPsid (0 = top level) with its pinyin code;
// returns its psid. A field too long for its column throws DbError with the refusal.
qint64 AddCustomer(Db& db, qint64 parentPsid, const NewCustomer& customer);

// Renames the customer with this psid, gives it the pinyin code of the new name, and carries
// the new name into its working list: the cust_sp rows with its psid, and the rows without a
// psid that still bear its old name (rows written before every row carried its psid), which
// are tied to the customer on the way. Delivery notes, prices and the rest keep the old name.
// newName must not be empty; a name too long for its column throws DbError with the refusal.
void RenameCustomer(Db& db, qint64 psid, const QString& newName);

// "移出": puts this one customer (with its subtree) at the top level.
void MoveCustomerOut(Db& db, qint64 psid);

enum class DeleteOutcome { Deleted, HasSubCustomers, HasWorkingList, HasNotes, HasDebt, Missing };
// Deletes the customer and its prices unless it has sub-customers, working-list rows, stored
// delivery notes or a debt (上欠金额) other than 0: its notes would lose their customer and its
// debt would be gone. Notes and prices are stored by name; while another customer still bears
// the same name they stay with that one and do not hold the deletion back.
DeleteOutcome DeleteCustomer(Db& db, qint64 psid);
// The warning shown for a refusal (caption "提示信息"); empty for the other outcomes.
QString deleteRefusalText(DeleteOutcome outcome);

enum class MoveOutcome { Moved, OntoItself, OntoDescendant, Missing };
// Drag and drop: hangs the customer with its subtree under the target. Refused when the target
// is the customer itself or one of its descendants, or when either row is gone.
MoveOutcome ReparentCustomer(Db& db, qint64 psid, qint64 targetPsid);
