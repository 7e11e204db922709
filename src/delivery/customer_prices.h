#pragma once

#include <QString>

class Transaction;

// Remembers, per customer and goods code, the last price at which the goods were delivered:
// every line of the customer's working list, with or without quantity, in list order. Part of
// the transaction that saves the note.
void RememberPrices(Transaction& tx, const QString& customerName, const QString& customerCode);
