#pragma once

#include <QWidget>

struct AppContext;
class CustomerListModel;
class DataGrid;
class QLineEdit;
class QPushButton;

// The customer window "客户资料": the whole customer table as an editable list with a search,
// an import from a workbook and three exports. Changes are kept in the list until "保存&S"
// writes them in one batch; closing with changes still unsaved asks whether to save them.
// Closing tells the main window to rebuild its customer tree (customersChanged).
class CustForm : public QWidget {
    Q_OBJECT
public:
    explicit CustForm(AppContext& ctx, QWidget* parent = nullptr);

    CustomerListModel* model() const { return m_model; }
    DataGrid* grid() const { return m_grid; }

    // The buttons' actions.
    void addRow();            // 增加&A
    void editCurrent();       // 修改&E
    bool save();              // 保存&S; true when everything is written
    void deleteCurrent();     // 删除&D
    void importCustomers();   // 导入客户&I
    void exportSpreadsheet(); // 导出&Excel
    void exportFile();        // 导出Excel2
    void exportWps();         // 导出&WPS
    // Reissues the list for the search text (on every change of khloc).
    void search(const QString& text);
    // Reads the list again with the search in force; pending changes must be settled first.
    void reopen();
    // Whether the list holds changes not yet written (an open cell editor counts).
    bool hasUnsavedChanges();

Q_SIGNALS:
    // The window closed: customers may have been added, renamed or deleted.
    void customersChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* addButton(const QString& name, const QString& text);
    // Before the list is read again: asks whether to save changes still pending. False when the
    // user wanted them saved and saving failed; the list must then stay as it is.
    bool settlePendingChanges();
    QString exportFolder() const;
    void refreshRowColours();

    AppContext& m_ctx;
    CustomerListModel* m_model;
    DataGrid* m_grid;
    QLineEdit* m_khloc;
};
