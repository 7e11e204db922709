#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "masterdata/goods_choice.h"
#include "purchasing/purchase_documents.h"

struct AppContext;
class DataGrid;
class HeaderPanel;
class QCalendarWidget;
class QToolButton;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSqlQueryModel;
class QStackedWidget;
class QTabWidget;
class QWidget;

// What the purchase window needs from outside its subsystem: the goods window opened as a
// chooser in mode "jhxz" (the choice handed to take), and the supplier finder in its mode.
struct PurchaseFormHooks {
    std::function<void(GoodsKind kind, const ChooserTarget& target,
                       std::function<bool(const GoodsChoice&)> take)>
        chooseGoods;
    struct Supplier {
        QString code;
        QString name;
    };
    std::function<std::optional<Supplier>(const QString& mode, const QPoint& mouse)> findSupplier;
};

// The goods purchase window cpinForm "采购商品" and the material receipt window cginForm "材料入库":
// one window whose differences are the PurchaseKind it is made with. A list of documents
// (浏览) or the header of one (编辑) above its lines, the quick entry below. Every operation is
// a named operation of purchase_documents; the window shows what it says.
class PurchaseForm : public QDialog {
    Q_OBJECT
public:
    PurchaseForm(AppContext& ctx, const PurchaseKind& kind, PurchaseFormHooks hooks,
                 QWidget* parent = nullptr);
    ~PurchaseForm() override;

    const PurchaseKind& kind() const { return m_kind; }
    DataGrid* lineGrid() const { return m_lineGrid; }
    DataGrid* listGrid() const { return m_listGrid; }
    HeaderPanel* headerPanel() const { return m_headerPanel; }
    purchasing::PurchaseLinesModel* lines() const { return m_lines.get(); }
    const purchasing::PurchaseHeader& header() const { return m_header; }

    // --- the buttons
    void addDocument();    // 增加&A
    void editDocument();   // 修改&E
    bool saveDocument();   // 保存&S
    void cancelChanges();  // 取消&C
    void deleteDocument(); // 删除&D
    void approve();        // 审核
    void reverse();        // 取消审核
    void print();          // 打印入库单
    void toggleBrowse();   // 浏览 / 编辑
    void chooseSupplier(const QPoint& mouse);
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
    void applyPriceColumns();
    bool approved() const;
    bool headerChanged() const;
    bool settlePending();
    void loadDocument(const QVariant& key);
    QString boxText(const QString& column) const;
    void setBoxText(const QString& column, const QString& text);

    AppContext& m_ctx;
    const PurchaseKind& m_kind;
    PurchaseFormHooks m_hooks;
    purchasing::PurchaseHeader m_header;
    std::unique_ptr<purchasing::PurchaseLinesModel> m_lines;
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
    QCalendarWidget* m_calendar = nullptr;
    QPushButton* m_supplierButton = nullptr;
    QPushButton* m_browse = nullptr;
    QMenu* m_lineMenu = nullptr;
    QTabWidget* m_pages = nullptr;
    PreviewHook m_preview;
    QMetaObject::Connection m_focusWatch;
    bool m_inLines = false;
    bool m_loading = false;
};
