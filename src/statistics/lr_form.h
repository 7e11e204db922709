#pragma once

#include <QHash>
#include <QWidget>
#include <optional>

#include "statistics/profit.h"

struct AppContext;
class DataGrid;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QToolButton;

// The profit window "利润统计": filters by period, customer, plate, salesman and state, each
// delivered line with what it earned in lrgrid with the sums in its footer, and the exports. The
// list is read only when "确定 &T" is pressed. It writes nothing.
class LrForm : public QWidget {
    Q_OBJECT
public:
    explicit LrForm(AppContext& ctx, QWidget* parent = nullptr);

    // The filters as the boxes hold them.
    profit::Filters filters() const;
    // 确定 &T: reads the list for the filters. A date box that is not a date gets a message naming
    // it and the list stays as it was; false when nothing ran.
    bool runQuery();
    void exportSpreadsheet(); // 导出&Excel
    void exportWps();         // 导出&WPS
    // Whether the list has been read since the window was made.
    bool hasResult() const { return m_ran; }

    DataGrid* grid() const { return m_grid; }

private:
    QToolButton* pickList(const char* name, const char* accessible, QLineEdit* target, profit::PickList list);
    bool readyToExport();
    QString exportFolder() const;

    AppContext& m_ctx;
    bool m_ran = false;
    std::optional<QHash<QString, qint64>> m_sums;
    int m_sumsRun = 0;           // the query whose sums a read in the background brings
    QLineEdit* m_from = nullptr; // Fqedit
    QLineEdit* m_to = nullptr;   // TqEdit
    QLineEdit* m_customer = nullptr;
    QLineEdit* m_plate = nullptr;
    QLineEdit* m_salesman = nullptr;
    QLineEdit* m_state = nullptr;
    DataGrid* m_grid = nullptr;
    QSqlQueryModel* m_model = nullptr;
};
