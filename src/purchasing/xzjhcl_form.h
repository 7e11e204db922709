#pragma once

#include <QDialog>

class DataGrid;
class Db;
class MaterialChooserModel;
class QLabel;
class QLineEdit;
class QPushButton;

// The material chooser "选择材料" of the bill of materials: the raw materials without a named
// supplier, ticked and added with "确定&T" as lines (quantity 1) of the BOM header the opener
// names. The chooser stays open for more. The list and its ticks belong to this workstation and
// live in the chooser, which is kept: ticks not used wait for the next "确定&T" or "反选".
class XzjhclForm : public QDialog {
    Q_OBJECT
public:
    explicit XzjhclForm(Db& db, QWidget* parent = nullptr);

    // Shows the chooser (not modal) for the BOM header with this idn.
    void openFor(qint64 bomId);
    qint64 bomId() const { return m_bomId; }
    // The BOM window selected another header while the chooser is open: "确定&T" adds to it.
    void setBomId(qint64 bomId) { m_bomId = bomId; }

    MaterialChooserModel* model() const { return m_model; }
    DataGrid* grid() const { return m_grid; }

    void search(const QString& text); // every change of cploc
    void toggleAll();                 // xzcp: 全选 / 反选
    void confirm();                   // 确定&T

Q_SIGNALS:
    // Material lines were added to this header: the BOM window reloads its material grid.
    void materialsAdded(qint64 bomId);

private:
    void reopen();

    Db& m_db;
    qint64 m_bomId = 0;
    QLabel* m_xz; // the opener's mode, hidden: "pfcl" for the BOM window
    QLineEdit* m_cploc;
    QPushButton* m_toggle;
    DataGrid* m_grid;
    MaterialChooserModel* m_model;
};
