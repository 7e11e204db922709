#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "masterdata/goods_choice.h"
#include "orders/orders.h"

struct AppContext;
class DataGrid;
class HeaderPanel;
class QCalendarWidget;
class QToolButton;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSqlQueryModel;
class QStackedWidget;
class QTabWidget;
class QWidget;

// What the order window needs from outside its subsystem: the customer finder in mode "xsd"
// (the chosen customer's name, empty for none) and the product chooser in mode "xsd" at this
// customer's prices (each choice handed to take).
struct XsddFormHooks {
    std::function<QString(const QPoint& mouse)> findCustomer;
    std::function<void(const QString& customer, std::function<bool(const GoodsChoice&)> take)> chooseProducts;
};

// The customer order window xsddForm "客户订单": a list of orders (浏览) or the header of one
// (编辑) above its lines, the quick entry and the import below. Every operation is a named
// operation of orders; the window shows what it says.
class XsddForm : public QDialog {
    Q_OBJECT
public:
    XsddForm(AppContext& ctx, XsddFormHooks hooks, QWidget* parent = nullptr);
    ~XsddForm() override;

    const PurchaseKind& kind() const { return m_kind; }
    DataGrid* lineGrid() const { return m_lineGrid; }
    DataGrid* listGrid() const { return m_listGrid; }
    HeaderPanel* headerPanel() const { return m_headerPanel; }
    orders::OrderLinesModel* lines() const { return m_lines.get(); }
    const orders::OrderHeader& header() const { return m_header; }
    QLineEdit* codeEdit() const { return m_cisp; }
    QLineEdit* quantityEdit() const { return m_tempedit; }

    // --- the buttons
    void addDocument();    // 增加&A
    void editDocument();   // 修改&E
    bool saveDocument();   // 保存&S
    void cancelChanges();  // 取消&C
    void deleteDocument(); // 删除&D
    void audit();          // 审核
    void unaudit();        // 取消审核
    void print();          // 打印订单
    void toggleBrowse();   // 浏览 / 编辑
    void chooseCustomer(const QPoint& mouse);
    void importOrder(); // 导入订单
    // --- the lines
    void addLine();
    void removeLine();
    void removeAllLines();
    void chooseGoodsForLine();
    bool storeHeaderForLines(); // entering the line grid
    bool writeLines();          // leaving the line grid
    void quickEntry();          // leaving the quantity box
    // --- the list
    void search(const QString& text);
    void openListRow(int row);
    void reloadList();

    // What the print path laid out last (for a look without a printer).
    using PreviewHook = std::function<void(const QString& number)>;
    void setPreview(PreviewHook hook) { m_preview = std::move(hook); }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildButtons(QWidget* bar);
    void buildHeader();
    void buildLines();
    void buildQuickEntry(QWidget* panel);
    void showHeader(bool header);
    void fillBoxes();
    bool readBoxes();
    void applyLock();
    bool approved() const;
    bool headerChanged() const;
    bool settlePending();
    void loadDocument(const QVariant& key);
    QString boxText(const QString& column) const;
    void setBoxText(const QString& column, const QString& text);

    AppContext& m_ctx;
    const PurchaseKind& m_kind;
    XsddFormHooks m_hooks;
    orders::OrderHeader m_header;
    std::unique_ptr<orders::OrderLinesModel> m_lines;
    QSqlQueryModel* m_list = nullptr;
    QStackedWidget* m_upper = nullptr;
    QWidget* m_mxpan = nullptr;
    QWidget* m_ckpan = nullptr;
    QWidget* m_kjpan = nullptr;
    HeaderPanel* m_headerPanel = nullptr;
    DataGrid* m_listGrid = nullptr;
    DataGrid* m_lineGrid = nullptr;
    QLineEdit* m_search = nullptr;
    QLineEdit* m_cisp = nullptr;
    QLineEdit* m_tempedit = nullptr;
    QToolButton* m_picker = nullptr;
    QToolButton* m_picker2 = nullptr;
    QCalendarWidget* m_calendar = nullptr;
    QCalendarWidget* m_calendar2 = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_customerButton = nullptr;
    QPushButton* m_browse = nullptr;
    QMenu* m_lineMenu = nullptr;
    QTabWidget* m_pages = nullptr;
    PreviewHook m_preview;
    QMetaObject::Connection m_focusWatch;
    bool m_inLines = false;
    bool m_loading = false;
};
