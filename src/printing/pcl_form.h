#pragma once

#include <QDialog>

#include "printing/batch_actions.h"

struct AppContext;
class DataGrid;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

// The window "批量处理": the operator ticks notes in the list, picks an action and presses
// "确定&P"; the action runs on the ticked notes in one go. Opened modally from the records page.
class PclForm : public QDialog {
    Q_OBJECT
public:
    explicit PclForm(AppContext& ctx, QWidget* parent = nullptr);
    ~PclForm() override;

    // Re-reads the list with the current search text (ticks of notes still listed stay).
    void reload();

    // Handlers, named after their controls.
    void pbtnClicked(); // 全选 / 反选
    void carryOut();    // 确定&P

    batch::NoteListModel* model() const { return m_model; }
    DataGrid* grid() const { return m_grid; }
    // The chosen action, -1 when none is chosen.
    int chosenAction() const;
    void chooseAction(int index);
    // No action chosen, as at every opening.
    void clearAction();

Q_SIGNALS:
    // Notes changed: the records page and the customer list read them again.
    void notesChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void onSortRequested(const QString& field, Qt::SortOrder proposed);
    void printJobs(const QList<batch::PrintJob>& jobs);

    AppContext& m_ctx;
    batch::NoteListModel* m_model = nullptr;
    QPushButton* m_pbtn = nullptr;
    QLineEdit* m_ledit = nullptr;
    DataGrid* m_grid = nullptr;
    QButtonGroup* m_zt = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_close = nullptr;
    QStatusBar* m_status = nullptr;
    QString m_sortField;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
};
