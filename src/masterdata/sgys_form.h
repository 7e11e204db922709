#pragma once

#include <QDialog>
#include <optional>

class DataGrid;
class Db;
class QLabel;
class QLineEdit;
class QSqlQueryModel;

// The supplier finder "供应商查找": a borderless pop-up with which a purchase document's header
// picks its supplier. The hidden label op holds the caller's mode ("pin" goods purchase, "cin"
// material receipt); the caller writes the chosen 编号 and 名称 into its header and saves it.
class SgysForm : public QDialog {
    Q_OBJECT
public:
    explicit SgysForm(Db& db, QWidget* parent = nullptr);

    struct Supplier {
        QString code;
        QString name;
    };
    // Shows the finder modally for the mode below and left of the mouse (global coordinates);
    // the supplier double-clicked, none when closed without a choice.
    std::optional<Supplier> choose(const QString& mode, const QPoint& mouse);

    // Sets the mode, clears the search, lists every supplier and places the window.
    void prepare(const QString& mode, const QPoint& mouse);
    QString mode() const;
    void search(const QString& text); // every change of lckh
    void chooseRow(int row);          // a double click (or Enter) on a row of the list
    std::optional<Supplier> chosen() const { return m_chosen; }
    DataGrid* grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showAll();

    Db& m_db;
    QLabel* m_op;
    QLineEdit* m_lckh;
    DataGrid* m_grid;
    QSqlQueryModel* m_model;
    std::optional<Supplier> m_chosen;
};
