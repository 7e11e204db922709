#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;

// One box of a document's header, as a row of the table a header panel is built from.
struct HeaderField {
    enum class Kind { Text, PickList, Date };
    QString name;    // the box's object name
    QString caption; // its label, the box's buddy; empty: no label (then accessibleName names it)
    QString column;  // the stored column the box shows; empty for a box of the window's own
    Kind kind = Kind::Text;
    int row = 0;
    int cell = 0;     // the grid column of the label; the box follows it (without a label, the box is here)
    int span = 1;     // grid columns the box takes
    int minWidth = 0; // pixels; 0 leaves the box's own
    bool readOnly = false;
    bool beside = false;    // sits right of the previous field's box, in the same cell
    QString accessibleName; // for a box without a label
    QString labelName;      // the label's object name, for a label whose text is customised

    // Builders, so that a window's table reads one line per box. Texts are UTF-8.
    static HeaderField text(const char* name, const char* caption, const char* column, int row, int cell,
                            int span = 1) {
        return make(Kind::Text, name, caption, column, row, cell, span);
    }
    static HeaderField pickList(const char* name, const char* caption, const char* column, int row, int cell,
                                int span = 1) {
        return make(Kind::PickList, name, caption, column, row, cell, span);
    }
    static HeaderField date(const char* name, const char* caption, int row, int cell, int span = 1) {
        return make(Kind::Date, name, caption, "", row, cell, span);
    }
    // A box without a label, named for screen readers: at its own cell, or beside() the previous.
    static HeaderField unlabelled(const char* name, const char* accessible, int row = 0, int cell = 0) {
        HeaderField f = make(Kind::Text, name, "", "", row, cell, 1);
        f.accessibleName = QString::fromUtf8(accessible);
        return f;
    }
    HeaderField atLeast(int width) const {
        HeaderField f = *this;
        f.minWidth = width;
        return f;
    }
    HeaderField readOnlyBox() const {
        HeaderField f = *this;
        f.readOnly = true;
        return f;
    }
    HeaderField labelled(const char* name) const {
        HeaderField f = *this;
        f.labelName = QString::fromUtf8(name);
        return f;
    }
    HeaderField besidePrevious() const {
        HeaderField f = *this;
        f.beside = true;
        return f;
    }

private:
    static HeaderField make(Kind kind, const char* name, const char* caption, const char* column, int row,
                            int cell, int span) {
        HeaderField f;
        f.kind = kind;
        f.name = QString::fromUtf8(name);
        f.caption = QString::fromUtf8(caption);
        f.column = QString::fromUtf8(column);
        f.row = row;
        f.cell = cell;
        f.span = span;
        return f;
    }
};

// The header of a document window (the entry page, the record editor; orders, purchases and
// returns next): its boxes built from a table of fields, laid out on a grid with their labels.
// The window keeps the behaviour — styles, signals, what is read and written — and reaches the
// boxes by object name or by stored column.
class HeaderPanel : public QWidget {
    Q_OBJECT
public:
    HeaderPanel(const QString& objectName, const QList<HeaderField>& fields, QWidget* parent = nullptr);

    const QList<HeaderField>& fields() const { return m_fields; }
    QWidget* box(const QString& name) const { return m_boxes.value(name); }
    QLineEdit* lineEdit(const QString& name) const;
    QComboBox* pickList(const QString& name) const;
    QDateEdit* dateEdit(const QString& name) const;
    // The box that shows a stored column; nullptr when none does.
    QWidget* boxOfColumn(const QString& column) const;
    // Every box that shows a stored column, by column.
    QHash<QWidget*, QString> columnsByBox() const;

    // Puts a widget of the window's own (a button) right of a box, in its cell.
    void addBeside(const QString& name, QWidget* widget);
    QGridLayout* grid() const { return m_grid; }

private:
    QList<HeaderField> m_fields;
    QHash<QString, QWidget*> m_boxes;
    QHash<QString, QHBoxLayout*> m_cells; // the cell layout of each box
    QGridLayout* m_grid = nullptr;
};
