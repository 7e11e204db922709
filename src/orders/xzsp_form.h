#pragma once

#include <QDialog>

class ChooserOrderLinesModel;
class ChooserOrdersModel;
class DataGrid;
class Db;
class DeliveryEntry;
class QLineEdit;
class QPushButton;
class WindowHost;
struct AppContext;

// The order chooser "选择销售订单商品" of the delivery entry page: the orders of the entry's
// customer that still have something to deliver above, the lines of the current one below. The
// user ticks lines and "确定" takes them into the page's working list and closes. The ticks live
// in the chooser (never in xdd.选择), which is kept.
class XzspForm : public QDialog {
    Q_OBJECT
public:
    XzspForm(Db& db, DeliveryEntry& entry, QWidget* parent = nullptr);

    ChooserOrdersModel* orders() const { return m_orders; }
    ChooserOrderLinesModel* lines() const { return m_lines; }
    DataGrid* orderGrid() const { return m_mgrid; }
    DataGrid* linesGrid() const { return m_ddgrid; }

    // The controls' actions.
    void search(const QString& text);                           // every change of ledit
    void sortOrders(const QString& field, Qt::SortOrder order); // a title click above
    void toggleTicks();                                         // the title of the tick column
    void confirm();                                             // 确定
    QString currentOrder() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reopen();
    void showLines();

    Db& m_db;
    DeliveryEntry& m_entry;
    QLineEdit* m_ledit;
    DataGrid* m_mgrid;
    DataGrid* m_ddgrid;
    ChooserOrdersModel* m_orders;
    ChooserOrderLinesModel* m_lines;
    QString m_sortField;
    bool m_descending = false;
};

// Enables "选择订单商品" on the entry page: it opens the chooser (made on first use and kept; its
// line grid keeps its layout in section "xzsp").
void installOrderChooser(WindowHost& host, AppContext& ctx, DeliveryEntry& entry);
