#pragma once

#include <QWidget>

struct AppContext;
class DataGrid;
class QComboBox;
class QSqlQueryModel;

// The customer-accounts window "客户账款统计": one line per customer with what was delivered,
// received and returned and what is still owed, for every customer or the one typed.
class KhzkForm : public QWidget {
    Q_OBJECT
public:
    explicit KhzkForm(AppContext& ctx, QWidget* parent = nullptr);

    // What showing the window does: the customer list read again, then the report.
    void reload();
    void runReport(); // 确定 &T
    void exportSpreadsheet();
    void exportWps();

    DataGrid* grid() const { return m_grid; }
    QSqlQueryModel* model() const { return m_lines; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString exportFolder() const;

    AppContext& m_ctx;
    QComboBox* m_khedit = nullptr;
    DataGrid* m_grid = nullptr;
    QSqlQueryModel* m_lines = nullptr;
};
