#pragma once

#include <QDialog>

class CustomerChooserModel;
class DataGrid;
class Db;
class QLineEdit;
class QPushButton;

// The customer multi-chooser "选择客户": a goods window opens it with its current goods item;
// the user ticks customers and "确定&T" gives each ticked customer a price row for that item.
// The chooser stays open for more; "关闭&X" clears the ticks and closes it. Ticks live in
// cust.选择 while the chooser is in use and are written before the list is read again, so a
// search does not lose them.
class XzkhForm : public QDialog {
    Q_OBJECT
public:
    explicit XzkhForm(Db& db, QWidget* parent = nullptr);

    // Shows the chooser (not modal, centred on its parent) for the goods item with this code.
    void openFor(const QString& goodsCode);
    QString goodsCode() const { return m_goodsCode; }

    CustomerChooserModel* model() const { return m_model; }
    DataGrid* grid() const { return m_grid; }

    // The controls' actions.
    void search(const QString& text); // every change of lockh
    void toggleAll();                 // 全选 / 反选
    void confirm();                   // 确定&T, also Enter in lockh and in the list

    void done(int result) override; // 关闭&X, Esc and the title bar: the ticks are cleared

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // Price rows were added for this goods item: the goods window reopens its price grid.
    void pricesAdded(const QString& goodsCode);

private:
    bool writeTicks();
    void reopen();
    void clearTicks();

    Db& m_db;
    QString m_goodsCode;
    QLineEdit* m_lockh;
    QPushButton* m_toggle;
    DataGrid* m_grid;
    CustomerChooserModel* m_model;
};
