#pragma once

#include <QDialog>

struct AppContext;
class DataGrid;
class QLineEdit;
class QPushButton;
class SupplierListModel;

// The supplier window "供应商资料": the whole supplier table as an editable list with a search
// and three exports. Changes, deletions included, are kept in the list until "保存&S" writes
// them in one batch; closing or searching with changes still unsaved asks whether to save them.
class GysForm : public QDialog {
    Q_OBJECT
public:
    explicit GysForm(AppContext& ctx, QWidget* parent = nullptr);

    SupplierListModel* model() const { return m_model; }
    DataGrid* grid() const { return m_grid; }

    // The buttons' actions.
    void addRow();            // 增加&A
    void editCurrent();       // 修改&E
    bool save();              // 保存&S; true when everything is written
    void deleteCurrent();     // 删除&D
    void exportSpreadsheet(); // 导出&Excel
    void exportFile();        // 导出Excel2
    void exportWps();         // 导出&WPS
    // Reissues the list for the search text (on every change of gysloc).
    void search(const QString& text);
    // Reads the list again with the search in force; pending changes must be settled first.
    void reopen();
    // Whether the list holds changes not yet written (an open cell editor counts).
    bool hasUnsavedChanges();

protected:
    void showEvent(QShowEvent* event) override;

public:
    // 关闭&X, Esc and the title bar: unsaved changes are saved or discarded first.
    void done(int result) override;

private:
    QPushButton* addButton(const QString& name, const QString& text);
    // Asks whether to save changes still pending; false when saving was wanted and failed.
    bool settlePendingChanges();
    QString exportFolder() const;

    AppContext& m_ctx;
    SupplierListModel* m_model;
    DataGrid* m_grid;
    QLineEdit* m_gysloc;
};

class WindowHost;
// Wires the supplier window into the frame: the launchers of "gysForm" (供应商) show it modally;
// it is made on first use and kept for the life of the process.
void installSupplierWindows(WindowHost& host, AppContext& ctx);
