#pragma once

#include <QVariant>

#include <QString>
#include <QtGlobal>

#include "data/db.h"

// A customer found by the quick search of the customer tree.
struct CustomerHit {
    qint64 psid = 0;
    QString name;
    bool found() const { return psid != 0; }
};

// The quick search ("智能查询"): the first customer whose code, name, address, telephone,
// mobile or pinyin code contains the text. An empty (trimmed) text finds nothing.
CustomerHit QuickSearchCustomer(Db& db, const QString& text);

// The customer finder's lists, for a read-only list model (Db::fill): every customer (distinct code, name,
// address, telephone, by code and name), and the customers whose code, address, name, telephone
// or pinyin code contain the text (by name; the text is used as typed).
Statement CustomerFinderAll(Db& db);
Statement CustomerFinderSearch(Db& db, const QString& text);

// Every column of the customer row with this psid; an empty Row (has() false) when there is none.
Row CustomerRecord(Db& db, qint64 psid);

// The psid of the customer of this name (the first row found), 0 when there is none.
// Code that inserts working-list rows (cust_sp) fills psid with it, or better with the psid of
// the customer the entry page holds, which also tells apart two customers of one name.
qint64 psidOfCustomer(Db& db, const QString& name);

// Ties the working-list rows of the customer's name that carry no psid yet to the customer.
// For inserts that copy rows with one INSERT ... SELECT and cannot name the psid themselves.
// Returns the number of rows tied.
int tieWorkingListRows(Db& db, qint64 psid, const QString& name);

// Writes one column of a customer row, as the delivery header does when a box is left. Only the
// columns the header edits are accepted; any other name throws DbError.
void SaveCustomerField(Db& db, qint64 psid, const QString& column, const QVariant& value);
