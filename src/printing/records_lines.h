#pragma once

#include <QString>
#include <QStringList>

class BatchTableModel;
class Db;

// The lines of a stored note as the records page uses them: copied into a customer's working
// list as the start of a new note, and corrected while the note is still unprinted.
namespace records {

// The line columns a copied note brings into the working list (cust_sp).
const QStringList& CopiedLineColumns();

// Replaces the working list (cust_sp) of the customer with the lines of the note, in line
// order, in one transaction. The customer need not be the note's. Returns the number of lines
// copied. Throws DbError; nothing is changed then.
int CopyNoteToWorkingList(Db& db, const QString& number, const QString& customerName, qint64 customerPsid);


// Writes the corrected lines of a note held in the model (a shdsp model) and recomputes the
// note's total, capitals, 累计欠款 and the customer's debt, in one transaction. Returns an empty
// text on success, else the reason; the model keeps its pending rows then.
QString SaveCorrectedLines(Db& db, BatchTableModel& lines, const QString& number);

} // namespace records
