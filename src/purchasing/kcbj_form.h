#pragma once

#include <QDialog>
#include <optional>

#include "purchasing/stock_alerts.h"

struct AppContext;
class DataGrid;
class QLabel;
class QSqlQueryModel;

// The stock alerts "库存报警查询" (kcbjForm, modeless): the raw materials below their lower or
// above their upper limit, the list's title in the hidden label ptype, both exports of the list
// on show. The grid stays empty until a list button is pressed.
class KcbjForm : public QDialog {
    Q_OBJECT
public:
    explicit KcbjForm(AppContext& ctx, QWidget* parent = nullptr);

    // 低于下限&D / 高于上限&C: false when the database refused.
    bool showList(purchasing::AlertList list);
    void exportSpreadsheet(); // 导出&Excel
    void exportWps();         // 导出&WPS

    std::optional<purchasing::AlertList> shownList() const { return m_shown; }
    QString title() const;
    DataGrid* grid() const { return m_grid; }

private:
    bool listShown();
    QString exportFolder() const;

    AppContext& m_ctx;
    QLabel* m_ptype = nullptr;
    DataGrid* m_grid = nullptr;
    QSqlQueryModel* m_model = nullptr;
    std::optional<purchasing::AlertList> m_shown;
};
