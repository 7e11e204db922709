#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Db;

// The rules the stored data keeps after every operation, whatever happened during a write.
enum class ConsistencyRule {
    FileIntegrity,      // the embedded file passes SQLite's quick check
    LinesWithoutHeader, // every line of a document belongs to a stored header
    NoteTotal,          // a note's 总金额 is the sum of its lines' 金额 (to the cent)
    DuplicateNumber,    // no two documents of one kind share a number
    CounterBehind,      // the note counter is at or above the highest number of its period
    FigureLedger,       // each debt and stock figure equals the sum of its ledger entries
};

struct ConsistencyProblem {
    ConsistencyRule rule;
    QString table;       // the table whose rows are concerned
    QString description; // what is wrong, for the administrator
    QStringList rows;    // the rows concerned: document numbers, keys and figures
};

struct ConsistencyReport {
    QList<ConsistencyProblem> problems;
    bool ok() const { return problems.isEmpty(); }
    // The problems as lines of text: each description followed by its rows, indented.
    QStringList lines() const;
};

// Reads the data and reports every broken rule; changes nothing and takes no write lock, so it
// may run while others work (each rule is read in one statement).
//
// A header without lines is no fault: a note whose last line was deleted in the record editor,
// a return, order or purchase saved before its lines were entered and a BOM product without
// materials yet are all stored that way. The counters of returns, orders and purchases are not
// checked: orders and purchases are numbered from their highest stored number, and the return
// counter follows the returns dated today, so it may stand below a number dated another day.
ConsistencyReport CheckConsistency(Db& db);
