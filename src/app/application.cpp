#include "app/application.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "admin/admin_windows.h"
#include "admin/backup.h"
#include "admin/backup_windows.h"
#include "admin/interface_apply.h"
#include "admin/settings_windows.h"
#include "app/app_info.h"
#include "app/data_folder.h"
#include "app/login_form.h"
#include "app/main_window.h"
#include "app/sjksz_form.h"
#include "app/user_check.h"
#include "bom/bom_goods.h"
#include "bom/bom_windows.h"
#include "data/app_context.h"
#include "data/db.h"
#include "data/demo_data.h"
#include "data/open_database.h"
#include "delivery/entry_page.h"
#include "delivery/working_list_choice.h"
#include "delivery/working_list_model.h"
#include "delivery/xzcp_form.h"
#include "documents/receipt_windows.h"
#include "documents/return_goods.h"
#include "documents/returns_windows.h"
#include "masterdata/customer_tree_panel.h"
#include "masterdata/customer_windows.h"
#include "masterdata/goods_form.h"
#include "masterdata/goods_windows.h"
#include "masterdata/gys_form.h"
#include "masterdata/scust_form.h"
#include "masterdata/sgys_form.h"
#include "orders/orders_windows.h"
#include "orders/xzsp_form.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/grid_registry.h"
#include "platform/single_instance.h"
#include "platform/translations.h"
#include "platform/workstation_presence.h"
#include "printing/printing_windows.h"
#include "printing/report_formats.h"
#include "purchasing/purchase_goods.h"
#include "purchasing/purchase_printing.h"
#include "purchasing/purchase_windows.h"
#include "purchasing/xzjhcl_form.h"
#include "purchasing/xzrk_form.h"
#include "statistics/statistics_windows.h"

namespace {

// The purchase windows open the goods windows as choosers in mode "jhxz" and the supplier finder.
PurchaseFormHooks purchaseHooks(AppContext& ctx, QWidget* host) {
    Db& db = ctx.db;
    PurchaseFormHooks hooks;
    hooks.chooseGoods = [&ctx](GoodsKind kind, const ChooserTarget& target,
                               std::function<bool(const GoodsChoice&)> take) {
        GoodsForm* goods = goodsWindow(kind);
        if (!goods)
            return;
        goods->prepareChooser(ChooserMode::purchase, target, std::move(take));
        // A user who may not see purchase prices does not see them here either.
        const bool prices = PurchasePricesShown(ctx.settings, ctx.session.right());
        if (kind == GoodsKind::Products) {
            goods->grid()->setColumnVisible(QStringLiteral("选择"), false);
            goods->grid()->setColumnVisible(QStringLiteral("售价"), true);
        }
        if (kind == GoodsKind::Products || !prices)
            goods->grid()->setColumnVisible(QStringLiteral("进价"), prices);
        Dialogs::showModal(goods);
    };
    auto finder = std::make_shared<QPointer<SgysForm>>();
    hooks.findSupplier = [&db, host,
                          finder](const QString& mode,
                                  const QPoint& mouse) -> std::optional<PurchaseFormHooks::Supplier> {
        if (!*finder)
            *finder = new SgysForm(db, host);
        const std::optional<SgysForm::Supplier> s = (*finder)->choose(mode, mouse);
        if (!s)
            return std::nullopt;
        return PurchaseFormHooks::Supplier{s->code, s->name};
    };
    return hooks;
}

// The BOM window opens the goods windows in mode "pfxz", the product chooser in mode "pfcp" and
// the material chooser, kept over it, in mode "pfcl".
PfFormHooks bomHooks(Db& db, ProductChooserMaker makeChooser) {
    PfFormHooks hooks;
    hooks.chooseGoods = [](GoodsKind kind, std::function<bool(const GoodsChoice&)> take) {
        GoodsForm* goods = goodsWindow(kind);
        if (!goods)
            return;
        goods->prepareChooser(ChooserMode::bom, {}, std::move(take));
        goods->grid()->setColumnVisible(QStringLiteral("选择"), false);
        Dialogs::showModal(goods);
    };
    hooks.makeProductChooser = std::move(makeChooser);
    auto materials = std::make_shared<QPointer<XzjhclForm>>();
    hooks.chooseMaterials = [&db, materials](QWidget* over, qint64 bomId) {
        if (!*materials || (*materials)->parentWidget() != over) {
            delete materials->data();
            *materials = new XzjhclForm(db, over);
            if (auto* bom = qobject_cast<PfForm*>(over))
                QObject::connect(materials->data(), &XzjhclForm::materialsAdded, bom,
                                 &PfForm::materialsAdded);
        }
        (*materials)->openFor(bomId);
    };
    hooks.followProduct = [materials](qint64 bomId) {
        if (*materials && (*materials)->isVisible())
            (*materials)->setBomId(bomId);
    };
    return hooks;
}

} // namespace
#include "waybills/waybill_page.h"
#include "waybills/waybill_windows.h"

Application::Application() : m_timerOwner(std::make_unique<QObject>()) {
    m_swaps.setOnRequest([this] { scheduleDataSwap(); });
}

Application::~Application() {
    closeWindowsAndDatabase();
}

void Application::closeWindowsAndDatabase() {
    m_goodsSinks.clear();
    m_main.reset();
    m_grids.reset();
    m_ctx.reset();
    closeDatabase(m_db);
    m_presence.reset();
}

bool Application::start(const QStringList& arguments, const QString& programFolder) {
    // An empty display name: a Linux desktop would otherwise append it to every window's caption.
    QApplication::setApplicationDisplayName(QString());
    Translations::install();

    const DataFolderChoice folder = chooseDataFolder(arguments, programFolder);
    if (!folder.error.isEmpty()) {
        Dialogs::error(AppInfo::applicationTitle(), folder.error);
        m_exitCode = 1;
        return false;
    }

    // One running copy per user and data folder; the second one leaves the first untouched.
    m_instance = std::make_unique<SingleInstance>(folder.path);
    if (!m_instance->acquire()) {
        Dialogs::error(AppInfo::applicationTitle(), AppInfo::alreadyRunningText());
        m_exitCode = 0;
        return false;
    }

    // A new or older database receives the report formats that come with the program.
    formats::InstallShippedFormatsWithEveryDatabase();
    m_arguments = arguments;
    m_dataFolder = folder.path;
    QString serverOption = optionValue(arguments, QStringLiteral("--server"));
    if (serverOption.isNull() && hasFlag(arguments, QStringLiteral("--server")))
        serverOption = QLatin1String(""); // given without its text
    QString optionError;
    m_choice = DatabaseSettings::forThisRun(DataFiles::iniFile(folder.path), serverOption, &optionError);
    if (!optionError.isEmpty()) {
        Dialogs::error(AppInfo::applicationTitle(), optionError);
        m_exitCode = 1;
        return false;
    }
    const QString error = openChosenDatabase();
    if (error.isEmpty())
        return true;
    if (!m_choice.onServer()) {
        Dialogs::error(AppInfo::applicationTitle(), error);
        m_exitCode = 1;
        return false;
    }
    Dialogs::error(
        AppInfo::applicationTitle(),
        error + QStringLiteral("\n\n请在登录窗口点击“数据库设置”，修改服务器设置或改用本机数据文件。"));
    return true;
}

QString Application::openChosenDatabase() {
    closeWindowsAndDatabase();
    OpenDatabaseResult opened = m_choice.onServer() ? openServerDatabase(m_choice.server)
                                                    : openDatabase(DataFiles::database(m_dataFolder));
    if (!opened.db)
        return opened.error;
    m_db = std::move(opened.db);
    if (!m_choice.onServer()) {
        // Other workstations on a shared data file see this program by its lock.
        m_presence = std::make_unique<WorkstationPresence>(DataFiles::database(m_dataFolder));
        m_presence->acquire();
    }
    try {
        if (opened.created && hasFlag(m_arguments, QStringLiteral("--demo")))
            fillDemoFirm(*m_db);
        m_ctx = std::make_unique<AppContext>(*m_db, m_dataFolder);
        m_ctx->settings.load(*m_db);
    } catch (const DbError& e) {
        closeWindowsAndDatabase();
        return e.message();
    }

    m_grids = std::make_unique<GridRegistry>(DataFiles::iniFile(m_dataFolder));
    m_main = std::make_unique<MainWindow>(*m_ctx, *m_grids);
    m_main->setCloseSequence([this] { closeSequence(); });
    DeliveryEntryPage* entry = m_main->entryPage();
    installCustomerWindows(*m_main, *m_ctx, m_main->customerTree());
    installGoodsWindows(*m_main, *m_ctx);
    installSupplierWindows(*m_main, *m_ctx);
    MainWindow* frame = m_main.get();
    // Backup, restore and initialisation leave a replacement of the data with the program, which
    // carries it out once every dialog is closed.
    AppContext* ctx = m_ctx.get();
    DataSwapQueue* swaps = &m_swaps;
    installSettingsWindows(
        *m_main, *ctx,
        {.showNextNumber = [frame] { frame->showNextNumber(); },
         .applyPanels = [frame] { frame->applyPanels(); },
         .applyBackground = [frame] { return frame->applyBackground(); }},
        {.backupRestore = [ctx, swaps](QWidget* parent) { openBackupAndRestore(parent, *ctx, *swaps); },
         .initialise = [ctx, frame,
                        swaps](QWidget* parent) { runSystemInitialisation(parent, *ctx, *frame, *swaps); }});
    Db& db = *m_db;
    // Each opening of a product chooser applies the interface customisation first.
    const auto customise = [&db, frame](DataGrid*) { ApplyInterfaceSettings(db, frame); };
    entry->productChooser()->setCustomiseColumns(customise);
    const ProductChooserMaker makeChooser = [makeXzcp = xzcpChooserMaker(db), customise](QWidget* parent) {
        ProductChooser* chooser = makeXzcp(parent);
        if (auto* xzcp = dynamic_cast<XzcpForm*>(chooser))
            xzcp->setCustomiseColumns(customise);
        return chooser;
    };
    installPrintingWindows(*m_main, *m_ctx, entry, makeChooser);
    installUserWindows(*m_main, *m_ctx);
    installInterfaceWindows(*m_main, *m_ctx);
    installStatisticsWindows(*m_main, *m_ctx);
    installReceiptWindows(*m_main, *m_ctx);
    // A return's line takes a raw material from the raw-material window opened for it.
    installReturnWindows(*m_main, *m_ctx,
                         [](const ChooserTarget& target, std::function<bool(const GoodsChoice&)> take) {
                             GoodsForm* goods = goodsWindow(GoodsKind::Materials);
                             if (!goods)
                                 return false;
                             goods->prepareChooser(ChooserMode::returns, target, std::move(take));
                             goods->grid()->setColumnVisible(QStringLiteral("选择"), false);
                             goods->grid()->setColumnVisible(QStringLiteral("进价"), false);
                             Dialogs::showModal(goods);
                             return goods->choiceWritten();
                         });
    installPurchaseChoosers(*m_main, *m_ctx, *entry);
    installPurchaseWindows(*m_main, *m_ctx, purchaseHooks(*m_ctx, frame), [&db](DataGrid* lines) {
        InterfaceSettings::applyTo(db, lines, QStringLiteral("cgingrid"));
    });
    installOrderChooser(*m_main, *m_ctx, *entry);
    {
        auto finder = std::make_shared<QPointer<ScustForm>>();
        installOrderWindows(
            *m_main, *m_ctx,
            [&db, frame, finder](const QPoint& mouse) {
                if (!*finder)
                    *finder = new ScustForm(db, frame);
                return (*finder)->choose(QStringLiteral("xsd"), mouse);
            },
            makeChooser,
            [&db](DataGrid* lines) { InterfaceSettings::applyTo(db, lines, QStringLiteral("xsddgrid")); });
    }
    installWaybillPages(*m_main, *m_ctx, entry);
    installBomWindows(*m_main, db, bomHooks(db, makeChooser));
    // A customer chosen in the tree is the waybill's receiver (after the entry page took it).
    if (WaybillPage* waybills = waybillPage(*m_main))
        QObject::connect(m_main->customerTree(), &CustomerTreePanel::customerActivated, waybills,
                         &WaybillPage::customerChosen);
    m_goodsSinks.clear();
    m_goodsSinks.push_back(std::make_unique<GoodsSinkRegistration>(
        ChooserMode::workingList, std::make_unique<MaterialsToWorkingList>(db, entry)));
    m_goodsSinks.push_back(
        std::make_unique<GoodsSinkRegistration>(ChooserMode::returns, std::make_unique<ReturnGoodsSink>(db)));
    m_goodsSinks.push_back(std::make_unique<GoodsSinkRegistration>(ChooserMode::purchase,
                                                                   std::make_unique<PurchaseGoodsSink>(db)));
    m_goodsSinks.push_back(
        std::make_unique<GoodsSinkRegistration>(ChooserMode::bom, std::make_unique<BomGoodsSink>(db)));
    // A typed text that matches several products: the goods window lists exactly those and
    // chooses one. One already on the list is added again only when the clerk says so.
    entry->setSeveralMatchesHandler([entry](const QString&,
                                            const QList<qint64>& keys) -> std::optional<QSqlRecord> {
        GoodsForm* goods = goodsWindow(GoodsKind::Products);
        if (!goods)
            return std::nullopt;
        std::optional<QSqlRecord> chosen;
        goods->prepareChooser(ChooserMode::workingList, {}, [&chosen, entry, goods](const GoodsChoice& c) {
            const QString code = c.goods().text(QStringLiteral("商品编号"));
            if (InWorkingList(*entry->workingList(), code) &&
                !Dialogs::ask(QStringLiteral("信息"), kDuplicateGoodsQuestion, goods))
                return false; // the chooser stays open
            chosen = c.goods().record();
            return true;
        });
        goods->restrictTo(keys);
        goods->grid()->setColumnVisible(QStringLiteral("单位数量"), false);
        Dialogs::showModal(goods);
        return chosen;
    });
    return {};
}

bool Application::switchDatabase(const DatabaseChoice& choice) {
    m_choice = choice;
    const QString error = openChosenDatabase();
    if (error.isEmpty())
        return true;
    Dialogs::error(AppInfo::applicationTitle(), error);
    return false;
}

void Application::databaseSettings(LoginForm& login) {
    // Before anyone has logged in, the name and password typed in the login dialog show
    // whether an administrator is at the keyboard.
    SjkszForm dialog(m_dataFolder, m_choice, login.administratorTyped(), &login);
    const bool accepted = Dialogs::showModal(&dialog) == QDialog::Accepted;
    if (accepted) {
        login.setDatabase(nullptr);
        switchDatabase(dialog.choice());
        login.setDatabase(m_db.get());
    }
    // The progress window of a move onto the server may have held the keyboard last: the clerk
    // goes on typing in the login dialog.
    login.raise();
    login.activateWindow();
}

bool Application::runLoginDialog() {
    LoginForm login(m_db.get());
    login.setDatabaseSettingsHandler([this, &login] { databaseSettings(login); });
    login.move(QApplication::primaryScreen()
                   ? QApplication::primaryScreen()->availableGeometry().center() -
                         QPoint(login.sizeHint().width() / 2, login.sizeHint().height() / 2)
                   : QPoint());
    Dialogs::showModal(&login);
    if (login.result() != QDialog::Accepted || login.exitChosen()) {
        closeSequence();
        return false;
    }
    m_ctx->session = login.session();
    afterLogin();
    return true;
}

bool Application::loginAs(const QString& user, const QString& password, const QString& mode) {
    if (!m_db)
        return false;
    const UserCheckResult r = CheckUser(*m_db, user, password);
    if (!r.ok())
        return false;
    m_ctx->session.userName = user;
    m_ctx->session.user = r.user;
    m_ctx->session.mode = mode;
    m_ctx->session.pzt = QStringLiteral("dl");
    afterLogin();
    return true;
}

void Application::afterLogin() {
    m_loggedIn = true;
    // Backup folders of the day, under the data folder or the second backup folder.
    const QString second = m_ctx->settings.text(QStringLiteral("备份路径")).trimmed();
    const QString base = second.isEmpty() ? m_ctx->dataFolder : second;
    Backup::prepareFolderOfDay(base, Clock::today());
    m_ctx->backupFolderOfDay = Backup::folderOfDay(base, Clock::today());
    m_main->afterLogin();
}

void Application::closeSequence() {
    if (m_closed || !m_ctx)
        return;
    m_closed = true;
    // Leaving from the login dialog keeps the saved layouts: nothing was restored yet.
    if (m_loggedIn && !m_grids->saveAtClose())
        Dialogs::warn(QStringLiteral("信息"), QStringLiteral("表格布局无法保存到文件 kvjxc.ini。"));
    // The settings go in first, so the backup holds them.
    try {
        m_ctx->settings.save(*m_db);
    } catch (const DbError& e) {
        Dialogs::error(QStringLiteral("信息"), QStringLiteral("系统设置保存不成功：") + e.message());
    }
    const Backup::Result r = Backup::automaticBackup(
        *m_db, m_ctx->dataFolder, m_ctx->settings.text(QStringLiteral("备份路径")), Clock::now());
    if (!r.ok())
        Dialogs::warn(QStringLiteral("信息"),
                      QStringLiteral("数据自动备份失败：\n") + r.errors.join(QLatin1Char('\n')));
}

void Application::scheduleDataSwap() {
    QTimer::singleShot(0, m_timerOwner.get(), [this] {
        if (!m_swaps.pending())
            return;
        // The dialogs the request came from are still unwinding: wait for the program's own loop.
        if (QThread::currentThread()->loopLevel() > 1 || QApplication::activeModalWidget()) {
            QTimer::singleShot(50, m_timerOwner.get(), [this] { scheduleDataSwap(); });
            return;
        }
        carryOutDataSwap();
    });
}

void Application::carryOutDataSwap() {
    std::unique_ptr<DataSwap> swap = m_swaps.take();
    if (!swap || !m_db)
        return;
    const Session session = m_ctx->session;
    const bool wasShown = m_main && m_main->isVisible();
    if (m_loggedIn)
        m_grids->saveAtClose();
    closeWindowsAndDatabase();

    QString problem = swap->swapIn();
    if (problem.isEmpty()) {
        problem = openChosenDatabase();
        if (problem.isEmpty())
            problem = Restore::takeFailureAfterSwap();
        if (!problem.isEmpty())
            closeWindowsAndDatabase();
    }
    QString message;
    if (problem.isEmpty()) {
        swap->finished();
        message = swap->doneMessage();
    } else {
        message = swap->failurePrefix() + problem;
        const QString back = swap->putBack();
        const QString reopened = openChosenDatabase();
        if (!back.isEmpty())
            message += QStringLiteral("\n原来的数据无法放回：") + back;
        else if (reopened.isEmpty())
            message += QStringLiteral("\n原来的数据已经恢复。");
        if (!reopened.isEmpty())
            message += QStringLiteral("\n") + reopened;
    }
    if (!m_db) {
        // Nothing to work on: the program ends after the message.
        Dialogs::error(QStringLiteral("信息"), message);
        m_exitCode = 1;
        QCoreApplication::exit(1);
        return;
    }
    if (m_loggedIn) {
        m_ctx->session = session;
        // The user as the data now holds them (rights may differ); one missing from it goes on
        // with the rights they logged in with until the program closes.
        if (const Row user = FindUser(*m_db, session.userName); user.has(QStringLiteral("权限")))
            m_ctx->session.user = user;
        afterLogin();
        if (wasShown)
            m_main->showMaximized();
        if (problem.isEmpty() && !swap->pageAfter().isEmpty()) {
            m_main->setPzt(QString()); // the page is where the clerk goes on, not the start page
            m_main->showPage(swap->pageAfter());
        }
    }
    if (problem.isEmpty())
        Dialogs::info(QStringLiteral("信息"), message, m_main.get());
    else
        Dialogs::error(QStringLiteral("信息"), message, m_main.get());
}
