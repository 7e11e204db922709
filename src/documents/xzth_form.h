#pragma once

#include <QDialog>

class DataGrid;
class Db;
class QSqlQueryModel;
class TickedLinesModel;

// The chooser "选择退货产品": the customer's delivery notes whose goods left (printed, signed,
// paid, posted or sent out) over the lines of the selected note. Lines ticked here and taken with
// "&T确定" become lines of the return, with their full quantity and the note's number; the ticks
// live in this window only. The chooser stays open for further notes.
class XzthForm : public QDialog {
    Q_OBJECT
public:
    XzthForm(Db& db, QWidget* parent = nullptr);

    // Lists the customer's notes for the return of that number.
    void open(const QString& customer, const QString& returnNumber);
    // Shows the lines of a note of the list.
    void selectNote(int row);
    // Ticks or clears a line of the selected note.
    void setTicked(int line, bool ticked);
    // &T确定: the ticked lines go to the return. Returns how many were added.
    int take();

    DataGrid* notesGrid() const { return m_notes; }
    DataGrid* linesGrid() const { return m_linesGrid; }

Q_SIGNALS:
    void linesAdded();

private:
    Db& m_db;
    QString m_return;
    QString m_note;
    QSqlQueryModel* m_notesModel = nullptr;
    TickedLinesModel* m_lines = nullptr;
    DataGrid* m_notes = nullptr;
    DataGrid* m_linesGrid = nullptr;
};
