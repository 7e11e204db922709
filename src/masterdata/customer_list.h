#pragma once

#include <QString>

#include "data/db.h"
#include "data/pending_rows_model.h"
#include "masterdata/customer_tree.h"
#include "masterdata/workbook_import.h"

// The customer window's list: every column of cust for the customers a search finds, by code.
// Searching looks for the text, as typed, in 客户编号, 客户名称, 送货地址, 联系电话, 手机, QQ,
// MSN and EMAIL; an empty text lists every customer.
Statement CustomerListStatement(const SqlDialect& dialect, const QString& text);
// The same search as what follows "SELECT … FROM cust ": its WHERE and ORDER BY.
Statement CustomerListFilter(const SqlDialect& dialect, const QString& text);

// The customer window's list, written back in one batch. Every row changed or added gets its
// 拼音 from its 客户名称 (PinyinCode) when it has a name. Text longer than its column is refused
// as it is typed (setData answers false and textRefused says why); nothing is cut to fit.
class CustomerListModel : public PendingRowsModel {
    Q_OBJECT
public:
    explicit CustomerListModel(Db& db, QObject* parent = nullptr);

    // Reissues the list for this search text (pending changes are dropped); false when the
    // database refused it (errorText() says why).
    bool search(const QString& text);
    QString searchText() const { return m_search; }

    // Marks a row to go with the next writeBack(), unless the customer tree refuses to delete it
    // (sub-customers, working-list rows, notes, a debt): the refusal is returned and nothing is
    // marked. The
    // customer's prices go with the row when it is written, not before. A new row not yet
    // written simply leaves the list.
    DeleteOutcome markDeleted(int row);
    bool isMarkedDeleted(int row) const { return isDeleted(row); }

protected:
    void cellEdited(int row, const QString& field, const QVariant& stored) override;
    void deleteStored(Transaction& tx, const QVariant& key) override;

private:
    void withPinyin(int row);

    QString m_search;
};

// What DeleteCustomer would answer now for this customer, without deleting anything.
DeleteOutcome CheckCustomerDeletion(Db& db, qint64 psid);

// The customer import (CustomerImportSpec): new rows stand at the top level of the tree and get
// their 拼音.
ImportResult ImportCustomers(Db& db, const QString& path, const ImportProgress& progress = {});

// The customer multi-chooser (选择客户) for giving one goods item a price row for many customers.
// Its list: 选择, 客户编号 and 客户名称 (with psid) of the customers whose code or name holds the
// trimmed text, by code; an empty text lists every customer.
Statement CustomerChooserStatement(const SqlDialect& dialect, const QString& text);
// Its WHERE and ORDER BY.
Statement CustomerChooserFilter(const SqlDialect& dialect, const QString& text);
// "全选": ticks the customers the list shows for this text (trimmed, as the list reads it).
int TickCustomers(Db& db, const QString& text);
// Clears every tick.
int ClearCustomerTicks(Db& db);
// "确定": a price row (商品编号, 客户编号, 客户名称, no price) for every ticked customer, also for
// customers that already have one for this item, then clears the ticks; in one transaction.
// Returns the number of rows added.
int AddPricesForTickedCustomers(Db& db, const QString& goodsCode);
