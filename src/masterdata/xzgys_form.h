#pragma once

#include <QDialog>

class DataGrid;
class Db;
class QLineEdit;
class QPushButton;
class SupplierChooserModel;

// The supplier multi-chooser "选择供应商": a goods window opens it with its current goods item;
// the user ticks suppliers and "确定&T" gives each ticked supplier that has no price row for the
// item yet a row without price. The chooser stays open for more. The ticks belong to this
// workstation and live in the chooser, which is kept: closing it leaves them for the next
// "确定&T" (for whichever goods item is then current) or "反选".
class XzgysForm : public QDialog {
    Q_OBJECT
public:
    explicit XzgysForm(Db& db, QWidget* parent = nullptr);

    // Shows the chooser (not modal, centred on its parent) for the goods item with this code.
    void openFor(const QString& goodsCode);
    QString goodsCode() const { return m_goodsCode; }

    SupplierChooserModel* model() const { return m_model; }
    DataGrid* grid() const { return m_grid; }

    // The controls' actions.
    void search(const QString& text); // every change of locgys
    void toggleAll();                 // 全选 / 反选
    void confirm();                   // 确定&T

Q_SIGNALS:
    // Price rows were added for this goods item: the goods window reopens its price grid.
    void pricesAdded(const QString& goodsCode);

private:
    void reopen();

    Db& m_db;
    QString m_goodsCode;
    QLineEdit* m_locgys;
    QPushButton* m_toggle;
    DataGrid* m_grid;
    SupplierChooserModel* m_model;
};
