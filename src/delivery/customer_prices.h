#pragma once

#include <QString>

class Db;

// Remembers, per customer and goods code, the last price at which the goods were delivered:
// every line of the customer's working list, with or without quantity, in list order.
void RememberPrices(Db& db, const QString& customerName, const QString& customerCode);
