#pragma once

#include <QDialog>
#include <QPersistentModelIndex>
#include <QPointer>
#include <functional>

#include "masterdata/goods_catalogue.h"
#include "masterdata/goods_choice.h"

struct AppContext;
class DataGrid;
class GoodsDetailTabs;
class GoodsListModel;
class QLabel;
class QLineEdit;
class QPushButton;

// An opener's own handling of the choice, in place of the sink registered for the mode; false
// keeps the chooser open.
using GoodsChoiceHandler = std::function<bool(const GoodsChoice&)>;

// The goods window of one catalogue: cpForm "商品资料" over cp, SpForm "原材料" over sp. It
// manages the catalogue (list, search as one types, add, edit, save, delete, import, exports,
// and in the product window the customer prices, supplier prices, remark and picture), and
// serves other windows as a chooser: opened with a mode, a double click hands the row to the
// sink registered for the mode (GoodsChoiceSinks) and closes the window once the sink took it.
// The hidden label cz shows the mode; it is empty for management, where a double click writes
// nothing.
class GoodsForm : public QDialog {
    Q_OBJECT
public:
    GoodsForm(AppContext& ctx, GoodsKind kind, QWidget* parent = nullptr);
    ~GoodsForm() override;

    GoodsKind kind() const { return m_kind; }

    // --- openers
    // Management: clears the mode, hides 选择 and the button szsp, shows 进价 (products) or
    // 单位数量 (raw materials); then shows the window modally.
    void prepareManagement();
    void openForManagement();
    // Chooser: sets the mode and where the choice goes; a handler, when given, takes the choice
    // instead of the sink registered for the mode. Column changes an opener wants
    // (hiding 单位数量 or 进价, showing 售价) are made on grid() before showing.
    void prepareChooser(const QString& mode, const ChooserTarget& target = {},
                        GoodsChoiceHandler handler = {});
    // prepareChooser, then shows the window modally; true when a row was written.
    bool chooseIn(const QString& mode, const ChooserTarget& target = {}, GoodsChoiceHandler handler = {});
    QString mode() const;
    // Lists only the goods with these keys (编号) until the window is prepared again: a chooser
    // for the goods a typed text matched.
    void restrictTo(const QList<qint64>& keys);
    bool choiceWritten() const { return m_written; }

    // --- the list
    void search(const QString& text); // every change of locedit
    // Reads the list again with the current search text and order (settling edits first).
    bool reopenList();

    // --- buttons
    void addRow();  // &A增加
    void editRow(); // &E修改
    // &S保存: supplier prices, customer prices, then the goods list, each in one transaction;
    // "资料已保存!" unless quiet. True when all three were written.
    bool save(bool quiet = false);
    void deleteRow();         // &D删除
    void deleteAll();         // &Q全部删除
    void importWorkbook();    // &I导入产品 / &I导入材料
    void exportSpreadsheet(); // &O导出Excel
    void exportWps();         // 导出&WPS
    void exportFile();        // 导出Excel2
    // &B打印条码: the label window on the current row; "请先选择商品" without one.
    void printLabels();
    // A double click on a row: the write-back of the mode. True when the row was written.
    bool chooseRow(int row);

    // Pending edits anywhere in the window (goods list or price grids).
    bool hasUnsavedChanges() const;

    DataGrid* grid() const { return m_grid; }
    GoodsListModel* list() const { return m_list; }
    GoodsDetailTabs* details() const { return m_details; }
    QLineEdit* searchEdit() const { return m_locedit; }

    // Closing (any way) with unsaved edits asks whether to save them.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildGrid();
    QPushButton* addButton(const QString& name, const QString& caption);
    void currentRowChanged(int row);
    // Asks to save pending edits; false when the user wanted them saved and that failed.
    bool settleEdits();
    bool writeGoods();
    void wrapEnterWithinRow();

    AppContext& m_ctx;
    GoodsKind m_kind;
    QLabel* m_cz;
    QLineEdit* m_locedit;
    QPushButton* m_szsp = nullptr;
    DataGrid* m_grid = nullptr;
    GoodsListModel* m_list;
    GoodsDetailTabs* m_details;
    QString m_searchText;
    QList<qint64> m_onlyKeys; // a chooser restricted to these goods (编号); every row when empty
    QString m_orderField = QStringLiteral("商品编号");
    Qt::SortOrder m_order = Qt::AscendingOrder;
    QString m_mode;
    ChooserTarget m_target;
    GoodsChoiceHandler m_handler;
    bool m_written = false;
    bool m_closing = false;
    // The cell left by the last move inside the grid, for Enter at the end of a row.
    QPersistentModelIndex m_movedFrom;
};
