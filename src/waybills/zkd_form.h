#pragma once

#include <QDialog>

#include "waybills/waybill_records.h"

struct AppContext;
class DataGrid;

// "增加快递单" (zkdForm): the courier names of djmc, by name. A name is changed in place or
// added below; a name that cannot be a file name or is used already is refused where it is
// typed. The list is written when the window closes (renamed couriers take their layout file,
// picture and customers along); the waybill page then lists the names by 编号.
class ZkdForm : public QDialog {
    Q_OBJECT
public:
    explicit ZkdForm(AppContext& ctx, QWidget* parent = nullptr);

    DataGrid* grid() const { return m_grid; }
    waybill::CourierListModel* model() const { return m_model; }

    // "增加&A": a new row at the end with the cursor in it.
    void addRow();
    // "删除&S": the current name after the question.
    void deleteCurrent();
    // Writes the list; false after the message when it could not be written.
    bool writeList();

Q_SIGNALS:
    // The list was written: the page's courier list is read again.
    void couriersChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    bool finish();

    AppContext& m_ctx;
    DataGrid* m_grid;
    waybill::CourierListModel* m_model;
    bool m_open = false;
};
