#pragma once

#include <QDialog>
#include <QList>
#include <functional>

#include "data/db.h"
#include "delivery/product_chooser.h"

class DataGrid;
class Db;
class QLabel;
class QLineEdit;
class QPushButton;
class WorkingListModel;
class ChooserListModel;

// The product chooser "选择产品": the catalogue at the current customer's prices, searched by a
// box, with a tick column. The hidden label cop shows the caller's mode. The ticked products
// ("确定&T") or a double-clicked one go to the opener's sink: in mode "shd" the delivery working
// list's, else the document's that opened it. Made once and kept: the search text and the state of the
// tick title survive between showings; each showing rebuilds the chooser table, and so does a
// change of the list's customer while the chooser is open.
class XzcpForm : public QDialog, public ProductChooser {
    Q_OBJECT
public:
    explicit XzcpForm(Db& db, QWidget* parent = nullptr);
    ~XzcpForm() override;

    // The working list whose customer's prices the chooser offers when it is opened for the
    // list (its customer changing while the chooser is open rebuilds the chooser table).
    void setTarget(WorkingListModel* list);
    // kvjxc.ini, where "确定&T" keeps the grid's layout (section "xzcp").
    void setLayoutFile(const QString& iniPath) { m_iniPath = iniPath; }
    // Run each time the chooser opens, after the list is filled: the interface customisation of
    // the grid's titles and visibility.
    void setCustomiseColumns(std::function<void(DataGrid*)> customise) { m_customise = std::move(customise); }

    // Opens for the working list in a mode, handing the choice to sink: modally (returns the
    // dialog's result) or without waiting.
    int openModal(const QString& mode, GoodsChoiceSink& sink);
    // Opens modally in a mode of another document, at this customer's prices.
    int chooseFor(const QString& mode, const QString& customer, GoodsChoiceSink& sink) override;
    void openModeless(const QString& mode, GoodsChoiceSink& sink);
    // What each opening does first: the mode, the chooser table rebuilt for the target's
    // customer, the list filled (the search text still applies), the customisation, centred.
    void prepare(const QString& mode);

    QString mode() const;
    // "xg" in the hidden label xglb while the chooser serves the record editor.
    void setServesRecordEditor(bool on) override;
    bool servesRecordEditor() const { return m_servesEditor; }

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
    // Hands the chosen rows to the sink of this opening; true when it took them.
    bool handOver(const QList<Row>& rows, bool ticked);

    Db& m_db;
    WorkingListModel* m_list = nullptr;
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
    QString m_mode;
    bool m_servesEditor = false;
    GoodsChoiceSink* m_sink = nullptr; // where the choice goes, set by each opening
    bool m_forOther = false;           // opened for another document than the working list
    QString m_otherCustomer;
};

// Makes product chooser windows over this connection, for the windows that are handed a maker.
ProductChooserMaker xzcpChooserMaker(Db& db);
