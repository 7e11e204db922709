#pragma once

#include <QDialog>

class DataGrid;
class Db;
class QLabel;
class QLineEdit;
class QSqlQueryModel;

// The customer finder "客户查找": a borderless pop-up that picks one customer by search.
// The hidden label sop holds the caller's mode: "shd" for the delivery entry page (the chosen
// customer becomes current there), "xsd" for the customer-order header.
class ScustForm : public QDialog {
    Q_OBJECT
public:
    explicit ScustForm(Db& db, QWidget* parent = nullptr);

    // Shows the finder modally for the mode, placed by the mouse position (global
    // coordinates); returns the chosen customer's name, empty when closed without a choice.
    QString choose(const QString& mode, const QPoint& mouse);

    // Sets the mode, clears the search and lists every customer, and places the window as
    // the mode wants it.
    void prepare(const QString& mode, const QPoint& mouse);
    QString mode() const;
    // Refills the list as typed text asks ("" after showing: every customer).
    void search(const QString& text);
    void showAll();
    // A double click (or Enter) on a source row of the list.
    void chooseRow(int row);
    QString chosenName() const { return m_chosenName; }
    DataGrid* grid() const { return m_grid; }

Q_SIGNALS:
    // Mode "shd": the customer chosen for the delivery entry page.
    void customerChosen(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Db& m_db;
    QLabel* m_sop;
    QLineEdit* m_lckh;
    DataGrid* m_grid;
    QSqlQueryModel* m_model;
    QString m_chosenName;
};
