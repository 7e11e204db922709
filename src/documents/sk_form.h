#pragma once

#include <QDialog>
#include <optional>

struct AppContext;
class DataGrid;
class Db;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace receipts {
class ReceiptList;
}

// The receipts window "收款管理": the receipts, filtered by customer with the customer's 未收款,
// and a panel on the left where one receipt is added or edited. The panel is enabled between
// "增加&A"/"修改&E" and the next save; "保存&S" writes every pending change at once. Receipts
// booked by marking a note paid are shown but not changed here.
class SkForm : public QDialog {
    Q_OBJECT
public:
    explicit SkForm(AppContext& ctx, QWidget* parent = nullptr);

    // The buttons' actions.
    void addReceipt();    // 增加&A
    void editCurrent();   // 修改&E
    void deleteCurrent(); // 删除&D
    bool save();          // 保存&S; true when everything is written
    void exportSpreadsheet();
    void exportWps();
    // What showing the window does: today in the date picker, the customer lists read again, the
    // list read again with the filter as it stands (pending changes dropped).
    void reload();
    // The filter of the list and 未收款 for the text of skh.
    void applyFilter();

    receipts::ReceiptList* model() const { return m_list; }
    DataGrid* grid() const { return m_grid; }
    bool isEditing() const { return m_editRow >= 0; }
    bool hasUnsavedChanges();

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* button(const char* name, const char* text);
    void buildPanel(QWidget* panel);
    // Fills the boxes from a row (empty boxes for none).
    void showRow(int row);
    // Starts editing a row: the panel enabled, the focus in 日期.
    void beginEdit(int row);
    void endEdit();
    // Checks the boxes and writes them into the row being edited; on a refusal the message names
    // the box and the focus goes back to it. true when there is nothing to write or it was written.
    bool commitBoxes();
    // The customer box as it is left: an unknown name is refused and the focus stays.
    bool checkCustomer();
    // Saves or drops pending changes when asked; false when the user's save failed.
    bool settlePending();
    void fillCustomerLists();
    void showOutstanding();
    QString exportFolder() const;
    // The connection, for a statement of the window's own while the list may be read in part.
    Db& db();

    AppContext& m_ctx;
    receipts::ReceiptList* m_list = nullptr;
    DataGrid* m_grid = nullptr;
    QComboBox* m_skh = nullptr;
    QLabel* m_wsk = nullptr;
    QWidget* m_panel = nullptr;
    QLineEdit* m_rq = nullptr;
    QDateEdit* m_srq = nullptr;
    QComboBox* m_khmc = nullptr;
    QLineEdit* m_skje = nullptr;
    QPlainTextEdit* m_bz = nullptr;
    int m_editRow = -1;                // the row the panel edits; -1 while disabled
    bool m_checking = false;           // a refusal is being shown: leaving a box checks nothing
    bool m_showingRow = false;         // the grid moves because the window moved it
    std::optional<qint64> m_storedSum; // the footer of the list as stored, while read in part
};
