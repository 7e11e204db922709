/*
 * Builds the main window and routes the user's actions through it. The constructor lays out the
 * toolbar, the customer panel and six tab pages, wires the tree, the finder and the entry page
 * together, and builds the menus and the ticking status bar. afterLogin then applies the session's
 * mode, numbering, panels, picture and grid layouts. Toolbar buttons, start-page tiles and
 * statistics entries all call launch, which finds the launcher, checks the session's right, and
 * then switches a page, pops a menu, closes, or calls a registered opener. The current mode and
 * the just-logged-in marker are kept as text in the hidden labels tlb and pzt.
 */
#include "app/main_window.h"

#include <QScopeGuard>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "admin/interface_apply.h"
#include "app/about_form.h"
#include "app/app_info.h"
#include "app/help_actions.h"
#include "app/operating_mode.h"
#include "app/rights.h"
#include "app/start_page.h"
#include "data/app_context.h"
#include "data/db.h"
#include "delivery/entry_page.h"
#include "delivery/numbering.h"
#include "masterdata/customer_tree_panel.h"
#include "masterdata/customer_tree_widget.h"
#include "masterdata/scust_form.h"
#include "platform/artwork.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/grid_registry.h"
#include "platform/page_tabs.h"
#include "statistics/statistics_page.h"

// Qt numbers Monday 1 through Sunday 7, so the index is dayOfWeek - 1; for example 7 gives 星期天.
// Any value outside 1 to 7 gives an empty string.
QString weekdayText(int dayOfWeek) {
    static const char* const names[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期天"};
    if (dayOfWeek < 1 || dayOfWeek > 7)
        return {};
    return QString::fromUtf8(names[dayOfWeek - 1]);
}

namespace {

// A page with no content of its own; page() finds it by the object name given here.
QWidget* emptyPage(const QString& name, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    return w;
}

} // namespace

MainWindow::MainWindow(AppContext& ctx, GridRegistry& grids, QWidget* parent)
    : QMainWindow(parent), m_ctx(ctx), m_grids(grids) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(AppInfo::captionForMode(AppInfo::modePro()));
    resize(1280, 800);

    buildToolbar();

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("mainsplitter"));
    m_khpan = new QWidget(m_splitter);
    m_khpan->setObjectName(QStringLiteral("khpan"));
    m_khpan->setMinimumWidth(120);
    m_khpan->setAccessibleName(QStringLiteral("客户列表"));
    new QVBoxLayout(m_khpan);
    m_khpan->layout()->setContentsMargins(2, 2, 2, 2);
    m_tree = new CustomerTreePanel(m_ctx.db, m_khpan);
    m_khpan->layout()->addWidget(m_tree);

    m_pgc = new QTabWidget(m_splitter);
    m_pgc->setObjectName(QStringLiteral("pgc"));
    m_pgc->setStyleSheet(QStringLiteral("QTabBar::tab { width: 120px; height: 22px; }"));
    m_p1 = new StartPage(m_pgc);
    m_p2 = new DeliveryEntryPage(m_ctx, m_pgc);
    m_p4 = new StatisticsPage(m_pgc);
    // captions[i] is the tab text of m_pageWidgets[i], so the two lists must stay in the same
    // order; page() searches this list by object name.
    m_pageWidgets = {m_p1,
                     m_p2,
                     emptyPage(QStringLiteral("p3"), m_pgc),
                     m_p4,
                     emptyPage(QStringLiteral("kddy"), m_pgc),
                     emptyPage(QStringLiteral("p6"), m_pgc)};
    const QStringList captions = {QStringLiteral("软件功能"),   QStringLiteral("打印送货单"),
                                  QStringLiteral("送货单记录"), QStringLiteral("统计报表"),
                                  QStringLiteral("快递单打印"), QStringLiteral("快递单记录")};
    for (int i = 0; i < m_pageWidgets.size(); ++i)
        m_pgc->addTab(m_pageWidgets[i], captions[i]);
    PageTabs::skipHiddenPagesFromKeyboard(m_pgc);
    m_splitter->addWidget(m_khpan);
    m_splitter->addWidget(m_pgc);
    m_splitter->setStretchFactor(1, 1);
    // The two widths add up to the 1280-pixel window width set above; stretch factor 1 gives any
    // extra width to the pages.
    m_splitter->setSizes({190, 1090});
    setCentralWidget(m_splitter);

    // tlb is hidden on the start page and only holds the mode text; pzt is hidden too and only
    // holds the marker.
    m_tlb = new QLabel(m_p1);
    m_tlb->setObjectName(QStringLiteral("tlb"));
    m_tlb->hide();
    m_pzt = new QLabel(this);
    m_pzt->setObjectName(QStringLiteral("pzt"));
    m_pzt->hide();

    // Registers the entry page's grid under the name "h", so the registry can restore its layout
    // after login.
    m_grids.attach(m_p2->grid(), QStringLiteral("h"));
    // The customer chosen in the tree becomes the entry page's customer; a click on a node
    // also turns from the start page to the entry page.
    connect(m_tree, &CustomerTreePanel::customerActivated, m_p2,
            [this](qint64 psid) { m_p2->setCurrentCustomer(psid); });
    // Enter in the tree's search: the customer is chosen, the entry page comes up ready to scan.
    connect(m_tree, &CustomerTreePanel::customerChosenByKeyboard, this, [this] {
        m_pgc->setCurrentWidget(m_p2);
        m_p2->focusQuickEntry();
    });
    // A click only leaves the start page; on any other page the current tab stays.
    connect(m_tree->tree(), &QTreeWidget::itemClicked, this, [this] {
        if (m_pgc->currentWidget() == m_p1)
            m_pgc->setCurrentWidget(m_p2);
    });
    // The just-logged-in marker brings the start page back only until the operator starts to
    // work: opening the product chooser, any other page or any window clears it.
    connect(m_p2, &DeliveryEntryPage::productChooserOpened, this, [this] { setPzt(QString()); });
    // Any change to a tab other than the home page clears the marker; coming back to the home page
    // leaves it as it is.
    connect(m_pgc, &QTabWidget::currentChanged, this, [this] {
        if (m_pgc->currentWidget() != homePage())
            setPzt(QString());
    });
    // An empty name means the finder closed without a choice. Otherwise the entry page and the
    // tree are both set to that customer, and the quick entry gets focus.
    connect(m_p2, &DeliveryEntryPage::customerFinderRequested, this, [this](const QPoint& mouse) {
        const QString name = customerFinder()->choose(QStringLiteral("shd"), mouse);
        if (name.isEmpty())
            return;
        m_p2->setCurrentCustomerByName(name);
        m_tree->selectByName(name);
        m_p2->focusQuickEntry();
    });
    // Tiles and statistics entries go through launch, so the same right check applies to them as
    // to the toolbar.
    connect(m_p1, &StartPage::activated, this, &MainWindow::launch);
    connect(m_p4, &StatisticsPage::activated, this, &MainWindow::launch);

    buildMenus();
    buildStatusBar();
}

void MainWindow::buildToolbar() {
    m_toolbar = new QToolBar(QStringLiteral("工具栏"), this);
    m_toolbar->setObjectName(QStringLiteral("RzToolbar1"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setIconSize(QSize(32, 32));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setStyleSheet(
        QStringLiteral("QToolBar#RzToolbar1 { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 "
                       "#fdfefe, stop:1 #d6e2ef);"
                       " border-bottom: 1px solid #a9bcd3; spacing: 1px; }"));
    addToolBar(Qt::TopToolBarArea, m_toolbar);

    struct Button {
        const char* name;
        const char* caption;
        const char* glyph;
        QRgb colour;
    };
    static const Button buttons[] = {
        {"bom", "BOM", "B", 0xB5930B},        {"ycl", "原材料", "料", 0x0080FF},
        {"ycjh", "采购材料", "购", 0xFF8080}, {"dd", "销售订单", "订", 0xB48CE8},
        {"jh", "采购商品", "进", 0x8000FF},   {"yh", "用户管理", "用", 0xFF8080},
        {"kh", "客 户", "客", 0x837BDF},      {"xt", "系统设置", "设", 0xFFB76F},
        {"hlp", "帮 助", "?", 0x68C4F0},      {"tc", "退出", "退", 0xA0A0A0},
    };
    // The object name is also the id passed to launch and the key of m_toolActions and
    // m_separators, which lets setControlShown hide a button together with the separator after it.
    for (const Button& b : buttons) {
        auto* button = new QToolButton(m_toolbar);
        const QString name = QString::fromUtf8(b.name);
        button->setObjectName(name);
        button->setText(QString::fromUtf8(b.caption));
        button->setIcon(Artwork::toolIcon(QString::fromUtf8(b.glyph), QColor(b.colour)));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setFixedSize(61, 61);
        button->setAutoRaise(true);
        button->setAccessibleName(button->text());
        connect(button, &QToolButton::clicked, this, [this, name] { launch(name); });
        // A widget in a QToolBar is shown or hidden through the action addWidget returns, not
        // through the widget, so that action is the one kept.
        m_toolActions.insert(name, m_toolbar->addWidget(button));
        m_separators.insert(name, m_toolbar->addSeparator());
    }

    m_jkd = new QCheckBox(QStringLiteral("加快递打印"), m_toolbar);
    m_jkd->setObjectName(QStringLiteral("jkd"));
    // In the express mode the box does nothing. In other modes it shows or hides the two express
    // pages next to the delivery pages.
    connect(m_jkd, &QCheckBox::toggled, this, [this](bool on) {
        if (!OperatingMode::isExpress(mode())) {
            setPageShown(QStringLiteral("kddy"), on);
            setPageShown(QStringLiteral("p6"), on);
        }
    });
    // Kept under "jkd" so applyMode and changeMode can find it; unlike the buttons, it has no
    // separator entry.
    m_toolActions.insert(QStringLiteral("jkd"), m_toolbar->addWidget(m_jkd));

    auto* panel = new QWidget(m_toolbar);
    panel->setObjectName(QStringLiteral("Panel12"));
    auto* pl = new QHBoxLayout(panel);
    pl->setContentsMargins(8, 0, 8, 0);
    auto* modeButton = new QToolButton(panel);
    modeButton->setObjectName(QStringLiteral("SpeedButton1"));
    modeButton->setText(QStringLiteral("切换版本"));
    modeButton->setAutoRaise(true);
    // The mode switch also goes through launch under its object name, so its right is checked and
    // its launcher decides which menu opens.
    connect(modeButton, &QToolButton::clicked, this, [this] { launch(QStringLiteral("SpeedButton1")); });
    pl->addWidget(modeButton);
    m_toolbar->addWidget(panel);

    // The expanding spacer pushes the contact label to the right end of the toolbar.
    auto* spacer = new QWidget(m_toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(spacer);
    auto* contact = new QLabel(AppInfo::makerContact() + QStringLiteral("  "), m_toolbar);
    contact->setObjectName(QStringLiteral("contact"));
    contact->setStyleSheet(QStringLiteral("color:#1d3f72;"));
    m_toolbar->addWidget(contact);
}

// Builds the three popup menus that launch opens by name: help (PopupMenu3), mode (bbpop) and the
// workflow text (LC).
void MainWindow::buildMenus() {
    m_help = new QMenu(this);
    m_help->setObjectName(QStringLiteral("PopupMenu3"));
    QAction* n12 = m_help->addAction(QStringLiteral("帮助"));
    n12->setObjectName(QStringLiteral("N12"));
    connect(n12, &QAction::triggered, this, [this] { HelpActions::openHelp(m_ctx.dataFolder); });
    m_help->addSeparator()->setObjectName(QStringLiteral("N21"));
    QAction* n15 = m_help->addAction(QStringLiteral("计算器"));
    n15->setObjectName(QStringLiteral("N15"));
    connect(n15, &QAction::triggered, this, [] { HelpActions::startCalculator(); });
    QAction* n14 = m_help->addAction(QStringLiteral("关于"));
    n14->setObjectName(QStringLiteral("N14"));
    connect(n14, &QAction::triggered, this, [this] {
        AboutForm about(this);
        Dialogs::showModal(&about);
    });

    m_bbpop = new QMenu(this);
    m_bbpop->setObjectName(QStringLiteral("bbpop"));
    // The entry text is mapped back to a mode when it is chosen; changeMode ignores an empty
    // result.
    for (const char* entry : {"送货单 专业版", "送货单 进销存版", "送货单 生产BOM版", "快递单版"}) {
        const QString text = QString::fromUtf8(entry);
        QAction* a = m_bbpop->addAction(text);
        connect(a, &QAction::triggered, this,
                [this, text] { changeMode(OperatingMode::modeOfMenuEntry(text)); });
    }

    // Information only: the entries do nothing when chosen.
    m_lc = new QMenu(this);
    m_lc->setObjectName(QStringLiteral("LC"));
    static const char* const lines[] = {
        "快捷3步： &①建立客户 --> ②打印送货单 --> ③打印客户对账单(月结单)",
        "                         |-->   &专业版：自动扣除商品库存。",
        "                         |--> &进销存版：自动扣除商品库存、销售订单数量、采购入库数量。",
        "                         "
        "|-->&生产BOM版：自动扣除商品库存、销售订单数量、采购入库数量、(按BOM产品物料清单)"
        "自动扣除原材料库存。",
        " ",
        "特点： &简单快捷，易上手！--（深受用户好评、好用的生产BOM进销存送货单打印软件！）",
        "       &①自动生成单号不重复，  ②自动保存送货单。",
        "       &③支持复制、批量打印，  ④自动记忆客户单价。",
        "       &⑤自动追加商品资料，    ⑥自动扣除商品库存，根据BOM扣除原材料。",
        "       &⑦自定义报表设置，      ⑧自动双重备份，资料不丢失。",
        "       &⑨支持快递单打印,       &⑩绿色软件，使用软件无需上网，资料安全不流失。",
        "       ",
        "&版本说明：",
        "    &专业版： "
        "打印送货单，批量打印，月结对账单，客户管理，收款管理，产品管理，自动记忆客户价格管理，统计报表。",
        "  &进销存版： 包括专业版功能，增加 销售订单，采购单，库存管理等功能。",
        " &生产BOM版： 包括进销存版功能，增加 生产BOM(产品物料清单),原材料采购，原材料.自动按BOM扣除原材料。",
        "&快递单版本： "
        "简单快捷，自动记忆打印设置，自由增加模版，支持各种快递单打印。可以和其它软件版本一起使用。",
    };
    for (const char* line : lines)
        m_lc->addAction(QString::fromUtf8(line));
}

void MainWindow::buildStatusBar() {
    statusBar()->setObjectName(QStringLiteral("RzStatusBar1"));
    m_czyh = new QLabel(this);
    m_czyh->setObjectName(QStringLiteral("czyh"));
    m_czyh->setMinimumWidth(211);
    auto* maker = new QLabel(AppInfo::productName() + QStringLiteral("  ") + AppInfo::makerContact(), this);
    maker->setObjectName(QStringLiteral("RzStatusPane1"));
    maker->setMinimumWidth(393);
    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("RzClockStatus1"));
    m_clock->setMinimumWidth(169);
    m_clock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_wk = new QLabel(this);
    m_wk->setObjectName(QStringLiteral("wk"));
    m_wk->setMinimumWidth(65);
    statusBar()->addWidget(m_czyh);
    statusBar()->addWidget(maker, 1);
    statusBar()->addPermanentWidget(m_clock);
    statusBar()->addPermanentWidget(m_wk);

    // The clock is refreshed every 1000 ms, and the direct call fills it before the first tick.
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &MainWindow::updateClock);
    m_timer->start(1000);
    updateClock();
}

// Whatever text tlb holds; it is empty until applyMode or changeMode sets it.
QString MainWindow::mode() const {
    return m_tlb->text();
}
QString MainWindow::pzt() const {
    return m_pzt->text();
}
void MainWindow::setPzt(const QString& value) {
    m_pzt->setText(value);
}

// A linear search by object name. An unknown name gives null, which showPage, setPageShown and
// applyPageSet's non-express branch treat as nothing to do.
QWidget* MainWindow::page(const QString& name) const {
    for (QWidget* w : m_pageWidgets)
        if (w->objectName() == name)
            return w;
    return nullptr;
}

void MainWindow::showPage(const QString& name) {
    if (QWidget* w = page(name))
        m_pgc->setCurrentWidget(w);
}

// Finds a descendant DataGrid with this object name anywhere under the window, not only on the
// pages.
DataGrid* MainWindow::grid(const QString& name) const {
    return findChild<DataGrid*>(name);
}

void MainWindow::updateClock() {
    m_clock->setText(Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// Made on first use with the window as parent, so Qt deletes it with the window; later calls reuse
// the same finder.
ScustForm* MainWindow::customerFinder() {
    if (!m_finder)
        m_finder = new ScustForm(m_ctx.db, this);
    return m_finder;
}

// The settings are read and StartNumber runs before the manual check; with manual numbering the
// entry page is left as it is. A DbError from either step shows a message instead.
void MainWindow::showNextNumber() {
    try {
        const NumberingSettings settings = NumberingSettings::fromRecord(m_ctx.settings);
        const GeneratedNumber next = StartNumber(m_ctx.db, settings, Clock::today());
        if (settings.manual)
            return;
        m_p2->setShownNumber(next.number);
        if (next.otherBox)
            m_p2->setOtherBox(*next.otherBox);
    } catch (const DbError& e) {
        Dialogs::error(QStringLiteral("信息"), e.message(), this);
    }
}

// A second registration under the same name replaces the first opener.
void MainWindow::registerWindow(const QString& windowName, std::function<void()> open) {
    m_openers.insert(windowName, std::move(open));
}

void MainWindow::popup(QMenu* menu) {
    menu->popup(QCursor::pos());
}

// An unknown id does nothing, and a refused right shows the launcher's refusal text. Pages, popups
// and Close are handled here without touching the marker. Only modal and modeless windows reach
// the opener lookup.
void MainWindow::launch(const QString& id) {
    const Launcher* l = Launchers::find(id);
    if (!l)
        return;
    // The right is read at the moment of the click.
    if (!m_ctx.session.admits(l->cls)) {
        Dialogs::warn(QStringLiteral("信息"), l->refusal, this);
        return;
    }
    switch (l->kind) {
    case LaunchKind::Page:
        if (QWidget* p = page(l->window))
            m_pgc->setCurrentWidget(p);
        return;
    case LaunchKind::Popup:
        // A popup window name other than these three opens nothing.
        if (l->window == QLatin1String("PopupMenu3"))
            popup(m_help);
        else if (l->window == QLatin1String("bbpop"))
            popup(m_bbpop);
        else if (l->window == QLatin1String("LC"))
            popup(m_lc);
        return;
    case LaunchKind::Close:
        close();
        return;
    case LaunchKind::Modal:
    case LaunchKind::Modeless:
        break;
    }
    // Opening a window ends the just-logged-in state; page launches rely on the currentChanged
    // handler for that instead.
    setPzt(QString());
    // An entry may have an opening of its own (a tile that customises a grid first).
    auto it = m_openers.constFind(l->id);
    if (it == m_openers.constEnd())
        it = m_openers.constFind(l->window);
    if (it == m_openers.constEnd()) {
        Dialogs::info(QStringLiteral("信息"), QStringLiteral("此功能尚在开发中。"), this);
        return;
    }
    it.value()();
}

void MainWindow::setPageShown(const QString& name, bool shown) {
    QWidget* p = page(name);
    if (!p)
        return;
    m_pgc->setTabVisible(m_pgc->indexOf(p), shown);
}

// Names are tried in order: a page, then a toolbar entry with its separator, then any child widget
// with that object name. An unknown name changes nothing.
void MainWindow::setControlShown(const QString& name, bool shown) {
    if (page(name)) {
        setPageShown(name, shown);
        return;
    }
    if (QAction* a = m_toolActions.value(name)) {
        a->setVisible(shown);
        if (QAction* sep = m_separators.value(name))
            sep->setVisible(shown);
        return;
    }
    if (auto* w = findChild<QWidget*>(name))
        w->setVisible(shown);
}

// Follows the same order as setControlShown. For a plain widget, !isHidden counts a widget as
// shown even while its parent is hidden.
bool MainWindow::isControlShown(const QString& name) const {
    if (QWidget* p = page(name))
        return m_pgc->isTabVisible(m_pgc->indexOf(p));
    if (QAction* a = m_toolActions.value(name))
        return a->isVisible();
    if (auto* w = findChild<QWidget*>(name))
        return !w->isHidden();
    return false;
}

void MainWindow::applyMode(const QString& mode) {
    for (const OperatingMode::ControlState& c : OperatingMode::controlSet(mode))
        if (c.visible)
            setControlShown(c.name, *c.visible);
    // The numbering and formula controls of the settings window follow with that window.
    m_tlb->setText(mode);
    applyPageSet(mode);
    // The jkd entry always exists, because buildToolbar inserts it.
    if (OperatingMode::isExpress(mode))
        m_toolActions.value(QStringLiteral("jkd"))->setVisible(false);
}

void MainWindow::applyPageSet(const QString& mode) {
    // Hiding the current page moves the tabs on by themselves: that is not the user opening a page.
    const QString marker = pzt();
    // The guard puts the saved marker back when the function returns, undoing the clears made by
    // currentChanged while pages are hidden and the current page is set.
    const auto keepMarker = qScopeGuard([&] { setPzt(marker); });
    const bool express = OperatingMode::isExpress(mode);
    // Express mode hides the four delivery pages and shows kddy and p6; every other mode does the
    // reverse.
    for (const char* p : {"p1", "p2", "p3", "p4"})
        setPageShown(QString::fromUtf8(p), !express);
    for (const char* p : {"kddy", "p6"})
        setPageShown(QString::fromUtf8(p), express);
    // The kh toolbar button is shown only in the express mode.
    setControlShown(QStringLiteral("kh"), express);
    if (express) {
        m_pgc->setCurrentWidget(page(QStringLiteral("kddy")));
        // In the express mode the panel follows the flag 是否列表 directly; otherwise applyPanels
        // shows it when 显示列表 is not set.
        m_khpan->setVisible(m_ctx.settings.flag(QStringLiteral("是否列表")));
    } else {
        m_pgc->setCurrentWidget(m_p1);
        applyPanels();
    }
}

// Takes the same steps as applyMode and then handles the check box. Leaving express shows the box
// and unchecks it. If it was checked, its toggled handler hides kddy and p6 once more.
void MainWindow::changeMode(const QString& mode) {
    // An empty mode, such as an unmatched menu text, changes nothing.
    if (mode.isEmpty())
        return;
    for (const OperatingMode::ControlState& c : OperatingMode::controlSet(mode))
        if (c.visible)
            setControlShown(c.name, *c.visible);
    m_tlb->setText(mode);
    applyPageSet(mode);
    QAction* jkd = m_toolActions.value(QStringLiteral("jkd"));
    if (OperatingMode::isExpress(mode)) {
        jkd->setVisible(false);
    } else {
        jkd->setVisible(true);
        m_jkd->setChecked(false);
    }
}

// The window's part applies only outside the express mode, but the entry page's panels are always
// reapplied.
void MainWindow::applyPanels() {
    if (!OperatingMode::isExpress(mode()))
        m_khpan->setVisible(!m_ctx.settings.flag(QStringLiteral("显示列表")));
    m_p2->applyPanels();
}

// The path is trimmed first, so a value of only spaces counts as empty and selects the built-in
// picture.
bool MainWindow::applyBackground() {
    const QString path = m_ctx.settings.text(QStringLiteral("更换背景")).trimmed();
    if (path.isEmpty()) {
        m_p1->useBuiltinPicture();
        return true;
    }
    return m_p1->setPictureFile(path);
}

void MainWindow::afterLogin() {
    const Session& s = m_ctx.session;
    // The session's marker, "dl" after a dialog login, keeps the home page in front until the
    // operator starts to work.
    m_pzt->setText(s.pzt);
    setWindowTitle(AppInfo::captionForMode(s.mode));
    m_wk->setText(weekdayText(Clock::today().dayOfWeek()));
    m_tree->rebuild();
    m_p2->setDeliveryDate(Clock::today());
    showNextNumber();
    m_p2->fillPickLists();
    m_p2->applyNumberingMode();
    m_p2->applyPanels();
    // A picture this workstation cannot read (another computer's path) is skipped at start.
    applyBackground();
    // applyMode comes after the panels and picture; its page set makes the home page current and,
    // outside express, applies the panels again from the settings.
    applyMode(s.mode);
    QString user = QStringLiteral("当前用户:") + s.userName;
    // The right is shown only when the user record's 权限 field is not null.
    if (!s.user.isNull(QStringLiteral("权限")))
        user += QStringLiteral("   权限:") + s.right();
    m_czyh->setText(user);
    m_grids.restoreAfterLogin();
    // The interface customisation comes after the layouts, whose titles and visibility it
    // overrides.
    ApplyInterfaceSettings(m_ctx.db, this);
}

QWidget* MainWindow::homePage() const {
    return OperatingMode::isExpress(mode()) ? page(QStringLiteral("kddy")) : m_p1;
}

void MainWindow::formActivate() {
    // Right after login, until the operator opens a page or a window, a return to the main
    // window brings the start page (or, in the waybill mode, the waybill page) to the front.
    if (pzt() == QLatin1String("dl")) {
        m_pgc->setCurrentWidget(homePage());
    }
    // A message box closing never moves a back-dated note to today; a new day does.
    m_p2->renewDateAfterMidnight();
}

void MainWindow::changeEvent(QEvent* event) {
    // Runs only when the window gains activation, not when it loses it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        formActivate();
    QMainWindow::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Open module windows close first, so each can ask about its unsaved edits; one that stays
    // open (its save failed, or the user went back to it) keeps the program running.
    if (!m_closed) {
        // Only direct children are searched, so only top-level windows parented to the main window
        // are asked to close.
        const QList<QWidget*> windows = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* w : windows) {
            if (w->isWindow() && w->isVisible() && !w->close()) {
                event->ignore();
                return;
            }
        }
    }
    // m_closed makes the close sequence run once; later close events skip both the window check
    // and the sequence.
    if (!m_closed && m_closeSequence) {
        m_closed = true;
        m_closeSequence();
    }
    event->accept();
}
