#pragma once

#include <QObject>
#include <memory>

#include "delivery/product_picking.h"

class DataGrid;
class Db;
class ProductFinder;
class QFrame;
class QLineEdit;
class QSqlQueryModel;
class QWidget;
class WorkingListModel;

// The quick-entry box sp of the entry page with the lookup list that drops down under it (panel
// skcp, grid lgrid). Typing shows the raw materials that hold the text; Enter in the box adds the
// goods typed or scanned (QuickEntry); Down moves into the list, where Enter or a double click
// adds the row's goods (PickFromList). Afterwards the box is empty, the list hidden and the focus
// back in the box. The line touched becomes the current line of the line grid.
class QuickEntryBox : public QObject {
    Q_OBJECT
public:
    // host: the page the list drops down over.
    QuickEntryBox(Db& db, QLineEdit* box, WorkingListModel* list, DataGrid* lineGrid, QWidget* host);
    ~QuickEntryBox() override;

    // What a typed text matching several goods does: the raw-material window chooses one, which
    // becomes a new line of quantity 1. Without a handler such a text adds nothing.
    void setSeveralMatchesHandler(SeveralMatchesHandler handler) { m_severalMatches = std::move(handler); }

    QFrame* lookupPanel() const { return m_panel; }
    DataGrid* lookupGrid() const { return m_lgrid; }

    // The operations behind the keys.
    void lookup(const QString& text); // LookupList
    void enter();                     // QuickEntry with the box's text
    void pick(int row);               // PickFromList with a row of the lookup list

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(const LineChange& change);
    void placePanel();

    Db& m_db;
    QLineEdit* m_box;
    WorkingListModel* m_list;
    DataGrid* m_lineGrid;
    QWidget* m_host;
    QFrame* m_panel = nullptr;
    DataGrid* m_lgrid = nullptr;
    QSqlQueryModel* m_model = nullptr;
    std::unique_ptr<ProductFinder> m_finder;
    SeveralMatchesHandler m_severalMatches;
};
