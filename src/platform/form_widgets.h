#pragma once

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

// The small builders every form uses, so boxes are named and labelled the same way everywhere.
namespace FormWidgets {

// A line edit whose objectName is its name.
QLineEdit* lineEdit(const QString& name, QWidget* parent);
// An editable pick list (typed text is not added to the list).
QComboBox* pickList(const QString& name, QWidget* parent);
// A label that is its box's buddy (Alt plus its letter reaches the box) and names the box for
// screen readers: the caption without "&", colons and blanks.
QLabel* labelFor(const QString& text, QWidget* buddy, QWidget* parent);
// The text a line edit or a pick list holds; empty for any other widget.
QString textOf(const QWidget* w);

} // namespace FormWidgets
