#pragma once

#include <QDialog>
#include <QSqlRecord>

struct AppContext;
class QLineEdit;

// The label window tmForm "打印条码": prints the goods row chosen in the goods window on as many
// cells of the label sheet sptm.fr3 as typed, and opens the designer on that file.
class TmForm : public QDialog {
    Q_OBJECT
public:
    // goods: the row current in the opening window (a row of cp or of the material table).
    TmForm(AppContext& ctx, const QSqlRecord& goods, QWidget* parent = nullptr);

    QLineEdit* countEdit() const { return m_count; }

    // 打印条码&P: checks the count, lays the labels out and shows the preview to print from.
    void printLabels();
    // 条码设置&S: the designer on sptm.fr3 of the data folder; it saves back into that file.
    void designTemplate();

private:
    AppContext& m_ctx;
    QSqlRecord m_goods;
    QLineEdit* m_count;
};
