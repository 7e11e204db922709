/*
 * Builds a header panel's boxes from a HeaderField list and places them, with buddy labels, on a
 * QGridLayout. Each name maps to its box and to the horizontal cell layout it sits in; lookups and
 * addBeside use only these maps and the kept field list.
 */
#include "platform/header_panel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "platform/form_widgets.h"

HeaderPanel::HeaderPanel(const QString& objectName, const QList<HeaderField>& fields, QWidget* parent)
    : QWidget(parent), m_fields(fields) {
    setObjectName(objectName);
    // A window may give the panel a background of its own through a style sheet.
    setAttribute(Qt::WA_StyledBackground, true);
    m_grid = new QGridLayout(this);
    // The previous field's cell, reused by a field marked beside.
    QHBoxLayout* cell = nullptr;
    for (const HeaderField& f : m_fields) {
        QWidget* box = nullptr;
        switch (f.kind) {
        case HeaderField::Kind::Text: {
            auto* e = FormWidgets::lineEdit(f.name, this);
            e->setReadOnly(f.readOnly);
            box = e;
            break;
        }
        case HeaderField::Kind::PickList:
            box = FormWidgets::pickList(f.name, this);
            break;
        case HeaderField::Kind::Date: {
            auto* d = new QDateEdit(this);
            d->setObjectName(f.name);
            d->setCalendarPopup(true);
            d->setReadOnly(f.readOnly);
            box = d;
            break;
        }
        }
        if (f.minWidth > 0)
            box->setMinimumWidth(f.minWidth);
        if (!f.accessibleName.isEmpty())
            box->setAccessibleName(f.accessibleName);
        // A repeated name replaces the earlier box in the lookup.
        m_boxes.insert(f.name, box);

        // A beside field with no previous cell gets its own. E.g. caption at row 1, cell 2, span
        // 3: label in column 2, box cell over columns 3 to 5.
        if (!f.beside || !cell) {
            int at = f.cell;
            if (!f.caption.isEmpty()) {
                QLabel* label = FormWidgets::labelFor(f.caption, box, this);
                label->setObjectName(f.labelName);
                m_grid->addWidget(label, f.row, at++);
            }
            cell = new QHBoxLayout;
            cell->setSpacing(4);
            m_grid->addLayout(cell, f.row, at, 1, f.span);
            // Stretch 1 gives the main box the spare width; beside boxes get none.
            cell->addWidget(box, 1);
        } else {
            cell->addWidget(box);
        }
        m_cells.insert(f.name, cell);
    }
}

// nullptr when the name is unknown or the box is of another kind.
QLineEdit* HeaderPanel::lineEdit(const QString& name) const {
    return qobject_cast<QLineEdit*>(box(name));
}
QComboBox* HeaderPanel::pickList(const QString& name) const {
    return qobject_cast<QComboBox*>(box(name));
}
QDateEdit* HeaderPanel::dateEdit(const QString& name) const {
    return qobject_cast<QDateEdit*>(box(name));
}

// First match in table order; an empty column never matches.
QWidget* HeaderPanel::boxOfColumn(const QString& column) const {
    for (const HeaderField& f : m_fields)
        if (!f.column.isEmpty() && f.column == column)
            return box(f.name);
    return nullptr;
}

QHash<QWidget*, QString> HeaderPanel::columnsByBox() const {
    QHash<QWidget*, QString> out;
    for (const HeaderField& f : m_fields)
        if (!f.column.isEmpty())
            out.insert(box(f.name), f.column);
    return out;
}

void HeaderPanel::addBeside(const QString& name, QWidget* widget) {
    // An unknown name does nothing; otherwise the widget goes after everything already in the
    // cell.
    if (QHBoxLayout* cell = m_cells.value(name)) {
        widget->setParent(this);
        cell->addWidget(widget);
    }
}
