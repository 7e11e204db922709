#pragma once

#include <QByteArray>
#include <QTabWidget>
#include <QVariant>

#include "masterdata/goods_catalogue.h"

struct AppContext;
class DataGrid;
class GoodsListModel;
class QLabel;
class QMenu;
class QPlainTextEdit;
class XzkhForm;
class XzgysForm;

// The lower tabs of a goods window, following the current goods row: the customer prices (khdj)
// and supplier prices (gysdj) of its code, and its remark and picture. The price grids write
// their changes as soon as the user leaves a column; the remark and the picture are changes of
// the goods row and go with the goods list's next write-back.
class GoodsDetailTabs : public QTabWidget {
    Q_OBJECT
public:
    GoodsDetailTabs(AppContext& ctx, GoodsKind kind, QWidget* parent = nullptr);
    ~GoodsDetailTabs() override;

    // The goods list whose current row the tabs follow.
    void setGoodsList(GoodsListModel* list) { m_goods = list; }
    // The current goods row changed (-1: none): the price grids are read for its code (after
    // their own pending changes are written), the remark and picture shown.
    void followRow(int row);
    int currentRow() const { return m_row; }
    QString currentCode() const;

    // Steps (1) and (2) of saving: supplier prices, customer prices, each in one transaction;
    // "数据保存不成功！" on failure (the rows stay pending). True on success.
    bool writeSupplierPrices();
    bool writeCustomerPrices();
    bool isDirty() const;
    void revert();
    // The customer-price grid read again (after the customer chooser added rows).
    void reopenCustomerPrices();

    // Customer-price actions.
    void chooseCustomers(); // 选择客户&S, a double click: the customer multi-chooser
    void addCustomerPrice();
    void editCustomerPrice();
    void deleteCustomerPrice();
    void deleteAllCustomerPrices();
    // 选择供应商&S, a double click on 供应商编号: the supplier multi-chooser.
    void chooseSuppliers();
    // The supplier-price grid read again (after the supplier chooser added rows).
    void reopenSupplierPrices();
    // Picture actions.
    void loadPicture();
    void removePicture();

    GoodsListModel* customerPrices() const { return m_khdj; }
    GoodsListModel* supplierPrices() const { return m_gysdj; }
    DataGrid* customerGrid() const { return m_khgrid; }
    DataGrid* supplierGrid() const { return m_gysgrid; }
    QMenu* customerMenu() const { return m_khmenu; }
    QMenu* supplierMenu() const { return m_gysmenu; }
    XzkhForm* customerChooser() const { return m_chooser; }
    XzgysForm* supplierChooser() const { return m_supplierChooser; }
    QPlainTextEdit* remark() const { return m_remark; }
    QLabel* picture() const { return m_picture; }
    // The picture bytes shown for the current row (empty: none).
    QByteArray shownPicture() const { return m_pictureBytes; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildCustomerTab();
    QWidget* buildSupplierTab();
    QWidget* buildRemarkTab();
    void openPrices(GoodsListModel* list, const QString& orderField);
    bool writePrices(GoodsListModel* list, DataGrid* grid);
    void showPicture(const QByteArray& bytes);
    void onRemarkEdited();

    AppContext& m_ctx;
    GoodsKind m_kind;
    GoodsListModel* m_goods = nullptr;
    int m_row = -1;
    GoodsListModel* m_khdj;
    GoodsListModel* m_gysdj;
    DataGrid* m_khgrid = nullptr;
    DataGrid* m_gysgrid = nullptr;
    QMenu* m_khmenu = nullptr;
    QMenu* m_gysmenu = nullptr;
    XzkhForm* m_chooser = nullptr;
    XzgysForm* m_supplierChooser = nullptr;
    QPlainTextEdit* m_remark = nullptr;
    QLabel* m_picture = nullptr;
    QByteArray m_pictureBytes;
    bool m_following = false;
};
