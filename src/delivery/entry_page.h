#pragma once

#include <QDate>
#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>

#include "delivery/delivery_entry.h"
#include "delivery/product_picking.h"
#include "delivery/save_note.h"

struct AppContext;
class DataGrid;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QuickEntryBox;
class WorkingListModel;
class XzcpForm;
class ProductsToWorkingList;

// The page "打印送货单": the current customer's header, the note's own header, the working list
// of goods lines with its running totals, the amount in capitals and the four debt boxes. The
// header edits the customer row itself: leaving a box writes it back at once.
class DeliveryEntryPage : public QWidget, public DeliveryEntry {
    Q_OBJECT
public:
    explicit DeliveryEntryPage(AppContext& ctx, QWidget* parent = nullptr);
    ~DeliveryEntryPage() override;

    // Makes a customer current: writes the shown working list back first, then loads the
    // customer row and its working list. False when the customer is not found.
    bool setCurrentCustomer(qint64 psid) override;
    bool setCurrentCustomerByName(const QString& name);
    qint64 currentPsid() const override { return m_psid; }
    QString currentCustomerName() const override;

    // Start-up: pick lists from the dictionaries, numbering mode, panels, today's date.
    void fillPickLists();
    void applyNumberingMode();
    void applyPanels();
    void setDeliveryDate(const QDate& date);
    // The date returns to today when the calendar day has changed since it was last set (by the
    // program or the user); a back-dated note being entered keeps its date otherwise.
    void renewDateAfterMidnight();
    QString deliveryDateText() const;

    void setShownNumber(const QString& number);
    QString shownNumber() const;
    // The header's 其它 box (the customer's 订单号码), written back at once.
    void setOtherBox(const QString& text);

    // Writes pending line changes back; shows "数据保存不成功！" on failure. True on success.
    bool writeBackWorkingList() override;
    void refreshTotals() override;
    // 累计欠款 from the three other boxes; false (nothing computed) when one of them is not a number.
    bool refreshDebt();

    // "保存&S": saves the working list as a note ("未打印"), shows the outcome, and prepares the
    // page for the customer's next note. True when the note was saved.
    bool saveNote();
    QPushButton* saveButton() const { return m_save; }

    // "打印&P": checks the number and the lines, then hands over to the print handler (the
    // format window). False when a check refused.
    bool printNote();
    QPushButton* printButton() const { return m_prnbtn; }
    // Opens the format window for the note on the page; installed by the printing windows.
    void setPrintHandler(std::function<void()> handler) override { m_printHandler = std::move(handler); }
    // What the page holds for a save or a print; printing sets the hidden marker prn to "t".
    NoteInput gatherNoteInput(bool printing) override;
    // Shows the outcome of a save or print: the next number, the customer's new debt, the
    // blanked list. Refusals and failures are shown as messages; announce shows the success.
    bool applySaveResult(const SaveResult& result, bool announce) override;
    // The footer sum of 金额 of the lines grid.
    double gridTotal() override;

    // The cursor into 快捷输入, ready for the next code or scan.
    void focusQuickEntry();
    DataGrid* grid() const { return m_grid; }
    WorkingListModel* workingList() const override { return m_list; }
    int currentLine() const override;
    void setCurrentLine(int row, const QString& field) override;
    void onNoteSaved(QObject* context, std::function<void(const QString& number)> fn) override;
    void setMenuChooser(const QString& entry, std::function<void()> open) override;
    QMenu* lineMenu() const { return m_menu; }

    // A code typed into the quick-entry box that matches several goods: the raw-material window
    // in mode "xz" (单位数量 hidden) returns the row chosen, which becomes a new line of quantity 1.
    void setSeveralMatchesHandler(SeveralMatchesHandler handler);
    // The product chooser, made on first use and kept.
    XzcpForm* productChooser();
    // Opens the product chooser in mode "shd": modally from the menu, without waiting from a
    // double click on the grid.
    void openProductChooser(bool modal);

Q_SIGNALS:
    // The product chooser was opened: the just-logged-in marker pzt is emptied.
    void productChooserOpened();
    // A note was stored under this number (the records list refreshes).
    void noteSaved(const QString& number);
    // The customer button beside the name was pressed at this global mouse position.
    void customerFinderRequested(const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildHeader();
    void buildToolbar();
    void buildGrid();
    void buildBottom();
    void buildMenu();
    void showCustomer();
    void saveCustomerField(const QString& column, const QVariant& value);
    void saveBoundWidget(QWidget* w);
    void focusNextInFlow(QWidget* from);
    void appendLine();
    void deleteLine();
    void deleteAllLines();

    AppContext& m_ctx;
    qint64 m_psid = 0;
    QHash<QWidget*, QString> m_bound; // header box -> its column of cust
    QList<QWidget*> m_flow;           // Enter order of the header boxes
    QWidget* m_kpan = nullptr;
    QWidget* m_titlepan = nullptr;
    QLineEdit* m_khno = nullptr;
    QLineEdit* m_custname = nullptr;
    QToolButton* m_finder = nullptr;
    QLineEdit* m_lxr = nullptr;
    QLineEdit* m_shdz = nullptr;
    QLineEdit* m_lxdh = nullptr;
    QLineEdit* m_sjedit = nullptr;
    QLineEdit* m_cz = nullptr;
    QLineEdit* m_bz = nullptr;
    QLineEdit* m_shdno = nullptr;
    QDateEdit* m_kp = nullptr;
    QLineEdit* m_kpdate = nullptr;
    QComboBox* m_fhedit = nullptr;
    QComboBox* m_shcp = nullptr;
    QComboBox* m_skfs = nullptr;
    QComboBox* m_kpfs = nullptr;
    QComboBox* m_ywy = nullptr;
    QLineEdit* m_ddno = nullptr;
    QLineEdit* m_sp = nullptr;
    QPushButton* m_prnbtn = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_add = nullptr;
    QCheckBox* m_bdydj = nullptr;
    DataGrid* m_grid = nullptr;
    WorkingListModel* m_list = nullptr;
    QLineEdit* m_jedx = nullptr;
    QLineEdit* m_sqje = nullptr;
    QLineEdit* m_bcje = nullptr;
    QLineEdit* m_bcsk = nullptr;
    QLineEdit* m_ljqk = nullptr;
    QMenu* m_menu = nullptr;
    QBoxLayout* m_bottomLayout = nullptr;
    QuickEntryBox* m_quick = nullptr;
    XzcpForm* m_chooser = nullptr;
    std::unique_ptr<ProductsToWorkingList> m_listSink; // where the chooser's choice for the list goes
    std::function<void()> m_printHandler;
    QDate m_dateSetOn; // the day the delivery date was last set
};
