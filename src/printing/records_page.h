#pragma once

#include <QHash>
#include <QWidget>
#include <functional>
#include <optional>

#include "delivery/product_chooser.h"
#include "printing/records_search.h"

struct AppContext;
class DataGrid;
class DeliveryEntry;
class QCheckBox;
class QComboBox;
class QToolButton;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSqlQueryModel;
class ProductChooser;
namespace records {
class NoteLineTable;
}

// The page "送货单记录": the stored notes found by a free-text search and field filters, each
// row in the colour of its state, the lines of the current note below; the state menu, deletion,
// correction of an unprinted note's lines, copying a note into the entry page, printing again,
// the record editor and the batch window.
class RecordsPage : public QWidget {
    Q_OBJECT
public:
    explicit RecordsPage(AppContext& ctx, QWidget* parent = nullptr);
    ~RecordsPage() override;

    // Where copied lines go: the customer selected on the entry page.
    void setEntryPage(DeliveryEntry* page) { m_entry = page; }
    // Brings the entry page to the front after a copy.
    void setShowEntryPage(std::function<void()> fn) { m_showEntry = std::move(fn); }
    void setEditorOpener(std::function<void(const QString& number)> fn) { m_openEditor = std::move(fn); }
    void setBatchOpener(std::function<void()> fn) { m_openBatch = std::move(fn); }
    // Makes the product chooser that adds lines to a note (made on first use and kept).
    void setProductChooserMaker(ProductChooserMaker maker) { m_makeChooser = std::move(maker); }
    // Opens the format window for the note (after it was marked printed).
    void setPrintHandler(std::function<void(const QString& number)> fn) { m_print = std::move(fn); }

    // Start-up: the date range today − 30 days … today and the filters' pick lists.
    void startUp();
    void fillPickLists();
    void fillPickList(QComboBox* combo);
    // The two view options of the settings row: filter group and line panel.
    void applyViewOptions();
    // The two customer columns that go with the entry page's customer panel.
    void setCustomerColumnsHidden(bool hidden);

    // --- lists
    void showNewest();
    void showAll();          // 全部
    void runSearch();        // the search boxes
    void runProductSearch(); // 查找商品
    void rerun();            // the list as last set, keeping the current note
    QString currentNumber() const;
    bool selectNumber(const QString& number);
    records::SearchFilters filters() const;

    // --- actions on the current note
    void changeState(const QString& newState); // state menu
    void deleteCurrent();                      // 删除   &D
    void copyCurrent();                        // 复制送货单
    void editCurrent();                        // 修改送货单, double click
    void openBatch();                          // 批量打印/处理
    void printCurrent();                       // 送货单记录打印

    // --- line correction (menu of the line grid)
    // 增加: the product chooser for the note's customer; ticked products, or the one double
    // clicked, become new lines of the note, computed and waiting for 保存.
    void addLine();
    void beginLineEdit();
    void deleteLine();
    bool saveLines();
    // Leaving the line grid: unsaved edits are saved on yes, dropped on no.
    void leaveLines();
    void reloadLines();

    DataGrid* notesGrid() const { return m_shdgrid; }
    DataGrid* linesGrid() const { return m_cpgrid; }
    QMenu* stateMenu() const { return m_stateMenu; }
    QMenu* lineMenu() const { return m_lineMenu; }
    QSqlQueryModel* notesModel() const { return m_notes; }
    records::NoteLineTable* linesModel() const { return m_lines; }

Q_SIGNALS:
    // Notes changed state, were deleted or corrected: customers' debts may have moved.
    void notesChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class ListKind { Newest, Search, All, Product };
    void buildTop();
    void buildFilters();
    void buildGrids();
    void buildMenus();
    void wire();
    void runList(const Statement& query, ListKind kind);
    void onCurrentNoteChanged();
    bool currentIsUnprinted(const QString& refusal);
    void onFocusChanged(QWidget* old, QWidget* now);
    QColor stateColour(int row) const;
    void showChosenLine(int row);

    AppContext& m_ctx;
    DeliveryEntry* m_entry = nullptr;
    std::function<void()> m_showEntry;
    std::function<void(const QString&)> m_openEditor;
    std::function<void()> m_openBatch;
    std::function<void(const QString&)> m_print;
    ListKind m_kind = ListKind::Newest;
    QString m_linesOf; // the note whose lines are shown
    // Footer sums of a list longer than the rows fetched, by field, in ten-thousandths.
    std::optional<QHash<QString, qint64>> m_sums;
    bool m_started = false;
    bool m_leaving = false;
    bool m_choosing = false; // the product chooser is open: focus in it does not leave the lines

    QLineEdit* m_locedit = nullptr;
    QPushButton* m_copy = nullptr;     // BitBtn12
    QPushButton* m_edit = nullptr;     // BitBtn13
    QPushButton* m_batch = nullptr;    // BitBtn6
    QPushButton* m_printBtn = nullptr; // BitBtn7
    QCheckBox* m_jlcx = nullptr;
    QCheckBox* m_jlsp = nullptr;
    QPushButton* m_aloc = nullptr;
    QGroupBox* m_filters = nullptr;
    QComboBox* m_khedit = nullptr;
    QLineEdit* m_ztedit = nullptr;
    QComboBox* m_szt = nullptr;
    QLineEdit* m_rqedit = nullptr;
    QToolButton* m_sfd = nullptr;
    QLineEdit* m_tqedit = nullptr;
    QToolButton* m_std = nullptr;
    QLineEdit* m_ywedit = nullptr;
    QComboBox* m_syw = nullptr;
    QLineEdit* m_skedit = nullptr;
    QComboBox* m_skloc = nullptr;
    QLineEdit* m_qhedit = nullptr;
    QComboBox* m_sqh = nullptr;
    QWidget* m_linePanel = nullptr;
    QLineEdit* m_sploc = nullptr;
    DataGrid* m_shdgrid = nullptr;
    DataGrid* m_cpgrid = nullptr;
    QSqlQueryModel* m_notes = nullptr;
    records::NoteLineTable* m_lines = nullptr;
    ProductChooser* m_chooser = nullptr;
    ProductChooserMaker m_makeChooser;
    QMenu* m_stateMenu = nullptr;
    QMenu* m_lineMenu = nullptr;
};
