#pragma once

#include <QDialog>
#include <functional>

#include "documents/returns.h"
#include "documents/returns_windows.h"

struct AppContext;
class DataGrid;
class HeaderPanel;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSqlQueryModel;
class QTabWidget;
namespace report {
struct PreparedReport;
} // namespace report

// The returns window "送货退货": the tab 录入退货 edits one return (header boxes over its
// lines), the tab 退货浏览 lists every return over the lines of the current one. An audited
// return is locked: its boxes disabled, its lines read-only, the audit button hidden.
class ThForm : public QDialog {
    Q_OBJECT
public:
    ThForm(AppContext& ctx, MaterialChooser chooseMaterial, QWidget* parent = nullptr);

    // What showing the window does: pick lists and the list of returns read again.
    void reload();
    // Makes a stored return the current one (false when there is none).
    bool showReturn(const QString& number);

    // The buttons.
    void addReturn();       // 增加 &A
    void copyReturn();      // 复制 &C
    void editReturn();      // 修改 &E
    bool save();            // 保存 &S; true when written
    void deleteReturn();    // 删除 &D
    void audit();           // 审核&U
    void print();           // 打印退货单&P
    void chooseDelivered(); // 选择已送货产品
    // The line pop-up.
    void addLine();
    void deleteLine();
    // Opens the raw-material chooser for a line; the choice fills that line.
    void chooseMaterialFor(int row);

    bool hasUnsavedChanges();
    const returns::ReturnHeader& current() const { return m_header; }
    returns::ReturnLinesModel* lines() const { return m_lines; }
    DataGrid* linesGrid() const { return m_grid; }
    DataGrid* browseGrid() const { return m_browse; }
    HeaderPanel* headerPanel() const { return m_panel; }
    QTabWidget* tabs() const { return m_tabs; }

    // Where a laid-out return goes; the preview by default (tests keep the pages).
    void setPreviewHandler(std::function<void(const report::PreparedReport&)> handler) {
        m_preview = std::move(handler);
    }
    // How the delivery-line chooser is shown; modally by default (tests script it).
    void setChooserRunner(std::function<void(QDialog*)> runner) { m_runChooser = std::move(runner); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildEntryTab(QWidget* tab);
    void buildBrowseTab(QWidget* tab);
    QWidget* buildButtons();
    void fillPickLists();
    void showHeader();
    void readBoxes();
    void applyLock();
    void refreshBrowse(const QString& current);
    void browseRowChanged(int row);
    // The boxes or lines hold changes: asks whether to save them. False when the user's answer
    // or a failed save means the current return must stay.
    bool settle();
    bool showOutcome(const returns::Outcome& outcome, const QString& done);

    AppContext& m_ctx;
    MaterialChooser m_chooseMaterial;
    returns::ReturnHeader m_header;
    returns::ReturnHeader m_shown; // the header as last shown or saved, to see changes
    returns::ReturnLinesModel* m_lines = nullptr;
    QTabWidget* m_tabs = nullptr;
    HeaderPanel* m_panel = nullptr;
    QLineEdit* m_number = nullptr;
    QComboBox* m_warehouse = nullptr;
    QLineEdit* m_operator = nullptr;
    QLineEdit* m_date = nullptr;
    QDateEdit* m_datePick = nullptr;
    QComboBox* m_customer = nullptr;
    QPushButton* m_chooseBtn = nullptr;
    DataGrid* m_grid = nullptr;
    QMenu* m_menu = nullptr;
    DataGrid* m_browse = nullptr;
    QSqlQueryModel* m_browseModel = nullptr;
    DataGrid* m_browseLines = nullptr;
    QSqlQueryModel* m_browseLinesModel = nullptr;
    QPushButton* m_auditBtn = nullptr;
    QLabel* m_state = nullptr;
    bool m_loading = false;
    std::function<void(const report::PreparedReport&)> m_preview;
    std::function<void(QDialog*)> m_runChooser;
};
