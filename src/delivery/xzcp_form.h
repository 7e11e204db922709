#pragma once

#include <QDialog>
#include <QList>
#include <functional>

#include "data/db.h"

class DataGrid;
class Db;
class QLabel;
class QLineEdit;
class QPushButton;
class WorkingListModel;
class ChooserListModel;

// The product chooser "选择产品": the catalogue at the current customer's prices, searched by a
// box, with a tick column. The hidden label cop holds the caller's mode; in mode "shd" the ticked
// products become lines of the delivery working list ("确定&T") or a double click writes one
// product into the list's current line. Made once and kept: the search text and the state of the
// tick title survive between showings; each showing rebuilds the chooser table, and so does a
// change of the list's customer while the chooser is open.
// Where a chooser opened for another document than the working list hands its choice: the
// ticked goods of "确定&T" (in goods-code order; the ticks are cleared) or the goods of a
// double-clicked row. A sink returns false to keep the chooser open (a "No" to a question).
struct ProductChoiceSink {
    std::function<bool(const QList<Row>& goods)> ticked;
    std::function<bool(const Row& goods)> chosen;
};

class XzcpForm : public QDialog {
    Q_OBJECT
public:
    explicit XzcpForm(Db& db, QWidget* parent = nullptr);
    ~XzcpForm() override;

    // The working list that mode "shd" fills, and its grid (whose current line a double click
    // overwrites).
    void setTarget(WorkingListModel* list, DataGrid* lineGrid);
    // kvjxc.ini, where "确定&T" keeps the grid's layout (section "xzcp").
    void setLayoutFile(const QString& iniPath) { m_iniPath = iniPath; }
    // Run each time the chooser opens, after the list is filled: the interface customisation of
    // the grid's titles and visibility.
    void setCustomiseColumns(std::function<void(DataGrid*)> customise) { m_customise = std::move(customise); }

    // Opens for a mode: modally (returns the dialog's result) or without waiting.
    int openModal(const QString& mode);
    // Opens modally in a mode of another document, at this customer's prices, handing the choice
    // to sink instead of the working list.
    int chooseFor(const QString& mode, const QString& customer, ProductChoiceSink sink);
    void openModeless(const QString& mode);
    // What each opening does first: the mode, the chooser table rebuilt for the target's
    // customer, the list filled (the search text still applies), the customisation, centred.
    void prepare(const QString& mode);

    QString mode() const;
    // "xg" in the hidden label xglb while the chooser serves the record editor.
    void setServesRecordEditor(bool on);

    // The operations behind the controls.
    void search(const QString& text);
    void toggleAllTicks();
    void confirm();
    void chooseRow(int row);

    DataGrid* grid() const { return m_grid; }
    QLineEdit* searchBox() const { return m_cploc; }

private:
    void rebuild();
    void refill();
    void onHeaderClicked(int section);

    Db& m_db;
    WorkingListModel* m_list = nullptr;
    DataGrid* m_lineGrid = nullptr;
    QString m_iniPath;
    std::function<void(DataGrid*)> m_customise;
    QLabel* m_cop = nullptr;
    QLabel* m_xglb = nullptr;
    QLineEdit* m_cploc = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_close = nullptr;
    DataGrid* m_grid = nullptr;
    ChooserListModel* m_model = nullptr;
    bool m_nextTickAll = false; // the first title click clears
    QString m_builtFor;         // the customer whose prices the chooser table holds
    ProductChoiceSink m_sink;   // set while the chooser serves another document
    QString m_sinkCustomer;
};
