#pragma once

#include <QDialog>
#include <QHash>
#include <functional>

class Db;
class QCheckBox;
class QLineEdit;

// The interface settings "设置修改软件界面": new names for the customer-detail labels, and for
// each goods column of the line grids whether it shows and its new name. "确定 &T" writes the
// settings row (made when the table has none), applies the customisation and closes; closing
// through the title bar keeps nothing.
class SetlmForm : public QDialog {
    Q_OBJECT
public:
    explicit SetlmForm(Db& db, QWidget* parent = nullptr);

    // Run after the settings are written: the customisation of the program's windows.
    void setApply(std::function<void()> apply) { m_apply = std::move(apply); }
    // Fills the boxes from the settings row (its opener does, each time).
    void load();
    // "确定 &T"; false when the settings could not be written (the window stays open).
    bool confirm();

    // The box of a setlm column: a new-name edit (label settings, goods "<name>s") or a check box.
    QLineEdit* nameEdit(const QString& column) const { return m_edits.value(column); }
    QCheckBox* showBox(const QString& column) const { return m_checks.value(column); }

private:
    Db& m_db;
    std::function<void()> m_apply;
    QHash<QString, QLineEdit*> m_edits;
    QHash<QString, QCheckBox*> m_checks;
};
