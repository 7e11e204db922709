#pragma once

#include <QDialog>
#include <QHash>
#include <optional>

#include "statistics/statement.h"
#include "statistics/summaries.h"

struct AppContext;
class DataGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTabWidget;
class QToolButton;
class SummaryChart;

// The statistics window "送货统计报表": filters over the delivered and returned lines, the
// result in tjgrid with its sums, printing and the three exports. The report on show is its
// mode (the hidden label Ptype): the customer statement or one of the delivery summaries, whose
// monthly kinds also draw their rows as bars on the page "统计资料图形".
class TjForm : public QDialog {
    Q_OBJECT
public:
    explicit TjForm(AppContext& ctx, QWidget* parent = nullptr);

    // Shows the customer statement: mode 送货对账单, the grid's columns as the interface
    // settings want them, the rows for the filters as they stand.
    void openStatement();
    // Shows the summary of that report type (one of summaries::Types): its own columns only,
    // the statement's print button disabled, the chart bound to the rows where the type has one.
    void openSummary(const QString& reportType);
    QString reportType() const;

    // The filters as the boxes hold them (the customer resolved against the stored names).
    statement::Filters filters() const;
    // Runs the query of the mode again. A date box that is not a date: with tell, a message
    // naming it and the focus back in it; either way no query. False when nothing ran.
    bool rerun(bool tell);

    void printStatement();    // 打印对账单&P
    void exportSpreadsheet(); // 导出Excel
    void exportWps();         // 导出&WPS
    void exportFile();        // 导出Excel2
    void printChart();        // 打印统计图&T: the chart in a print preview

    DataGrid* grid() const { return m_grid; }
    QSqlQueryModel* model() const { return m_model; }
    SummaryChart* chart() const { return m_chart; }

private:
    void buildFilters();
    void buildPages();
    void layOutStatementColumns();
    void layOutSummaryColumns(const summaries::ReportType& type);
    void bindChart(const summaries::ReportType& type);
    QString exportName() const;
    QComboBox* filterList(const char* name, statement::PickList list, int width);
    QLineEdit* dateBox(const QString& caption) const;
    QString exportFolder() const;

    AppContext& m_ctx;
    std::optional<QHash<QString, qint64>> m_sums;
    int m_sumsRun = 0; // the query whose sums a read in the background brings
    QLabel* m_ptype = nullptr;
    QLineEdit* m_fedit = nullptr;
    QLineEdit* m_tedit = nullptr;
    QToolButton* m_fd = nullptr;
    QToolButton* m_td = nullptr;
    QComboBox* m_khedit = nullptr;
    QComboBox* m_hpedit = nullptr;
    QComboBox* m_ggedit = nullptr;
    QComboBox* m_cpEdit = nullptr;
    QComboBox* m_ywEdit = nullptr;
    QPushButton* m_tbtn = nullptr;
    QPushButton* m_pdzbtn = nullptr;
    QPushButton* m_excel = nullptr;  // BitBtn2
    QPushButton* m_wps = nullptr;    // BitBtn5
    QPushButton* m_excel2 = nullptr; // BitBtn6
    QPushButton* m_close = nullptr;  // BitBtn4
    QTabWidget* m_pages = nullptr;
    DataGrid* m_grid = nullptr;
    QSqlQueryModel* m_model = nullptr;
    QPushButton* m_chartPrint = nullptr;
    SummaryChart* m_chart = nullptr;
};
