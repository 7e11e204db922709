#pragma once

#include <QDialog>
#include <QHash>
#include <functional>

#include "documents/returns.h"

struct AppContext;
class DataGrid;
class QComboBox;
class QLineEdit;
class QSqlQueryModel;
class QToolButton;
namespace report {
struct PreparedReport;
} // namespace report

// The return statement "退货对账单": return lines by period, customer and product, with the
// totals of quantity and amount, printed through thdzd.fr3 and exported.
class ThdzForm : public QDialog {
    Q_OBJECT
public:
    explicit ThdzForm(AppContext& ctx, QWidget* parent = nullptr);

    // The drop-downs read again (what showing the window does).
    void reload();
    // 确定 &T: the statement of the filters; false when a date box holds no date.
    bool run();
    void print();             // 打印对账单&P
    void exportSpreadsheet(); // 导出Excel
    void exportWps();         // 导出&WPS

    returns::StatementFilter filter() const;
    DataGrid* grid() const { return m_grid; }
    QLineEdit* fromEdit() const { return m_from; }
    QLineEdit* toEdit() const { return m_to; }
    QLineEdit* customerEdit() const { return m_customer; }
    QLineEdit* productEdit() const { return m_product; }

    // Where the laid-out statement goes; the preview by default (tests keep the pages).
    void setPreviewHandler(std::function<void(const report::PreparedReport&)> handler) {
        m_preview = std::move(handler);
    }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString exportFolder() const;

    AppContext& m_ctx;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QToolButton* m_fromPick = nullptr;
    QToolButton* m_toPick = nullptr;
    QComboBox* m_customerList = nullptr;
    QLineEdit* m_customer = nullptr;
    QComboBox* m_productList = nullptr;
    QLineEdit* m_product = nullptr;
    DataGrid* m_grid = nullptr;
    QSqlQueryModel* m_model = nullptr;
    QHash<QString, qint64> m_sums;
    Statement m_statement;
    std::function<void(const report::PreparedReport&)> m_preview;
};
