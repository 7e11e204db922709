#pragma once

#include <QSize>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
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
// The small button with a down arrow that stands right of a date box (named name, for screen
// readers accessibleName; parent the box's parent). It drops down a calendar named
// "<name>_calendar" that opens on the date in the box, or while the box holds none on today less
// daysBack days; a clicked day is written into the box as ShortDate::text and the calendar closes.
QToolButton* datePicker(const QString& name, const QString& accessibleName, QLineEdit* target, int daysBack);
// The text a line edit or a pick list holds; empty for any other widget.
QString textOf(const QWidget* w);
// The inside of a page or window that scrolls rather than squeezing or clipping its boxes on a
// small screen: a scroll area fills owner, and the returned widget (named name) is its body, to
// be given the layout.
QWidget* scrollingBody(QWidget* owner, const QString& name);
// A window's first size: wanted, but never more than the screen it opens on has room for.
void resizeWithinScreen(QWidget* window, const QSize& wanted);

} // namespace FormWidgets
