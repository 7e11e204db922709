#pragma once

#include <QDialog>
#include <QHash>
#include <functional>
#include <optional>

#include "purchasing/purchase_statement.h"

struct AppContext;
class DataGrid;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QToolButton;
namespace report {
struct PreparedReport;
} // namespace report

// The purchase statements "进货对账单" (jhdzForm, maximised, the goods purchases) and
// "材料进货对账单" (cldzForm, centred, the material receipts): one window, the kind as data.
// Filters by dates, supplier and article, the rows in a grid with the sums of 数量 and 金额,
// printed through the kind's template file and exported as what the grid shows.
class JhdzForm : public QDialog {
    Q_OBJECT
public:
    JhdzForm(AppContext& ctx, const purchasing::StatementKind& kind, QWidget* parent = nullptr);

    const purchasing::StatementKind& kind() const { return m_kind; }

    // The drop-downs read again (what the window does as it shows).
    void reload();
    // 确定 &T: the statement of the filters. A date box that is not a date: a message naming it,
    // the focus back in it and the grid as it was; false.
    bool run();
    void print();             // 打印对账单&P
    void exportSpreadsheet(); // 导出Excel
    void exportWps();         // 导出&WPS

    purchasing::StatementFilter filter() const;
    DataGrid* grid() const { return m_grid; }

    // Where the laid-out statement goes; the preview by default (tests keep the pages).
    void setPreviewHandler(std::function<void(const report::PreparedReport&)> handler) {
        m_preview = std::move(handler);
    }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString exportFolder() const;

    AppContext& m_ctx;
    const purchasing::StatementKind& m_kind;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QToolButton* m_fromPick = nullptr;
    QToolButton* m_toPick = nullptr;
    QLineEdit* m_supplier = nullptr;
    QComboBox* m_supplierList = nullptr;
    QLineEdit* m_article = nullptr;
    QComboBox* m_articleList = nullptr;
    DataGrid* m_grid = nullptr;
    QSqlQueryModel* m_model = nullptr;
    std::optional<QHash<QString, qint64>> m_sums;
    int m_run = 0;                       // the query whose sums a read in the background brings
    purchasing::StatementFilter m_shown; // the filter of the rows on show
    std::function<void(const report::PreparedReport&)> m_preview;
};
