#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <span>

class Db;

// The writing operations the reliability tests run under a fault (a failing disk, a lost
// connection to the server), each on the same small firm.
namespace writing {

inline const QDate kToday(2026, 3, 5);

// What an operation reports: done or not, and the message the window shows.
struct Result {
    bool ok = false;
    QString message;
};
using Operate = std::function<Result()>;

struct Operation {
    const char* name;
    // Prepares the operation's input on the firm (before the fault) and returns the operation;
    // it is run once under the fault and, unchanged, again once the fault is gone.
    std::function<Operate(Db& db, const QString& folder)> make;
};

// Saving and printing a note, a state change, the record editor, a return's audit, a purchase's
// approval, an order, an import and the backup of the day.
std::span<const Operation> operations();

// The small firm every case starts from: a customer with a debt, goods and a raw material, an
// unprinted note and a printed one.
void makeFirm(Db& db);

// Every row of every table, in an order of its own, so that two states of the data compare.
QString contents(Db& db);

} // namespace writing
