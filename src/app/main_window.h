#pragma once

#include <QHash>
#include <QMainWindow>
#include <functional>

#include "platform/window_host.h"

struct AppContext;
class DataGrid;
class GridRegistry;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class StartPage;
class DeliveryEntryPage;
class CustomerTreePanel;
class ScustForm;
class StatisticsPage;

// The main window Form1: toolbar, customer panel, the six pages, start page and status bar.
// Every entry runs through launch(), which checks the user's right before it opens anything.
class MainWindow : public QMainWindow, public WindowHost {
    Q_OBJECT
public:
    MainWindow(AppContext& ctx, GridRegistry& grids, QWidget* parent = nullptr);

    // The steps that follow a successful login: mode, caption, status panes, panels, picture,
    // grid layouts.
    void afterLogin();
    // The close sequence run when the window closes; set by the application.
    void setCloseSequence(std::function<void()> fn) { m_closeSequence = std::move(fn); }

    // Runs the entry with this control name (tile, toolbar button, statistics picture or label).
    void launch(const QString& id);
    // Makes a module window reachable: its launchers call open after their right check.
    void registerWindow(const QString& windowName, std::function<void()> open) override;
    bool isWindowRegistered(const QString& windowName) const { return m_openers.contains(windowName); }

    // The control set and page set of a mode (at login).
    void applyMode(const QString& mode);
    // A mode change from the mode menu: control set, tlb, page set and the waybill check box.
    void changeMode(const QString& mode);
    // Loads the start-page picture named in the settings (built-in when empty); false when the
    // file cannot be read, and the picture shown stays.
    bool applyBackground();
    // Hides or shows the customer panel as the settings say.
    void applyPanels();

    QString mode() const; // the hidden label tlb
    QString pzt() const;  // the hidden label pzt
    void setPzt(const QString& value);

    QTabWidget* pages() const { return m_pgc; }
    QWidget* page(const QString& name) const override;

    // The frame as the subsystems see it.
    QWidget* hostWidget() override { return this; }
    void showPage(const QString& name) override;
    DataGrid* grid(const QString& name) const override;
    GridRegistry* grids() const override { return &m_grids; }
    StartPage* startPage() const { return m_p1; }
    DeliveryEntryPage* entryPage() const { return m_p2; }
    CustomerTreePanel* customerTree() const { return m_tree; }
    // The customer finder in mode "shd", made on first use and kept.
    ScustForm* customerFinder();
    // Puts the next delivery number into the entry page (automatic numbering only).
    void showNextNumber();
    QWidget* customerPanel() const { return m_khpan; }
    QMenu* helpMenu() const { return m_help; }
    QMenu* modeMenu() const { return m_bbpop; }
    QMenu* workflowMenu() const { return m_lc; }
    QCheckBox* expressCheck() const { return m_jkd; }
    // Whether a page, tile, toolbar button or statistics entry is shown in the current mode.
    bool isControlShown(const QString& name) const;
    // What happens each time the main window becomes active (also after every modal dialog).
    void formActivate();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildToolbar();
    void buildMenus();
    void buildStatusBar();
    void setControlShown(const QString& name, bool shown);
    void setPageShown(const QString& name, bool shown);
    void applyPageSet(const QString& mode);
    void popup(QMenu* menu);
    // The page the window returns to right after login: the start page, or the waybill page.
    QWidget* homePage() const;
    void updateClock();

    AppContext& m_ctx;
    GridRegistry& m_grids;
    QToolBar* m_toolbar = nullptr;
    QHash<QString, QAction*> m_toolActions; // button name -> its action in the toolbar
    QHash<QString, QAction*> m_separators;  // button name -> the separator after it
    QCheckBox* m_jkd = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_khpan = nullptr;
    QTabWidget* m_pgc = nullptr;
    QList<QWidget*> m_pageWidgets;
    StartPage* m_p1 = nullptr;
    DeliveryEntryPage* m_p2 = nullptr;
    CustomerTreePanel* m_tree = nullptr;
    ScustForm* m_finder = nullptr;
    StatisticsPage* m_p4 = nullptr;
    QLabel* m_tlb = nullptr;
    QLabel* m_pzt = nullptr;
    QLabel* m_czyh = nullptr;
    QLabel* m_clock = nullptr;
    QLabel* m_wk = nullptr;
    QTimer* m_timer = nullptr;
    QMenu* m_help = nullptr;
    QMenu* m_bbpop = nullptr;
    QMenu* m_lc = nullptr;
    QHash<QString, std::function<void()>> m_openers;
    std::function<void()> m_closeSequence;
    bool m_closed = false;
};

// The weekday as the status bar shows it ("星期天" … "星期六").
QString weekdayText(int dayOfWeek);
