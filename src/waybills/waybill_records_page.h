#pragma once

#include <QWidget>

#include "waybills/waybill_records.h"

struct AppContext;
class DataGrid;
class QCheckBox;
class QLineEdit;

// The page "快递单记录" (p6): the printed waybills, found as one types, filtered by who pays,
// sorted by a title click, deleted by a manager; a double click opens the record's courier.
class WaybillRecordsPage : public QWidget {
    Q_OBJECT
public:
    explicit WaybillRecordsPage(AppContext& ctx, QWidget* parent = nullptr);

    // The 200 newest records.
    void showNewest();
    // The search of the edit and the three boxes.
    void search();
    // "删除": the current record, for a manager only.
    void deleteCurrent();
    // A waybill printed meanwhile joins the end of the list.
    void addPrinted(qint64 id);

    DataGrid* grid() const { return m_grid; }
    waybill::RecordListModel* model() const { return m_model; }

Q_SIGNALS:
    // A record was double clicked: its courier.
    void courierOpened(const QString& courier);

private:
    void showQuery(const waybill::RecordQuery& query);

    AppContext& m_ctx;
    QLineEdit* m_cedit;
    QCheckBox* m_cjf;
    QCheckBox* m_csf;
    QCheckBox* m_cdsf;
    DataGrid* m_grid;
    waybill::RecordListModel* m_model;
};
