#pragma once

#include <QString>
#include <functional>

#include "delivery/save_note.h"

class QObject;
class WorkingListModel;

// The delivery entry page as the other subsystems see it: its current customer, its working
// list, and the steps of saving and printing the note on it. The page itself implements it.
class DeliveryEntry {
public:
    virtual ~DeliveryEntry() = default;

    // Makes a customer current: writes the shown working list back first, then loads the
    // customer row and its working list. False when the customer is not found.
    virtual bool setCurrentCustomer(qint64 psid) = 0;
    virtual qint64 currentPsid() const = 0;
    virtual QString currentCustomerName() const = 0;

    // The working list of the current customer.
    virtual WorkingListModel* workingList() const = 0;
    // The grid's current line of the working list, or -1.
    virtual int currentLine() const = 0;
    // Makes a line of the working list the grid's current one: the cell of field, or the current
    // column when field is empty.
    virtual void setCurrentLine(int row, const QString& field) = 0;
    // Writes pending line changes back; shows "数据保存不成功！" on failure. True on success.
    virtual bool writeBackWorkingList() = 0;
    virtual void refreshTotals() = 0;
    // The footer sum of 金额 of the lines grid.
    virtual double gridTotal() = 0;

    // What the page holds for a save or a print.
    virtual NoteInput gatherNoteInput(bool printing) = 0;
    // Shows the outcome of a save or print on the page.
    virtual bool applySaveResult(const SaveResult& result, bool announce) = 0;
    // What "打印&P" hands over to once its checks passed (the format window).
    virtual void setPrintHandler(std::function<void()> handler) = 0;
    // Enables an entry of the line menu that another subsystem provides ("选择采购商品",
    // "选择订单商品"): choosing it calls open. Until then the entry stays disabled.
    virtual void setMenuChooser(const QString& /*entry*/, std::function<void()> /*open*/) {}
    // Calls fn with the number of every note stored from the page, while context lives.
    virtual void onNoteSaved(QObject* context, std::function<void(const QString& number)> fn) = 0;
};
