#pragma once

#include <QDialog>
#include <functional>

#include "delivery/product_chooser.h"
#include "masterdata/goods_choice.h"

class BomHeadersModel;
class BomLinesModel;
class DataGrid;
class Db;
class QLineEdit;
class QMenu;

// What the BOM window opens through the frame: the goods windows as choosers in mode "pfxz"
// (the choice goes to take; false keeps the window open), the product chooser (mode "pfcp") and
// the material chooser (mode "pfcl") for a header; followProduct tells a material chooser that is
// open which header is now current.
struct PfFormHooks {
    std::function<void(GoodsKind kind, std::function<bool(const GoodsChoice&)> take)> chooseGoods;
    ProductChooserMaker makeProductChooser;
    std::function<void(QWidget* over, qint64 bomId)> chooseMaterials;
    std::function<void(qint64 bomId)> followProduct;
};

// The BOM window pfForm "BOM管理": the finished products that have a bill of materials (pfmgrid)
// and the material lines of the one selected (pfdgrid). Both lists are edited in memory and
// written by the save buttons, by leaving their grid, by choosing another product and, for the
// lines, by leaving a column. Deletions are written at once. Kept between openings with its
// current product and search.
class PfForm : public QDialog {
    Q_OBJECT
public:
    PfForm(Db& db, PfFormHooks hooks, QWidget* parent = nullptr);
    ~PfForm() override;

    // Reads the products again (the search still applies) and shows the window's state.
    void open();

    // --- products
    void search(const QString& text);  // every change of the search edit pfm
    void addProduct();                 // 增加成品&A, menu 增加
    void editProduct();                // menu 修改
    void deleteProduct(bool fromMenu); // 删除&B (fromMenu: the menu's 删除, its own question)
    bool saveProducts();               // 保存&C
    void chooseProductGoods();         // double click: the goods window in mode "pfxz"
    void chooseProducts();             // menu 选择产品: the product chooser in mode "pfcp"

    // --- materials
    void addMaterial();         // 增加材料&D, menu 增加
    void editMaterial();        // 修改&E, menu 修改
    void deleteMaterial();      // 删除&G, menu 删除
    void saveAll();             // 保存&F
    bool saveMaterials();       // leaving the material grid or one of its columns
    void chooseMaterialGoods(); // double click: the raw-material window in mode "pfxz"
    void chooseMaterials();     // menu 选择材料: the material chooser in mode "pfcl"
    // The material chooser added lines to this header.
    void materialsAdded(qint64 bomId);

    // The idn of the product selected (0 when none is stored).
    qint64 currentBomId() const;
    int currentProductRow() const;
    void selectProduct(int row);

    DataGrid* productGrid() const { return m_pfmgrid; }
    DataGrid* materialGrid() const { return m_pfdgrid; }
    BomHeadersModel* products() const { return m_headers; }
    BomLinesModel* materials() const { return m_lines; }
    QLineEdit* searchEdit() const { return m_pfm; }
    QMenu* productMenu() const { return m_productMenu; }
    QMenu* materialMenu() const { return m_materialMenu; }

protected:
    // Closing writes what is still pending in either list.
    void done(int result) override;

private:
    void buildGrids();
    void productChanged(int row);
    void showLinesOfCurrent();
    void focusMoved(QWidget* from, QWidget* to);
    // A header row stored for a material line; 0 (after telling why) when there is none.
    qint64 headerForLine();
    bool takeProduct(const Row& goods);
    bool takeMaterial(const Row& goods);

    Db& m_db;
    PfFormHooks m_hooks;
    QLineEdit* m_pfm;
    DataGrid* m_pfmgrid = nullptr;
    DataGrid* m_pfdgrid = nullptr;
    BomHeadersModel* m_headers;
    BomLinesModel* m_lines;
    QMenu* m_productMenu = nullptr;
    QMenu* m_materialMenu = nullptr;
    ProductChooser* m_chooser = nullptr;
    int m_shownRow = -1; // the product whose lines show
    bool m_switching = false;
};
