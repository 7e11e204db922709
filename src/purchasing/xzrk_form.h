#pragma once

#include <QDialog>

class ChooserLinesModel;
class ChooserPurchasesModel;
class DataGrid;
class Db;
class DeliveryEntry;
class QLineEdit;
class QPushButton;
class WindowHost;
struct AppContext;

// The purchased-goods chooser "选择采购商品" of the delivery entry page: the purchases that still
// have something to deliver above, the lines of the current one below. The user ticks lines
// and "确定&T" takes them into the page's working list and closes. The ticks belong to this
// workstation and live in the chooser, which is kept: lines ticked and not taken are still
// ticked at the next opening.
class XzrkForm : public QDialog {
    Q_OBJECT
public:
    XzrkForm(Db& db, DeliveryEntry& entry, QWidget* parent = nullptr);

    ChooserPurchasesModel* purchases() const { return m_purchases; }
    ChooserLinesModel* lines() const { return m_lines; }
    DataGrid* purchaseGrid() const { return m_mgrid; }
    DataGrid* linesGrid() const { return m_rkgrid; }

    // The controls' actions.
    void search(const QString& text);                              // every change of ledit
    void sortPurchases(const QString& field, Qt::SortOrder order); // a title click above
    void toggleTicks();                                            // the title of the tick column
    void confirm();                                                // 确定&T
    QString currentPurchase() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reopen();
    void showLines();

    Db& m_db;
    DeliveryEntry& m_entry;
    QLineEdit* m_ledit;
    DataGrid* m_mgrid;
    DataGrid* m_rkgrid;
    ChooserPurchasesModel* m_purchases;
    ChooserLinesModel* m_lines;
    QString m_sortField;
    bool m_descending = false;
};

// Enables "选择采购商品" on the entry page: it opens the chooser (made on first use and kept; its
// line grid keeps its layout in section "xzrk").
void installPurchaseChoosers(WindowHost& host, AppContext& ctx, DeliveryEntry& entry);
